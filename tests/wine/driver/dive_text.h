// What a dive text in the output box must be, whatever the run drew: for the
// dialog tests and the monkey. The program hands the engine code page 932
// bytes; these convert as it does (a character outside the code page is ?).
#pragma once

#include <string>
#include <vector>

namespace driver {

// The bytes the engine gets for a text.
std::string Cp932(const std::wstring& text);
// A text as the engine gives it back after taking it as cp932 bytes.
std::wstring ViaCp932(const std::wstring& text);

// Fails unless text is `height` lines of `width` bytes, each ending in CR LF,
// with no two ASCII spaces in a row, made of the phrases' characters (as
// cp932 gives them back), spaces and the bars that downward strokes put for
// long-vowel marks.
void CheckDiveText(const std::wstring& text, int width, int height,
                   const std::vector<std::wstring>& phrases, const std::string& what);

}  // namespace driver
