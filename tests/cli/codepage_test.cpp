#include "codepage.h"

#include <gtest/gtest.h>

namespace kelpo::cli {
namespace {

TEST(Codepage, MissingCharactersBecomeQuestionMarks) {
  const std::vector<std::pair<std::string, std::string>> toCp932 = {
      {"abc", "abc"},
      {"\xE3\x81\x82", "\x82\xA0"},              // あ
      {"\xEF\xBD\xB6\xEF\xBE\x9E", "\xB6\xDE"},  // ｶﾞ
      {"\xF0\x9F\x98\x80"
       "a",
       "?a"},             // an emoji
      {"\xC3\xA9", "?"},  // é is not in code page 932
      {"\xE3\x81", "?"},  // a cut-off sequence
      {"\xFF"
       "b",
       "?b"},                 // not UTF-8 at all
      {"\xED\xA0\x80", "?"},  // an encoded lone surrogate
  };
  for (const auto& [utf8, cp932] : toCp932) {
    EXPECT_EQ(Utf8ToCp932(utf8), cp932) << testing::PrintToString(utf8);
  }
  EXPECT_EQ(Cp932ToUtf8("\x82\xA0\x81\x40 "), "\xE3\x81\x82\xE3\x80\x80 ");
  EXPECT_EQ(Cp932ToUtf8("a\x81"), "a?");  // a lone lead byte at the end
}

}  // namespace
}  // namespace kelpo::cli
