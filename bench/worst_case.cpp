#include "worst_case.h"

#include "kelpo/dive.h"
#include "random.h"
#include "setting_texts.h"

namespace kelpo::bench {

const std::vector<std::string>& EmptyPhrases() {
  static const std::vector<std::string> phrases(256, "");
  return phrases;
}

void StartWorstCase() {
  ResetDiveState();
  RunWorstCase();  // leaves stale rows behind, as a real session would
  ResetDiveState();
}

std::string_view RunWorstCase() {
  // The largest canvas and the most breakage.
  static const test::Texts texts({{"width", "100"}, {"height", "30"}, {"breakage", "9"}});
  return RunDiveOnTexts(texts, EmptyPhrases(), kTime).text;
}

std::int64_t WorstCaseDraws() {
  StartWorstCase();
  RunWorstCase();
  const std::uint32_t end = RandomState();
  SeedRandom(kTime);
  std::int64_t draws = 0;
  while (RandomState() != end) {
    NextRandom();
    ++draws;
  }
  return draws;
}

}  // namespace kelpo::bench
