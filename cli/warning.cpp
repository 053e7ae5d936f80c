#include "warning.h"

#include "kelpo/codepage.h"
#include "kelpo/dive.h"
#include "kelpo/messages.h"

namespace kelpo::cli {
namespace {

// What was wrong, as the engine's checks found it, or "" for a warning this
// program does not know.
std::string Detail(std::string_view warning, const Options& options,
                   const std::array<std::string, kSettingCount>& settings,
                   const PhraseList& list) {
  for (int s = 0; s < kSettingCount; ++s) {
    const SettingRule& rule = kSettingRules[s];
    if (warning != rule.warning) continue;
    const std::string& typed = options.settingTexts[s];
    const std::string value = std::to_string(ParseSetting(settings[s]));
    return std::string("--") + rule.name + " is " + Quoted(typed) +
           (value == typed ? "" : ", which reads as " + value) + "; allowed " +
           std::to_string(rule.minimum) + " to " + std::to_string(rule.maximum);
  }
  if (warning == messages::kNoPhrases) return "no phrases in " + list.origin.Name();
  if (warning == messages::kTooManyPhrases) {
    return std::to_string(list.phrases.size()) + " phrases; at most " +
           std::to_string(kMaxPhrases);
  }
  if (warning == messages::kPhraseTooLong) {
    const std::int32_t width = ParseSetting(settings[kWidthSetting]);
    for (std::size_t i = 0; i < list.phrases.size(); ++i) {
      const std::size_t length = list.phrases[i].size();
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
                            const std::array<std::string, kSettingCount>& settings,
                            const PhraseList& list) {
  const std::string detail = Detail(warning, options, settings, list);
  const std::string text = Utf8FromCp932(warning);
  return detail.empty() ? text : text + " (" + detail + ")";
}

}  // namespace kelpo::cli
