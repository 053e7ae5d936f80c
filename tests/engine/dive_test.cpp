#include "kelpo/dive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "grid.h"
#include "kelpo/default_phrases.h"
#include "kelpo/messages.h"
#include "random.h"
#include "run_state.h"
#include "strokes.h"
#include "test_support.h"

namespace kelpo {
namespace {

using test::DefaultPhrases;
using test::Sjis;

class DiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ZeroEngineState();
    ResetDiveState();
  }
};

TEST(ParseSetting, ConvertsLikeTheNumberBoxesAreRead) {
  const std::vector<std::pair<std::string, std::int32_t>> cases = {
      {"", 0},
      {"60", 60},
      {" 60", 60},
      {"\t\n\v\f\r 60", 60},
      {"+60", 60},
      {"60abc", 60},
      {"abc60", 0},
      {"-1", -1},
      {"-0", 0},
      {"+-5", 0},
      {" +60abc", 60},
      {"4294967356", 60},         // 2^32 + 60 wraps
      {"2147483648", INT32_MIN},  // wraps to the most negative value
      {"-2147483648", INT32_MIN},
      {"99999999999999999999", 1661992959},
      {std::string("6\0"
                   "0",
                   3),
       6},  // a NUL ends the digits
  };
  for (const auto& [text, value] : cases) {
    EXPECT_EQ(ParseSetting(text), value) << testing::PrintToString(text);
  }
}

// What the npm package's Refusal.about and its types name each warning by.
TEST(Warnings, EachIsNamedOnceAndASettingsRefusalAfterItsSetting) {
  std::set<std::string> abouts;
  for (const messages::Warning& warning : messages::kWarnings) {
    EXPECT_FALSE(std::string(warning.about).empty()) << warning.about;
    EXPECT_TRUE(abouts.insert(warning.about).second) << warning.about << " twice";
  }
  for (const SettingRule& rule : kSettingRules) {
    const auto found =
        std::find_if(std::begin(messages::kWarnings), std::end(messages::kWarnings),
                     [&](const messages::Warning& w) { return w.text == rule.warning; });
    ASSERT_NE(found, std::end(messages::kWarnings)) << rule.name << "'s refusal is in no row";
    EXPECT_STREQ(found->about, rule.name);
  }
}

TEST_F(DiveTest, RefusalsReportTheFirstFailedCheckOnly) {
  const std::string tooLong(61, 'x');
  const std::vector<std::string> one = {"a"};
  struct Case {
    std::string width, height, breakage;
    std::vector<std::string> phrases;
    const char* message;  // nullptr: the run succeeds
  };
  const std::vector<Case> cases = {
      {"", "14", "3", one, messages::kBadWidth},
      {"29", "14", "3", one, messages::kBadWidth},
      {"101", "14", "3", one, messages::kBadWidth},
      {"30", "14", "3", one, nullptr},
      {"100", "14", "3", one, nullptr},
      {"4294967356", "14", "3", one, nullptr},
      {"60", "9", "3", one, messages::kBadHeight},
      {"60", "31", "3", one, messages::kBadHeight},
      {"60", "10", "3", one, nullptr},
      {"60", "30", "3", one, nullptr},
      {"60", "14", "-1", one, messages::kBadBreakage},
      {"60", "14", "10", one, messages::kBadBreakage},
      {"60", "14", "0", one, nullptr},
      {"60", "14", "", one, nullptr},
      {"60", "14", "9", one, nullptr},
      {"60", "14", "3", {}, messages::kNoPhrases},
      {"29", "9", "-1", {}, messages::kBadWidth},  // order: width first
      {"60", "9", "-1", {}, messages::kBadHeight},
      {"60", "14", "-1", {}, messages::kBadBreakage},
      {"60", "14", "3", {"a", tooLong, "b"}, messages::kPhraseTooLong},
      {"60", "14", "3", {std::string(60, 'x')}, nullptr},  // exactly width bytes
      {"30", "14", "3", {Sjis("あいうえおかきくけこさしすせそ")}, nullptr},
      {"30", "14", "3", {Sjis("あいうえおかきくけこさしすせそa")}, messages::kPhraseTooLong},
      {"60", "14", "3", std::vector<std::string>(256, "a"), nullptr},
      {"60", "14", "3", std::vector<std::string>(257, "a"), messages::kTooManyPhrases},
      {"60", "14", "3", std::vector<std::string>(10000, tooLong), messages::kTooManyPhrases},
      {"60", "14", "3", {""}, nullptr},
  };
  for (const Case& c : cases) {
    const DiveResult result = RunDiveOnTexts(
        test::Texts({{"width", c.width}, {"height", c.height}, {"breakage", c.breakage}}),
        c.phrases, 1000);
    // Short lists in full, so that {"a"} and {""} tell apart.
    const std::string label =
        testing::PrintToString(std::vector<std::string>{c.width, c.height, c.breakage}) + " with " +
        (c.phrases.size() <= 3 ? testing::PrintToString(c.phrases)
                               : std::to_string(c.phrases.size()) + " phrases");
    if (c.message) {
      EXPECT_FALSE(result.producedText) << label;
      EXPECT_EQ(result.text, c.message) << label;
      EXPECT_TRUE(test::IsTableWarning(result.text)) << label;
    } else {
      EXPECT_TRUE(result.producedText) << label;
    }
  }
}

