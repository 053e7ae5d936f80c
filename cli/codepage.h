// Conversion between UTF-8 and code page 932 for the command line.
#pragma once

#include <string>
#include <string_view>

namespace kelpo::cli {

// Characters code page 932 lacks, and bytes that are not UTF-8, become "?".
std::string Utf8ToCp932(std::string_view utf8);

// Bytes that are not code page 932 become "?".
std::string Cp932ToUtf8(std::string_view cp932);

}  // namespace kelpo::cli
