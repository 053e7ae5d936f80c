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

extern Settings diveSettings;
extern std::int32_t runCounter;  // runs past all checks since ResetDiveState
extern std::int32_t phraseCount;
extern std::string outputText;  // the dive text of the last successful run

}  // namespace kelpo
