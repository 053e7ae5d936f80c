#include "warning.h"

#include "kelpo/codepage.h"
#include "kelpo/dive.h"
#include "kelpo/messages.h"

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
    const std::string& typed = options.settingTexts[s];
    const std::string read = std::to_string(value);
    return SettingOptionName(rule) + " is " + Quoted(typed) +
           (read == typed ? "" : ", which reads as " + read) + "; allowed " +
           std::to_string(rule.minimum) + " to " + std::to_string(rule.maximum);
  }
  if (warning == messages::kNoPhrases) return "no phrases in " + list.origin.Name();
  if (warning == messages::kTooManyPhrases) {
    // Reading stops at the first line too many.
    const std::string count = list.totalKnown ? std::to_string(list.phrases.size())
                                              : "more than " + std::to_string(kMaxPhrases);
    return count + " phrases; at most " + std::to_string(kMaxPhrases);
  }
  if (warning == messages::kPhraseTooLong) {
    const std::int32_t width = ParseSetting(settings[kWidthSetting]);
    for (std::size_t i = 0; i < list.lengths.size(); ++i) {
      const std::size_t length = list.lengths[i];
      if (width >= 0 && length > static_cast<std::size_t>(width)) {
        return list.origin.Item(i) + " is " + std::to_string(length) +
               " Shift-JIS bytes, wider than --width " + std::to_string(width);
      }
    }
  }
  return "";
}

}  // namespace

std::string DescribeWarning(std::string_view warning, const Options& options,
                            const SettingTexts& settings, const PhraseList& list) {
  const std::string detail = Detail(warning, options, settings, list);
  const std::string text = Utf8FromCp932(warning);
  return detail.empty() ? text : text + " (" + detail + ")";
}

}  // namespace kelpo::cli
