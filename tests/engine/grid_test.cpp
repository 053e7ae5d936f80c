#include "grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "kelpo/dive.h"
#include "run_state.h"
#include "test_support.h"

namespace kelpo {
namespace {

using test::GridAt;

class GridTest : public ::testing::Test {
 protected:
  void SetUp() override { test::ZeroEngineState(); }
};

TEST_F(GridTest, ResetLaysOutTwoSpaceRunsAndLeavesTheRest) {
  ResetGrid(30, 10);
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 30; ++x) ASSERT_EQ(GridAt(x, y), 0x20);
    ASSERT_EQ(GridAt(30, y), 0x00);
    for (int x = 31; x < 60; ++x) ASSERT_EQ(GridAt(x, y), 0x20);
    for (int x = 60; x < 256; ++x) ASSERT_EQ(GridAt(x, y), 0x00);
  }
  for (int p = 10 * 256; p < 65536; ++p) ASSERT_EQ(DiveGrid.bytes[p], 0x00) << p;
}

TEST_F(GridTest, ResetAfterALargerRunKeepsItsBytes) {
  ResetDiveState();
  ASSERT_TRUE(RunDiveOnTexts(test::Texts({{"width", "100"}, {"height", "30"}}),
                             test::DefaultPhrases(), 4321)
                  .producedText);
  const auto before = test::GridSnapshot();
  ResetGrid(30, 10);
  for (int y = 0; y < 30; ++y) {
    const int firstKept = y < 10 ? 61 : 0;
    for (int x = firstKept; x < 256; ++x) {
      ASSERT_EQ(GridAt(x, y), before[y * 256 + x]) << "(" << x << ", " << y << ")";
    }
  }
  // The full-width spaces of that run's rendering are among what stays.
  const std::string row20(reinterpret_cast<const char*>(DiveGrid.Row(20)), 100);
  EXPECT_NE(row20.find("\x81\x40"), std::string::npos);
}

TEST_F(GridTest, IsCellFreeFollowsTheFlatIndex) {
  ResetGrid(60, 14);
  struct Case {
    int column;
    int row;
    bool free;
  };
  const std::vector<Case> cases = {
      {58, 5, true},                         // width - 2
      {59, 5, false},                        // width - 1: its neighbour is the row's NUL
      {61, 5, true},                         // behind the end of the row's text
      {118, 5, true},                        // 2 * width - 2
      {119, 5, false},                       // 2 * width - 1
      {-1, 0, false},                        // before the grid
      {0, -1, false},    {-5, 3, false},     // column 251 of row 2
      {255, 13, false},  {0, 256, false},    // past the grid
      {254, 255, false}, {255, 255, false},  // its next byte would lie past the grid
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsCellFree(c.column, c.row), c.free) << "(" << c.column << ", " << c.row << ")";
  }
  ResetGrid(100, 30);
  EXPECT_TRUE(IsCellFree(-60, 1));  // columns 196 and 197 of row 0
  EXPECT_FALSE(IsCellFree(-57, 1));
  DiveGrid.Row(4)[11] = 'x';
  EXPECT_FALSE(IsCellFree(10, 4));  // a space followed by a phrase byte
  DiveGrid.bytes[65534] = 0x20;
  DiveGrid.bytes[65535] = 0x20;
  EXPECT_FALSE(IsCellFree(255, 255));
  EXPECT_TRUE(IsCellFree(254, 255));
}

TEST(ShiftJis, LeadBytesAndUnits) {
  const std::vector<std::pair<unsigned char, bool>> leads = {
      {0x80, false}, {0x81, true}, {0x9F, true}, {0xA0, false},
      {0xDF, false}, {0xE0, true}, {0xFC, true}, {0xFD, false}};
  for (const auto& [b, lead] : leads) EXPECT_EQ(IsLeadByte(b), lead) << int(b);

  const std::vector<std::pair<std::string, int>> units = {
      {"\x83\x41", 2}, {"\xBA\xDE", 2}, {"\xCA\xDF", 2}, {"ab", 1}, {"\xB0", 1}};
  for (const auto& [text, length] : units) {
    EXPECT_EQ(UnitLength(reinterpret_cast<const unsigned char*>(text.c_str()), 0), length);
  }
}

