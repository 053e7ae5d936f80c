// For tests, the fuzzer and the benchmark: a run's setting texts, as a front
// end hands them to RunDiveOnTexts, and its settings, by setting name; and
// the warnings' table.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "kelpo/dive.h"

namespace kelpo::test {

// Each setting's initial value in decimal, but the named ones as given; an
// unknown name throws. Holds its texts: use it within one expression.
class Texts {
 public:
  Texts(std::initializer_list<std::pair<std::string_view, std::string>> named = {});
  Texts(const Texts&) = delete;
  Texts& operator=(const Texts&) = delete;

  operator const SettingTexts&() const { return views_; }

 private:
  std::array<std::string, kSettingCount> texts_;
  SettingTexts views_;
};

// Settings as a run holds them: each setting's initial value, but the named
// ones as given; an unknown name throws.
Settings SettingsWith(std::initializer_list<std::pair<std::string_view, std::int32_t>> named = {});

// Whether a refusal's text is a row of the warnings' table (kelpo/messages.h),
// which every door names its refusals by: the npm package could not name
// one that is not.
bool IsTableWarning(std::string_view text);

}  // namespace kelpo::test
