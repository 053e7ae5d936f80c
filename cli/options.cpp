#include "options.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "kelpo/codepage.h"
#include "texts.h"

namespace kelpo::cli {
namespace {

// --count runs in a signed 32-bit counter.
constexpr std::int64_t kMaxCount = INT32_MAX;

// What each setting option does, by the name of its rule; the name, range
// and default come from the rule.
struct SettingHelp {
  const char* name;
  const char* help;
};

constexpr SettingHelp kSettingHelp[] = {
    {"width", "canvas width"},
    {"height", "canvas height"},
    {"breakage", "chance of a wobble per character"},
};

constexpr bool SameName(const char* a, const char* b) {
  while (*a != '\0' && *a == *b) ++a, ++b;
  return *a == *b;
}

constexpr const char* HelpOf(const SettingRule& rule) {
  for (const SettingHelp& entry : kSettingHelp) {
    if (SameName(entry.name, rule.name)) return entry.help;
  }
  return nullptr;
}

constexpr bool EverySettingHasHelp() {
  for (const SettingRule& rule : kSettingRules) {
    if (HelpOf(rule) == nullptr) return false;
  }
  return true;
}
static_assert(EverySettingHasHelp(), "kSettingHelp needs a line for each rule");

// An optional sign and decimal digits, taken modulo 2^32.
std::optional<std::uint32_t> ParseSeed(std::string_view text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size()) return std::nullopt;
  std::uint32_t value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10u + static_cast<std::uint32_t>(text[i] - '0');
  }
  return negative ? 0u - value : value;
}

std::optional<std::int32_t> ParseCount(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    if (value > kMaxCount) return std::nullopt;
  }
  if (value == 0) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

std::string AsciiLower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

std::string ApplySeed(Options& o, const std::string& value) {
  o.seed = ParseSeed(value);
  if (!o.seed) return texts::SeedNeedsInteger(value);
  return "";
}

std::string ApplyCount(Options& o, const std::string& value) {
  const auto count = ParseCount(value);
  if (!count) {
    return texts::CountNeedsNumber(value, kMaxCount);
  }
  o.count = *count;
  return "";
}

// The names people give the two encodings, in lower case; the first of each
// is the one the usage text names.
struct EncodingName {
  const char* name;
  Encoding encoding;
};

constexpr EncodingName kEncodingNames[] = {
    {"utf-8", Encoding::Utf8},        {"utf8", Encoding::Utf8},
    {"cp932", Encoding::Cp932},       {"sjis", Encoding::Cp932},
    {"shift_jis", Encoding::Cp932},   {"shift-jis", Encoding::Cp932},
    {"windows-31j", Encoding::Cp932}, {"ms932", Encoding::Cp932},
};

std::string ApplyEncoding(Options& o, const std::string& value) {
  const std::string name = AsciiLower(value);
  for (const EncodingName& entry : kEncodingNames) {
    if (name == entry.name) {
      o.encoding = entry.encoding;
      return "";
    }
  }
  return texts::UnknownEncoding(value);
}

std::string ApplyPhrases(Options& o, const std::string& value) {
  o.phraseFile = value;
  return "";
}

struct ValueOption {
  const char* name;
  const char* value;  // as the usage text names it
  const char* help;
  std::string (*apply)(Options&, const std::string&);  // an error, or ""
};

const ValueOption kValueOptions[] = {
    {"--seed", "T", "fixes the time part of the seed (modulo 2^32)", ApplySeed},
    {"--count", "N", "makes N runs in a row, 1 to 2^31-1", ApplyCount},
    {"--encoding", "utf-8|cp932",
     "the encoding of the --phrases file or standard input and of the dive text (default "
     "utf-8, also utf8; cp932 is also sjis, shift_jis, shift-jis, windows-31j or ms932, "
     "in any case)",
     ApplyEncoding},
    {"--phrases", "FILE", "one phrase a line; - reads standard input", ApplyPhrases},
};

struct Flag {
  const char* shortName;  // or nullptr
  const char* name;
  const char* help;
  bool Options::*set;
};

const Flag kFlags[] = {
    {"-h", "--help", "prints a summary of the options and exits", &Options::help},
    {nullptr, "--version", "prints the version and exits", &Options::version},
};

// Index of the rule whose option is `name`, or -1.
int FindSetting(std::string_view name) {
  for (int s = 0; s < kSettingCount; ++s) {
    if (name == SettingOptionName(kSettingRules[s])) return s;
  }
  return -1;
}

const ValueOption* FindValueOption(std::string_view name) {
  for (const ValueOption& option : kValueOptions) {
    if (name == option.name) return &option;
  }
  return nullptr;
}

const Flag* FindFlag(std::string_view name) {
  for (const Flag& flag : kFlags) {
    if (name == flag.name || (flag.shortName && name == flag.shortName)) return &flag;
  }
  return nullptr;
}

// `first`, then `words` joined by spaces, wrapped before column 80 under the
// first word.
std::string Wrapped(const std::string& first, const std::vector<std::string>& words) {
  const std::string indent(first.size() + 1, ' ');
  std::string text = first;
  std::size_t column = first.size();
  for (const std::string& word : words) {
    if (column > indent.size() && column + 1 + word.size() >= 80) {
      text += "\n" + indent;
      column = indent.size();
    } else {
      text += ' ';
      ++column;
    }
    text += word;
    column += word.size();
  }
  return text + "\n";
}

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) words.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

