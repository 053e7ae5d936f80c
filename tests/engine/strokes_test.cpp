#include "strokes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "grid.h"
#include "kelpo/dive.h"
#include "random.h"
#include "run_state.h"
#include "test_support.h"

namespace kelpo {
namespace {

using test::DrawsSince;
using test::GridAt;
using test::GridSnapshot;
using test::LoadSlot;

struct Cell {
  int column;
  int row;
  unsigned char byte;
};

class StrokeTest : public ::testing::Test {
 protected:
  // A freshly reset grid with the given settings, the generator seeded.
  void Prepare(int width, int height, int breakage, std::uint32_t seed) {
    test::ZeroEngineState();
    DiveSettings =
        test::SettingsWith({{"width", width}, {"height", height}, {"breakage", breakage}});
    ResetGrid(width, height);
    SeedRandom(seed);
    seed_ = seed;
  }

  void ExpectCells(const std::vector<Cell>& cells) {
    for (const Cell& c : cells) {
      EXPECT_EQ(GridAt(c.column, c.row), c.byte) << "at (" << c.column << ", " << c.row << ")";
    }
  }

  // Cells that changed since `before`.
  std::vector<int> ChangedCells(const std::vector<unsigned char>& before) {
    std::vector<int> changed;
    const auto after = GridSnapshot();
    for (std::size_t i = 0; i < after.size(); ++i) {
      if (after[i] != before[i]) changed.push_back(static_cast<int>(i));
    }
    return changed;
  }

