/*
 * Converts text to code page 932 and back, and uses that round trip to check a dive text line by
 * line.
 */
#include "dive_text.h"

#include <cstdio>
#include <set>

#include "kelpo/codepage.h"
#include "ui.h"

namespace driver {

// The program's own conversion, so a check and kelpo.exe cannot disagree on a byte.
std::string Cp932(const std::wstring& text) {
  return kelpo::Cp932FromUtf16(std::u16string(text.begin(), text.end()));
}

std::wstring ViaCp932(const std::wstring& text) {
  const std::u16string back = kelpo::Utf16FromCp932(Cp932(text));
  return std::wstring(back.begin(), back.end());
}

void CheckDiveText(const std::wstring& text, int width, int height,
                   const std::vector<std::wstring>& phrases, const std::string& what) {
  std::set<wchar_t> allowed = {L' ', L'　', L'|', L'｜'};
  // Phrases are converted first, so one holding é allows ? and not é.
  for (const auto& p : phrases)
    for (wchar_t c : ViaCp932(p)) allowed.insert(c);
  int lines = 0;
  size_t at = 0;
  // An empty text never enters the loop and counts as 0 lines.
  while (at < text.size()) {
    size_t end = text.find(L"\r\n", at);
    if (end == std::wstring::npos)
      ui::Fail(what + ": the dive text does not end with CR LF: " + ui::Quoted(text));
    std::wstring line = text.substr(at, end - at);
    std::string where = what + ": line " + std::to_string(lines) + " " + ui::Quoted(line);
    // Width counts bytes, not characters: "ヌボ" and one ASCII space are 2 + 2 + 1 = 5.
    ui::CheckEq((long long)Cp932(line).size(), width, where + ": bytes");
    ui::Check(line.find(L"  ") == std::wstring::npos, where + ": no two ASCII spaces in a row");
    for (wchar_t c : line)
      if (!allowed.count(c)) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "U+%04X", (unsigned)c);
        ui::Fail(where + ": " + hex + " is in no phrase");
      }
    // Steps over CR LF; after the last line this equals text.size() and ends the loop.
    at = end + 2;
    ++lines;
  }
  ui::CheckEq(lines, height, what + ": lines of the dive text");
}

}  // namespace driver
