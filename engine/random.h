// The dive's one random generator: a 32-bit linear congruential generator
// with the classic C library constants, so a seed gives the same draws on
// every platform. Process-global, like the rest of the run state.
#pragma once

#include <cstdint>

namespace kelpo {

// Sets the generator's state (srand).
void SeedRandom(std::uint32_t seed);

// Advances the state and returns bits 16..30 of it: 0..32767 (rand).
std::int32_t NextRandom();

// NextRandom() * a / 32767, truncating toward zero. For a >= 0 the result is
// 0..a, and a only when the draw is 32767.
std::int32_t Pick(std::int32_t a);

// The raw state, for tests and for copying a run's state.
std::uint32_t RandomState();

}  // namespace kelpo
