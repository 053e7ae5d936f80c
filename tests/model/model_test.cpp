// The model itself held to the worked examples of the operations, so that
// the engine is compared with something that is right on its own, not only
// with a second copy of whatever the engine does.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "dive_model.h"

namespace kelpo::model {
namespace {

struct Cell {
  int column;
  int row;
  unsigned char byte;
};

unsigned char At(int column, int row) { return state.grid[row * 256 + column]; }

// A fresh model with a reset grid, the phrase in slot 0 and the generator seeded.
const unsigned char* Prepare(int width, int height, int breakage, std::uint32_t seed,
                             const std::string& phrase) {
  ZeroState();
  state.width = width;
  state.height = height;
  state.breakage = breakage;
  ResetGrid(width, height);
  std::memcpy(state.table[0], phrase.data(), phrase.size());
  state.table[0][phrase.size()] = 0x00;
  Srand(seed);
  return state.table[0];
}

int DrawsSince(std::uint32_t seed) {
  const std::uint32_t end = state.generator;
  state.generator = seed;
  int draws = 0;
  while (state.generator != end && draws < 100000) {
    Rand();
    ++draws;
  }
  state.generator = end;
  return draws;
}

TEST(Model, GeneratorDrawsTheClassicSequence) {
  Srand(1);
  for (int value : {41, 18467, 6334, 26500}) EXPECT_EQ(Rand(), value);
}

TEST(Model, StrokesFollowTheWorkedExamples) {
  using Place = int (*)(const unsigned char*);
  struct Case {
    const char* name;
    Place place;
    int width, height, breakage;
    std::uint32_t seed;
    std::string phrase;
    int result;
    int draws;  // -1: not stated
    std::vector<Cell> cells;
  };
  const std::string katakana = "\x83\x5F\x83\x43\x83\x75";
  std::string eightA;
  for (int i = 0; i < 8; ++i) eightA += "\x83\x41";
  const std::vector<Case> cases = {
      {"across, half-width ka with its mark",
       PlaceAcross,
       60,
       14,
       3,
       1496,
       "ab\xB6\xDE",
       0,
       7,
       {{5, 12, 'a'}, {6, 11, 'b'}, {7, 11, 0xB6}, {8, 11, 0xDE}}},
      {"across, start column -3 fails", PlaceAcross, 60, 14, 3, 1, "abc", 1, 4, {}},
      {"down, long-vowel marks turned",
       PlaceDown,
       60,
       14,
       3,
       1008,
       "\xB0"
       "a\x81\x5B",
       0,
       7,
       {{7, 8, 0x7C}, {7, 9, 'a'}, {6, 10, 0x81}, {7, 10, 0x62}}},
      {"down-right",
       PlaceDownRight,
       60,
       14,
       3,
       1008,
       katakana,
       0,
       -1,
       {{5, 7, 0x83}, {6, 7, 0x5F}, {7, 8, 0x83}, {8, 8, 0x43}, {8, 9, 0x83}, {9, 9, 0x75}}},
      {"down-left",
       PlaceDownLeft,
       60,
       14,
       3,
       1008,
       katakana,
       0,
       -1,
       {{11, 7, 0x83}, {12, 7, 0x5F}, {9, 8, 0x83}, {10, 8, 0x43}, {6, 9, 0x83}, {7, 9, 0x75}}},
      {"down-right over the right edge",
       PlaceDownRight,
       30,
       14,
       9,
       7688,
       eightA,
       0,
       17,
       {{10, 0, 0x83},
        {13, 1, 0x83},
        {16, 2, 0x83},
        {19, 3, 0x83},
        {22, 4, 0x83},
        {25, 5, 0x83},
        {28, 6, 0x83},
        {29, 6, 0x41},
        {31, 7, 0x83},
        {32, 7, 0x41}}},
  };
  for (const Case& c : cases) {
    const unsigned char* phrase = Prepare(c.width, c.height, c.breakage, c.seed, c.phrase);
    std::vector<unsigned char> before(state.grid, state.grid + sizeof state.grid);
    EXPECT_EQ(c.place(phrase), c.result) << c.name;
    if (c.draws >= 0) {
      EXPECT_EQ(DrawsSince(c.seed), c.draws) << c.name;
    }
    for (const Cell& cell : c.cells) {
      EXPECT_EQ(At(cell.column, cell.row), cell.byte)
          << c.name << " at (" << cell.column << ", " << cell.row << ")";
    }
    if (c.result == 1) {
      EXPECT_TRUE(std::equal(before.begin(), before.end(), state.grid)) << c.name;
    }
  }
}

TEST(Model, ResetGridLeavesTheDescribedLayout) {
  ZeroState();
  ResetGrid(30, 10);
  for (int x = 0; x < 256; ++x) {
    const unsigned char want = x < 30 ? 0x20 : x == 30 ? 0x00 : x < 60 ? 0x20 : 0x00;
    EXPECT_EQ(At(x, 0), want) << "column " << x;
  }
  for (int y = 10; y < 256; ++y) EXPECT_EQ(At(0, y), 0x00) << "row " << y;
}

TEST(Model, RenderingTurnsPairsOfSpacesIntoFullWidthSpaces) {
  struct Case {
    int width;
    std::string row;  // the row's text, written over a reset row
    std::string line;
  };
  const std::string wide = "\x81\x40";
  std::string thirty, fifteen;
  for (int i = 0; i < 30; ++i) thirty += wide;
  for (int i = 0; i < 15; ++i) fifteen += wide;
  const std::vector<Case> cases = {
      {60, "", thirty},
      {31, "", fifteen + " "},
      {30, "ab   cd", "ab" + wide + " cd"},
      {30, "a b", "a b"},
  };
  for (const Case& c : cases) {
    ZeroState();
    ResetGrid(c.width, 1);
    std::memcpy(state.grid, c.row.data(), c.row.size());
    const std::string text = RenderGrid(1);
    std::string want = c.line;
    if (!c.row.empty()) {  // the spaces after the row's own text
      const int rest = c.width - static_cast<int>(c.row.size());
      for (int i = 0; i < rest / 2; ++i) want += wide;
      if (rest % 2) want += ' ';
    }
    EXPECT_EQ(text, want + "\r\n") << "row \"" << c.row << "\" width " << c.width;
  }
}

TEST(Model, RefusalsAndTheRunCounter) {
  ZeroState();
  ResetDiveState();
  const std::vector<std::string> three = {"a", std::string(61, 'b'), "c"};
  EXPECT_FALSE(
      RunDive({{"width", "60"}, {"height", "14"}, {"breakage", "3"}}, three, 5).producedText);
  EXPECT_EQ(state.runCounter, 0);
  EXPECT_FALSE(
      RunDive({{"width", " +60x"}, {"height", "9"}, {"breakage", "3"}}, {"a"}, 5).producedText);
  EXPECT_EQ(state.width, 60);
  EXPECT_EQ(Setting("width"), 60);
  const Result run =
      RunDive({{"width", "4294967356"}, {"height", "10"}, {"breakage", "0"}}, {"a"}, 5);
  EXPECT_TRUE(run.producedText);
  EXPECT_EQ(state.runCounter, 1);
  EXPECT_EQ(run.text.size(), 10u * 62u);
  // Every setting by name, and none it does not know.
  EXPECT_THROW(RunDive({{"width", "60"}, {"height", "14"}}, {"a"}, 5), std::invalid_argument);
  EXPECT_THROW(
      RunDive({{"width", "60"}, {"height", "14"}, {"breakage", "3"}, {"depth", "1"}}, {"a"}, 5),
      std::invalid_argument);
}

}  // namespace
}  // namespace kelpo::model
