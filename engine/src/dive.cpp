/*
 * Turns setting texts and a list of phrases into one rendered dive, or into a refusal message. A
 * run converts and checks the settings, copies the phrases into the shared table, clears the grid,
 * seeds the generator, places the phrases in list order and renders the rows. All of this works on
 * process-global state, so runs must not overlap. The same texts, phrases and calendar time can
 * still give another dive, because the run counter is part of the seed.
 */
#include "kelpo/dive.h"

#include <cstring>
#include <ctime>

#include "grid.h"
#include "kelpo/messages.h"
#include "random.h"
#include "run_state.h"
#include "strokes.h"
#include "wrapping.h"

namespace kelpo {

Settings DiveSettings;
std::int32_t runCounter;
std::int32_t phraseCount;
std::string outputText;

namespace {

// Tries per phrase before it is left out: a fixed bound, not one worked out
// from the room left, because every later draw of the run depends on it.
constexpr int kAttemptsPerPhrase = 257;
static_assert(kMaxPhrases == kPhraseSlots, "the list limit is the table's size");

bool IsSpaceByte(unsigned char b) { return b == 0x20 || (b >= 0x09 && b <= 0x0D); }

DiveResult Refuse(const char* message) { return DiveResult{false, message}; }

std::size_t CStringLength(const std::string& phrase) { return std::strlen(phrase.c_str()); }

}  // namespace

// Reads leading spaces, one optional sign, then digits up to the first other byte: " -12x" gives
// -12. Text without digits gives 0, which the range checks then judge like any other number.
std::int32_t ParseSetting(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsSpaceByte(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  std::uint32_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    // Unsigned arithmetic wraps modulo 2^32 on long numbers, so 4294967297 reads as 1.
    value = value * 10u + static_cast<std::uint32_t>(text[i] - '0');
  }
  return ToSigned(negative ? 0u - value : value);
}

void ResetDiveState() {
  runCounter = 0;
  for (const SettingRule& rule : kSettingRules) DiveSettings.*rule.value = rule.initial;
}

std::int32_t RunCounter() { return runCounter; }

std::size_t LongestDiveTextBytes() {
  return static_cast<std::size_t>(kSettingRules[kHeightSetting].maximum) * (kGridColumns + 2);
}

std::uint32_t CurrentCalendarTime() {
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(std::time(nullptr)));
}

DiveResult RunDiveOnTexts(const SettingTexts& settingTexts, const std::vector<std::string>& phrases,
                          std::uint32_t calendarTime) {
  // Every text is converted before any is checked.
  for (int i = 0; i < kSettingCount; ++i) {
    // Written before the checks, so even a refused run leaves its values in DiveSettings.
    DiveSettings.*kSettingRules[i].value = ParseSetting(settingTexts[i]);
  }
  const Settings s = DiveSettings;
  for (const SettingRule& rule : kSettingRules) {
    if (!IsInRange(rule, s.*rule.value)) return Refuse(rule.warning);
  }

  // Clamped before narrowing, so a huge list cannot turn into a negative or zero count.
  phraseCount = phrases.size() > static_cast<std::size_t>(INT32_MAX)
                    ? INT32_MAX
                    : static_cast<std::int32_t>(phrases.size());
  if (phraseCount == 0) return Refuse(messages::kNoPhrases);
  // The table has 256 slots: a longer list is refused before anything is copied.
  if (phraseCount > kMaxPhrases) return Refuse(messages::kTooManyPhrases);

  for (std::int32_t i = 0; i < phraseCount; ++i) {
    const std::string& phrase = phrases[static_cast<std::size_t>(i)];
    const std::size_t length = CStringLength(phrase);
    // A width of at most 100 also keeps the phrase and its NUL within a 256-byte slot.
    if (length > static_cast<std::size_t>(s.width)) return Refuse(messages::kPhraseTooLong);
    std::memcpy(PhraseTable.slots[i], phrase.data(), length);
    PhraseTable.slots[i][length] = 0x00;
  }

  ResetGrid(s.width, s.height);
  // Seeded with the counter before it advances: at time 1000 a first run seeds 1000 and places
  // with 1, and a second run in that second seeds 1001. Refused runs return earlier and leave the
  // counter alone.
  SeedRandom(calendarTime + static_cast<std::uint32_t>(runCounter));
  runCounter = WrapAdd(runCounter, 1);

  for (std::int32_t i = 0; i < phraseCount; ++i) {
    PlacePhrase(PhraseTable.slots[i], kAttemptsPerPhrase, runCounter);
  }

  // Rendering must come last, since it overwrites pairs of spaces in the grid that IsCellFree
  // looks for.
  return DiveResult{true, RenderGrid(s.height)};
}

DiveResult RunDiveOnTexts(const SettingTexts& settingTexts,
                          const std::vector<std::string>& phrases) {
  return RunDiveOnTexts(settingTexts, phrases, CurrentCalendarTime());
}

DiveResult RunDive(std::string_view widthText, std::string_view heightText,
                   std::string_view breakageText, const std::vector<std::string>& phrases,
                   std::uint32_t calendarTime) {
  // Short decimal numbers: no allocation.
  std::string initialTexts[kSettingCount];
  SettingTexts texts;
  for (int i = 0; i < kSettingCount; ++i) {
    initialTexts[i] = std::to_string(kSettingRules[i].initial);
    texts[i] = initialTexts[i];
  }
  texts[kWidthSetting] = widthText;
  texts[kHeightSetting] = heightText;
  texts[kBreakageSetting] = breakageText;
  return RunDiveOnTexts(texts, phrases, calendarTime);
}

DiveResult RunDive(std::string_view widthText, std::string_view heightText,
                   std::string_view breakageText, const std::vector<std::string>& phrases) {
  return RunDive(widthText, heightText, breakageText, phrases, CurrentCalendarTime());
}

}  // namespace kelpo
