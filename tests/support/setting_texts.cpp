#include "setting_texts.h"

#include <stdexcept>

namespace kelpo::test {

Texts::Texts(std::initializer_list<std::pair<std::string_view, std::string>> named) {
  for (int i = 0; i < kSettingCount; ++i) texts_[i] = std::to_string(kSettingRules[i].initial);
  for (const auto& [name, text] : named) {
    int i = 0;
    while (i < kSettingCount && name != kSettingRules[i].name) ++i;
    if (i == kSettingCount) throw std::invalid_argument("no setting " + std::string(name));
    texts_[i] = text;
  }
  for (int i = 0; i < kSettingCount; ++i) views_[i] = texts_[i];
}

}  // namespace kelpo::test
