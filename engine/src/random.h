// The dive's one random generator: a 32-bit linear congruential generator
// with the classic C library constants, so a seed gives the same draws on
// every platform. Process-global, like the rest of the run state.
#pragma once

#include <cstdint>

#include "wrapping.h"

namespace kelpo {

namespace detail {
inline std::uint32_t randomState = 0;

constexpr std::uint32_t kMultiplier = 214013u;
constexpr std::uint32_t kIncrement = 2531011u;
constexpr std::uint32_t Advance(std::uint32_t state) { return state * kMultiplier + kIncrement; }
constexpr std::int32_t Output(std::uint32_t state) {
  return static_cast<std::int32_t>((state >> 16) & 0x7FFFu);
}
// The product fits for every argument the dive uses; wrapping keeps odd
// callers free of overflow.
constexpr std::int32_t Scale(std::int32_t draw, std::int32_t a) {
  return WrapMultiply(draw, a) / 32767;
}
}  // namespace detail

// The generator `steps` draws on in one multiply and one addition: the
// state after them is multiplier * state + increment. Two jumps from the
// same state do not wait on each other, as draws made one by one do.
struct Jump {
  std::uint32_t multiplier;
  std::uint32_t increment;

  constexpr std::uint32_t From(std::uint32_t state) const { return state * multiplier + increment; }
};

constexpr Jump JumpOf(int steps) {
  Jump jump{1u, 0u};
  for (int i = 0; i < steps; ++i) {
    jump = Jump{jump.multiplier * detail::kMultiplier,
                jump.increment * detail::kMultiplier + detail::kIncrement};
  }
  return jump;
}

// Sets the generator's state (srand).
inline void SeedRandom(std::uint32_t seed) { detail::randomState = seed; }

// Advances the state and returns bits 16..30 of it: 0..32767 (rand).
inline std::int32_t NextRandom() {
  detail::randomState = detail::Advance(detail::randomState);
  return detail::Output(detail::randomState);
}

// NextRandom() * a / 32767, truncating toward zero. For a >= 0 the result is
// 0..a, and a only when the draw is 32767.
inline std::int32_t Pick(std::int32_t a) { return detail::Scale(NextRandom(), a); }

// The raw state, for tests and for copying a run's state.
inline std::uint32_t RandomState() { return detail::randomState; }

}  // namespace kelpo
