#include "texts.h"

#include <windows.h>

#include <vector>

namespace {
constexpr UINT kShiftJis = 932;
}

std::wstring WideFromCp932(std::string_view text) {
  if (text.empty()) return std::wstring();
  const int size = static_cast<int>(text.size());
  const int length = ::MultiByteToWideChar(kShiftJis, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(kShiftJis, 0, text.data(), size, &wide[0], length);
  return wide;
}

std::string Cp932FromWide(std::wstring_view text) {
  if (text.empty()) return std::string();
  const int size = static_cast<int>(text.size());
  // Without best fit, every character code page 932 lacks becomes "?", as in
  // kelpo-dive; best fit would quietly turn "¥" into a backslash.
  constexpr DWORD kFlags = WC_NO_BEST_FIT_CHARS;
  const int length =
      ::WideCharToMultiByte(kShiftJis, kFlags, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(kShiftJis, kFlags, text.data(), size, &bytes[0], length, nullptr,
                        nullptr);
  return bytes;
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
