// Engine fuzz target: decodes a sequence of dive runs (dive_fuzzer.h) and
// checks every run against what the engine promises, not just for crashes.
// Runs in one input share the engine state, so later runs meet the rows,
// columns and slot bytes that earlier, larger runs left behind.
#include "dive_fuzzer.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "dive_model.h"
#include "engine_state.h"
#include "grid.h"
#include "kelpo/codepage.h"
#include "kelpo/dive.h"
#include "kelpo/messages.h"
#include "kelpo/settings.h"
#include "random.h"
#include "run_state.h"
#include "setting_texts.h"

namespace kelpo::fuzz {
namespace {

Counts counts;

// One text for each row of the settings table, in its order.
using Texts = std::array<std::string, kSettingCount>;

// What a failure reports besides the check: the input being checked and the
// run of it, and the two answers where the engine and the model differ.
struct Checking {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
  int run = 0;
  const Texts* texts = nullptr;
  const std::vector<std::string>* phrases = nullptr;
  std::uint32_t time = 0;
  std::string answers;
} checking;

// Bytes as a C string literal writes them, cut after `limit` bytes.
std::string Quoted(std::string_view bytes, std::size_t limit = 40) {
  std::string out = "\"";
  for (std::size_t i = 0; i < bytes.size() && i < limit; ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b >= 0x20 && b < 0x7F && b != '"' && b != '\\') {
      out += static_cast<char>(b);
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      out += hex;
    }
  }
  out += bytes.size() > limit ? "\"..." : "\"";
  return out;
}

// A run's answer as a person reads it: the warning in UTF-8, or the dive's size.
std::string Answer(bool produced, std::string_view text) {
  if (produced) return "a dive of " + std::to_string(text.size()) + " bytes";
  return "the warning \"" + Utf8FromCp932(text) + "\"";
}

// The failing input, where kelpo-fuzz-smoke replays it alone
// (KELPO_FUZZ_FAILED_INPUT, or kelpo-fuzz-failed.bin in the working folder).
void KeepInput() {
  if (checking.data == nullptr) return;
  const char* named = std::getenv("KELPO_FUZZ_FAILED_INPUT");
  const char* path = named != nullptr && *named != '\0' ? named : "kelpo-fuzz-failed.bin";
  std::FILE* file = std::fopen(path, "wb");
  if (file != nullptr && std::fwrite(checking.data, 1, checking.size, file) == checking.size &&
      std::fclose(file) == 0) {
    std::fprintf(stderr, "kelpo fuzz: the input is in %s; replay it with  kelpo-fuzz-smoke %s\n",
                 path, path);
  } else {
    std::fprintf(stderr, "kelpo fuzz: cannot write the input to %s\n", path);
  }
}

[[noreturn]] void Fail(const char* what, long a = 0, long b = 0) {
  std::fprintf(stderr, "kelpo fuzz: check failed after %llu runs: %s (%ld, %ld)\n",
               static_cast<unsigned long long>(counts.runs), what, a, b);
  if (checking.texts != nullptr) {
    std::fprintf(stderr, "kelpo fuzz: run %d of its input, time %lu:", checking.run + 1,
                 static_cast<unsigned long>(checking.time));
    for (int i = 0; i < kSettingCount; ++i) {
      std::fprintf(stderr, " %s %s", kSettingRules[i].name, Quoted((*checking.texts)[i]).c_str());
    }
    const std::vector<std::string>& phrases = *checking.phrases;
    std::fprintf(stderr, ", %zu phrases", phrases.size());
    for (std::size_t i = 0; i < phrases.size() && i < 3; ++i) {
      std::fprintf(stderr, "%s%s", i == 0 ? ": " : ", ", Quoted(phrases[i]).c_str());
    }
    std::fprintf(stderr, "%s\n", phrases.size() > 3 ? ", ..." : "");
  }
  if (!checking.answers.empty()) std::fprintf(stderr, "kelpo fuzz: %s\n", checking.answers.c_str());
  KeepInput();
  std::fflush(stderr);
  std::abort();
}

void Check(bool ok, const char* what, long a = 0, long b = 0) {
  if (!ok) Fail(what, a, b);
}

class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool AtEnd() const { return pos_ >= size_; }
  std::uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  std::uint32_t Word() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(Byte()) << (8 * i);
    return v;
  }
  std::string Bytes(std::size_t n) {
    const std::size_t take = n < size_ - pos_ ? n : size_ - pos_;
    std::string s(reinterpret_cast<const char*>(data_ + pos_), take);
    pos_ += take;
    return s;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

std::string DecodeSetting(Reader& in, const SettingRule& field) {
  const std::uint8_t kind = in.Byte();
  switch (kind % 8) {
    case 0:
      return in.Bytes(in.Byte() % 32);
    case 5:
      return std::to_string(static_cast<std::int32_t>(in.Word()));
    case 6:
    case 7:
      return std::to_string(field.initial);
    default:
      break;
  }
  const long long value = field.minimum - 1 + in.Byte() % (field.maximum - field.minimum + 3);
  std::string text;
  if (kind & 0x08) text += " \t\n";
  if (kind & 0x10) text += '+';
  if (kind & 0x80) text += "000";
  text += std::to_string(kind & 0x40 ? value + 4294967296LL : value);
  if (kind & 0x20) text += "x9";
  return text;
}

std::vector<std::string> DecodePhrases(Reader& in) {
  const int distinct = in.Byte() % 16;
  const std::uint8_t count = in.Byte();
  std::vector<std::string> read;
  for (int i = 0; i < distinct; ++i) {
    const std::uint8_t length = in.Byte();
    // Lengths past 63 only with bit 6, so that fewer random lists hold a
    // phrase longer than the width.
    std::string phrase = in.Bytes((length & 0x3F) + (length & 0x40 ? 40 : 0));
    if (length & 0x80) {
      // 0x81..0x9F and 0xE0..0xFC: 60 lead bytes.
      const int lead = in.Byte() % 60;
      phrase += static_cast<char>(lead < 31 ? 0x81 + lead : 0xE0 + (lead - 31));
    }
    read.push_back(std::move(phrase));
  }
  if (count < 200) return read;
  std::vector<std::string> list(kListSizes[(count - 200) % 8]);
  if (!read.empty()) {
    for (std::size_t i = 0; i < list.size(); ++i) list[i] = read[i % read.size()];
  }
  return list;
}

// An independent reading of the setting conversion.
std::int32_t ExpectedSetting(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  std::uint32_t value = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9')
    value = value * 10 + (text[i++] - '0');
  if (negative) value = ~value + 1;
  std::int32_t result;
  std::memcpy(&result, &value, sizeof result);
  return result;
}

struct EngineState {
  CharacterGrid grid;
  PhraseSlots table;
  PlannedPath path;
  Settings settings;
  std::int32_t runCounter;
  std::int32_t phraseCount;
  std::uint32_t random;
  std::string output;
};

void Capture(EngineState& s) {
  s.grid = DiveGrid;
  s.table = PhraseTable;
  s.path = StrokePath;
  s.settings = DiveSettings;
  s.runCounter = runCounter;
  s.phraseCount = phraseCount;
  s.random = RandomState();
  s.output = outputText;
}

void Restore(const EngineState& s) {
  DiveGrid = s.grid;
  PhraseTable = s.table;
  StrokePath = s.path;
  DiveSettings = s.settings;
  runCounter = s.runCounter;
  phraseCount = s.phraseCount;
  SeedRandom(s.random);
  outputText = s.output;
}

bool SameState(const EngineState& a, const EngineState& b) {
  return std::memcmp(&a.grid, &b.grid, sizeof a.grid) == 0 &&
         std::memcmp(&a.table, &b.table, sizeof a.table) == 0 &&
         std::memcmp(&a.path, &b.path, sizeof a.path) == 0 &&
         std::memcmp(&a.settings, &b.settings, sizeof a.settings) == 0 &&
         a.runCounter == b.runCounter && a.phraseCount == b.phraseCount && a.random == b.random &&
         a.output == b.output;
}

std::string_view CText(const std::string& phrase) {
  return std::string_view(phrase.c_str());  // the engine reads up to the first NUL
}

// The refusal the run must give, or nullptr when it must produce text: the
// first setting out of its range, in the table's order, then the phrases.
// tooLongAt: index of the phrase that is too long, else the list's size.
const char* ExpectedRefusal(const Settings& s, const std::vector<std::string>& phrases,
                            std::size_t& tooLongAt) {
  tooLongAt = phrases.size();
  for (const SettingRule& rule : kSettingRules) {
    const std::int32_t value = s.*rule.value;
    if (value < rule.minimum || value > rule.maximum) return rule.warning;
  }
  if (phrases.empty()) return messages::kNoPhrases;
  if (phrases.size() > static_cast<std::size_t>(kMaxPhrases)) return messages::kTooManyPhrases;
  for (std::size_t i = 0; i < phrases.size(); ++i) {
    if (CText(phrases[i]).size() > static_cast<std::size_t>(s.width)) {
      tooLongAt = i;
      return messages::kPhraseTooLong;
    }
  }
  return nullptr;
}

// Slots below `copied` hold their phrase and a NUL over what was there;
// every other byte of the table is as before.
void CheckTable(const EngineState& before, const std::vector<std::string>& phrases,
                std::size_t copied) {
  for (std::size_t i = 0; i < static_cast<std::size_t>(kPhraseSlots); ++i) {
    const unsigned char* was = before.table.slots[i];
    const unsigned char* now = PhraseTable.slots[i];
    std::size_t from = 0;
    if (i < copied) {
      const std::string_view p = CText(phrases[i]);
      Check(std::memcmp(now, p.data(), p.size()) == 0 && now[p.size()] == 0x00,
            "phrase slot does not hold its phrase and a NUL", static_cast<long>(i));
      from = p.size() + 1;
    }
    Check(std::memcmp(now + from, was + from, kPhraseSlotBytes - from) == 0,
          "phrase slot bytes changed that the run must leave alone", static_cast<long>(i),
          static_cast<long>(copied));
  }
}

// Columns from twice the widest width and rows from the tallest height on
// never get a space (a reset writes at most the NUL at column 200) and are
// never free, so they must stay zero for the whole input.
void CheckNeverWrittenArea() {
  const int columns = 2 * kSettingRules[kWidthSetting].maximum;
  const int rows = kSettingRules[kHeightSetting].maximum;
  for (int y = 0; y < kGridRows; ++y) {
    const unsigned char* row = DiveGrid.Row(y);
    for (int x = y < rows ? columns : 0; x < kGridColumns; ++x) {
      Check(row[x] == 0x00, "grid byte outside every reachable cell was written", x, y);
    }
  }
}

void CheckText(const EngineState& before, std::string_view text,
               const std::vector<std::string>& phrases) {
  const int w = DiveSettings.width;
  const int h = DiveSettings.height;
  bool allowed[256] = {};
  bool longVowel = false;      // 0xB0, which the downward strokes write as 0x7C
  bool wideLongVowel = false;  // 0x81 0x5B, written as 0x81 0x62
  for (std::size_t i = 0; i < phrases.size() && i < static_cast<std::size_t>(kPhraseSlots); ++i) {
    const std::string_view p = CText(phrases[i]);
    for (std::size_t k = 0; k < p.size(); ++k) {
      const auto b = static_cast<unsigned char>(p[k]);
      allowed[b] = true;
      if (b == 0xB0) longVowel = true;
      if (b == 0x81 && k + 1 < p.size() && p[k + 1] == 0x5B) wideLongVowel = true;
    }
  }
  allowed[0x20] = allowed[0x81] = allowed[0x40] = true;  // spaces, full-width spaces
  if (longVowel) allowed[0x7C] = true;
  if (wideLongVowel) allowed[0x62] = true;

  Check(text.size() == static_cast<std::size_t>(h) * (w + 2), "dive text has the wrong length",
        static_cast<long>(text.size()), static_cast<long>(h) * (w + 2));
  for (int y = 0; y < h; ++y) {
    const std::string_view line = text.substr(static_cast<std::size_t>(y) * (w + 2), w + 2);
    const unsigned char* row = DiveGrid.Row(y);
    Check(line[w] == '\r' && line[w + 1] == '\n', "line does not end in CR LF after width bytes",
          y);
    Check(std::memcmp(line.data(), row, w) == 0, "line is not the grid row's text", y);
    Check(row[w] == 0x00, "active row's text does not end at the width", y);
    Check(row[2 * w] == 0x00, "active row lost its NUL at twice the width", y);
    for (int x = 0; x < w; ++x) {
      const auto b = static_cast<unsigned char>(line[x]);
      Check(b != 0x00, "NUL inside an active row's text", x, y);
      Check(allowed[b], "line byte comes from no phrase of this run", x, b);
      Check(!(b == 0x20 && x + 1 < w && line[x + 1] == 0x20), "pair of spaces left in a line", x,
            y);
    }
  }

  // Outside the visible text the run may only have written phrase bytes,
  // and only into cells that held spaces.
  for (int y = 0; y < kGridRows; ++y) {
    for (int x = 0; x < kGridColumns; ++x) {
      const bool reset = y < h && x <= 2 * w;
      if (reset && x <= w) continue;  // visible text and its NUL: checked above
      const unsigned char was = reset ? 0x20 : before.grid.Row(y)[x];
      const unsigned char now = DiveGrid.Row(y)[x];
      if (reset && x == 2 * w) continue;
      if (now != was) {
        Check(was == 0x20, "run wrote over a byte that was not a space", x, y);
        Check(now != 0x20 && allowed[now], "run wrote a byte from no phrase", x, y);
      }
    }
  }
}

// The index of the first byte where two tables differ, or -1.
long FirstDifference(const unsigned char* a, const unsigned char* b, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    if (a[i] != b[i]) return static_cast<long>(i);
  }
  return -1;
}

