// kelpo-monkey monkey PROGRAM.exe [ACTIONS [SEED]]
// kelpo-monkey extremes PROGRAM.exe [SCENARIO...]
//   scenarios: long-phrase widths outside-cp932 10000 type-ahead (all when
//   none given)
#include <cstdio>
#include <cwchar>
#include <string>

#include "monkey.h"
#include "ui.h"

namespace {
// Fixed, so that the bounded run under CTest is the same every time.
constexpr unsigned long long kDefaultSeed = 20261218;
constexpr long kDefaultActions = 3000;
}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc >= 3 && std::wcscmp(argv[1], L"monkey") == 0 && argc <= 5) {
    long actions = argc > 3 ? std::wcstol(argv[3], nullptr, 10) : kDefaultActions;
    unsigned long long seed = argc > 4 ? std::wcstoull(argv[4], nullptr, 10) : kDefaultSeed;
    return monkey::RunMonkey(ui::WindowsPath(argv[2]), actions, seed, true);
  }
  if (argc >= 3 && std::wcscmp(argv[1], L"extremes") == 0)
    return monkey::RunExtremes(ui::WindowsPath(argv[2]),
                               std::vector<std::wstring>(argv + 3, argv + argc));
  std::fprintf(stderr,
               "usage: kelpo-monkey monkey PROGRAM.exe [ACTIONS [SEED]]\n"
               "       kelpo-monkey extremes PROGRAM.exe [SCENARIO...]\n");
  return 2;
}
