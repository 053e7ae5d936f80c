#include "worst_case.h"

#include "kelpo/dive.h"
#include "random.h"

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

std::string_view RunWorstCase() { return RunDive("100", "30", "9", EmptyPhrases(), kTime).text; }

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
