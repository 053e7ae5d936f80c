// The engine fuzz target's input format and counters, shared by the
// libFuzzer build and the smoke replay.
//
// An input is a sequence of run records, decoded until the bytes run out
// (at most kMaxRunsPerInput). Missing bytes read as 0. One record:
//   flags     bit 0: ResetDiveState() before the run
//   settings  one setting (below) for each row of the settings table, in
//             its order: width, height, breakage
//   k         number of phrases that follow, k % 16
//   count     < 200: the list is those k phrases; otherwise the list has
//             kListSizes[(count - 200) % 8] entries, cycling through the k
//             phrases (all empty when k is 0)
//   k phrases length byte L, then (L & 0x3F) + (L & 0x40 ? 40 : 0) raw
//             bytes; with bit 7 set one more byte follows and is turned
//             into a lead byte appended at the phrase's end
//   T         4 bytes, little endian
// A setting is a kind byte K, then by K % 8:
//   0         raw text: length byte (% 32), then that many bytes
//   1..4      one byte v: the value min - 1 + v % (max - min + 3) of the
//             field, written in decimal; bits 3..7 of K decorate it:
//             3 leading white space, 4 "+", 5 trailing "x9", 6 plus 2^32,
//             7 leading zeros
//   5         4 bytes, little endian, as a signed decimal
//   6, 7      the dialog's default for the field
#pragma once

#include <cstddef>
#include <cstdint>

#include "kelpo/settings.h"

namespace kelpo::fuzz {

inline constexpr int kMaxRunsPerInput = 12;
// Around the longest list a run takes and the dialog's warning count.
inline constexpr std::size_t kListSizes[8] = {
    kMaxPhrases - 1, kMaxPhrases, kMaxPhrases + 1, 300, kPhraseWarningCount + 1, 100, 1,
    2 * kMaxPhrases};

struct Counts {
  std::uint64_t inputs = 0;
  std::uint64_t runs = 0;  // runs checked (each run twice, for determinism)
  std::uint64_t texts = 0;
  std::uint64_t refusals = 0;
  std::uint64_t modelRuns = 0;  // runs compared with the plain model
};

const Counts& GetCounts();
void PrintCounts();  // to stderr

}  // namespace kelpo::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
