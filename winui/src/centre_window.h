// Centres a top-level window over its owner, or on the work area of its
// monitor when it has no visible owner, and keeps it inside that work area.
#pragma once

#include <windows.h>

namespace winui {

void CentreWindow(HWND window);

}  // namespace winui
