// For tests and the fuzzer: the engine's run state as a new process finds it.
#pragma once

namespace kelpo::test {

// Every table, setting, counter and the generator zero; outputText empty
// with no capacity left.
void ZeroEngineState();

}  // namespace kelpo::test
