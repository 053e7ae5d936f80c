// Shared fixtures for the engine tests: a clean process state, byte strings
// written in UTF-8 and converted to code page 932, and draw counting.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine_state.h"
#include "phrase_lists.h"
#include "setting_texts.h"

namespace kelpo::test {

// UTF-8 text as code page 932 bytes, through the engine's own conversion;
// throws for text that does not come back unchanged.
std::string Sjis(const std::string& utf8);

// Copies bytes and a NUL into a phrase slot and returns the slot.
const unsigned char* LoadSlot(int slot, const std::string& bytes);

// Draws made since SeedRandom(seed): replays the generator until its state
// matches. -1 when it does not within `limit` draws.
int DrawsSince(std::uint32_t seed, int limit = 100000);

// The byte at (column, row) by flat index.
unsigned char GridAt(int column, int row);

std::vector<unsigned char> GridSnapshot();

}  // namespace kelpo::test
