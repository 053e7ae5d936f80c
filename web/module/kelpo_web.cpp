// The engine as the page sees it: plain C functions over the module's memory.
// The page hands in UTF-8 (what TextEncoder gives) and takes back UTF-8 to
// show and code page 932 bytes to save; the conversion between them is the
// one every front end uses. The latest answer is held until the next call
// that answers: its UTF-8 text (kelpo_result_data/kelpo_result_size) and,
// when it has any, its code page 932 bytes (kelpo_result_cp932_data/size).
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "heap.h"
#include "kelpo/codepage.h"
#include "kelpo/default_phrases.h"
#include "kelpo/dialog_texts.h"
#include "kelpo/dive.h"
#include "kelpo/messages.h"
#include "kelpo/settings.h"

#define KELPO_EXPORT(name) extern "C" __attribute__((export_name(#name)))

namespace {

std::string result;                // UTF-8 text of the latest answer
std::string resultCp932;           // its code page 932 bytes, when it has any
std::vector<std::string> phrases;  // the next run's list, code page 932, top first
// The next run's setting texts, code page 932, one a row of the settings table.
std::string settingTexts[kelpo::kSettingCount];

std::string_view View(const char* data, std::uint32_t size) { return std::string_view(data, size); }

std::uint32_t Answer(std::string_view cp932) {
  resultCp932.assign(cp932);
  result = kelpo::Utf8FromCp932(cp932);
  return static_cast<std::uint32_t>(result.size());
}

std::uint32_t AnswerUtf8(std::string_view utf8) {
  resultCp932.clear();
  result.assign(utf8);
  return static_cast<std::uint32_t>(result.size());
}

// Memory: every export that allocates for what the page hands it first makes
// sure all of it fits, and refuses without changing anything when it cannot.
// After each, kRoomLeft stays uncarved for the small answers (names,
// warnings) that are given without a check.
constexpr std::uint64_t kRoomLeft = 64 * 1024;

// What a string of `size` bytes takes: nothing while it is short enough to
// live inside the string itself, then one block for its bytes and end.
std::uint64_t StringBytes(std::uint64_t size) {
  return size < sizeof(std::string) - 1 ? 0 : kelpo::web::HeapBlockBytes(size + 16);
}

// An answer of `size` code page 932 bytes: its copy and its UTF-8 form,
// three bytes a byte at most.
std::uint64_t AnswerBytes(std::uint64_t size) { return StringBytes(size) + StringBytes(3 * size); }

bool Room(std::uint64_t bytes) { return kelpo::web::HeapReserve(bytes + kRoomLeft); }

// A run's dive: the engine's text, its copy and its UTF-8 form, the tallest
// canvas; the phrase list's growth to one past the slots.
std::uint64_t RunBytes() {
  const std::uint64_t longest = kelpo::LongestDiveTextBytes();
  return StringBytes(longest) + AnswerBytes(longest) +
         2 * kelpo::web::HeapBlockBytes(sizeof(std::string) * (kelpo::kMaxPhrases + 1));
}

// The next start's texts as the page announced them (kelpo_need_text).
std::uint64_t startKeeps;   // their code page 932 copies, all kept at once
std::uint64_t startPlaces;  // the blocks the page places them in, one of each size

bool ValidSetting(int index) { return index >= 0 && index < kelpo::kSettingCount; }
bool ValidText(int index) {
  return index >= 0 && index < static_cast<int>(std::size(kelpo::kDialogTexts));
}
bool ValidWarning(int index) {
  return index >= 0 && index < static_cast<int>(std::size(kelpo::messages::kWarnings));
}

}  // namespace

// Room for the page to write its texts into; null when the memory cannot hold it.
KELPO_EXPORT(kelpo_alloc) void* kelpo_alloc(std::uint32_t size) {
  if (!size) size = 1;
  return Room(kelpo::web::HeapBlockBytes(size)) ? std::malloc(size) : nullptr;
}
KELPO_EXPORT(kelpo_free) void kelpo_free(void* pointer) { std::free(pointer); }

KELPO_EXPORT(kelpo_result_data) const char* kelpo_result_data() { return result.data(); }
KELPO_EXPORT(kelpo_result_size) std::uint32_t kelpo_result_size() {
  return static_cast<std::uint32_t>(result.size());
}
KELPO_EXPORT(kelpo_result_cp932_data) const char* kelpo_result_cp932_data() {
  return resultCp932.data();
}
KELPO_EXPORT(kelpo_result_cp932_size) std::uint32_t kelpo_result_cp932_size() {
  return static_cast<std::uint32_t>(resultCp932.size());
}

