// kelpo-dive's phrase lines as they stream in: the same lines, the same
// faults, wherever the reads of a pipe happen to end.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "kelpo/codepage.h"
#include "phrase_source.h"

namespace {

using kelpo::cli::LineReader;
using kelpo::cli::PhraseList;
using kelpo::cli::PhraseOrigin;

struct Outcome {
  std::vector<std::string> phrases;
  std::vector<std::size_t> lengths;
  bool totalKnown = true;
  std::string error;

  bool operator==(const Outcome& o) const {
    return phrases == o.phrases && lengths == o.lengths && totalKnown == o.totalKnown &&
           error == o.error;
  }
};

Outcome Read(std::vector<std::string> phrases, std::vector<std::size_t> lengths = {},
             std::string error = "", bool totalKnown = true) {
  Outcome o;
  o.phrases = std::move(phrases);
  o.lengths = std::move(lengths);
  o.error = std::move(error);
  o.totalKnown = totalKnown;
  return o;
}

void PrintTo(const Outcome& o, std::ostream* os) {
  *os << testing::PrintToString(o.phrases) << " lengths " << testing::PrintToString(o.lengths)
      << (o.totalKnown ? "" : " total unknown") << " error '" << o.error << "'";
}

// `input` read from standard input in pieces that end at `cuts`.
Outcome Stream(const std::string& input, bool utf8, std::size_t width,
               std::vector<std::size_t> cuts) {
  PhraseList list;
  list.origin.kind = PhraseOrigin::Kind::StandardInput;
  LineReader reader(list, utf8, width);
  cuts.push_back(input.size());
  Outcome o;
  bool more = true;
  std::size_t at = 0;
  for (std::size_t cut : cuts) {
    more = reader.Take(std::string_view(input).substr(at, cut - at), o.error);
    at = cut;
    if (!more) break;
  }
  if (more) reader.End(o.error);
  o.phrases = list.phrases;
  o.lengths = list.lengths;
  o.totalKnown = list.totalKnown;
  return o;
}

std::string Lines(int count, const std::string& line) {
  std::string text;
  for (int i = 0; i < count; ++i) text += line + "\n";
  return text;
}

TEST(PhraseStream, LinesAndFaultsDoNotDependOnWhereTheReadsEnd) {
  const std::string utf8Dive = "ダイブ";
  const std::string dive = kelpo::Cp932FromUtf8(utf8Dive);
  const std::string sjisLine = "ab\x83\x6B";                  // abヌ
  const std::string wide = "ダイブ開始ダイブ開始ダイブ開始";  // 30 bytes of Shift-JIS
  const std::string wider = wide + "ダ";
  const std::string utf16 = "standard input is UTF-16; save it as UTF-8";
  const std::string notUtf8 =
      " of standard input is not UTF-8; for Shift-JIS text give --encoding cp932";
  const std::vector<std::string> x255(255, "x");
  const std::vector<std::string> x256(256, "x");
  std::vector<std::string> tooMany = x256;
  tooMany.emplace_back();  // the line too many, not read
  std::vector<std::size_t> tooManyLengths(256, 1);
  tooManyLengths.push_back(0);
  struct Case {
    const char* name;
    std::string input;
    Outcome expected;  // lengths left empty: each phrase's size
    bool utf8 = true;
  };
  const std::vector<Case> cases = {
      {"CR LF, an empty line, a last line without LF", "one\r\ntwo\n\nthree",
       Read({"one", "two", "", "three"})},
      {"a CR that does not end a line stays", "a\rb\r\r\nc\r", Read({"a\rb\r", "c\r"})},
      {"a last LF starts no line", "x\n", Read({"x"})},
      {"nothing", "", Read({})},
      {"one empty line", "\n", Read({""})},
      {"a byte-order mark goes", "\xEF\xBB\xBF" + utf8Dive + "\r\n", Read({dive})},
      {"a byte-order mark alone", "\xEF\xBB\xBF", Read({})},
      {"the start of a byte-order mark", "\xEF\xBB", Read({}, {}, "line 1" + notUtf8)},
      {"Shift-JIS keeps the bytes of a mark", "\xEF\xBB\xBF" + sjisLine,
       Read({"\xEF\xBB\xBF" + sjisLine}), false},
      {"UTF-16, little end first", std::string("\xFF\xFEo\0k\0", 6), Read({}, {}, utf16)},
      {"UTF-16, big end first, under Shift-JIS", std::string("\xFE\xFF\0o", 4),
       Read({}, {}, "standard input is UTF-16; save it as Shift-JIS for --encoding cp932"), false},
      {"UTF-16's mark alone", "\xFF\xFE", Read({}, {}, utf16)},
      {"a line as wide as the width", std::string(30, 'w') + "\r\n", Read({std::string(30, 'w')})},
      {"a line a byte wider is held to that byte", std::string(31, 'w') + "\r\nok",
       Read({std::string(31, 'w'), "ok"})},
      {"a long line is held to the width and a byte, its length counted",
       std::string(1000, 'w') + "\n", Read({std::string(31, 'w')}, {1000})},
      {"full-width characters count two bytes", wide + "\n" + wider + "\n",
       Read({kelpo::Cp932FromUtf8(wide), kelpo::Cp932FromUtf8(wider).substr(0, 31)}, {30, 32})},
      {"a NUL byte", std::string("ok\nab\0c\n", 8),
       Read({"ok"}, {2}, "line 2 of standard input holds a NUL byte")},
      {"a NUL byte is named before other faults of its line", std::string("\xFF\x83\0\n", 4),
       Read({}, {}, "line 1 of standard input holds a NUL byte")},
      {"Shift-JIS where UTF-8 is expected", "ok\n\x83\x6B\x83\x7B\n",
       Read({"ok"}, {2}, "line 2" + notUtf8)},
      {"a character cut by its line's end", "\xE3\x83\nx\n", Read({}, {}, "line 1" + notUtf8)},
      {"a character cut by the input's end", "x\n\xE3\x83", Read({"x"}, {1}, "line 2" + notUtf8)},
      {"a fault in the last line a dive takes", Lines(255, "x") + "\xFF\n",
       Read(x255, {}, "line 256" + notUtf8)},
      {"the most lines a dive takes", Lines(256, "x"), Read(x256)},
      {"the most lines, the last without LF", Lines(255, "x") + "x", Read(x256)},
      {"one line more is not read", Lines(256, "x") + std::string("\0\xFF", 2),
       Read(tooMany, tooManyLengths, "", false)},
      {"an empty line more counts", Lines(256, "x") + "\n",
       Read(tooMany, tooManyLengths, "", false)},
  };
  for (const Case& c : cases) {
    Outcome expected = c.expected;
    if (expected.lengths.empty()) {
      for (const std::string& phrase : expected.phrases) expected.lengths.push_back(phrase.size());
    }
    EXPECT_EQ(Stream(c.input, c.utf8, 30, {}), expected) << c.name;
    std::vector<std::size_t> everyByte;
    for (std::size_t at = 1; at < c.input.size(); ++at) {
      everyByte.push_back(at);
      EXPECT_EQ(Stream(c.input, c.utf8, 30, {at}), expected) << c.name << ", cut at " << at;
    }
    EXPECT_EQ(Stream(c.input, c.utf8, 30, everyByte), expected) << c.name << ", byte by byte";
  }
}

// What reading all of the input first gives: split into lines, the first
// line with a fault named (a NUL before anything else in it), at most the
// lines a dive takes, each line whole.
Outcome ReadAllFirst(std::string input, bool utf8) {
  Outcome o;
  if (input.rfind("\xFF\xFE", 0) == 0 || input.rfind("\xFE\xFF", 0) == 0) {
    o.error = std::string("standard input is UTF-16; save it as ") +
              (utf8 ? "UTF-8" : "Shift-JIS for --encoding cp932");
    return o;
  }
  if (utf8 && input.rfind("\xEF\xBB\xBF", 0) == 0) input.erase(0, 3);
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < input.size();) {
    std::size_t end = input.find('\n', start);
    const bool last = end == std::string::npos;
    if (last) end = input.size();
    std::size_t stop = end;
    if (!last && stop > start && input[stop - 1] == '\r') --stop;
    lines.push_back(input.substr(start, stop - start));
    start = end + 1;
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string item = "line " + std::to_string(i + 1) + " of standard input";
    if (i == 256) {
      o.phrases.emplace_back();
      o.lengths.push_back(0);
      o.totalKnown = false;
      break;
    }
    if (lines[i].find('\0') != std::string::npos) {
      o.error = item + " holds a NUL byte";
      break;
    }
    if (utf8 && kelpo::FindInvalidUtf8(lines[i]) != std::string::npos) {
      o.error = item + " is not UTF-8; for Shift-JIS text give --encoding cp932";
      break;
    }
    o.phrases.push_back(utf8 ? kelpo::Cp932FromUtf8(lines[i]) : lines[i]);
    o.lengths.push_back(o.phrases.back().size());
  }
  return o;
}

