// The worst-case dive both benchmarks time: 256 empty phrases on the largest
// grid with the highest breakage, behind rows an earlier run left.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kelpo::bench {

inline constexpr std::uint32_t kTime = 1000;

const std::vector<std::string>& EmptyPhrases();

// Puts the engine where every timed worst-case run starts, so every run
// makes the same draws.
void StartWorstCase();

// The worst-case run itself, from the state StartWorstCase leaves.
std::string_view RunWorstCase();

// How many values one worst-case run draws, counted by replaying its seed.
std::int64_t WorstCaseDraws();

}  // namespace kelpo::bench
