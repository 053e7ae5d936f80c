// The main dialog's number boxes: one for each of the engine's settings,
// found by the setting's name. The Wine drivers keep their own record of
// which box is which, to hold this table to it.
#pragma once

#include <string_view>

#include "kelpo/settings.h"
#include "resource.h"

struct SettingBox {
  const char* setting;  // the name of a rule in kelpo::kSettingRules
  int id;               // its edit control in IDD_KELPO_DIALOG
};

inline constexpr SettingBox kSettingBoxes[] = {
    {"width", IDC_WIDTH},
    {"height", IDC_HEIGHT},
    {"breakage", IDC_BREAKAGE},
};

// The box of the setting called name; 0 (no control) for none.
constexpr int SettingBoxId(std::string_view name) {
  for (const SettingBox& box : kSettingBoxes) {
    if (name == box.setting) return box.id;
  }
  return 0;
}

namespace setting_box_check {

constexpr bool EverySettingHasABox() {
  for (const kelpo::SettingRule& rule : kelpo::kSettingRules) {
    if (SettingBoxId(rule.name) == 0) return false;
  }
  return true;
}

static_assert(sizeof kSettingBoxes / sizeof kSettingBoxes[0] == kelpo::kSettingCount,
              "one number box for each setting");
static_assert(EverySettingHasABox(), "a setting without a number box");

}  // namespace setting_box_check
