#include "random.h"

#include "wrapping.h"

namespace kelpo {
namespace {

std::uint32_t state = 0;

}  // namespace

void SeedRandom(std::uint32_t seed) { state = seed; }

std::int32_t NextRandom() {
  state = state * 214013u + 2531011u;
  return static_cast<std::int32_t>((state >> 16) & 0x7FFFu);
}

std::int32_t Pick(std::int32_t a) {
  // The product fits for every argument the dive uses; wrapping keeps odd
  // callers free of undefined behaviour.
  return WrapMultiply(NextRandom(), a) / 32767;
}

std::uint32_t RandomState() { return state; }

}  // namespace kelpo
