#include "setting_texts.h"

#include <stdexcept>

namespace kelpo::test {

namespace {

int IndexOf(std::string_view name) {
  for (int i = 0; i < kSettingCount; ++i) {
    if (name == kSettingRules[i].name) return i;
  }
  throw std::invalid_argument("no setting " + std::string(name));
}

}  // namespace

Texts::Texts(std::initializer_list<std::pair<std::string_view, std::string>> named) {
  for (int i = 0; i < kSettingCount; ++i) texts_[i] = std::to_string(kSettingRules[i].initial);
  for (const auto& [name, text] : named) texts_[IndexOf(name)] = text;
  for (int i = 0; i < kSettingCount; ++i) views_[i] = texts_[i];
}

Settings SettingsWith(std::initializer_list<std::pair<std::string_view, std::int32_t>> named) {
  Settings settings{};
  for (const SettingRule& rule : kSettingRules) settings.*rule.value = rule.initial;
  for (const auto& [name, value] : named) settings.*kSettingRules[IndexOf(name)].value = value;
  return settings;
}

bool IsTableWarning(std::string_view text) {
  for (const messages::Warning& warning : messages::kWarnings) {
    if (text == warning.text) return true;
  }
  return false;
}

}  // namespace kelpo::test
