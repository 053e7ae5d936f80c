// The dive run: checks the setting texts and the phrase list, lays every
// phrase on the grid and renders it. Texts are code page 932 bytes. Not
// re-entrant: the run state is process-global and exists once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kelpo/settings.h"

namespace kelpo {

struct DiveResult {
  bool producedText;
  // The dive text (viewing outputText) or one of the warning messages.
  // Valid until the next run.
  std::string_view text;
};

// Run counter 0, settings at their initial values: the state the dialog opens with.
void ResetDiveState();

// Runs past all checks since ResetDiveState: the run part of the next seed.
std::int32_t RunCounter();

// The most bytes a dive text can take: every row of the tallest canvas at
// the grid's full width, with its line end. For callers that must hold one.
std::size_t LongestDiveTextBytes();

// Seconds since 1970-01-01 UTC, modulo 2^32: the time part of a run's seed.
std::uint32_t CurrentCalendarTime();

// One text for each row of kSettingRules, in its order.
using SettingTexts = std::array<std::string_view, kSettingCount>;

// One run seeded with calendarTime + the run counter, the settings' texts
// in the table's order. A phrase is its bytes up to its first NUL, as in a
// C string. What every front end calls: a new setting is a new row, not a
// new argument.
DiveResult RunDiveOnTexts(const SettingTexts& settingTexts, const std::vector<std::string>& phrases,
                          std::uint32_t calendarTime);

// The same, seeded from the clock.
DiveResult RunDiveOnTexts(const SettingTexts& settingTexts,
                          const std::vector<std::string>& phrases);

// The run by its three named texts; any other setting at its initial value.
DiveResult RunDive(std::string_view widthText, std::string_view heightText,
                   std::string_view breakageText, const std::vector<std::string>& phrases,
                   std::uint32_t calendarTime);

// The same, seeded from the clock.
DiveResult RunDive(std::string_view widthText, std::string_view heightText,
                   std::string_view breakageText, const std::vector<std::string>& phrases);

// How a setting text becomes a number: leading white space, one sign,
// decimal digits wrapping modulo 2^32; no error for anything else.
std::int32_t ParseSetting(std::string_view text);

}  // namespace kelpo
