// kelpo-monkey monkey PROGRAM.exe [ACTIONS [SEED]]
//   without them, KELPO_MONKEY_ACTIONS and KELPO_MONKEY_SEED, else the fixed
//   bounded run (so that a long run on an unseen seed needs no patch:
//   KELPO_MONKEY_SEED=n ctest -R monkey.bounded)
// kelpo-monkey extremes PROGRAM.exe [SCENARIO...]
//   scenarios: long-phrase widths outside-cp932 10000 type-ahead (all when
//   none given)
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>

#include "monkey.h"
#include "ui.h"

namespace {
// Fixed, so that the bounded run under CTest is the same every time.
constexpr unsigned long long kDefaultSeed = 20261218;
constexpr long kDefaultActions = 3000;

// An argument, else the environment's variable, else the fixed value; a text
// that is not a whole number is refused.
bool Number(int argc, wchar_t** argv, int index, const wchar_t* variable, unsigned long long fixed,
            unsigned long long& value) {
  const wchar_t* text = argc > index ? argv[index] : _wgetenv(variable);
  value = fixed;
  if (text == nullptr || *text == L'\0') return true;
  wchar_t* end = nullptr;
  value = std::wcstoull(text, &end, 10);
  return *end == L'\0' && *text != L'-';
}
}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc >= 3 && std::wcscmp(argv[1], L"monkey") == 0 && argc <= 5) {
    unsigned long long actions = 0, seed = 0;
    if (!Number(argc, argv, 3, L"KELPO_MONKEY_ACTIONS", kDefaultActions, actions) ||
        !Number(argc, argv, 4, L"KELPO_MONKEY_SEED", kDefaultSeed, seed) || actions > 100000000) {
      std::fprintf(stderr,
                   "kelpo-monkey: ACTIONS and SEED (or KELPO_MONKEY_ACTIONS and "
                   "KELPO_MONKEY_SEED) take whole numbers\n");
      return 2;
    }
    return monkey::RunMonkey(ui::WindowsPath(argv[2]), static_cast<long>(actions), seed, true);
  }
  if (argc >= 3 && std::wcscmp(argv[1], L"extremes") == 0)
    return monkey::RunExtremes(ui::WindowsPath(argv[2]),
                               std::vector<std::wstring>(argv + 3, argv + argc));
  std::fprintf(stderr,
               "usage: kelpo-monkey monkey PROGRAM.exe [ACTIONS [SEED]]\n"
               "       kelpo-monkey extremes PROGRAM.exe [SCENARIO...]\n");
  return 2;
}
