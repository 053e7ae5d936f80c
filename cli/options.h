// The command line of kelpo-dive.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelpo::cli {

enum class Encoding { Utf8, Cp932 };

struct Options {
  std::string widthText = "60";
  std::string heightText = "14";
  std::string breakageText = "3";
  std::optional<std::uint32_t> seed;  // the calendar time part; the clock when absent
  std::int32_t count = 1;
  Encoding encoding = Encoding::Utf8;
  std::optional<std::string> phraseFile;  // "-" is standard input
  std::vector<std::string> phrases;       // as given, in the chosen encoding
  bool help = false;
};

struct ParseResult {
  Options options;
  std::string error;  // empty when the command line is good
};

ParseResult ParseCommandLine(int argc, const char* const* argv);

extern const char kUsage[];

}  // namespace kelpo::cli