// The plain model, run on the same inputs from the same state, must give
// the same result and leave the same state: every byte of the canvas (the
// active area and what lies beyond it), the phrase slots, the planned path,
// the settings, the counters and the generator.
void CompareWithModel(bool produced, const std::string& text, const Texts& texts,
                      const std::vector<std::string>& phrases, std::uint32_t t) {
  model::SettingTexts named;
  for (int i = 0; i < kSettingCount; ++i) named[kSettingRules[i].name] = texts[i];
  const model::Result expected = model::RunDive(named, phrases, t);
  const model::State& m = model::state;
  ++counts.modelRuns;
  checking.answers = "the engine gave " + Answer(produced, text) + ", the model " +
                     Answer(expected.producedText, expected.text);
  Check(produced == expected.producedText, "model: text where the other refuses", produced,
        expected.producedText);
  Check(text == expected.text, "model: another dive text or warning",
        static_cast<long>(text.size()), static_cast<long>(expected.text.size()));
  Check(outputText == m.outputText, "model: another kept output text");
  const long cell = FirstDifference(DiveGrid.bytes, m.grid, sizeof m.grid);
  Check(cell < 0, "model: another canvas byte at (column, row)", cell % kGridColumns,
        cell / kGridColumns);
  const long slot = FirstDifference(&PhraseTable.slots[0][0], &m.table[0][0], sizeof m.table);
  Check(slot < 0, "model: another phrase slot byte at (slot, byte)", slot / kPhraseSlotBytes,
        slot % kPhraseSlotBytes);
  for (int k = 0; k < kPathEntries; ++k) {
    Check(StrokePath.columns[k] == m.columns[k] && StrokePath.rows[k] == m.rows[k],
          "model: another planned path entry", k);
  }
  for (const SettingRule& rule : kSettingRules) {
    Check(DiveSettings.*rule.value == model::Setting(rule.name), "model: another setting value",
          DiveSettings.*rule.value, model::Setting(rule.name));
  }
  Check(runCounter == m.runCounter, "model: another run counter", runCounter, m.runCounter);
  Check(phraseCount == m.phraseCount, "model: another phrase count", phraseCount, m.phraseCount);
  Check(RandomState() == m.generator, "model: the generator ended elsewhere (other draws)");
  checking.answers.clear();
}

