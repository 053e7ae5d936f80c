// Where kelpo-dive's phrases come from: a file of lines, or standard input.
#pragma once

#include <string>
#include <vector>

#include "options.h"

namespace kelpo::cli {

// What to do about text that is not UTF-8.
inline constexpr char kNotUtf8Hint[] = "for Shift-JIS text give --encoding cp932";

// One phrase a line, LF or CR LF stripped; a last line without LF counts.
std::vector<std::string> SplitLines(const std::string& content);

// Reads the phrases of `path` ("-" is standard input), one a line. Under
// UTF-8 a byte-order mark in front is dropped and a line that is not UTF-8 is
// refused. On failure `error` holds one line that says why.
bool LoadPhraseFile(const std::string& path, Encoding encoding,
                    std::vector<std::string>& phrases, std::string& error);

}  // namespace kelpo::cli
