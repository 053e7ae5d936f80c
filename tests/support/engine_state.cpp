#include "engine_state.h"

#include <cstring>
#include <string>

#include "grid.h"
#include "kelpo/dive.h"
#include "random.h"
#include "run_state.h"

namespace kelpo::test {

void ZeroEngineState() {
  std::memset(&DiveGrid, 0, sizeof DiveGrid);
  std::memset(&PhraseTable, 0, sizeof PhraseTable);
  std::memset(&StrokePath, 0, sizeof StrokePath);
  DiveSettings = Settings{};
  runCounter = 0;
  phraseCount = 0;
  std::string().swap(outputText);
  SeedRandom(0);
}

}  // namespace kelpo::test
