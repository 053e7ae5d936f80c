// The settings: their values as a run holds them, and each one's accepted
// range and the value a new dialog shows, from kelpo/setting_ranges.h: the
// table that the engine's checks and every front end read.
#pragma once

#include <cstdint>

#include "kelpo/messages.h"
#include "kelpo/setting_ranges.h"

namespace kelpo {

// One run's settings, converted from their texts.
struct Settings {
  std::int32_t width;
  std::int32_t height;
  std::int32_t breakage;
};

struct SettingRule {
  const char* name;  // as every front end names it: --<name>, a box, a start's field
  std::int32_t minimum;
  std::int32_t maximum;
  std::int32_t initial;
  const char* warning;            // the run's refusal when the value is out of range
  std::int32_t Settings::*value;  // where a run keeps it
};

enum SettingIndex : int { kWidthSetting = 0, kHeightSetting = 1, kBreakageSetting = 2 };
inline constexpr int kSettingCount = 3;

// In the order the run converts and checks them.
inline constexpr SettingRule kSettingRules[kSettingCount] = {
    {"width", KELPO_WIDTH_MINIMUM, KELPO_WIDTH_MAXIMUM, KELPO_WIDTH_INITIAL, messages::kBadWidth,
     &Settings::width},
    {"height", KELPO_HEIGHT_MINIMUM, KELPO_HEIGHT_MAXIMUM, KELPO_HEIGHT_INITIAL,
     messages::kBadHeight, &Settings::height},
    {"breakage", KELPO_BREAKAGE_MINIMUM, KELPO_BREAKAGE_MAXIMUM, KELPO_BREAKAGE_INITIAL,
     messages::kBadBreakage, &Settings::breakage},
};

static_assert(sizeof(Settings) == kSettingCount * sizeof(std::int32_t),
              "one field of Settings for each row of kSettingRules");

constexpr bool IsInRange(const SettingRule& rule, std::int32_t value) {
  return value >= rule.minimum && value <= rule.maximum;
}

// The phrase table's size: a longer list is refused.
inline constexpr int kMaxPhrases = 256;
// Above this many list items the dialogs warn, but keep the item.
inline constexpr int kPhraseWarningCount = 32;

}  // namespace kelpo
