// kelpo-ui-test GROUP PROGRAM: runs one group of scenarios against the
// program (kelpo.exe) and exits non-zero when any check failed.
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "cases.h"
#include "resources.h"
#include "ui.h"

int wmain(int argc, wchar_t** argv) {
  struct Group {
    const wchar_t* name;
    void (*run)(Suite&);
  };
  // clang-format off
  const Group groups[] = {
      {L"start", StartGroup},
      {L"phrases", PhrasesGroup},
      {L"dive", DiveGroup},
      {L"keys", KeysGroup},
      {L"helpfile", HelpfileGroup},
      {L"dpi", DpiGroup},
      {L"exact", ExactGroup},
      {L"resources", ResourcesGroup},
      {L"screenshot", ScreenshotGroup},
  };
  // clang-format on
  if (argc != 3) {
    std::fprintf(stderr, "usage: kelpo-ui-test GROUP PROGRAM.exe\n");
    return 2;
  }
  for (const auto& g : groups) {
    if (std::wcscmp(g.name, argv[1]) != 0) continue;
    Suite suite;
    suite.exe = ui::WindowsPath(argv[2]);
    g.run(suite);
    std::printf("%s: passed %d, failed %d\n", ui::Utf8(g.name).c_str(), suite.passed, suite.failed);
    return suite.failed == 0 && suite.passed > 0 ? 0 : 1;
  }
  std::fprintf(stderr, "unknown group %s\n", ui::Utf8(argv[1]).c_str());
  return 2;
}
