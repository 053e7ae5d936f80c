#include "test_support.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

#include <cstring>
#include <stdexcept>

#include "kelpo/dive.h"
#include "grid.h"
#include "random.h"

namespace kelpo::test {

#ifdef _WIN32
std::string Sjis(const std::string& utf8) {
  const int n = static_cast<int>(utf8.size());
  std::wstring wide(utf8.size(), L'\0');
  wide.resize(static_cast<std::size_t>(
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), n, wide.data(), n)));
  std::string out(wide.size() * 2, '\0');
  BOOL defaulted = FALSE;
  out.resize(static_cast<std::size_t>(
      WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()),
                          out.data(), static_cast<int>(out.size()), nullptr, &defaulted)));
  if (defaulted || (out.empty() && !utf8.empty()))
    throw std::runtime_error("not convertible: " + utf8);
  return out;
}
#else
std::string Sjis(const std::string& utf8) {
  iconv_t cd = iconv_open("CP932", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no CP932 converter");
  std::string in = utf8;
  std::string out(in.size() * 2 + 8, '\0');
  char* src = in.data();
  char* dst = out.data();
  std::size_t srcLeft = in.size();
  std::size_t dstLeft = out.size();
  const std::size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
  iconv_close(cd);
  if (rc == static_cast<std::size_t>(-1)) throw std::runtime_error("not convertible: " + utf8);
  out.resize(out.size() - dstLeft);
  return out;
}
#endif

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