void CheckRun(const Texts& texts, const std::vector<std::string>& phrases, std::uint32_t t) {
  static EngineState before, after, again;  // large: keep them off the stack
  checking.texts = &texts;
  checking.phrases = &phrases;
  checking.time = t;
  Capture(before);
  SettingTexts views;
  for (int i = 0; i < kSettingCount; ++i) views[i] = texts[i];
  const DiveResult result = RunDiveOnTexts(views, phrases, t);
  const bool produced = result.producedText;
  const std::string text(result.text);
  Capture(after);

  // Again from the same state, which must be the same run.
  Restore(before);
  const DiveResult repeat = RunDiveOnTexts(views, phrases, t);
  Check(repeat.producedText == produced && repeat.text == text,
        "same state and time gave another result");
  Capture(again);
  Check(SameState(after, again), "same state and time left another engine state");
  CompareWithModel(produced, text, texts, phrases, t);

  ++counts.runs;
  for (int i = 0; i < kSettingCount; ++i) {
    const SettingRule& rule = kSettingRules[i];
    Check(DiveSettings.*rule.value == ExpectedSetting(texts[i]),
          "a setting not converted as its text says", i, DiveSettings.*rule.value);
  }

  std::size_t tooLongAt = 0;
  const char* refusal = ExpectedRefusal(DiveSettings, phrases, tooLongAt);
  const auto count = static_cast<std::int32_t>(phrases.size());
  if (refusal != nullptr) {
    ++counts.refusals;
    Check(!produced, "run produced text where it must refuse");
    Check(text == refusal, "refusal is not the expected warning");
    Check(test::IsTableWarning(text), "refusal is in no row of the warnings' table");
    Check(runCounter == before.runCounter, "refused run changed the run counter");
    Check(std::memcmp(&DiveGrid, &before.grid, sizeof DiveGrid) == 0,
          "refused run changed the grid");
    Check(outputText == before.output, "refused run changed the output text");
    const bool settingsRefused =
        std::any_of(std::begin(kSettingRules), std::end(kSettingRules),
                    [&](const SettingRule& rule) { return refusal == rule.warning; });
    Check(phraseCount == (settingsRefused ? before.phraseCount : count),
          "phrase count after refusal", phraseCount);
    CheckTable(before, phrases, refusal == messages::kPhraseTooLong ? tooLongAt : 0);
  } else {
    ++counts.texts;
    Check(produced, "run refused valid input", static_cast<long>(phrases.size()));
    Check(text == outputText, "returned text is not the kept output text");
    Check(
        runCounter == static_cast<std::int32_t>(static_cast<std::uint32_t>(before.runCounter) + 1u),
        "successful run did not count once", runCounter, before.runCounter);
    Check(phraseCount == count, "phrase count after a run", phraseCount, count);
    CheckTable(before, phrases, phrases.size());
    CheckText(before, text, phrases);
  }
  CheckNeverWrittenArea();
}

}  // namespace

