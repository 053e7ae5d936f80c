// The command the dialog layer sends of its own, beside the dialog
// manager's IDOK and IDCANCEL.
#pragma once

#include <windows.h>

namespace winui {

// The help command: F1 in a dialog. Dialogs leave it to the application.
constexpr UINT ID_HELP = 0xE146;

}  // namespace winui
