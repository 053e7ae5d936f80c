#include "kelpo/codepage.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

#include "grid.h"

namespace kelpo {
namespace {

std::string Utf8Of(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | c >> 18);
    out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

std::u16string Utf16Of(char32_t c) {
  if (c < 0x10000) return std::u16string(1, static_cast<char16_t>(c));
  return {static_cast<char16_t>(0xD7C0 + (c >> 10)), static_cast<char16_t>(0xDC00 | (c & 0x3FF))};
}

// Every single byte and byte pair whose first byte is not ASCII.
std::vector<std::string> AllSequences() {
  std::vector<std::string> all;
  for (int b = 0x80; b <= 0xFF; ++b) all.emplace_back(1, static_cast<char>(b));
  for (int lead = 0x80; lead <= 0xFF; ++lead) {
    for (int trail = 0; trail <= 0xFF; ++trail) {
      all.push_back({static_cast<char>(lead), static_cast<char>(trail)});
    }
  }
  return all;
}

// The characters that encode one way only, and the bytes they take.
const std::vector<std::pair<char32_t, std::string>> kOneWay = {
    {0x00A2, "\x81\x91"}, {0x00A3, "\x81\x92"}, {0x00A5, "\x5C"},
    {0x00AC, "\x81\xCA"}, {0x2014, "\x81\x5C"}, {0x2016, "\x81\x61"},
    {0x203E, "\x7E"},     {0x2212, "\x81\x7C"}, {0x301C, "\x81\x60"},
};

bool IsOneWay(char32_t c) {
  for (const auto& form : kOneWay) {
    if (form.first == c) return true;
  }
  return false;
}

TEST(Codepage, EncodesCharactersAsTheTableDoesAndTheRestAsOneQuestionMark) {
  struct Case {
    std::u16string utf16;
    std::string utf8;
    std::string cp932;
  };
  const std::vector<Case> cases = {
      {u"abc\x7F", "abc\x7F", "abc\x7F"},
      {u"\u3042\u3000", "あ　", "\x82\xA0\x81\x40"},
      {u"\uFF76\uFF9E", "ｶﾞ", "\xB6\xDE"},
      {u"\u00A2\u00A3\u00A5\u00AC", "¢£¥¬", "\x81\x91\x81\x92\x5C\x81\xCA"},
      {u"\u2014\u2016\u203E\u2212\u301C", "—‖‾−〜", "\x81\x5C\x81\x61\x7E\x81\x7C\x81\x60"},
      // The code page's own forms of the same nine.
      {u"\uFFE0\uFFE1\\\uFFE2\u2015\u2225~\uFF0D\uFF5E", "￠￡\\￢―∥~－～",
       "\x81\x91\x81\x92\x5C\x81\xCA\x81\x5C\x81\x61\x7E\x81\x7C\x81\x60"},
      {u"caf\u00E9", "café", "caf?"},               // no best fit: é is not e
      {u"\U0001F600!", "\xF0\x9F\x98\x80!", "?!"},  // one character outside the basic plane
      {u"\u2235\u2170\u2460\u2160", "∵ⅰ①Ⅰ", "\x81\xE6\xFA\x40\x87\x40\x87\x54"},
      {u"\u7E8A\uFFE4", "纊￤", "\xFA\x5C\xFA\x55"},                      // also at ED 40 and EE FA
      {u"\uE000\uE757", "\xEE\x80\x80\xEE\x9D\x97", "\xF0\x40\xF9\xFC"},  // user-defined
      {u"\u0080\u00A0", "\xC2\x80\xC2\xA0", "\x80?"},
      {u"\uF8F0\uF8F3", "\xEF\xA3\xB0\xEF\xA3\xB3", "??"},
      {std::u16string(1, u'\0'), std::string(1, '\0'), std::string(1, '\0')},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Cp932FromUtf16(c.utf16), c.cp932) << testing::PrintToString(c.utf8);
    EXPECT_EQ(Cp932FromUtf8(c.utf8), c.cp932) << testing::PrintToString(c.utf8);
  }
}

TEST(Codepage, IllFormedInputBecomesQuestionMarks) {
  const std::vector<std::pair<std::u16string, std::string>> utf16 = {
      {{0xD800}, "?"},
      {{0xDC00, u'a'}, "?a"},
      {{0xDBFF, 0xD800, 0xDC00}, "??"},  // a lone high surrogate, then a pair
      {{u'a', 0xD83D}, "a?"},
  };
  for (const auto& [in, out] : utf16) EXPECT_EQ(Cp932FromUtf16(in), out);

  // Each maximal part of an ill-formed sequence is one "?", as browsers count.
  const std::vector<std::pair<std::string, std::string>> utf8 = {
      {"\xE3\x81", "?"},  // cut off at the end
      {"\xE3\x81"
       "a",
       "?a"},  // cut off before a character
      {"\xFF"
       "b",
       "?b"},
      {"\x80\x80", "??"},            // continuation bytes alone
      {"\xC0\xAF", "??"},            // an overlong slash
      {"\xED\xA0\x80", "???"},       // an encoded surrogate
      {"\xF4\x90\x80\x80", "????"},  // above U+10FFFF
      {"\xF0\x9F\x98", "?"},
  };
  for (const auto& [in, out] : utf8) {
    EXPECT_EQ(Cp932FromUtf8(in), out) << testing::PrintToString(in);
    EXPECT_EQ(FindInvalidUtf8("ok" + in), 2u) << testing::PrintToString(in);
  }
  EXPECT_EQ(FindInvalidUtf8(""), std::string_view::npos);
  EXPECT_EQ(FindInvalidUtf8("あ\xF0\x9F\x98\x80\xEF\xBF\xBF\xF4\x8F\xBF\xBF"),
            std::string_view::npos);
}

TEST(Codepage, NamesTheCharactersTheConversionLoses) {
  struct Case {
    std::u16string utf16;
    std::u32string lost;
  };
  const std::vector<Case> cases = {
      {u"", U""},
      {u"\u304A\u3064\u304B\u308C\U0001F363", U"\U0001F363"},            // おつかれ🍣
      {u"a?b", U""},                                                     // a "?" of the user's own
      {u"\U0001F363?\U0001F363", U"\U0001F363"},                         // each once
      {u"\U0001F363\u00E9\U0001F363\u00E9x", U"\U0001F363\u00E9"},       // in order of first coming
      {u"\u00A5\u203E\u2014\u301C\u2212\u00A2\u00A3\u00AC\u2016", U""},  // the one-way forms
      {u"\\~\uFF76\uFF9E\u0080\uFF5E\u2015", U""},                       // the code page's own
      {u"e\u0301", U"\u0301"},                                           // a combining accent
      {u"\u00E9", U"\u00E9"},              // precomposed: lost all the same
      {u"\u2764\uFE0F", U"\u2764\uFE0F"},  // an emoji and its selector
      {u"\U0001F468\u200D\U0001F469", U"\U0001F468\u200D\U0001F469"},
      {u"\u0081\u00A0\uF8F0\uFFFD", U"\u0081\u00A0\uF8F0\uFFFD"},  // no byte for these
      {std::u16string(u"a\0b", 3), U""},
  };
  for (const Case& c : cases) {
    std::string utf8;
    for (std::size_t i = 0; i < c.utf16.size(); ++i) {
      char32_t ch = c.utf16[i];
      if (ch >= 0xD800 && ch < 0xDC00)
        ch = 0x10000 + ((ch - 0xD800) << 10 | (c.utf16[++i] - 0xDC00));
      utf8 += Utf8Of(ch);
    }
    EXPECT_EQ(Cp932Lacks(c.utf16), c.lost) << testing::PrintToString(utf8);
    EXPECT_EQ(Cp932Lacks(utf8), c.lost) << testing::PrintToString(utf8);
  }

  // What is not a character is reported as the replacement character, once.
  EXPECT_EQ(Cp932Lacks(std::u16string{0xD800, u'a', 0xDC00, 0xDBFF, 0xD800, 0xDC00}),
            U"\uFFFD\U00010000");
  EXPECT_EQ(Cp932Lacks(std::u16string{u'a', 0xD83D}), U"\uFFFD");
  EXPECT_EQ(Cp932Lacks(std::string("\xFF"
                                   "a\xE3\x81"
                                   "\xC3\xA9\xF0\x9F\x8D")),
            U"\uFFFD\u00E9");
}

TEST(Codepage, LostCharactersAreExactlyTheOnesWrittenAsQuestionMarks) {
  std::u32string every;
  std::u16string all16;
  std::string all8;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const bool lost = Cp932FromUtf8(Utf8Of(c)) == "?" && c != U'?';
    ASSERT_EQ(Cp932Lacks(Utf8Of(c)), lost ? std::u32string(1, c) : U"")
        << std::hex << static_cast<unsigned>(c);
    if (lost) every += c;
    all16 += Utf16Of(c);
    all8 += Utf8Of(c);
  }
  // Past the short list, every character is still named once, in order.
  EXPECT_EQ(Cp932Lacks(all16), every);
  EXPECT_EQ(Cp932Lacks(all8 + all8), every);
  // And shown as UTF-8 as they came.
  std::string everyUtf8;
  for (char32_t c : every) everyUtf8 += Utf8Of(c);
  EXPECT_EQ(Utf8FromCodePoints(every), everyUtf8);
  EXPECT_EQ(Utf8FromCodePoints(std::u32string{0xD800, U'a', 0xDFFF, 0x110000, 0x7F, 0x80}),
            "\xEF\xBF\xBD"
            "a\xEF\xBF\xBD\xEF\xBF\xBD\x7F\xC2\x80");
}

