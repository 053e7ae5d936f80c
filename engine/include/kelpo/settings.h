// Each setting's accepted range and the value a new dialog shows: the one
// home of these numbers for the engine's checks and every front end.
#pragma once

#include <cstdint>

#include "kelpo/messages.h"

namespace kelpo {

struct SettingRule {
  const char* name;  // as a front end names it: "width", "height", "breakage"
  std::int32_t minimum;
  std::int32_t maximum;
  std::int32_t initial;
  const char* warning;  // the run's refusal when the value is out of range
};

enum SettingIndex : int { kWidthSetting = 0, kHeightSetting = 1, kBreakageSetting = 2 };
inline constexpr int kSettingCount = 3;

// In the order the run converts and checks them.
inline constexpr SettingRule kSettingRules[kSettingCount] = {
    {"width", 30, 100, 60, messages::kBadWidth},
    {"height", 10, 30, 14, messages::kBadHeight},
    {"breakage", 0, 9, 3, messages::kBadBreakage},
};

constexpr bool IsInRange(const SettingRule& rule, std::int32_t value) {
  return value >= rule.minimum && value <= rule.maximum;
}

// The phrase table's size: a longer list is refused.
inline constexpr int kMaxPhrases = 256;
// Above this many list items the dialogs warn, but keep the item.
inline constexpr int kPhraseWarningCount = 32;

}  // namespace kelpo
