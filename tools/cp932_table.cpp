// Writes engine/src/cp932_pairs.inc, the engine's table of code page 932
// byte pairs, from glibc's CP932 converter.  Run it after a change of the
// table's form:  build/native/tools/cp932-table > engine/src/cp932_pairs.inc
//
// glibc's converter is the source because every build machine has it and it
// reads every pair exactly as Windows does (the engine tests compare the
// table with it, and under Wine with MultiByteToWideChar(932)).
//
// Form: one stream of tokens over the 60 lead bytes times 188 trail bytes,
// in byte order; `last` is the code point of the cell before.
//   00..51 x   one cell, U+4E00 + (token << 8 | x): the kanji
//   52..71     token - 0x51 cells: last+1, last+2, ...
//   72..81     token - 0x71 cells that hold no character
//   82..FD     one cell, last + token - 0xB2 (-48..+75)
//   FE hi lo   one cell, U+hilo
//   FF hi lo n n cells copied from the cells from index hilo on (the
//              NEC-selected rows repeat the IBM ones)
#include <iconv.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "grid.h"

namespace {

// The code point glibc reads from one pair, or 0 when it refuses it.
unsigned Decode(iconv_t cd, int lead, int trail) {
  char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
  unsigned char out[8];
  char* src = in;
  char* dst = reinterpret_cast<char*>(out);
  std::size_t srcLeft = 2, dstLeft = sizeof out;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<std::size_t>(-1) ||
      sizeof out - dstLeft != 2) {
    return 0;
  }
  return static_cast<unsigned>(out[0] << 8 | out[1]);
}

}  // namespace

int main() {
  iconv_t cd = iconv_open("UTF-16BE", "CP932");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    std::perror("iconv_open CP932");
    return 1;
  }
  std::vector<unsigned> cells;
  for (int lead = 0x80; lead <= 0xFF; ++lead) {
    if (!kelpo::IsLeadByte(static_cast<unsigned char>(lead))) continue;
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      if (kelpo::IsTrailByte(static_cast<unsigned char>(trail)))
        cells.push_back(Decode(cd, lead, trail));
    }
  }
  iconv_close(cd);

  std::vector<unsigned char> stream;
  unsigned last = 0;
  for (std::size_t i = 0; i < cells.size();) {
    const unsigned c = cells[i];
    std::size_t n = 1;
    // The longest earlier copy of the cells from here, if it pays.
    std::size_t from = 0, longest = 0;
    for (std::size_t j = 0; c != 0 && j < i; ++j) {
      std::size_t k = 0;
      while (k < 255 && j + k < i && i + k < cells.size() && cells[i + k] != 0 &&
             cells[j + k] == cells[i + k]) {
        ++k;
      }
      if (k > longest) from = j, longest = k;
    }
    const int delta = static_cast<int>(c) - static_cast<int>(last);
    if (longest >= 5) {
      n = longest;
      stream.insert(stream.end(),
                    {0xFF, static_cast<unsigned char>(from >> 8),
                     static_cast<unsigned char>(from & 0xFF), static_cast<unsigned char>(n)});
    } else if (c == 0) {
      while (n < 16 && i + n < cells.size() && cells[i + n] == 0) ++n;
      stream.push_back(static_cast<unsigned char>(0x71 + n));
    } else if (c == last + 1) {
      while (n < 32 && i + n < cells.size() && cells[i + n] == c + n) ++n;
      stream.push_back(static_cast<unsigned char>(0x51 + n));
    } else if (delta >= -48 && delta <= 75) {
      stream.push_back(static_cast<unsigned char>(0xB2 + delta));
    } else if (c >= 0x4E00 && c - 0x4E00 < 0x5200) {
      stream.push_back(static_cast<unsigned char>((c - 0x4E00) >> 8));
      stream.push_back(static_cast<unsigned char>((c - 0x4E00) & 0xFF));
    } else {
      stream.insert(stream.end(), {0xFE, static_cast<unsigned char>(c >> 8),
                                   static_cast<unsigned char>(c & 0xFF)});
    }
    if (c != 0) last = cells[i + n - 1];
    i += n;
  }

  std::printf(
      "// Code page 932 byte pairs, written by tools/cp932_table.cpp, which also\n"
      "// describes the form. Do not edit by hand.\n"
      "inline constexpr unsigned char kCp932Pairs[%zu] = {",
      stream.size());
  for (std::size_t i = 0; i < stream.size(); ++i) {
    std::printf("%s0x%02X,", i % 16 == 0 ? "\n   " : "", stream[i]);
  }
  std::printf("\n};\n");
  return 0;
}
