#include "cases.h"
#include "kelpo.h"

using namespace driver;

namespace {

// Under Wine the help engine (winhlp32, a process of its own) reports the
// missing file in a box with Yes and No ("ERROR", translated in Japanese).
BOOL CALLBACK find_yes_no_box(HWND hwnd, LPARAM lp) {
  if (!IsWindowVisible(hwnd) || ui::class_name(hwnd) != L"#32770") return TRUE;
  if (!GetDlgItem(hwnd, IDYES) || !GetDlgItem(hwnd, IDNO)) return TRUE;
  *reinterpret_cast<HWND *>(lp) = hwnd;
  return FALSE;
}

HWND find_help_error() {
  HWND found = nullptr;
  EnumWindows(find_yes_no_box, reinterpret_cast<LPARAM>(&found));
  return found;
}

// Answers No to help-engine boxes left over by a failed scenario.
void close_stale_help_boxes() {
  while (HWND box = find_help_error()) {
    ui::click(GetDlgItem(box, IDNO));
    if (!ui::wait_for([&] { return !IsWindow(box); })) break;
  }
}

std::wstring all_texts(HWND box) {
  std::wstring out;
  for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if (ui::class_name(c) == L"Static") out += ui::text(c) + L"\n";
  return out;
}

// F1 asks for the help file named after the executable; the box is answered.
void expect_help_request(App &app, const std::wstring &help_file, const std::string &what) {
  HWND box = nullptr;
  ui::wait_until([&] { return (box = find_help_error()) != nullptr; },
                 what + ": the help engine reports a missing file", 15000);
  ui::responsive(box);
  std::wstring texts = all_texts(box);
  ui::check(texts.find(help_file) != std::wstring::npos, what + ": the help engine looks for " +
                                                             ui::quoted(help_file) + ", says " +
                                                             ui::quoted(texts));
  HWND no = GetDlgItem(box, IDNO);
  ui::check(no != nullptr, what + ": the help engine's box has a No button");
  ui::click(no);
  ui::wait_until([&] { return !IsWindow(box); }, what + ": the help engine's box closes", 10000);
  // Real F1 input also brings WM_HELP; answering it too would ask twice.
  bool again = ui::wait_for([] { return find_help_error() != nullptr; }, 2000);
  ui::check(!again, what + ": the help file is asked for only once");
  ui::check(ui::responsive(app.dialog), what + ": the dialog answers afterwards");
  ui::check(app.program.running(), what + ": the program still runs");
}

void expect_no_help_request(App &app, const std::string &what) {
  // The help engine is another process, and the program waits for it while
  // its box is open: look for the box first, for the time it takes to show.
  bool appeared = ui::wait_for([] { return find_help_error() != nullptr; }, 3000);
  ui::check(!appeared, what + ": no help file is asked for");
  app.settle();
  app.expect_no_box(what);
}

void f1_asks_for_help(const Suite &suite) {
  App app(suite.exe);
  ui::real_key(app.dialog, VK_F1);
  std::wstring help = suite.exe.substr(0, suite.exe.find_last_of(L'.')) + L".HLP";
  expect_help_request(app, L"'" + help + L"'", "F1");
  ui::check_eq(app.phrases(), kDefaultPhrases, "F1 leaves the list alone");
}

void modified_f1_asks_nothing(const Suite &suite, UINT modifier, const std::string &what) {
  App app(suite.exe);
  ui::real_key(app.dialog, VK_F1, {modifier});
  expect_no_help_request(app, what);
  ui::check_eq(app.phrases(), kDefaultPhrases, what + " leaves the list alone");
}

void renamed_program(const Suite &suite) {
  wchar_t dir[MAX_PATH];
  GetTempPathW(MAX_PATH, dir);
  std::wstring copy = std::wstring(dir) + L"dive-tool.exe";
  ui::check(CopyFileW(suite.exe.c_str(), copy.c_str(), FALSE) != 0,
            "the program can be copied to dive-tool.exe");
  {
    App app(copy, L"dive-tool");
    app.press(kHelpMe);
    app.expect_warning(kHelpText, "たすけて in dive-tool.exe");
    app.set_settings({{"width", L"29"}});
    app.press(kStart);
    app.expect_warning(kBadWidth, "a refused start in dive-tool.exe");
    ui::real_key(app.dialog, VK_F1);
    expect_help_request(app, L"\\dive-tool.HLP'", "F1 in dive-tool.exe");
  }
  DeleteFileW(copy.c_str());
}

}  // namespace

void helpfile_group(Suite &suite) {
  auto run = [&](const std::string &name, const std::function<void()> &body) {
    suite.run(name, body);
    close_stale_help_boxes();
  };
  run("F1 asks for the help file", [&] { f1_asks_for_help(suite); });
  run("Shift+F1 asks for nothing", [&] { modified_f1_asks_nothing(suite, VK_SHIFT, "Shift+F1"); });
  run("Ctrl+F1 asks for nothing", [&] { modified_f1_asks_nothing(suite, VK_CONTROL, "Ctrl+F1"); });
  run("the program's name follows its file name", [&] { renamed_program(suite); });
}