TEST(Codepage, DecodesTheTableAndMarksWhatItLacks) {
  const std::vector<std::pair<std::string, std::u16string>> cases = {
      {"\x82\xA0\x81\x40 ", u"\u3042\u3000 "},
      {"\\~", u"\\~"},  // 5C and 7E are ASCII's
      {"\xB6\xDE", u"\uFF76\uFF9E"},
      {"\x81\x5C\x81\x60\x81\x91", u"\u2015\uFF5E\uFFE0"},  // the code page's forms
      {"\xED\x40\xFA\x5C\xEE\xEF", u"\u7E8A\u7E8A\u2170"},  // NEC selected and IBM
      {"\xF0\x40", u"\uE000"},
      {"\x80", u"\u0080"},
      {"\xA0\xFD\xFE\xFF", u"????"},  // single bytes with no character
      {"a\x81", u"a?"},               // a lead byte cut off
      {"\x81\x20", u"? "},            // a lead byte before a byte that cannot trail
      {"\x85\x40\x81", u"??"},        // a pair the table lacks is one "?"
      {std::string("\x81\0", 2), std::u16string(u"?\0", 2)},
  };
  for (const auto& [cp932, utf16] : cases) {
    EXPECT_EQ(Utf16FromCp932(cp932), utf16) << testing::PrintToString(cp932);
    std::string utf8;
    for (char16_t c : utf16) utf8 += Utf8Of(c);
    EXPECT_EQ(Utf8FromCp932(cp932), utf8) << testing::PrintToString(cp932);
  }
}

