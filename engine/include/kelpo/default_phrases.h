// The ten phrases a new dialog (and a bare kelpo-dive) starts with, top of
// the list first, in code page 932.
#pragma once

#include <cstddef>

namespace kelpo {

inline constexpr std::size_t kDefaultPhraseCount = 10;
extern const char* const kDefaultPhrases[kDefaultPhraseCount];

}  // namespace kelpo
