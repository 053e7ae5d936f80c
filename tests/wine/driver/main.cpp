// kelpo-ui-test GROUP PROGRAM: runs one group of scenarios against the
// program (kelpo.exe) and exits non-zero when any check failed.
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "cases.h"
#include "resources.h"
#include "ui.h"

int wmain(int argc, wchar_t **argv) {
  struct Group {
    const wchar_t *name;
    void (*run)(Suite &);
  };
  // clang-format off
  const Group groups[] = {
      {L"start", start_group},
      {L"phrases", phrases_group},
      {L"dive", dive_group},
      {L"keys", keys_group},
      {L"helpfile", helpfile_group},
      {L"exact", exact_group},
      {L"resources", resources_group},
      {L"screenshot", screenshot_group},
  };
  // clang-format on
  if (argc != 3) {
    std::fprintf(stderr, "usage: kelpo-ui-test GROUP PROGRAM.exe\n");
    return 2;
  }
  for (const auto &g : groups) {
    if (std::wcscmp(g.name, argv[1]) != 0) continue;
    Suite suite;
    suite.exe = ui::windows_path(argv[2]);
    g.run(suite);
    std::printf("%s: passed %d, failed %d\n", ui::utf8(g.name).c_str(), suite.passed, suite.failed);
    return suite.failed == 0 && suite.passed > 0 ? 0 : 1;
  }
  std::fprintf(stderr, "unknown group %s\n", ui::utf8(argv[1]).c_str());
  return 2;
}
