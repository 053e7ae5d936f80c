#include "cases.h"
#include "kelpo.h"

using namespace driver;

namespace {

// Under Wine the help engine (winhlp32, a process of its own) reports the
// missing file in a box with Yes and No ("ERROR", translated in Japanese).
BOOL CALLBACK FindYesNoBox(HWND hwnd, LPARAM lp) {
  if (!IsWindowVisible(hwnd) || ui::ClassName(hwnd) != L"#32770") return TRUE;
  if (!GetDlgItem(hwnd, IDYES) || !GetDlgItem(hwnd, IDNO)) return TRUE;
  *reinterpret_cast<HWND*>(lp) = hwnd;
  return FALSE;
}

HWND FindHelpError() {
  HWND found = nullptr;
  EnumWindows(FindYesNoBox, reinterpret_cast<LPARAM>(&found));
  return found;
}

// Answers No to help-engine boxes left over by a failed scenario.
void CloseStaleHelpBoxes() {
  while (HWND box = FindHelpError()) {
    ui::Click(GetDlgItem(box, IDNO));
    if (!ui::WaitFor([&] { return !IsWindow(box); })) break;
  }
}

std::wstring AllTexts(HWND box) {
  std::wstring out;
  for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if (ui::ClassName(c) == L"Static") out += ui::Text(c) + L"\n";
  return out;
}

// F1 asks for the help file named after the executable; the box is answered.
void ExpectHelpRequest(App& app, const std::wstring& helpFile, const std::string& what) {
  HWND box = nullptr;
  ui::WaitUntil([&] { return (box = FindHelpError()) != nullptr; },
                what + ": the help engine reports a missing file");
  ui::Responsive(box);
  std::wstring texts = AllTexts(box);
  ui::Check(
      texts.find(helpFile) != std::wstring::npos,
      what + ": the help engine looks for " + ui::Quoted(helpFile) + ", says " + ui::Quoted(texts));
  HWND no = GetDlgItem(box, IDNO);
  ui::Check(no != nullptr, what + ": the help engine's box has a No button");
  ui::Click(no);
  ui::WaitUntil([&] { return !IsWindow(box); }, what + ": the help engine's box closes");
  // Real F1 input also brings WM_HELP; answering it too would ask twice.
  bool again = ui::WaitFor([] { return FindHelpError() != nullptr; }, 2000);
  ui::Check(!again, what + ": the help file is asked for only once");
  ui::Check(ui::Responsive(app.dialog), what + ": the dialog answers afterwards");
  ui::Check(app.program.Running(), what + ": the program still runs");
}

void ExpectNoHelpRequest(App& app, const std::string& what) {
  // The help engine is another process, and the program waits for it while
  // its box is open: look for the box first, for the time it takes to show.
  bool appeared = ui::WaitFor([] { return FindHelpError() != nullptr; }, 3000);
  ui::Check(!appeared, what + ": no help file is asked for");
  app.Settle();
  app.ExpectNoBox(what);
}

void F1AsksForHelp(const Suite& suite) {
  App app(suite.exe);
  ui::RealKey(app.dialog, VK_F1);
  std::wstring help = suite.exe.substr(0, suite.exe.find_last_of(L'.')) + L".HLP";
  ExpectHelpRequest(app, L"'" + help + L"'", "F1");
  ui::CheckEq(app.Phrases(), kDefaultPhrases, "F1 leaves the list alone");
}

void ModifiedF1AsksNothing(const Suite& suite, UINT modifier, const std::string& what) {
  App app(suite.exe);
  ui::RealKey(app.dialog, VK_F1, {modifier});
  ExpectNoHelpRequest(app, what);
  ui::CheckEq(app.Phrases(), kDefaultPhrases, what + " leaves the list alone");
}

void RenamedProgram(const Suite& suite) {
  wchar_t dir[MAX_PATH];
  GetTempPathW(MAX_PATH, dir);
  std::wstring copy = std::wstring(dir) + L"dive-tool.exe";
  ui::Check(CopyFileW(suite.exe.c_str(), copy.c_str(), FALSE) != 0,
            "the program can be copied to dive-tool.exe");
  {
    App app(copy, L"dive-tool");
    app.Press(kHelpMe);
    app.ExpectWarning(kHelpText, "たすけて in dive-tool.exe");
    app.SetSettings({{"width", L"29"}});
    app.Press(kStart);
    app.ExpectWarning(kBadWidth, "a refused start in dive-tool.exe");
    ui::RealKey(app.dialog, VK_F1);
    ExpectHelpRequest(app, L"\\dive-tool.HLP'", "F1 in dive-tool.exe");
  }
  DeleteFileW(copy.c_str());
}

}  // namespace

void HelpfileGroup(Suite& suite) {
  auto run = [&](const std::string& name, const std::function<void()>& body) {
    suite.Run(name, body);
    CloseStaleHelpBoxes();
  };
  run("F1 asks for the help file", [&] { F1AsksForHelp(suite); });
  run("Shift+F1 asks for nothing", [&] { ModifiedF1AsksNothing(suite, VK_SHIFT, "Shift+F1"); });
  run("Ctrl+F1 asks for nothing", [&] { ModifiedF1AsksNothing(suite, VK_CONTROL, "Ctrl+F1"); });
  run("the program's name follows its file name", [&] { RenamedProgram(suite); });
}