const Counts& GetCounts() { return counts; }

void PrintCounts() {
  std::fprintf(stderr,
               "kelpo fuzz: %llu inputs, %llu runs checked (%llu texts, %llu refusals), "
               "%llu compared with the model\n",
               static_cast<unsigned long long>(counts.inputs),
               static_cast<unsigned long long>(counts.runs),
               static_cast<unsigned long long>(counts.texts),
               static_cast<unsigned long long>(counts.refusals),
               static_cast<unsigned long long>(counts.modelRuns));
}

}  // namespace kelpo::fuzz

// Called by libFuzzer only: report the counts when it exits.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::atexit(kelpo::fuzz::PrintCounts);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kelpo::fuzz;
  // Each input starts from the process-start state, so a failure replays alone.
  kelpo::test::ZeroEngineState();
  kelpo::model::ZeroState();
  ++counts.inputs;
  checking = Checking{};
  checking.data = data;
  checking.size = size;
  Reader in(data, size);
  for (int run = 0; run < kMaxRunsPerInput && !in.AtEnd(); ++run) {
    checking.run = run;
    const std::uint8_t flags = in.Byte();
    if (flags & 1) {
      kelpo::ResetDiveState();
      kelpo::model::ResetDiveState();
    }
    Texts texts;
    for (int i = 0; i < kelpo::kSettingCount; ++i) {
      texts[i] = DecodeSetting(in, kelpo::kSettingRules[i]);
    }
    const std::vector<std::string> phrases = DecodePhrases(in);
    const std::uint32_t t = in.Word();
    CheckRun(texts, phrases, t);
  }
  checking = Checking{};
  return 0;
}