TEST(Codepage, EveryCharacterOfTheTableComesBack) {
  int characters = 0;
  for (const std::string& bytes : AllSequences()) {
    const std::u16string text = Utf16FromCp932(bytes);
    if (text.size() != 1 || text == u"?") continue;
    ++characters;
    const std::string encoded = Cp932FromUtf16(text);
    ASSERT_EQ(Utf16FromCp932(encoded), text) << testing::PrintToString(bytes);
    ASSERT_EQ(Cp932FromUtf8(Utf8FromCp932(bytes)), encoded) << testing::PrintToString(bytes);
  }
  // 128 ASCII bytes aside: 0x80, 63 half-width katakana, 9,604 pairs.
  EXPECT_EQ(characters, 1 + 63 + 9604);
  for (char32_t c = 0x80; c < 0x10000; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const std::string bytes = Cp932FromUtf16(Utf16Of(c));
    if (bytes == "?" || IsOneWay(c)) continue;
    ASSERT_EQ(Utf16FromCp932(bytes), Utf16Of(c)) << std::hex << static_cast<unsigned>(c);
  }
}

// What the system's converter makes of one sequence; nullopt when it refuses it.
std::optional<std::u16string> SystemDecode(const std::string& bytes);
std::optional<std::string> SystemEncode(char32_t c);

#ifdef _WIN32

std::optional<std::u16string> SystemDecode(const std::string& bytes) {
  wchar_t out[4];
  const int n = MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, bytes.data(),
                                    static_cast<int>(bytes.size()), out, 4);
  if (n <= 0) return std::nullopt;
  return std::u16string(out, out + n);
}

