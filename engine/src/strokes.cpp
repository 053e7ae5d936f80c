#include "strokes.h"

#include <cstring>

#include "grid.h"
#include "random.h"
#include "run_state.h"
#include "wrapping.h"

namespace kelpo {
namespace {

// A walk never gets this far. A space reaches the grid only from a reset (at
// most column 199 of row 29) or over a space, so free cells lie in columns
// 0..198 of rows 0..29, and a walk's column c outside 0..255 names column
// c mod 256 of another row. An across walk records consecutive columns, so at
// most 200 bytes; a downward one lands at least a row lower at each unit, so
// at most 30 units. The bound keeps a broken invariant from leaving the slot.
constexpr std::int32_t kLastWalkIndex = kPhraseSlotBytes - 2;

std::int32_t PhraseLength(const unsigned char* phrase) {
  return static_cast<std::int32_t>(std::strlen(reinterpret_cast<const char*>(phrase)));
}

void Record(std::int32_t i, std::int32_t column, std::int32_t row) {
  StrokePath.columns[i] = column;
  StrokePath.rows[i] = row;
}

void Store(std::int32_t column, std::int32_t row, unsigned char byte) {
  DiveGrid.bytes[WrapAdd(WrapMultiply(row, kGridColumns), column)] = byte;
}

// The wobble's two draws are compared as raw generator states, which saves
// the scaling on the hottest path: Pick(10) >= breakage exactly when the draw
// is at least ceil(breakage * 32767 / 10), and Pick(2) == 0 exactly when the
// draw is below 16384, that is when bit 30 of the state is clear.
constexpr std::uint32_t kDrawBits = 0x7FFF0000u;
constexpr std::uint32_t kHalfDrawBit = 0x40000000u;

std::uint32_t StatesThatStayFrom(std::int32_t breakage) {
  if (breakage <= 0) return 0;
  if (breakage > 10) return 0x80000000u;  // above every draw
  return static_cast<std::uint32_t>((breakage * 32767 + 9) / 10) << 16;
}

std::int32_t Wobble(BorrowedRandom& random, std::uint32_t stayFrom, std::int32_t value,
                    std::int32_t limit) {
  // Branch-free, since whether and where it moves are chances the processor
  // cannot predict: the move and its draw are worked out either way, and the
  // second draw is kept only when the first says to move.
  const std::uint32_t first = random.NextState();
  const std::uint32_t second = random.PeekState();
  const bool stays = (first & kDrawBits) >= stayFrom;
  std::int32_t moved = WrapAdd(value, (second & kHalfDrawBit) == 0 ? 1 : -1);
  if (moved < 0) moved = 0;
  if (moved == limit) moved = limit - 1;
  random.SkipTo(stays ? first : second);
  return stays ? value : moved;
}

// Horizontal move per byte of a downward stroke's units.
enum class Drift : std::int32_t { Left = -1, None = 0, Right = 1 };

template <Drift drift>
int PlanDownward(const unsigned char* phrase) {
  const std::int32_t n = PhraseLength(phrase);
  const std::int32_t width = DiveSettings.width;
  const std::uint32_t stayFrom = StatesThatStayFrom(DiveSettings.breakage);
  BorrowedRandom random;
  const std::int32_t a = random.Pick(drift == Drift::None ? width : width - n);
  std::int32_t y = random.Pick(DiveSettings.height - n);
  std::int32_t x = a;
  if constexpr (drift == Drift::Right)
    x = static_cast<std::int32_t>(static_cast<std::uint32_t>(a) & 0xFEu);
  if constexpr (drift == Drift::Left) {
    x = static_cast<std::int32_t>(static_cast<std::uint32_t>(WrapAdd(a, n)) & 0xFEu);
  }
  // The walk ends once n bytes are recorded; the empty phrase (n = 0) has
  // recorded one before the first test, so it walks on until a cell is taken.
  std::int32_t i = 0;
  for (;;) {
    if (i > kLastWalkIndex) return 1;
    x = Wobble(random, stayFrom, x, width);
    if (!IsCellFree(x, y)) return 1;
    Record(i, x, y);
    ++i;
    if (i == n) return 0;
    std::int32_t unit = 1;
    if (UnitLength(phrase, i - 1) == 2) {
      Record(i, x + 1, y);
      ++i;
      if (i == n) return 0;
      unit = 2;
    }
    x += static_cast<std::int32_t>(drift) * unit;
    ++y;
  }
}

}  // namespace

std::int32_t WobbleStep(std::int32_t value, std::int32_t limit) {
  BorrowedRandom random;
  return Wobble(random, StatesThatStayFrom(DiveSettings.breakage), value, limit);
}

int PlanAcross(const unsigned char* phrase) {
  const std::int32_t n = PhraseLength(phrase);
  const std::int32_t height = DiveSettings.height;
  const std::uint32_t stayFrom = StatesThatStayFrom(DiveSettings.breakage);
  BorrowedRandom random;
  std::int32_t x = random.Pick(DiveSettings.width) - n;
  std::int32_t y = random.Pick(height);
  std::int32_t i = 0;
  for (;;) {
    if (i > kLastWalkIndex) return 1;
    y = Wobble(random, stayFrom, y, height);
    if (!IsCellFree(x, y)) return 1;
    Record(i, x, y);
    ++i;
    ++x;
    if (i == n) return 0;
    if (UnitLength(phrase, i - 1) == 2) {
      Record(i, x, y);
      ++i;
      ++x;
      if (i == n) return 0;
    }
  }
}

int PlanDown(const unsigned char* phrase) { return PlanDownward<Drift::None>(phrase); }
int PlanDownRight(const unsigned char* phrase) { return PlanDownward<Drift::Right>(phrase); }
int PlanDownLeft(const unsigned char* phrase) { return PlanDownward<Drift::Left>(phrase); }

void WritePlain(const unsigned char* phrase) {
  const std::int32_t n = PhraseLength(phrase);
  for (std::int32_t k = 0; k < n; ++k) Store(StrokePath.columns[k], StrokePath.rows[k], phrase[k]);
}

void WriteTurned(const unsigned char* phrase) {
  const std::int32_t n = PhraseLength(phrase);
  for (std::int32_t k = 0; k < n;) {
    const std::int32_t column = StrokePath.columns[k];
    const std::int32_t row = StrokePath.rows[k];
    if (IsLeadByte(phrase[k]) && k + 1 < n) {
      unsigned char trail = phrase[k + 1];
      if (phrase[k] == 0x81 && trail == 0x5B) trail = 0x62;  // "ー" becomes "｜"
      Store(column, row, phrase[k]);
      Store(column + 1, row, trail);
      k += 2;
    } else {
      // A lead byte that ends the phrase has no trail: it is stored alone, as
      // the plain writer does, so its NUL never lands in the grid.
      Store(column, row, phrase[k] == 0xB0 ? 0x7C : phrase[k]);  // "ｰ" becomes "|"
      k += 1;
    }
  }
}

int PlaceAcross(const unsigned char* phrase) {
  if (PlanAcross(phrase) != 0) return 1;
  WritePlain(phrase);
  return 0;
}

int PlaceDown(const unsigned char* phrase) {
  if (PlanDown(phrase) != 0) return 1;
  WriteTurned(phrase);
  return 0;
}

int PlaceDownRight(const unsigned char* phrase) {
  if (PlanDownRight(phrase) != 0) return 1;
  WriteTurned(phrase);
  return 0;
}

int PlaceDownLeft(const unsigned char* phrase) {
  if (PlanDownLeft(phrase) != 0) return 1;
  WriteTurned(phrase);
  return 0;
}

int PlaceStroke(StrokeKind kind, const unsigned char* phrase) {
  switch (kind) {
    case Across:
      return PlaceAcross(phrase);
    case Down:
      return PlaceDown(phrase);
    case DownRight:
      return PlaceDownRight(phrase);
    case DownLeft:
      return PlaceDownLeft(phrase);
  }
  return 1;
}

}  // namespace kelpo