TEST_F(DiveTest, ARefusedRunChangesOnlyTheSettingsAndTheSlotsItCopied) {
  ASSERT_TRUE(RunDiveOnTexts(test::Texts(), DefaultPhrases(), 1000).producedText);
  const std::string lastText = outputText;
  const auto grid = test::GridSnapshot();
  const std::int32_t counter = runCounter;

  const DiveResult result =
      RunDiveOnTexts(test::Texts({{"width", "40"}, {"height", "12"}, {"breakage", "5"}}),
                     {"zz", std::string(41, 'y'), "w"}, 1000);
  EXPECT_EQ(result.text, messages::kPhraseTooLong);
  EXPECT_EQ(runCounter, counter);
  EXPECT_EQ(outputText, lastText);
  EXPECT_EQ(test::GridSnapshot(), grid);
  EXPECT_EQ(DiveSettings.width, 40);
  EXPECT_EQ(DiveSettings.height, 12);
  EXPECT_EQ(DiveSettings.breakage, 5);
  EXPECT_STREQ(reinterpret_cast<const char*>(PhraseTable.slots[0]), "zz");
  // The bytes behind the NUL keep what the earlier run left there.
  const std::string first = kDefaultPhrases[0];
  EXPECT_EQ(std::memcmp(PhraseTable.slots[0] + 3, first.data() + 3, first.size() - 3), 0);
}

TEST_F(DiveTest, TooManyPhrasesCopiesNothing) {
  const auto table = PhraseTable;
  std::vector<std::string> many(300, "q");
  EXPECT_EQ(RunDiveOnTexts(test::Texts(), many, 1000).text, messages::kTooManyPhrases);
  EXPECT_EQ(std::memcmp(&table, &PhraseTable, sizeof table), 0);
  EXPECT_EQ(runCounter, 0);
}

TEST_F(DiveTest, ARefusalDoesNotUseUpTheSeed) {
  // The run after a refusal seeds as the refused run would have.
  ASSERT_FALSE(RunDiveOnTexts(test::Texts(), {"a", std::string(61, 'b')}, 5000).producedText);
  const std::string afterRefusal(RunDiveOnTexts(test::Texts(), DefaultPhrases(), 5000).text);
  test::ZeroEngineState();
  ResetDiveState();
  EXPECT_EQ(RunDiveOnTexts(test::Texts(), DefaultPhrases(), 5000).text, afterRefusal);
}

// The first T >= from whose seed T + counter draws a first value for which
// Pick(4) is 0, so the first attempt takes the kind runCounter selects.
std::uint32_t TimeWhosePickIsZero(std::uint32_t counter, std::uint32_t from) {
  for (std::uint32_t t = from;; ++t) {
    SeedRandom(t + counter);
    if (Pick(4) == 0) return t;
  }
}

// What a lone stroke of `kind` does on a fresh grid, given the first draw.
std::vector<unsigned char> GridAfterOneStroke(StrokeKind kind, std::uint32_t seed,
                                              const std::string& phrase) {
  test::ZeroEngineState();
  DiveSettings = test::SettingsWith();
  ResetGrid(60, 14);
  SeedRandom(seed);
  Pick(4);
  EXPECT_EQ(PlaceStroke(kind, test::LoadSlot(0, phrase)), 0);
  RenderGrid(14);
  return test::GridSnapshot();
}

