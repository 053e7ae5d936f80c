#include "engine_state.h"

#include <cstring>
#include <string>

#include "grid.h"
#include "kelpo/dive.h"
#include "random.h"
#include "run_state.h"

namespace kelpo::test {

void ZeroEngineState() {
  std::memset(&diveGrid, 0, sizeof diveGrid);
  std::memset(&phraseTable, 0, sizeof phraseTable);
  std::memset(&strokePath, 0, sizeof strokePath);
  diveSettings = Settings{};
  runCounter = 0;
  phraseCount = 0;
  std::string().swap(outputText);
  SeedRandom(0);
}

}  // namespace kelpo::test
