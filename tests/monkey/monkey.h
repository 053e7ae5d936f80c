#pragma once

#include <string>
#include <vector>

namespace monkey {

// Runs `actions` random actions on the program (a Windows path), seeded;
// with endDialog, ends the dialog afterwards.  0 when every check held.
int RunMonkey(const std::wstring& exe, long actions, unsigned long long seed, bool endDialog);
// The extreme inputs, one scenario after another (those named in only, or
// all).  0 when all passed.
int RunExtremes(const std::wstring& exe, const std::vector<std::wstring>& only);

}  // namespace monkey
