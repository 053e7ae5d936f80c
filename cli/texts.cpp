#include "texts.h"

#include <cerrno>
#include <cstring>

#include "kelpo/codepage.h"
#include "options.h"

namespace kelpo::cli::texts {

#if defined(__wasi__)
namespace {
// Where WASI's C library words an error unlike a Linux system's.
struct ErrorWords {
  int reason;
  const char* text;
};
constexpr ErrorWords kLinuxWords[] = {
    {EBUSY, "Device or resource busy"},
    {EDQUOT, "Disk quota exceeded"},
    {EIO, "Input/output error"},
    {ELOOP, "Too many levels of symbolic links"},
    {EMFILE, "Too many open files"},
    {ENAMETOOLONG, "File name too long"},
    {ENOMEM, "Cannot allocate memory"},
    {ENOTSUP, "Operation not supported"},
    {EOVERFLOW, "Value too large for defined data type"},
};
}  // namespace
#endif

const char* SystemError(int reason) {
#if defined(__wasi__)
  for (const ErrorWords& words : kLinuxWords) {
    if (words.reason == reason) return words.text;
  }
#endif
  return std::strerror(reason);
}

std::string UnknownOption(std::string_view name) { return "unknown option " + Quoted(name); }

std::string NeedsValue(std::string_view name) { return std::string(name) + " needs a value"; }

std::string TakesNoValue(std::string_view name) { return std::string(name) + " takes no value"; }

std::string SeedNeedsInteger(std::string_view value) {
  return "--seed needs an integer, not " + Quoted(value);
}

std::string CountNeedsNumber(std::string_view value, std::int64_t maximum) {
  return "--count needs a whole number from 1 to " + std::to_string(maximum) + ", not " +
         Quoted(value);
}

std::string UnknownEncoding(std::string_view value) {
  return "--encoding must be utf-8 or cp932, not " + Quoted(value);
}

std::string PhrasesTwoWays() {
  return "give phrases either as arguments or with --phrases, not both";
}

std::string ArgumentsName() { return "the arguments"; }

std::string FileName(std::string_view path) { return Quoted(path); }

std::string StandardInputName() { return "standard input"; }

std::string DefaultsName() { return "the default phrases"; }

std::string ArgumentItem(std::size_t number) { return "phrase argument " + std::to_string(number); }

std::string LineItem(std::size_t number, std::string_view sourceName) {
  return "line " + std::to_string(number) + " of " + std::string(sourceName);
}

std::string DefaultItem(std::size_t number) { return "default phrase " + std::to_string(number); }

std::string CannotRead(std::string_view source, std::string_view reason) {
  return "cannot read phrases from " + std::string(source) + ": " + std::string(reason);
}

std::string CannotEnterFolder(std::string_view path, std::string_view reason) {
  return "cannot enter the folder " + Quoted(path) + ": " + std::string(reason);
}

std::string IsUtf16(std::string_view source, bool utf8Expected) {
  return std::string(source) + " is UTF-16; save it as " +
         (utf8Expected ? "UTF-8" : "Shift-JIS for --encoding cp932");
}

std::string HoldsNul(std::string_view item) { return std::string(item) + " holds a NUL byte"; }

std::string LineNotUtf8(std::string_view item) {
  return std::string(item) + " is not UTF-8; for Shift-JIS text give --encoding cp932";
}

std::string ArgumentNotUtf8(std::string_view item) {
  return std::string(item) +
         " is not UTF-8; arguments are always UTF-8, so give Shift-JIS phrases in a file with "
         "--encoding cp932";
}

std::string SettingNotUtf8(std::string_view option) {
  return "the text of " + std::string(option) + " is not UTF-8; arguments are always UTF-8";
}

bool ShownByNumberOnly(char32_t c) {
  return c < 0xA0 || c == 0xAD || c == 0x061C || c == 0x180E || (c >= 0x200B && c <= 0x200F) ||
         (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) ||
         (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFEFF || (c >= 0xFFF9 && c <= 0xFFFB) ||
         (c >= 0xE0000 && c <= 0xE0FFF);
}

std::string LostCharacters(std::string_view item, std::u32string_view lost) {
  std::string text = std::string(item) + " has characters Shift-JIS lacks, each written as ?:";
  static const char kHex[] = "0123456789ABCDEF";
  for (std::size_t i = 0; i < lost.size(); ++i) {
    const char32_t c = lost[i];
    text += i == 0 ? " U+" : ", U+";
    std::string digits;
    for (char32_t v = c; v != 0 || digits.size() < 4; v >>= 4)
      digits.insert(digits.begin(), kHex[v & 15]);
    text += digits;
    if (!ShownByNumberOnly(c)) {
      text += ' ' + Utf8FromCodePoints(std::u32string(1, c));
    }
  }
  return text;
}

std::string CannotWrite(std::string_view reason) {
  return "cannot write to standard output: " + std::string(reason);
}

std::string SettingOutOfRange(std::string_view option, std::string_view typed, std::int32_t value,
                              std::int32_t minimum, std::int32_t maximum) {
  const std::string read = std::to_string(value);
  return std::string(option) + " is " + Quoted(typed) +
         (read == typed ? "" : ", which reads as " + read) + "; allowed " +
         std::to_string(minimum) + " to " + std::to_string(maximum);
}

std::string NoPhrases(std::string_view source) { return "no phrases in " + std::string(source); }

std::string TooManyPhrases(std::optional<std::size_t> count, int maximum) {
  const std::string most = std::to_string(maximum);
  return (count ? std::to_string(*count) : "more than " + most) + " phrases; at most " + most;
}

std::string PhraseTooLong(std::string_view item, std::size_t bytes, std::int32_t width) {
  return std::string(item) + " is " + std::to_string(bytes) +
         " Shift-JIS bytes, wider than --width " + std::to_string(width);
}

std::string AfterWarning(std::string_view warning, std::string_view detail) {
  return detail.empty() ? std::string(warning)
                        : std::string(warning) + " (" + std::string(detail) + ")";
}

}  // namespace kelpo::cli::texts
