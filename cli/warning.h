// A refused run's line on standard error: kelpo's own warning, which scripts
// may match, then what was wrong and what is allowed.
#pragma once

#include <string>
#include <string_view>

#include "options.h"
#include "phrase_source.h"

namespace kelpo::cli {

// `warning` is the engine's (code page 932); `settings` are the texts the
// engine was given; the result is UTF-8, without the program's name.
std::string DescribeWarning(std::string_view warning, const Options& options,
                            const SettingTexts& settings, const PhraseList& list);

}  // namespace kelpo::cli
