// The character canvas, the phrase slots and the planned path that the
// strokes share, with the Shift-JIS rules they walk by. All process-global:
// what a run leaves behind is part of what the next run finds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "wrapping.h"

namespace kelpo {

inline constexpr int kGridColumns = 256;
inline constexpr int kGridRows = 256;
inline constexpr int kPhraseSlots = 256;
inline constexpr int kPhraseSlotBytes = 256;
inline constexpr int kPathEntries = 256;

// Cells are addressed by flat index row * 256 + column: a column outside
// 0..255 names a byte of the row above or below, not a place off the row.
struct CharacterGrid {
  unsigned char bytes[kGridRows * kGridColumns];

  unsigned char* Row(int row) { return bytes + row * kGridColumns; }
  const unsigned char* Row(int row) const { return bytes + row * kGridColumns; }
};

struct PhraseSlots {
  unsigned char slots[kPhraseSlots][kPhraseSlotBytes];
};

// Entry k is the cell planned for byte k of the phrase being placed.
struct PlannedPath {
  std::int32_t columns[kPathEntries];
  std::int32_t rows[kPathEntries];
};

extern CharacterGrid DiveGrid;
extern PhraseSlots PhraseTable;
extern PlannedPath StrokePath;

// True when the grid bytes at the flat index and the one after it are both
// spaces; false for any index outside the grid. Inline: every step of every
// walk asks it.
inline bool IsCellFree(std::int32_t column, std::int32_t row) {
  const std::int32_t p = WrapAdd(WrapMultiply(row, kGridColumns), column);
  if (p < 0 || p >= kGridRows * kGridColumns - 1) return false;
  std::uint16_t pair;
  std::memcpy(&pair, DiveGrid.bytes + p, 2);  // one load; 0x2020 reads alike either way round
  return pair == 0x2020;
}

// Lead byte of code page 932: 0x81..0x9F or 0xE0..0xFC.
constexpr bool IsLeadByte(unsigned char b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// A byte that can follow a lead byte in a character of code page 932.
constexpr bool IsTrailByte(unsigned char b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }

namespace detail {
// IsLeadByte as a table, for the walks that ask it of every byte.
struct LeadByteTable {
  bool lead[256];
  constexpr LeadByteTable() : lead() {
    for (int b = 0; b < 256; ++b) lead[b] = IsLeadByte(static_cast<unsigned char>(b));
  }
};
inline constexpr LeadByteTable kLeadBytes;
}  // namespace detail

// 1 or 2: the unit starting at text[i]. A half-width kana keeps its voiced
// or semi-voiced mark (0xDE, 0xDF) in its unit.
inline int UnitLength(const unsigned char* text, std::int32_t i) {
  return detail::kLeadBytes.lead[text[i]] || (text[i + 1] | 0x01) == 0xDF ? 2 : 1;
}

// Clears rows 0..height-1: `width` spaces, a NUL, width-1 more spaces, a NUL.
// Everything else in the grid keeps what earlier runs left.
void ResetGrid(std::int32_t width, std::int32_t height);

// True when columns 0..width-1 of rows 0..height-1 are all spaces, as a
// reset leaves them: every cell but the last of each row is then free.
bool IsCanvasClear(std::int32_t width, std::int32_t height);

// Turns each pair of spaces in rows 0..height-1 into a full-width space, in
// the grid itself, and returns the rows as CR LF lines (kept in outputText).
const std::string& RenderGrid(std::int32_t height);

}  // namespace kelpo
