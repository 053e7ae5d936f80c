#include "test_support.h"

#include <cstring>
#include <stdexcept>

#include "grid.h"
#include "kelpo/codepage.h"
#include "kelpo/dive.h"
#include "random.h"

namespace kelpo::test {

std::string Sjis(const std::string& utf8) {
  std::string cp932 = Cp932FromUtf8(utf8);
  if (Utf8FromCp932(cp932) != utf8) throw std::runtime_error("not code page 932: " + utf8);
  return cp932;
}

const unsigned char* LoadSlot(int slot, const std::string& bytes) {
  std::memcpy(PhraseTable.slots[slot], bytes.data(), bytes.size());
  PhraseTable.slots[slot][bytes.size()] = 0x00;
  return PhraseTable.slots[slot];
}

int DrawsSince(std::uint32_t seed, int limit) {
  const std::uint32_t target = RandomState();
  const std::uint32_t saved = target;
  SeedRandom(seed);
  for (int draws = 0; draws <= limit; ++draws) {
    if (RandomState() == target) {
      SeedRandom(saved);
      return draws;
    }
    NextRandom();
  }
  SeedRandom(saved);
  return -1;
}

unsigned char GridAt(int column, int row) { return DiveGrid.bytes[row * kGridColumns + column]; }

std::vector<unsigned char> GridSnapshot() {
  return std::vector<unsigned char>(DiveGrid.bytes, DiveGrid.bytes + sizeof DiveGrid.bytes);
}

}  // namespace kelpo::test
