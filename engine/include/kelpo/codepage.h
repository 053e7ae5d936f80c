// Code page 932 to and from UTF-8 and UTF-16, the same for every front end.
// The table is code page 932 as Windows reads it, so kelpo.exe, kelpo-dive
// and the page agree byte for byte whatever the system's own code pages say.
//
// Encoding also takes nine characters that other systems type for ones the
// code page has, one way only: U+00A2 ¢ 81 91, U+00A3 £ 81 92, U+00A5 ¥ 5C,
// U+00AC ¬ 81 CA, U+2014 — 81 5C, U+2016 ‖ 81 61, U+203E ‾ 7E, U+2212 − 81 7C,
// U+301C 〜 81 60. Any other character the code page lacks becomes one "?",
// never a look-alike. A character with several byte sequences takes the first
// in byte order, lead bytes ED and EE only when it has no other.
//
// Single bytes: 00..80 read as U+0000..U+0080 and A1..DF as half-width
// katakana, as Windows and browsers read them. A0 and FD..FF have no
// character: browsers and glibc refuse them, and Windows refuses them when
// asked to check, so they read as "?", and U+F8F0..U+F8F3 (which Windows
// alone writes as those bytes) become "?".
//
// The first call builds the tables (not thread-safe, like the rest of the
// engine).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kelpo {

// Each ill-formed UTF-8 sequence (each maximal part of one) becomes one "?".
std::string Cp932FromUtf8(std::string_view utf8);

// A lone surrogate becomes "?"; so does a pair, once, when the code page lacks it.
std::string Cp932FromUtf16(std::u16string_view utf16);

// A byte sequence the table lacks becomes "?": a lead byte with a trail byte
// takes both, a lead byte before anything else only itself.
std::string Utf8FromCp932(std::string_view cp932);
std::u16string Utf16FromCp932(std::string_view cp932);

// The characters of a text that the code page lacks, the ones that the
// conversions above write as "?", each once, in the order they first occur:
// what a dive loses of the text. A "?" in the text is not among them, nor is
// a character the code page has or one of the nine one-way characters (a "¥"
// becomes 5C, the code page's own yen). Each ill-formed UTF-8 sequence and each
// lone surrogate counts as U+FFFD, the character a reader shows for it.
std::u32string Cp932Lacks(std::string_view utf8);
std::u32string Cp932Lacks(std::u16string_view utf16);

// Characters as UTF-8, to show what Cp932Lacks found; a surrogate or a value
// above U+10FFFF becomes U+FFFD.
std::string Utf8FromCodePoints(std::u32string_view characters);

// Offset of the first byte that does not belong to well-formed UTF-8, or
// std::string_view::npos.
std::size_t FindInvalidUtf8(std::string_view text);

}  // namespace kelpo
