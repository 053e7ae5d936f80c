#include "options.h"

#include <cstring>
#include <string_view>

namespace kelpo::cli {

const char kUsage[] =
    "usage: kelpo-dive [--width TEXT] [--height TEXT] [--breakage TEXT] [--seed T]\n"
    "                  [--count N] [--encoding utf-8|cp932] [--phrases FILE] [PHRASE ...]\n"
    "\n"
    "Scatters the phrases over a canvas and prints the dive text (CR LF lines).\n"
    "\n"
    "  --width TEXT      canvas width, 30-100 (default 60)\n"
    "  --height TEXT     canvas height, 10-30 (default 14)\n"
    "  --breakage TEXT   chance of a wobble per character, 0-9 (default 3)\n"
    "  --seed T          fixes the time part of the seed (modulo 2^32)\n"
    "  --count N         makes N runs in a row, as N presses of the start button\n"
    "  --encoding E      utf-8 (default) or cp932, for phrases in and text out\n"
    "  --phrases FILE    one phrase a line; - reads standard input\n"
    "  --help            prints this text\n"
    "\n"
    "Without phrases the ten default phrases are used. A warning goes to\n"
    "standard error with exit status 1; bad usage exits with status 2.\n";

namespace {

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
    if (value > INT32_MAX) return std::nullopt;
  }
  if (value == 0) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

const char* const kValueOptions[] = {"--width", "--height",   "--breakage", "--seed",
                                     "--count", "--encoding", "--phrases"};

bool TakesValue(std::string_view name) {
  for (const char* option : kValueOptions) {
    if (name == option) return true;
  }
  return false;
}

// Applies one option with its value; returns an error or "".
std::string Apply(Options& o, std::string_view name, const std::string& value) {
  if (name == "--width") {
    o.widthText = value;
  } else if (name == "--height") {
    o.heightText = value;
  } else if (name == "--breakage") {
    o.breakageText = value;
  } else if (name == "--seed") {
    o.seed = ParseSeed(value);
    if (!o.seed) return "--seed needs an integer, not '" + value + "'";
  } else if (name == "--count") {
    const auto count = ParseCount(value);
    if (!count) return "--count needs a positive integer, not '" + value + "'";
    o.count = *count;
  } else if (name == "--encoding") {
    if (value == "utf-8") {
      o.encoding = Encoding::Utf8;
    } else if (value == "cp932") {
      o.encoding = Encoding::Cp932;
    } else {
      return "--encoding must be utf-8 or cp932, not '" + value + "'";
    }
  } else if (name == "--phrases") {
    o.phraseFile = value;
  }
  return "";
}

}  // namespace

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
    if (arg == "--help") {
      o.help = true;
      return result;
    }
    const std::size_t equals = arg.find('=');
    const std::string name = arg.substr(0, equals);
    if (!TakesValue(name)) {
      result.error = "unknown option '" + name + "'";
      return result;
    }
    std::string value;
    if (equals != std::string::npos) {
      value = arg.substr(equals + 1);
    } else if (i + 1 < argc) {
      value = argv[++i];
    } else {
      result.error = name + " needs a value";
      return result;
    }
    result.error = Apply(o, name, value);
    if (!result.error.empty()) return result;
  }
  if (o.phraseFile && !o.phrases.empty()) {
    result.error = "give phrases either as arguments or with --phrases, not both";
  }
  return result;
}

}  // namespace kelpo::cli
