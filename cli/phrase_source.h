// Where kelpo-dive's phrases come from: a file of lines, or standard input.
#pragma once

#include <istream>
#include <string>
#include <vector>

namespace kelpo::cli {

// One phrase a line, LF or CR LF stripped; a last line without LF counts.
std::vector<std::string> SplitLines(const std::string& content);

// Reads the whole stream; false on a read error.
bool ReadAll(std::istream& in, std::string& content);

}  // namespace kelpo::cli
