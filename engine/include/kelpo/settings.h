// Each setting's accepted range and the value a new dialog shows, from
// kelpo/setting_ranges.h: the table that the engine's checks and every front
// end read.
#pragma once

#include <cstdint>

#include "kelpo/messages.h"
#include "kelpo/setting_ranges.h"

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
    {"width", KELPO_WIDTH_MINIMUM, KELPO_WIDTH_MAXIMUM, KELPO_WIDTH_INITIAL, messages::kBadWidth},
    {"height", KELPO_HEIGHT_MINIMUM, KELPO_HEIGHT_MAXIMUM, KELPO_HEIGHT_INITIAL,
     messages::kBadHeight},
    {"breakage", KELPO_BREAKAGE_MINIMUM, KELPO_BREAKAGE_MAXIMUM, KELPO_BREAKAGE_INITIAL,
     messages::kBadBreakage},
};

constexpr bool IsInRange(const SettingRule& rule, std::int32_t value) {
  return value >= rule.minimum && value <= rule.maximum;
}

// The phrase table's size: a longer list is refused.
inline constexpr int kMaxPhrases = 256;
// Above this many list items the dialogs warn, but keep the item.
inline constexpr int kPhraseWarningCount = 32;

}  // namespace kelpo
