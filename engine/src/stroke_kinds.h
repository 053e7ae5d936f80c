// The kinds of stroke a phrase can be laid along, and how many there are:
// the run draws a kind, the stroke tests and the plain model walk them all.
#pragma once

#include <cstdint>

namespace kelpo {

enum StrokeKind : std::int32_t { Across = 0, Down = 1, DownRight = 2, DownLeft = 3 };
inline constexpr std::int32_t kStrokeKindCount = 4;

// A run masks its draw down to a kind, which needs a power of two.
static_assert((kStrokeKindCount & (kStrokeKindCount - 1)) == 0, "the kinds are masked");
static_assert(DownLeft == kStrokeKindCount - 1, "every kind is counted");

}  // namespace kelpo
