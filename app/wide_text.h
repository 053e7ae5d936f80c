// The dialog talks UTF-16 to the controls; the engine takes and returns code
// page 932 bytes. These convert where the two meet.
#pragma once

#include <string>
#include <string_view>

#include "winui/controls.h"

// Bytes the table lacks become '?'.
std::wstring WideFromCp932(std::string_view text);
// Characters that code page 932 lacks become '?', one per character.
std::string Cp932FromWide(std::wstring_view text);

// The whole text of an edit control, and of a list item (empty for LB_ERR).
std::wstring WindowText(const winui::CEdit& edit);
std::wstring ItemText(const winui::CListBox& list, int index);
