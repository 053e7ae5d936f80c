// Every line kelpo-dive writes to standard error, in one place: the usage
// errors, the input errors, and the details in brackets after one of kelpo's
// warnings. Each value in them is as the user gave it, through Quoted()
// where it was typed. The --help text is built in options.cpp from the option
// tables it describes; the warnings themselves are kelpo's own
// (kelpo/messages.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelpo::cli::texts {

// Each line starts with the program's name.
inline constexpr char kLineStart[] = "kelpo-dive: ";
// After a usage error.
inline constexpr char kTryHelp[] = " (try kelpo-dive --help)";

// Usage errors; `name` is an option as typed, `value` its value.
std::string UnknownOption(std::string_view name);
std::string NeedsValue(std::string_view name);
std::string TakesNoValue(std::string_view name);
std::string SeedNeedsInteger(std::string_view value);
std::string CountNeedsNumber(std::string_view value, std::int64_t maximum);
std::string UnknownEncoding(std::string_view value);
std::string PhrasesTwoWays();

// Where phrases came from, and one of them (counted from 1).
std::string ArgumentsName();
std::string FileName(std::string_view path);
std::string StandardInputName();
std::string DefaultsName();
std::string ArgumentItem(std::size_t number);
std::string LineItem(std::size_t number, std::string_view sourceName);
std::string DefaultItem(std::size_t number);

// Input errors; `source` and `item` are the names above.
std::string CannotRead(std::string_view source, std::string_view reason);
std::string IsUtf16(std::string_view source, bool utf8Expected);
std::string HoldsNul(std::string_view item);
std::string LineNotUtf8(std::string_view item);
std::string ArgumentNotUtf8(std::string_view item);
std::string SettingNotUtf8(std::string_view option);
// The folder the WebAssembly build was started in (PWD).
std::string CannotEnterFolder(std::string_view path, std::string_view reason);

// The system's words for errno `reason`, as strerror gives them natively;
// in the WebAssembly build, as a Linux system's C library gives them where
// WASI's words them otherwise, so that both builds print the same line.
const char* SystemError(int reason);

// Characters that show nothing of their own or act on the terminal or the
// text around them (controls, direction marks and overrides, joiners,
// selectors, tags; every character below U+00A0): a message writes only
// their numbers or bytes.
bool ShownByNumberOnly(char32_t c);

// After a dive: the characters of phrase `item` that Shift-JIS lacks.
std::string LostCharacters(std::string_view item, std::u32string_view lost);

// System errors.
std::string CannotWrite(std::string_view reason);
inline constexpr char kOutOfMemory[] = "out of memory";

// What was wrong, in brackets after a warning.
std::string SettingOutOfRange(std::string_view option, std::string_view typed, std::int32_t value,
                              std::int32_t minimum, std::int32_t maximum);
std::string NoPhrases(std::string_view source);
// No `count` when reading stopped at the first line too many.
std::string TooManyPhrases(std::optional<std::size_t> count, int maximum);
std::string PhraseTooLong(std::string_view item, std::size_t bytes, std::int32_t width);
std::string AfterWarning(std::string_view warning, std::string_view detail);

}  // namespace kelpo::cli::texts
