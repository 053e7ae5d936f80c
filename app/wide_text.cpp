#include "wide_text.h"

#include <vector>

#include "kelpo/codepage.h"

// The engine's conversion, not the system's code page 932: kelpo.exe then
// reads and writes the same bytes as kelpo-dive on every Windows and under
// Wine, including the one-way forms such as a typed "¥" (5C). wchar_t is
// UTF-16 here, so each side is copied unit for unit.
static_assert(sizeof(wchar_t) == sizeof(char16_t), "wchar_t holds UTF-16");

std::wstring WideFromCp932(std::string_view text) {
  const std::u16string wide = kelpo::Utf16FromCp932(text);
  return std::wstring(wide.begin(), wide.end());
}

std::string Cp932FromWide(std::wstring_view text) {
  return kelpo::Cp932FromUtf16(std::u16string(text.begin(), text.end()));
}

std::wstring WindowText(const winui::CEdit& edit) {
  std::vector<wchar_t> text(static_cast<std::size_t>(edit.GetTextLength()) + 1);
  const int length = edit.GetText(text.data(), static_cast<int>(text.size()));
  return std::wstring(text.data(), static_cast<std::size_t>(length > 0 ? length : 0));
}

std::wstring ItemText(const winui::CListBox& list, int index) {
  const int length = list.GetTextLen(index);
  if (length < 0) return std::wstring();
  std::vector<wchar_t> text(static_cast<std::size_t>(length) + 1);
  const int copied = list.GetText(index, text.data());
  return std::wstring(text.data(), static_cast<std::size_t>(copied > 0 ? copied : 0));
}
