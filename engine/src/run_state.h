// The run state that every part of the engine reads or writes: process-global,
// existing once, zero at process start. What a run leaves here is part of
// what the next run finds. The engine's own, and the tests' and the page's
// module's, which look inside it; the dialog and kelpo-dive see only what a
// run returns.
#pragma once

#include <cstdint>
#include <string>

#include "kelpo/settings.h"

namespace kelpo {

// The run's named tables (DiveSettings here, DiveGrid, PhraseTable and
// StrokePath in grid.h) are capitalised on purpose: they are the state the
// whole engine is described by, and keep those names everywhere.
extern Settings DiveSettings;
extern std::int32_t runCounter;  // runs past all checks since ResetDiveState
extern std::int32_t phraseCount;
extern std::string outputText;  // the dive text of the last successful run

}  // namespace kelpo