class RenderTest : public GridTest {
 protected:
  std::string RenderRow(int width, const std::string& text) {
    ResetGrid(width, 1);
    for (std::size_t i = 0; i < text.size(); ++i)
      DiveGrid.Row(0)[i] = static_cast<unsigned char>(text[i]);
    return RenderGrid(1);
  }
};

TEST_F(RenderTest, PairsOfSpacesBecomeFullWidthSpaces) {
  std::string thirty;
  for (int i = 0; i < 30; ++i) thirty += "\x81\x40";
  struct Case {
    int width;
    std::string row;
    std::string line;
  };
  const std::vector<Case> cases = {
      {60, "", thirty},
      {31, "", thirty.substr(0, 30) + " "},
      {30, "ab   cd", "ab\x81\x40 cd" + thirty.substr(0, 22) + " "},
      {30, "a b", "a b" + thirty.substr(0, 26) + " "},
      {30, "\x81\x40", thirty.substr(0, 30)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RenderRow(c.width, c.row), c.line + "\r\n") << testing::PrintToString(c.row);
  }
}

// The pairs as the rule reads them: byte by byte, left to right.
std::string TurnedByTheRule(std::string row) {
  const std::size_t length = std::min(row.find('\0'), row.size());
  for (std::size_t i = 0; i + 1 < length;) {
    if (row[i] == ' ' && row[i + 1] == ' ') {
      row[i] = '\x81';
      row[i + 1] = '\x40';
      i += 2;
    } else {
      ++i;
    }
  }
  return row;
}

// Rows of every length with runs of spaces of every length at every offset,
// across the eight-byte steps and the row's end; the bytes past the row's
// NUL stay as they were.
TEST_F(RenderTest, EveryRowTurnsAsTheByteRuleDoes) {
  std::mt19937 random(7);
  const std::string others = std::string("a\x81\x40\x20\x20\xB0|", 7);
  for (int length = 0; length <= kGridColumns; ++length) {
    for (int spaceShare : {0, 30, 60, 85, 100}) {
      std::string row(kGridColumns, ' ');
      for (char& c : row) {
        if (static_cast<int>(random() % 100) >= spaceShare) c = others[random() % others.size()];
      }
      if (length < kGridColumns) row[static_cast<std::size_t>(length)] = '\0';
      std::memcpy(DiveGrid.Row(0), row.data(), row.size());
      DiveGrid.Row(1)[0] = ' ';
      const std::string turned = TurnedByTheRule(row);
      const std::string text = RenderGrid(1);
      ASSERT_EQ(text, turned.substr(0, static_cast<std::size_t>(length)) + "\r\n")
          << "length " << length << ", row " << testing::PrintToString(row);
      ASSERT_EQ(std::string(reinterpret_cast<const char*>(DiveGrid.Row(0)), row.size()), turned)
          << "length " << length;
      ASSERT_EQ(DiveGrid.Row(1)[0], ' ');
    }
  }
}

TEST_F(RenderTest, EveryRowIsOneCrLfLineAndRenderingAgainChangesNothing) {
  ResetGrid(45, 10);
  DiveGrid.Row(9)[3] = 'z';
  const std::string first = RenderGrid(10);
  std::size_t lines = 0;
  for (std::size_t at = first.find("\r\n"); at != std::string::npos;
       at = first.find("\r\n", at + 2)) {
    ++lines;
    EXPECT_EQ((at + 2) % 47, 0u);
  }
  EXPECT_EQ(lines, 10u);
  EXPECT_EQ(first.size(), 10u * 47u);
  EXPECT_EQ(RenderGrid(10), first);
  EXPECT_EQ(outputText, first);
}

}  // namespace
}  // namespace kelpo
