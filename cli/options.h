// The command line of kelpo-dive.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kelpo/settings.h"

namespace kelpo::cli {

enum class Encoding { Utf8, Cp932 };

struct Options {
  // The texts of width, height and breakage, in kSettingRules order, as typed;
  // each starts as the dialog's initial value.
  std::array<std::string, kSettingCount> settingTexts;
  std::optional<std::uint32_t> seed;  // the calendar time part; the clock when absent
  std::int32_t count = 1;
  Encoding encoding = Encoding::Utf8;
  std::optional<std::string> phraseFile;  // "-" is standard input
  std::vector<std::string> phrases;       // as given, in the chosen encoding
  bool help = false;
  bool version = false;

  Options();
};

struct ParseResult {
  Options options;
  std::string error;  // one line; empty when the command line is good
};

ParseResult ParseCommandLine(int argc, const char* const* argv);

// The text of --help.
std::string UsageText();

}  // namespace kelpo::cli