TEST_F(DiveTest, RunCounterShiftsTheChoiceOfStroke) {
  const std::string phrase = "ab";
  // First run: seed T + 0, kinds chosen with runCounter 1, so a 0 gives Down.
  const std::uint32_t t = TimeWhosePickIsZero(0, 100);
  const auto expectedFirst = GridAfterOneStroke(Down, t, phrase);
  test::ZeroEngineState();
  ResetDiveState();
  ASSERT_TRUE(RunDiveOnTexts(test::Texts(), {phrase}, t).producedText);
  EXPECT_EQ(test::GridSnapshot(), expectedFirst);
  EXPECT_EQ(runCounter, 1);

  // Second run: seed T + 1, runCounter 2, so a 0 gives DownRight.
  const std::uint32_t t2 = TimeWhosePickIsZero(1, 100);
  const auto expectedSecond = GridAfterOneStroke(DownRight, t2 + 1, phrase);
  test::ZeroEngineState();
  ResetDiveState();
  ASSERT_TRUE(RunDiveOnTexts(test::Texts(), {"z"}, 7).producedText);
  std::memset(&DiveGrid, 0, sizeof DiveGrid);
  ASSERT_TRUE(RunDiveOnTexts(test::Texts(), {phrase}, t2).producedText);
  EXPECT_EQ(test::GridSnapshot(), expectedSecond);
}

TEST_F(DiveTest, EveryTextHasHeightLinesOfWidthBytes) {
  for (const auto& [w, h] : std::vector<std::pair<int, int>>{{30, 10}, {100, 30}, {61, 17}}) {
    const DiveResult result = RunDiveOnTexts(
        test::Texts(
            {{"width", std::to_string(w)}, {"height", std::to_string(h)}, {"breakage", "9"}}),
        DefaultPhrases(), 77);
    ASSERT_TRUE(result.producedText);
    std::size_t lines = 0;
    std::size_t start = 0;
    for (std::size_t at; (at = result.text.find("\r\n", start)) != std::string::npos;
         start = at + 2) {
      EXPECT_EQ(at - start, static_cast<std::size_t>(w));
      ++lines;
    }
    EXPECT_EQ(start, result.text.size());
    EXPECT_EQ(lines, static_cast<std::size_t>(h));
    EXPECT_EQ(result.text, outputText);
  }
}