  std::uint32_t seed_ = 0;
};

TEST(Generator, DrawsTheClassicSequence) {
  SeedRandom(1);
  const std::vector<int> expected = {41, 18467, 6334, 26500};
  for (int value : expected) EXPECT_EQ(NextRandom(), value);
  SeedRandom(1496);
  const std::vector<int> expected1496 = {4923, 31015, 7350, 21890, 5730, 20713, 11536};
  for (int value : expected1496) EXPECT_EQ(NextRandom(), value);
}

TEST(Generator, PickTruncatesTowardZero) {
  // Seed 1 draws 41 first; the first seed that draws 32767 is searched for.
  std::uint32_t seedOf32767 = 0;
  for (std::uint32_t s = 0;; ++s) {
    SeedRandom(s);
    if (NextRandom() == 32767) {
      seedOf32767 = s;
      break;
    }
  }
  SeedRandom(seedOf32767);
  EXPECT_EQ(Pick(4), 4);
  SeedRandom(seedOf32767);
  EXPECT_EQ(Pick(-2), -2);
  SeedRandom(1);             // 41
  EXPECT_EQ(Pick(1000), 1);  // 41000 / 32767
  SeedRandom(1);
  EXPECT_EQ(Pick(-1000), -1);
  SeedRandom(1);
  EXPECT_EQ(Pick(0), 0);
}

TEST_F(StrokeTest, AcrossWorkedExample) {
  Prepare(60, 14, 3, 1496);
  const auto* phrase = LoadSlot(0, "\x61\x62\xB6\xDE");
  const auto before = GridSnapshot();
  EXPECT_EQ(PlaceAcross(phrase), 0);
  EXPECT_EQ(DrawsSince(seed_), 7);
  ExpectCells({{5, 12, 0x61}, {6, 11, 0x62}, {7, 11, 0xB6}, {8, 11, 0xDE}});
  EXPECT_EQ(ChangedCells(before).size(), 4u);
}

TEST_F(StrokeTest, AcrossFailsBehindTheRowAboveAndLeavesTheGrid) {
  Prepare(60, 14, 3, 1);
  const auto* phrase = LoadSlot(0, "abc");
  const auto before = GridSnapshot();
  EXPECT_EQ(PlaceAcross(phrase), 1);
  EXPECT_EQ(DrawsSince(seed_), 4);
  EXPECT_EQ(GridSnapshot(), before);
}

TEST_F(StrokeTest, DownWorkedExampleTurnsLongVowelMarks) {
  Prepare(60, 14, 3, 1008);
  const auto* phrase = LoadSlot(0, "\xB0\x61\x81\x5B");
  EXPECT_EQ(PlaceDown(phrase), 0);
  EXPECT_EQ(DrawsSince(seed_), 7);
  ExpectCells({{7, 8, 0x7C}, {7, 9, 0x61}, {6, 10, 0x81}, {7, 10, 0x62}});
}

TEST_F(StrokeTest, SlantedWorkedExamples) {
  const std::string katakana = "\x83\x5F\x83\x43\x83\x75";
  struct Case {
    int (*place)(const unsigned char*);
    std::vector<std::pair<int, int>> unitStarts;
  };
  const std::vector<Case> cases = {
      {PlaceDownRight, {{5, 7}, {7, 8}, {8, 9}}},
      {PlaceDownLeft, {{11, 7}, {9, 8}, {6, 9}}},
  };
  for (const Case& c : cases) {
    Prepare(60, 14, 3, 1008);
    const auto* phrase = LoadSlot(0, katakana);
    const auto before = GridSnapshot();
    ASSERT_EQ(c.place(phrase), 0);
    for (std::size_t u = 0; u < c.unitStarts.size(); ++u) {
      const auto [x, y] = c.unitStarts[u];
      EXPECT_EQ(GridAt(x, y), static_cast<unsigned char>(katakana[2 * u])) << "unit " << u;
      EXPECT_EQ(GridAt(x + 1, y), static_cast<unsigned char>(katakana[2 * u + 1])) << "unit " << u;
    }
    EXPECT_EQ(ChangedCells(before).size(), 6u);
  }
}

TEST_F(StrokeTest, DownRightCrossesTheRightEdgeBehindTheRowEnds) {
  Prepare(30, 14, 9, 7688);
  std::string phrase;
  for (int i = 0; i < 8; ++i) phrase += "\x83\x41";
  const auto* slot = LoadSlot(0, phrase);
  EXPECT_EQ(PlaceDownRight(slot), 0);
  EXPECT_EQ(DrawsSince(seed_), 17);
  const int columns[] = {10, 13, 16, 19, 22, 25, 28, 31};
  for (int u = 0; u < 8; ++u) {
    EXPECT_EQ(GridAt(columns[u], u), 0x83) << "unit " << u;
    EXPECT_EQ(GridAt(columns[u] + 1, u), 0x41) << "unit " << u;
  }
  // The last unit lies behind the end of row 7's text and never shows.
  EXPECT_EQ(RenderGrid(14).find("\x83\x41\x83\x41"), std::string::npos);
}

TEST_F(StrokeTest, BreakageZeroMovesNothing) {
  Prepare(60, 14, 0, 99);
  const auto* phrase = LoadSlot(0, "\x83\x41xy");
  ASSERT_EQ(PlaceDown(phrase), 0);
  EXPECT_EQ(DrawsSince(seed_), 2 + 3);  // start cell, then one draw per unit
  const int x = StrokePath.columns[0];
  const int y = StrokePath.rows[0];
  EXPECT_EQ(StrokePath.columns[1], x + 1);  // the full-width unit sticks out right
  EXPECT_EQ(StrokePath.rows[1], y);
  EXPECT_EQ(StrokePath.columns[2], x);
  EXPECT_EQ(StrokePath.rows[2], y + 1);
  EXPECT_EQ(StrokePath.columns[3], x);
  EXPECT_EQ(StrokePath.rows[3], y + 2);
}

TEST_F(StrokeTest, WriteTurnedReplacesOnlyWholeLongVowelMarks) {
  struct Case {
    std::string phrase;
    std::string written;
  };
  const std::vector<Case> cases = {
      {"\xB0", "\x7C"},         {"\x81\x5B", "\x81\x62"},
      {"\xB0\xDE", "\x7C\xDE"}, {"\x82\x81\x5B", "\x82\x81\x5B"},  // full-width a, then a bracket
      {"a\x81", "a\x81"},  // a lone lead byte is stored alone
  };
  for (const Case& c : cases) {
    test::ZeroEngineState();
    ResetGrid(60, 14);
    const auto* slot = LoadSlot(0, c.phrase);
    for (std::size_t k = 0; k < c.phrase.size() + 1; ++k) {
      StrokePath.columns[k] = static_cast<std::int32_t>(10 + k);
      StrokePath.rows[k] = 3;
    }
    WriteTurned(slot);
    for (std::size_t k = 0; k < c.written.size(); ++k) {
      EXPECT_EQ(GridAt(static_cast<int>(10 + k), 3), static_cast<unsigned char>(c.written[k]))
          << "byte " << k << " of case " << testing::PrintToString(c.phrase);
    }
    EXPECT_EQ(GridAt(static_cast<int>(10 + c.written.size()), 3), 0x20) << "nothing after";
  }
}

TEST_F(StrokeTest, AcrossKeepsLongVowelMarks) {
  Prepare(60, 14, 0, 5);
  const std::string marks = "\xB0\x81\x5B";
  const auto* slot = LoadSlot(0, marks);
  for (int attempt = 0; attempt < 100 && PlaceAcross(slot) != 0; ++attempt) {
  }
  const int x = StrokePath.columns[0];
  const int y = StrokePath.rows[0];
  EXPECT_EQ(GridAt(x, y), 0xB0);
  EXPECT_EQ(GridAt(x + 1, y), 0x81);
  EXPECT_EQ(GridAt(x + 2, y), 0x5B);
}

TEST_F(StrokeTest, EmptyPhraseIsNeverPlaced) {
  Prepare(100, 30, 9, 12345);
  const auto* slot = LoadSlot(0, "");
  const auto before = GridSnapshot();
  for (int kind = 0; kind < kStrokeKindCount; ++kind) {
    for (int attempt = 0; attempt < 200; ++attempt) {
      EXPECT_EQ(PlaceStroke(static_cast<StrokeKind>(kind), slot), 1);
    }
  }
  EXPECT_EQ(GridSnapshot(), before);
}

TEST_F(StrokeTest, FailedAttemptsLeaveTheGridUnchangedByteForByte) {
  // A crowded grid makes walks that pass free cells before they fail.
  Prepare(60, 14, 5, 777);
  const std::string phrase = test::Sjis("買って損したーﾊﾟﾁ");
  const auto* slot = LoadSlot(0, phrase);
  int failures = 0;
  for (int attempt = 0; attempt < 2000; ++attempt) {
    const auto before = GridSnapshot();
    const int kind = attempt % kStrokeKindCount;
    if (PlaceStroke(static_cast<StrokeKind>(kind), slot) == 1) {
      ++failures;
      ASSERT_EQ(GridSnapshot(), before) << "attempt " << attempt;
    }
  }
  EXPECT_GT(failures, 100);
}

TEST_F(StrokeTest, SlantedStrokesStartOnAnEvenColumn) {
  Prepare(61, 14, 0, 4242);
  const auto* slot = LoadSlot(0, "abcde");
  for (int attempt = 0; attempt < 300; ++attempt) {
    PlanDownRight(slot);
    EXPECT_EQ(StrokePath.columns[0] % 2, 0);
    PlanDownLeft(slot);
    EXPECT_EQ(StrokePath.columns[0] % 2, 0);
  }
}

// WobbleStep as its rule reads, through Pick: the engine's faster form must
// make the same draws and the same moves for every breakage.
std::int32_t WobbleByTheRule(std::int32_t value, std::int32_t limit) {
  if (Pick(10) >= DiveSettings.breakage) return value;
  value += Pick(2) == 0 ? 1 : -1;
  if (value < 0) value = 0;
  if (value == limit) value = limit - 1;
  return value;
}

TEST(WobbleStep, MatchesItsRuleForEveryBreakage) {
  for (int breakage : {-1, 0, 1, 2, 3, 5, 8, 9, 10, 11}) {
    DiveSettings = test::SettingsWith({{"breakage", breakage}});
    SeedRandom(static_cast<std::uint32_t>(breakage) * 7919u);
    for (int step = 0; step < 20000; ++step) {
      const std::uint32_t before = RandomState();
      const std::int32_t value = step % 16;
      const std::int32_t expected = WobbleByTheRule(value, 14);
      const std::uint32_t after = RandomState();
      SeedRandom(before);
      ASSERT_EQ(WobbleStep(value, 14), expected) << "breakage " << breakage << ", step " << step;
      ASSERT_EQ(RandomState(), after) << "breakage " << breakage << ", step " << step;
    }
  }
}

// Limits no run of checked settings gives (none, negative, past every
// canvas) still move and clamp as the rule says: the walks' fast ways are
// for the limits they know.
TEST(WobbleStep, MatchesItsRuleAtOddLimits) {
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  for (int breakage : {1, 5, 9, 10}) {
    DiveSettings = test::SettingsWith({{"breakage", breakage}});
    for (std::int32_t limit : {kMin, -5, -1, 0, 1, 2, 14, 100, 65537, kMax}) {
      for (std::int64_t near : {-3, -1, 0, 1, 13}) {
        for (std::int64_t value :
             {near, std::int64_t{limit} - 1 + near, std::int64_t{limit} + near}) {
          // The rule's own +1 and -1 must not overflow.
          if (value <= kMin || value >= kMax) continue;
          for (std::uint32_t seed = 0; seed < 24; ++seed) {
            SeedRandom(seed * 2654435761u);
            const std::uint32_t before = RandomState();
            const std::int32_t expected = WobbleByTheRule(static_cast<std::int32_t>(value), limit);
            const std::uint32_t after = RandomState();
            SeedRandom(before);
            ASSERT_EQ(WobbleStep(static_cast<std::int32_t>(value), limit), expected)
                << "breakage " << breakage << ", limit " << limit << ", value " << value;
            ASSERT_EQ(RandomState(), after) << "limit " << limit << ", value " << value;
          }
        }
      }
    }
  }
}

TEST(WobbleStep, ClampsOnlyBelowZeroAndAtTheLimit) {
  // breakage 10 moves on every draw but 32767; the seeds give both directions.
  DiveSettings = test::SettingsWith({{"breakage", 10}});
  struct Case {
    int value;
    int limit;
    int up;    // result of a +1 move
    int down;  // result of a -1 move
  };
  const std::vector<Case> cases = {
      {0, 14, 1, 0}, {13, 14, 13, 12}, {14, 14, 15, 13}, {20, 14, 21, 19}};
  for (const Case& c : cases) {
    for (std::uint32_t seed = 0; seed < 64; ++seed) {
      SeedRandom(seed);
      Pick(10);
      const bool up = Pick(2) == 0;
      SeedRandom(seed);
      EXPECT_EQ(WobbleStep(c.value, c.limit), up ? c.up : c.down) << c.value;
    }
  }
}

}  // namespace
}  // namespace kelpo