std::optional<std::string> SystemEncode(char32_t c) {
  const std::u16string in = Utf16Of(c);
  char out[8];
  BOOL usedDefault = FALSE;
  const int n =
      WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, reinterpret_cast<const wchar_t*>(in.data()),
                          static_cast<int>(in.size()), out, sizeof out, nullptr, &usedDefault);
  if (n <= 0 || usedDefault) return std::nullopt;
  return std::string(out, n);
}

// Windows' table with no best fit lacks the nine one-way forms, and it
// encodes U+F8F0..U+F8F3 to the bytes A0, FD, FE, FF that it refuses to read.
bool IsDocumentedDifference(char32_t c) { return IsOneWay(c) || (c >= 0xF8F0 && c <= 0xF8F3); }
bool IsDocumentedDifference(const std::string&) { return false; }

#else

// One converter per direction, opened once: the comparison makes a million calls.
std::optional<std::string> Iconv(iconv_t cd, const std::string& in) {
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  std::string input = in;
  char out[16];
  char* src = input.data();
  char* dst = out;
  std::size_t srcLeft = input.size(), dstLeft = sizeof out;
  if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<std::size_t>(-1))
    return std::nullopt;
  return std::string(out, sizeof out - dstLeft);
}

std::optional<std::u16string> SystemDecode(const std::string& bytes) {
  static const iconv_t cd = iconv_open("UTF-16LE", "CP932");
  const auto utf16 = Iconv(cd, bytes);
  if (!utf16) return std::nullopt;
  std::u16string out;
  for (std::size_t i = 0; i + 1 < utf16->size(); i += 2) {
    out += static_cast<char16_t>(static_cast<unsigned char>((*utf16)[i]) |
                                 static_cast<unsigned char>((*utf16)[i + 1]) << 8);
  }
  return out;
}

std::optional<std::string> SystemEncode(char32_t c) {
  static const iconv_t cd = iconv_open("CP932", "UTF-8");
  return Iconv(cd, Utf8Of(c));
}

// glibc refuses 0x80, which Windows and browsers read as U+0080, and drops
// the tag characters U+E0000..U+E007F, which are "?" like any other missing one.
bool IsDocumentedDifference(char32_t c) { return c == 0x80 || (c >= 0xE0000 && c <= 0xE007F); }
bool IsDocumentedDifference(const std::string& bytes) {
  const auto first = static_cast<unsigned char>(bytes[0]);
  return first == 0x80 || (!IsLeadByte(first) && bytes.size() == 2 && bytes[1] == '\x80');
}

#endif

TEST(Codepage, AgreesWithTheSystemConverterButForTheDocumentedDifferences) {
  for (const std::string& bytes : AllSequences()) {
    const auto system = SystemDecode(bytes);
    if (IsDocumentedDifference(bytes)) continue;
    // A sequence that is not a character by itself reads the same only in full.
    const std::u16string ours = Utf16FromCp932(bytes);
    if (system) {
      ASSERT_EQ(ours, *system) << testing::PrintToString(bytes);
    } else {
      ASSERT_NE(ours.find(u'?'), std::u16string::npos) << testing::PrintToString(bytes);
    }
  }
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if ((c >= 0xD800 && c <= 0xDFFF) || IsDocumentedDifference(c)) continue;
    const auto system = SystemEncode(c);
    ASSERT_EQ(Cp932FromUtf8(Utf8Of(c)), system ? *system : "?")
        << std::hex << static_cast<unsigned>(c);
  }
}

TEST(Codepage, DocumentedDifferencesFromTheSystemConverter) {
#ifdef _WIN32
  for (const auto& [c, bytes] : kOneWay)
    EXPECT_FALSE(SystemEncode(c)) << std::hex << static_cast<unsigned>(c);
  EXPECT_EQ(SystemEncode(0xF8F0), "\xA0");
  EXPECT_FALSE(SystemDecode("\xA0"));
  EXPECT_EQ(Cp932FromUtf16(u"\uF8F0"), "?");
#else
  EXPECT_FALSE(SystemDecode("\x80"));
  EXPECT_FALSE(SystemEncode(0x80));
  EXPECT_EQ(Cp932FromUtf16(u"\u0080"), "\x80");
  EXPECT_EQ(SystemEncode(0xE0001), "");
  EXPECT_EQ(Cp932FromUtf16(u"\U000E0001"), "?");
  for (const auto& [c, bytes] : kOneWay) EXPECT_EQ(SystemEncode(c), bytes);
#endif
}

}  // namespace
}  // namespace kelpo