// The engine's settings table, one row an index, in the order the run
// checks them: each setting's name, range, the value a new dialog shows and
// the run's warning when it is out of range.
KELPO_EXPORT(kelpo_setting_count) int kelpo_setting_count() { return kelpo::kSettingCount; }
KELPO_EXPORT(kelpo_setting_name) std::uint32_t kelpo_setting_name(int index) {
  return Answer(ValidSetting(index) ? kelpo::kSettingRules[index].name : "");
}
KELPO_EXPORT(kelpo_setting_minimum) int kelpo_setting_minimum(int index) {
  return ValidSetting(index) ? kelpo::kSettingRules[index].minimum : 0;
}
KELPO_EXPORT(kelpo_setting_maximum) int kelpo_setting_maximum(int index) {
  return ValidSetting(index) ? kelpo::kSettingRules[index].maximum : 0;
}
KELPO_EXPORT(kelpo_setting_initial) int kelpo_setting_initial(int index) {
  return ValidSetting(index) ? kelpo::kSettingRules[index].initial : 0;
}
KELPO_EXPORT(kelpo_setting_warning) std::uint32_t kelpo_setting_warning(int index) {
  return Answer(ValidSetting(index) ? kelpo::kSettingRules[index].warning : "");
}

// The dialog's words that the page shows, by name (kelpo/dialog_texts.h).
KELPO_EXPORT(kelpo_text_count) int kelpo_text_count() {
  return static_cast<int>(std::size(kelpo::kDialogTexts));
}
KELPO_EXPORT(kelpo_text_name) std::uint32_t kelpo_text_name(int index) {
  return AnswerUtf8(ValidText(index) ? kelpo::kDialogTexts[index].name : "");
}
KELPO_EXPORT(kelpo_text) std::uint32_t kelpo_text(int index) {
  return AnswerUtf8(ValidText(index) ? kelpo::kDialogTexts[index].utf8 : "");
}

KELPO_EXPORT(kelpo_max_phrases) int kelpo_max_phrases() { return kelpo::kMaxPhrases; }
KELPO_EXPORT(kelpo_phrase_warning_count) int kelpo_phrase_warning_count() {
  return kelpo::kPhraseWarningCount;
}
// The run's warnings (kelpo/messages.h), one row an index, in the order it
// checks: what each is about (a setting's name, or what about the phrases)
// and its text. The warning above kelpo_phrase_warning_count items is the
// one about "tooManyPhrases".
KELPO_EXPORT(kelpo_warning_count) int kelpo_warning_count() {
  return static_cast<int>(std::size(kelpo::messages::kWarnings));
}
KELPO_EXPORT(kelpo_warning_about) std::uint32_t kelpo_warning_about(int index) {
  return AnswerUtf8(ValidWarning(index) ? kelpo::messages::kWarnings[index].about : "");
}
KELPO_EXPORT(kelpo_warning) std::uint32_t kelpo_warning(int index) {
  return Answer(ValidWarning(index) ? kelpo::messages::kWarnings[index].text : "");
}

KELPO_EXPORT(kelpo_default_phrase_count) int kelpo_default_phrase_count() {
  return static_cast<int>(kelpo::kDefaultPhraseCount);
}
KELPO_EXPORT(kelpo_default_phrase) std::uint32_t kelpo_default_phrase(int index) {
  const bool valid = index >= 0 && index < static_cast<int>(kelpo::kDefaultPhraseCount);
  return Answer(valid ? kelpo::kDefaultPhrases[index] : "");
}

// Code page 932 bytes for UTF-8 text, as a run would see it: the answer's
// code page 932 side, with its UTF-8 reading beside it. -1: no room, and
// the answer before is kept.
KELPO_EXPORT(kelpo_to_cp932) std::int32_t kelpo_to_cp932(const char* utf8, std::uint32_t size) {
  if (!Room(StringBytes(size) + AnswerBytes(size))) return -1;
  return static_cast<std::int32_t>(Answer(kelpo::Cp932FromUtf8(View(utf8, size))));
}