// Random inputs of the bytes that matter, cut at random: the lines as if the
// whole input were read first, each held to the width and one byte.
TEST(PhraseStream, GivesWhatReadingAllOfTheInputFirstGives) {
  const std::vector<std::string> pieces = {
      "a",    "\r",           "\n",   std::string(1, '\0'), "\xE3\x83\x80", "\xE3", "\x83",
      "\xFF", "\xEF\xBB\xBF", "\xFE", "\xEF\xBD\xB0",       "\xC3\xA9",     "\r\n", "xyz"};
  std::mt19937 random(2026);
  for (int round = 0; round < 20000; ++round) {
    std::string input;
    const int count = static_cast<int>(random() % 12);
    for (int i = 0; i < count; ++i) input += pieces[random() % pieces.size()];
    const bool utf8 = random() % 4 != 0;
    const std::size_t width = 1 + random() % 4;
    Outcome expected = ReadAllFirst(input, utf8);
    for (std::string& phrase : expected.phrases) {
      if (phrase.size() > width + 1) phrase.resize(width + 1);
    }
    std::vector<std::size_t> cuts;
    for (std::size_t at = 1; at < input.size(); ++at) {
      if (random() % 3 == 0) cuts.push_back(at);
    }
    ASSERT_EQ(Stream(input, utf8, width, cuts), expected)
        << testing::PrintToString(input) << (utf8 ? " UTF-8" : " Shift-JIS") << ", width " << width
        << ", cuts " << testing::PrintToString(cuts);
  }
}

}  // namespace
