// The run state that every part of the engine reads or writes: process-global,
// existing once, zero at process start. What a run leaves here is part of
// what the next run finds.
#pragma once

#include <cstdint>
#include <string>

namespace kelpo {

struct Settings {
  std::int32_t width;
  std::int32_t height;
  std::int32_t breakage;
};

extern Settings DiveSettings;
extern std::int32_t runCounter;  // runs past all checks since ResetDiveState
extern std::int32_t phraseCount;
extern std::string outputText;  // the dive text of the last successful run

}  // namespace kelpo
