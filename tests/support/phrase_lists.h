// For tests and the benchmark: phrase lists as a front end hands them to
// RunDive.
#pragma once

#include <string>
#include <vector>

namespace kelpo::test {

// The engine's ten default phrases, top item first, as a new dialog lists them.
const std::vector<std::string>& DefaultPhrases();

}  // namespace kelpo::test