// A whole run of the default phrases at the default settings, T = 1000, and
// the run after it in the same process.
TEST_F(DiveTest, GoldenRunsOfTheDefaultPhrases) {
  const std::string first = Sjis(
      "　買　　　　　　んなﾊｽﾞじゃなかった　　 何　　　　　　　　　\r\n"
      "　　っ　　　　こ　　　　　　　羨　　　　　で　　　　ﾁ　　　 \r\n"
      "　　 て　　　　　　　　　　　　 ま　　　　　こ　　　ｸ　　　 \r\n"
      "　　　 損　　　　　　　　　　　　し　　　　　 ん　　　ｼ　　 \r\n"
      "　　　　 し　欲しい　　　　　　　　い　　　　　 な　　 ｮ　　\r\n"
      "　　　　　 た　　　ｹﾞ　　　　　　　　　　　　　　 事　 ｳ　　\r\n"
      "　　　　　　 ｜　　　ｰﾑ無い　　　　　　　　 だ　　　に　　　\r\n"
      "　　　　　　　　　　　　　　　　んで　　　ん　ろう　　・　　\r\n"
      "　　　　　　　　　　　　　　　な　　買った　　　　？　 ・　 \r\n"
      "　　　　　　　　　　　　　　　　　　　　　　　　　　　　　　\r\n"
      "　　　　　　　　　　　　　　　　　　　　　　　　　　　　た　\r\n"
      "　ドリキャス　　　　けばよ　　　　　　　　　　　　　　れ　　\r\n"
      "　　　　　　にしてお　　　かった　　　　　ヌボって言わ　　　\r\n"
      "　　　　　　　　　　　　　　　　ｵﾓｼﾛｸﾅｲ　　　　　　　　　　 \r\n");
  const std::string second = Sjis(
      "　　 何　　　　　　 な　 買　　ヌ　　　　　　　　　欲 こ　　\r\n"
      "　　 で　　　　　　 ん　 っ　　ボ　　　　　　　　 し　ん　　\r\n"
      "　　　こ　　　　　　で　て　　　っ　　　　　　ｵ　　い な　　\r\n"
      "　　　 ん　　　　　 買　損　　　て　　　　　　ﾓ　　ｹﾞ　ﾊ　　\r\n"
      "　　　 な　　　　　 っ　 し　　言　 羨　　　 ｼ　　|　　ｽﾞ　 \r\n"
      "　　　 事　　　　　 た　た　　 わま　　　　　ﾛ　　ﾑ　　じ　 \r\n"
      "　　　 に　　　　　 ん　｜　　しれ　　　　　 ｸ　 無　　ゃ　 \r\n"
      "　　　 ・　　　　　 だ　　　い た　　　　　　 ﾅ　い　　な　 \r\n"
      "　　　 ・　　　　　 ろ　　け　　　　　　　　　ｲ ﾁ　　 か　　\r\n"
      "　　　　　　　　　　 う お　ばよかっ　　　　　 ｸ　　　っ　　\r\n"
      "　　　　　　　　　　？て　　　　　　た　　　　ｼ　　　 た　　\r\n"
      "　　　　ド　キ　　　し　　　　　　　　　　　 ｮ　　　　　　　\r\n"
      "　　　　　リ　ャスに　　　　　　　　　　　 ｳ　　　　　　　　\r\n"
      "　　　　　　　　　　　　　　　　　　　　　　　　　　　　　　\r\n");
  const DiveResult one = RunDiveOnTexts(test::Texts(), DefaultPhrases(), 1000);
  ASSERT_TRUE(one.producedText);
  EXPECT_EQ(one.text, first);
  const DiveResult two = RunDiveOnTexts(test::Texts(), DefaultPhrases(), 1000);
  ASSERT_TRUE(two.producedText);
  EXPECT_EQ(two.text, second);
  EXPECT_EQ(runCounter, 2);
}

// The run by three named texts is the table's entry with those texts in
// their rows: the same results, the same state after them.
TEST_F(DiveTest, RunDiveByNamedTextsIsTheTableEntry) {
  const std::vector<std::string> tooLong = {"ab", std::string(41, 'c')};
  struct Case {
    const char *width, *height, *breakage;
    std::vector<std::string> phrases;
  };
  const std::vector<Case> cases = {
      {"40", "12", "5", DefaultPhrases()},  // each text in its own row
      {"31", "29", "0", {"x", "yz"}},
      {"40", "12", "5", tooLong},
      {"60", "14", "10", tooLong},
  };
  for (const Case& c : cases) {
    test::ZeroEngineState();
    ResetDiveState();
    const std::string byName(RunDive(c.width, c.height, c.breakage, c.phrases, 2000).text);
    const Settings settings = DiveSettings;
    const auto grid = test::GridSnapshot();
    test::ZeroEngineState();
    ResetDiveState();
    const std::string byRow(
        RunDiveOnTexts(
            test::Texts({{"width", c.width}, {"height", c.height}, {"breakage", c.breakage}}),
            c.phrases, 2000)
            .text);
    EXPECT_EQ(byName, byRow) << c.width << "/" << c.height << "/" << c.breakage;
    EXPECT_EQ(std::memcmp(&settings, &DiveSettings, sizeof settings), 0);
    EXPECT_EQ(test::GridSnapshot(), grid);
  }
}

TEST_F(DiveTest, ResetDiveStateGivesTheDialogDefaults) {
  runCounter = 9;
  DiveSettings = test::SettingsWith({{"width", 1}, {"height", 2}, {"breakage", 3}});
  ResetDiveState();
  EXPECT_EQ(runCounter, 0);
  EXPECT_EQ(DiveSettings.width, 60);
  EXPECT_EQ(DiveSettings.height, 14);
  EXPECT_EQ(DiveSettings.breakage, 3);
}

}  // namespace
}  // namespace kelpo
