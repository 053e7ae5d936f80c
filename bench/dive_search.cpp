#include "dive_search.h"

#include <chrono>
#include <cstring>

#include "engine_state.h"
#include "grid.h"
#include "kelpo/default_phrases.h"
#include "kelpo/dive.h"
#include "random.h"
#include "setting_texts.h"

namespace kelpo::bench {
namespace {

constexpr std::uint32_t kSearchTime = 1000;

volatile std::int32_t sink;

double Seconds(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// The default phrases' characters one after another, cut at a character
// boundary to at most `bytes`.
std::string DefaultCharacters(std::size_t bytes) {
  std::string all;
  while (all.size() < bytes + 2) {
    for (const char* p : kDefaultPhrases) all += p;
  }
  std::size_t end = 0;
  while (end < all.size()) {
    const std::size_t unit = IsLeadByte(static_cast<unsigned char>(all[end])) ? 2 : 1;
    if (end + unit > bytes) break;
    end += unit;
  }
  return all.substr(0, end);
}

std::vector<std::string> Phrases(const DiveCase& c) {
  std::vector<std::string> phrases;
  for (int i = 0; i < c.count; ++i) {
    switch (c.kind) {
      case PhraseKind::Empty:
        phrases.emplace_back();
        break;
      case PhraseKind::Short:
        phrases.emplace_back(kDefaultPhrases[i % kDefaultPhraseCount]);
        break;
      case PhraseKind::Long:  // 40 bytes, or the width when it is narrower
        phrases.push_back(DefaultCharacters(static_cast<std::size_t>(c.width < 40 ? c.width : 40)));
        break;
      case PhraseKind::Full:  // as long as a phrase may be
        phrases.push_back(DefaultCharacters(static_cast<std::size_t>(c.width)));
        break;
    }
  }
  return phrases;
}

const char* KindName(PhraseKind kind) {
  switch (kind) {
    case PhraseKind::Empty:
      return "empty";
    case PhraseKind::Short:
      return "default";
    case PhraseKind::Long:
      return "40-byte";
    case PhraseKind::Full:
      return "width-long";
  }
  return "?";
}

}  // namespace

std::string Describe(const DiveCase& c) {
  return std::to_string(c.count) + " " + KindName(c.kind) + ", " + std::to_string(c.width) + " x " +
         std::to_string(c.height) + ", breakage " + std::to_string(c.breakage);
}

std::vector<DiveCase> SearchedCases() {
  std::vector<DiveCase> cases;
  for (PhraseKind kind : {PhraseKind::Empty, PhraseKind::Short, PhraseKind::Long, PhraseKind::Full})
    for (int count : {1, 4, 16, 64, 256})
      for (int width : {30, 65, 100})
        for (int height : {10, 20, 30})
          for (int breakage = 0; breakage <= 9; ++breakage)
            cases.push_back(DiveCase{width, height, breakage, kind, count});
  return cases;
}

std::uint32_t SeedTime(int seed) { return kSearchTime + 7919u * static_cast<std::uint32_t>(seed); }

struct TimedDive::Saved {
  explicit Saved(const DiveCase& c)
      : phrases(Phrases(c)),
        texts({{"width", std::to_string(c.width)},
               {"height", std::to_string(c.height)},
               {"breakage", std::to_string(c.breakage)}}) {}
  struct Tables {
    CharacterGrid grid;
    PhraseSlots table;
  };
  std::vector<std::string> phrases;
  test::Texts texts;
  std::vector<Tables> tables;
};

TimedDive::TimedDive(const DiveCase& c, int seeds) : saved_(std::make_unique<Saved>(c)) {
  saved_->tables.resize(static_cast<std::size_t>(seeds));
  for (int seed = 0; seed < seeds; ++seed) {
    test::ZeroEngineState();
    ResetDiveState();
    RunDiveOnTexts(saved_->texts, saved_->phrases, SeedTime(seed));
    saved_->tables[static_cast<std::size_t>(seed)] = Saved::Tables{DiveGrid, PhraseTable};
    Start(seed);
    RunDiveOnTexts(saved_->texts, saved_->phrases, SeedTime(seed));
    const std::uint32_t end = RandomState();
    SeedRandom(SeedTime(seed));
    std::int64_t draws = 0;
    while (RandomState() != end) {
      NextRandom();
      ++draws;
    }
    draws_.push_back(draws);
  }
}

TimedDive::~TimedDive() = default;

void TimedDive::Start(int seed) {
  const Saved::Tables& tables = saved_->tables[static_cast<std::size_t>(seed)];
  DiveGrid = tables.grid;
  PhraseTable = tables.table;
  ResetDiveState();
}

double TimedDive::Time(int seed) {
  Start(seed);
  const auto start = std::chrono::steady_clock::now();
  const DiveResult result = RunDiveOnTexts(saved_->texts, saved_->phrases, SeedTime(seed));
  const double seconds = Seconds(start);
  sink = static_cast<std::int32_t>(result.text.size());
  return seconds;
}

double TimeBareDraws(std::int64_t draws) {
  SeedRandom(kSearchTime);
  const auto start = std::chrono::steady_clock::now();
  std::int32_t sum = 0;
  for (std::int64_t i = 0; i < draws; ++i) sum += Pick(10);
  const double seconds = Seconds(start);
  sink = sum;
  return seconds;
}

}  // namespace kelpo::bench
