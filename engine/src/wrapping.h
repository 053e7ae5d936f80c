// Signed 32-bit arithmetic that wraps modulo 2^32 instead of overflowing.
#pragma once

#include <cstdint>

namespace kelpo {

constexpr std::int32_t ToSigned(std::uint32_t value) {
  return value <= 0x7FFFFFFFu ? static_cast<std::int32_t>(value)
                              : static_cast<std::int32_t>(value - 0x80000000u) - 0x7FFFFFFF - 1;
}

constexpr std::int32_t WrapAdd(std::int32_t a, std::int32_t b) {
  return ToSigned(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

constexpr std::int32_t WrapMultiply(std::int32_t a, std::int32_t b) {
  return ToSigned(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

}  // namespace kelpo