// The characters of UTF-8 text that code page 932 lacks, which a run takes
// as "?": each once, in the order they first come, as UTF-8 (U+FFFD for
// what is not UTF-8). Empty when nothing is lost; -1: no room, and the
// answer before is kept.
KELPO_EXPORT(kelpo_lost_characters)
std::int32_t kelpo_lost_characters(const char* utf8, std::uint32_t size) {
  // The characters as code points, their UTF-8, and a mark for each code point.
  if (!Room(StringBytes(4 * std::uint64_t{size}) + AnswerBytes(size) + 0x110000 / 8)) return -1;
  return static_cast<std::int32_t>(
      AnswerUtf8(kelpo::Utf8FromCodePoints(kelpo::Cp932Lacks(View(utf8, size)))));
}

// UTF-8 text for code page 932 bytes, as the dialog would show them; -1 as above.
KELPO_EXPORT(kelpo_from_cp932)
std::int32_t kelpo_from_cp932(const char* cp932, std::uint32_t size) {
  if (!Room(AnswerBytes(size))) return -1;
  return static_cast<std::int32_t>(Answer(View(cp932, size)));
}

// Run counter 0, settings at their initial values.
KELPO_EXPORT(kelpo_reset) void kelpo_reset() {
  kelpo::ResetDiveState();
  phrases.clear();
  for (std::string& text : settingTexts) text.clear();
}

// Before a start, each of its texts' UTF-8 size (its phrases and its
// settings', each placed alone with kelpo_alloc, then handed over), then
// kelpo_reserve_start: 1 when the memory holds them all and the run's dive,
// 0 when it cannot, with nothing changed. A start refused so has taken
// nothing from the memory that a later one would miss.
KELPO_EXPORT(kelpo_need_text) void kelpo_need_text(std::uint32_t size) {
  startKeeps += StringBytes(size);
  // Each is placed and freed before the next, and a freed block serves its
  // own size again: one block of each size. Sizes are powers of two.
  startPlaces |= kelpo::web::HeapBlockBytes(size ? size : 1);
}
KELPO_EXPORT(kelpo_reserve_start) int kelpo_reserve_start() {
  const std::uint64_t bytes = startKeeps + startPlaces + RunBytes();
  startKeeps = startPlaces = 0;
  return Room(bytes) ? 1 : 0;
}

KELPO_EXPORT(kelpo_clear_phrases) void kelpo_clear_phrases() { phrases.clear(); }
// Appends one phrase, so the top item goes first. 0: no room, nothing added.
KELPO_EXPORT(kelpo_add_phrase) int kelpo_add_phrase(const char* utf8, std::uint32_t size) {
  const std::uint64_t growth =
      phrases.size() < phrases.capacity()
          ? 0
          : kelpo::web::HeapBlockBytes(sizeof(std::string) * 2 * (phrases.capacity() + 1));
  if (!Room(StringBytes(size) + growth)) return 0;
  phrases.push_back(kelpo::Cp932FromUtf8(View(utf8, size)));
  return 1;
}

// A setting text as a run reads it (kelpo::ParseSetting of its code page 932
// form), for what a refusal says; 0 when there is no room to convert it.
KELPO_EXPORT(kelpo_parse_setting)
std::int32_t kelpo_parse_setting(const char* utf8, std::uint32_t size) {
  if (!Room(StringBytes(size))) return 0;
  return kelpo::ParseSetting(kelpo::Cp932FromUtf8(View(utf8, size)));
}

// The text of the setting in row index of the table for the next start; a
// setting never given one starts empty. Out of range: nothing. 0: no room,
// the text before is kept.
KELPO_EXPORT(kelpo_set_setting)
int kelpo_set_setting(int index, const char* utf8, std::uint32_t size) {
  if (!ValidSetting(index)) return 1;
  if (!Room(StringBytes(size))) return 0;
  settingTexts[index] = kelpo::Cp932FromUtf8(View(utf8, size));
  return 1;
}

// One start on the phrases added since kelpo_clear_phrases and the setting
// texts set, seeded with calendarTime + the run counter. 1: the answer is
// the dive text; 0: it is the warning to show; -1: no room for the dive,
// and the engine is as it was (the run counter too).
KELPO_EXPORT(kelpo_run) int kelpo_run(std::uint32_t calendarTime) {
  if (!Room(RunBytes())) return -1;
  kelpo::SettingTexts texts;
  for (int i = 0; i < kelpo::kSettingCount; ++i) texts[i] = settingTexts[i];
  const kelpo::DiveResult run = kelpo::RunDiveOnTexts(texts, phrases, calendarTime);
  Answer(run.text);
  return run.producedText ? 1 : 0;
}

KELPO_EXPORT(kelpo_run_counter) std::int32_t kelpo_run_counter() { return kelpo::RunCounter(); }
