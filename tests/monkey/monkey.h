#pragma once

#include <string>
#include <vector>

namespace monkey {

// Runs `actions` random actions on the program (a Windows path), seeded;
// with end_dialog, ends the dialog afterwards.  0 when every check held.
int run_monkey(const std::wstring &exe, long actions, unsigned long long seed, bool end_dialog);
// The extreme inputs, one scenario after another (those named in only, or
// all).  0 when all passed.
int run_extremes(const std::wstring &exe, const std::vector<std::wstring> &only);

}  // namespace monkey
