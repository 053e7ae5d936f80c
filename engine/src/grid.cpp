#include "grid.h"

#include <cstring>

#include "run_state.h"

namespace kelpo {

CharacterGrid DiveGrid;
PhraseSlots PhraseTable;
PlannedPath StrokePath;

namespace {

constexpr unsigned char kSpace = 0x20;

}  // namespace

void ResetGrid(std::int32_t width, std::int32_t height) {
  for (int y = 0; y < height; ++y) {
    unsigned char* row = DiveGrid.Row(y);
    std::memset(row, kSpace, static_cast<std::size_t>(2 * width));
    row[2 * width] = 0x00;
    row[width] = 0x00;
  }
}

const std::string& RenderGrid(std::int32_t height) {
  outputText.clear();
  // Room for the longest rows up front: a run allocates only when it is
  // taller than every run before it.
  outputText.reserve(static_cast<std::size_t>(height) * (kGridColumns + 2));
  for (int y = 0; y < height; ++y) {
    unsigned char* row = DiveGrid.Row(y);
    const void* end = std::memchr(row, 0x00, kGridColumns);
    const std::size_t length =
        end ? static_cast<std::size_t>(static_cast<const unsigned char*>(end) - row) : kGridColumns;
    // One pass left to right finds the same pairs as searching again from
    // the start after each replacement: nothing before a replaced pair changes.
    for (std::size_t i = 0; i + 1 < length;) {
      if (row[i] == kSpace && row[i + 1] == kSpace) {
        row[i] = 0x81;
        row[i + 1] = 0x40;
        i += 2;
      } else {
        ++i;
      }
    }
    outputText.append(reinterpret_cast<const char*>(row), length);
    outputText.append("\r\n", 2);
  }
  return outputText;
}

}  // namespace kelpo