// One option, its help beginning at column 27 (or two spaces after a long
// option) and wrapping under itself.
void AppendOptionLine(std::string& text, const std::string& left, const std::string& help) {
  constexpr std::size_t kHelpColumn = 27;
  std::string first = "  " + left;
  first.resize(std::max(first.size() + 1, kHelpColumn - 1), ' ');
  text += Wrapped(first, Words(help));
}

}  // namespace

Options::Options() {
  for (int s = 0; s < kSettingCount; ++s) {
    settingTexts[s] = std::to_string(kSettingRules[s].initial);
  }
}

std::string UsageText() {
  std::string text =
      "Usage: kelpo-dive [OPTION]... [PHRASE]...\n"
      "  or:  kelpo-dive [OPTION]... --phrases FILE\n"
      "Scatters phrases over a character canvas, each along a random stroke, as\n"
      "kelpo's dialog does, and prints the dive text with CR LF line ends.\n"
      "\n"
      "Options:\n";
  for (const SettingRule& rule : kSettingRules) {
    AppendOptionLine(text, SettingOptionName(rule) + " TEXT",
                     std::string(HelpOf(rule)) + ", " + std::to_string(rule.minimum) + "-" +
                         std::to_string(rule.maximum) + " (default " +
                         std::to_string(rule.initial) + ")");
  }
  for (const ValueOption& option : kValueOptions) {
    AppendOptionLine(text, std::string(option.name) + " " + option.value, option.help);
  }
  for (const Flag& flag : kFlags) {
    AppendOptionLine(text,
                     flag.shortName ? std::string(flag.shortName) + ", " + flag.name : flag.name,
                     flag.help);
  }
  text +=
      "\n"
      "Without phrases the ten default phrases are used. Arguments are always UTF-8,\n"
      "as a terminal types them, and so are the messages on standard error.\n"
      "\n"
      "A --phrases file or standard input is read only until the answer is known, in\n"
      "the order kelpo checks: not at all when a setting is out of range, and no\n"
      "further than the start of a 257th line; a fault in what is left unread is\n"
      "not reported.\n"
      "\n"
      "Exit status:\n"
      "  0  the dive text on standard output\n"
      "  1  one of kelpo's warnings on standard error, with what was wrong\n"
      "  2  bad usage, or input that cannot be read, is UTF-16, is not UTF-8 or\n"
      "     holds a NUL byte\n"
      "  3  standard output cannot be written, or memory ran out\n";
  return text;
}

std::string SettingOptionName(const SettingRule& rule) { return std::string("--") + rule.name; }

bool EngineSettingTexts(const Options& options, SettingTexts& texts, std::string& error) {
  for (int s = 0; s < kSettingCount; ++s) {
    const std::string& typed = options.settingTexts[s];
    if (FindInvalidUtf8(typed) != std::string_view::npos) {
      error = texts::SettingNotUtf8(SettingOptionName(kSettingRules[s]));
      return false;
    }
    texts[s] = Cp932FromUtf8(typed);
  }
  return true;
}

std::string Quoted(std::string_view text) {
  std::string quoted = "'";
  auto escape = [&quoted](unsigned char byte) {
    static const char kHex[] = "0123456789abcdef";
    quoted += "\\x";
    quoted += kHex[byte >> 4];
    quoted += kHex[byte & 15];
  };
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t bad = FindInvalidUtf8(text.substr(i));
    const std::size_t end = bad == std::string_view::npos ? text.size() : i + bad;
    while (i < end) {
      const auto byte = static_cast<unsigned char>(text[i]);
      const std::size_t length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
      char32_t c = length == 1 ? byte : byte & (0x7F >> length);
      for (std::size_t k = 1; k < length; ++k) c = c << 6 | (text[i + k] & 0x3F);
      // Controls, C1 controls (a terminal acts on them too), direction marks
      // and the invisible: their bytes, never the characters themselves.
      const bool hidden = (c < 0x20 || c >= 0x7F) && texts::ShownByNumberOnly(c);
      for (std::size_t k = 0; k < length; ++k, ++i) {
        if (hidden) {
          escape(static_cast<unsigned char>(text[i]));
        } else {
          quoted += text[i];
        }
      }
    }
    if (i < text.size()) escape(static_cast<unsigned char>(text[i++]));
  }
  return quoted + "'";
}

ParseResult ParseCommandLine(int argc, const char* const* argv) {
  ParseResult result;
  Options& o = result.options;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (optionsEnded || arg == "-" || arg.rfind("-", 0) != 0) {
      o.phrases.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    const std::size_t equals = arg.find('=');
    const std::string name = arg.substr(0, equals);
    if (const Flag* flag = FindFlag(name)) {
      if (equals != std::string::npos) {
        result.error = texts::TakesNoValue(name);
        return result;
      }
      o.*(flag->set) = true;
      return result;  // the rest of the line does not matter
    }
    const int setting = FindSetting(name);
    const ValueOption* option = FindValueOption(name);
    if (setting < 0 && !option) {
      result.error = texts::UnknownOption(name);
      return result;
    }
    std::string value;
    if (equals != std::string::npos) {
      value = arg.substr(equals + 1);
    } else if (i + 1 < argc) {
      value = argv[++i];
    } else {
      result.error = texts::NeedsValue(name);
      return result;
    }
    if (setting >= 0) {
      o.settingTexts[setting] = value;
    } else {
      result.error = option->apply(o, value);
      if (!result.error.empty()) return result;
    }
  }
  if (o.phraseFile && !o.phrases.empty()) {
    result.error = texts::PhrasesTwoWays();
  }
  return result;
}

}  // namespace kelpo::cli
