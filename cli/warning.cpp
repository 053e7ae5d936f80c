#include "warning.h"

#include "kelpo/codepage.h"
#include "kelpo/dive.h"
#include "kelpo/messages.h"
#include "texts.h"

namespace kelpo::cli {
namespace {

// What was wrong, as the engine's checks found it, or "" for a warning this
// program does not know.
std::string Detail(std::string_view warning, const Options& options, const SettingTexts& settings,
                   const PhraseList& list) {
  // The run checks the settings in the table's order and stops at the first
  // out of range.
  for (int s = 0; s < kSettingCount; ++s) {
    const SettingRule& rule = kSettingRules[s];
    const std::int32_t value = ParseSetting(settings[s]);
    if (IsInRange(rule, value)) continue;
    if (warning != rule.warning) break;
    return texts::SettingOutOfRange(SettingOptionName(rule), options.settingTexts[s], value,
                                    rule.minimum, rule.maximum);
  }
  if (warning == messages::kNoPhrases) return texts::NoPhrases(list.origin.Name());
  if (warning == messages::kTooManyPhrases) {
    return texts::TooManyPhrases(
        list.totalKnown ? std::optional(list.phrases.size()) : std::nullopt, kMaxPhrases);
  }
  if (warning == messages::kPhraseTooLong) {
    const std::int32_t width = ParseSetting(settings[kWidthSetting]);
    for (std::size_t i = 0; i < list.lengths.size(); ++i) {
      const std::size_t length = list.lengths[i];
      if (width >= 0 && length > static_cast<std::size_t>(width)) {
        return texts::PhraseTooLong(list.origin.Item(i), length, width);
      }
    }
  }
  return "";
}

}  // namespace

std::string DescribeWarning(std::string_view warning, const Options& options,
                            const SettingTexts& settings, const PhraseList& list) {
  const std::string detail = Detail(warning, options, settings, list);
  return texts::AfterWarning(Utf8FromCp932(warning), detail);
}

}  // namespace kelpo::cli
