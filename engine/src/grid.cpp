#include "grid.h"

#include <cstdint>
#include <cstring>

#include "run_state.h"

namespace kelpo {

CharacterGrid DiveGrid;
PhraseSlots PhraseTable;
PlannedPath StrokePath;

namespace {

constexpr unsigned char kSpace = 0x20;

// One pass left to right finds the same pairs as searching again from the
// start after each replacement: nothing before a replaced pair changes.
#if defined(__OPTIMIZE_SIZE__)
// Built for size (the page's module), byte by byte.
void TurnPairs(unsigned char* row, std::size_t length) {
  for (std::size_t i = 0; i + 1 < length;) {
    if (row[i] == kSpace && row[i + 1] == kSpace) {
      row[i] = 0x81;
      row[i + 1] = 0x40;
      i += 2;
    } else {
      ++i;
    }
  }
}
#else
// Elsewhere eight bytes at a time, from tables: whether a byte of a filled
// canvas is a space follows no pattern a branch a byte could learn.

// Eight bytes with byte k in bits 8k..8k+7, whatever the machine's order.
std::uint64_t LoadBytes(const unsigned char* p) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  v = __builtin_bswap64(v);
#endif
  return v;
}

void StoreBytes(unsigned char* p, std::uint64_t v) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  v = __builtin_bswap64(v);
#endif
  std::memcpy(p, &v, 8);
}

constexpr std::uint64_t kSpaces = 0x2020202020202020u;
constexpr std::uint64_t kFullWidthSpaces = 0x4081408140814081u;  // 81 40, four times

// Bit k set where byte k of the eight is a space.
std::uint64_t SpaceBits(std::uint64_t bytes) {
  constexpr std::uint64_t kLowSeven = 0x7F7F7F7F7F7F7F7Fu;
  const std::uint64_t t = bytes ^ kSpaces;
  // Bit 7 of each byte set where the byte is 0; no carry leaves its byte.
  const std::uint64_t zero = ~(((t & kLowSeven) + kLowSeven) | t | kLowSeven);
  // Each byte's bit 7 gathered into the top byte, byte k to bit 56 + k.
  return (zero >> 7) * 0x0102040810204080u >> 56;
}

struct PairTables {
  // For the spaces of eight bytes and the byte after them (bit 8), none of
  // them the second of a pair begun before: where pairs start.
  unsigned char starts[512];
  // Byte k 0xFF where bit k of the index is set.
  std::uint64_t bytes[256];
  constexpr PairTables() : starts(), bytes() {
    for (int spaces = 0; spaces < 512; ++spaces) {
      for (int k = 0; k < 8;) {
        if ((spaces >> k & 1) != 0 && (spaces >> (k + 1) & 1) != 0) {
          starts[spaces] = static_cast<unsigned char>(starts[spaces] | 1 << k);
          k += 2;
        } else {
          ++k;
        }
      }
    }
    for (int bits = 0; bits < 256; ++bits) {
      for (int k = 0; k < 8; ++k) {
        if ((bits >> k & 1) != 0) bytes[bits] |= std::uint64_t{0xFF} << (8 * k);
      }
    }
  }
};
constexpr PairTables kPairTables;

void TurnPairs(unsigned char* row, std::size_t length) {
  std::uint32_t carried = 0;  // 1 when the chunk's first byte ends a pair begun before it
  for (std::size_t at = 0; at < length; at += 8) {
    const std::uint64_t bytes = LoadBytes(row + at);  // within the row's 256 bytes
    const std::size_t left = length - at;
    if (bytes == kSpaces && carried == 0 && left >= 8) {
      StoreBytes(row + at, kFullWidthSpaces);  // a stretch left empty
      continue;
    }
    const std::uint32_t inRow = left >= 8 ? 0xFFu : (1u << left) - 1u;
    const std::uint32_t after = left > 8 && row[left > 8 ? at + 8 : at] == kSpace ? 0x100u : 0u;
    const std::uint32_t spaces =
        ((static_cast<std::uint32_t>(SpaceBits(bytes)) & inRow) | after) & ~carried;
    const std::uint32_t firsts = kPairTables.starts[spaces];
    const std::uint32_t seconds = (firsts << 1 | carried) & 0xFFu;
    carried = firsts >> 7;
    const std::uint64_t first = kPairTables.bytes[firsts];
    const std::uint64_t second = kPairTables.bytes[seconds];
    StoreBytes(row + at, (bytes & ~(first | second)) | (first & 0x8181818181818181u) |
                             (second & 0x4040404040404040u));
  }
}
#endif

}  // namespace

void ResetGrid(std::int32_t width, std::int32_t height) {
  for (int y = 0; y < height; ++y) {
    unsigned char* row = DiveGrid.Row(y);
    std::memset(row, kSpace, static_cast<std::size_t>(2 * width));
    row[2 * width] = 0x00;
    row[width] = 0x00;
  }
}

bool IsCanvasClear(std::int32_t width, std::int32_t height) {
  static constexpr struct Spaces {
    unsigned char bytes[kGridColumns];
    constexpr Spaces() : bytes() {
      for (unsigned char& b : bytes) b = kSpace;
    }
  } kRow;
  if (width < 0 || width > kGridColumns || height < 0 || height > kGridRows) return false;
  for (int y = 0; y < height; ++y) {
    if (std::memcmp(DiveGrid.Row(y), kRow.bytes, static_cast<std::size_t>(width)) != 0)
      return false;
  }
  return true;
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
    TurnPairs(row, length);
    outputText.append(reinterpret_cast<const char*>(row), length);
    outputText.append("\r\n", 2);
  }
  return outputText;
}

}  // namespace kelpo
