// The command line of kelpo-dive.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kelpo/settings.h"

namespace kelpo::cli {

enum class Encoding { Utf8, Cp932 };

// One text per setting, in kSettingRules order.
using SettingTexts = std::array<std::string, kSettingCount>;

struct Options {
  // As typed; each starts as the dialog's initial value.
  SettingTexts settingTexts;
  std::optional<std::uint32_t> seed;  // the calendar time part; the clock when absent
  std::int32_t count = 1;
  Encoding encoding = Encoding::Utf8;     // of the phrase file and standard output
  std::optional<std::string> phraseFile;  // "-" is standard input
  std::vector<std::string> phrases;       // as given
  bool help = false;
  bool version = false;

  Options();
};

struct ParseResult {
  Options options;
  std::string error;  // one line; empty when the command line is good
};

ParseResult ParseCommandLine(int argc, const char* const* argv);

// "--width" for the width's rule.
std::string SettingOptionName(const SettingRule& rule);

// The setting texts in code page 932, as the engine takes them; false with
// one line in `error` for a text that is not UTF-8.
bool EngineSettingTexts(const Options& options, SettingTexts& texts, std::string& error);

// `text` in single quotes for a message, a control byte or a byte that is not
// UTF-8 as \xHH, and so each byte of a C1 control, a direction mark or an
// invisible character, so that standard error stays UTF-8 text on one line
// that means what it shows.
std::string Quoted(std::string_view text);

// The text of --help.
std::string UsageText();

}  // namespace kelpo::cli
