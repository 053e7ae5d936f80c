/*
 * Checks the program as it stands after starting, its system menu and icons, the About box and the
 * help text. StartGroup registers the cases, and each builds its own App. Where a box is opened
 * and closed, a Snapshot of the user-visible texts is taken beforehand and CheckUnchanged compares
 * it with the state afterwards, so the snapshot must come after the case has put its own texts in
 * place.
 */
#include <cstdlib>

#include "cases.h"
#include "kelpo.h"

using namespace driver;

namespace {

// Integer division drops the half: edges 0 and 101 give 50, not 50.5.
POINT Centre(const RECT& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

void CheckCentred(const RECT& inner, const RECT& outer, const std::string& what) {
  POINT a = Centre(inner), b = Centre(outer);
  // Integer halving on either side may differ by a pixel.
  if (std::abs(a.x - b.x) > 1 || std::abs(a.y - b.y) > 1)
    ui::Fail(what + ": centre at " + std::to_string(a.x) + "," + std::to_string(a.y) +
             ", expected " + std::to_string(b.x) + "," + std::to_string(b.y));
}

// Holds texts only; the focus and the selections are not part of the comparison.
struct Snapshot {
  std::vector<std::wstring> phrases;
  SettingTexts settings;
  std::wstring input, output;
};

Snapshot SnapshotOf(const App& app) {
  return {app.Phrases(), app.Settings(), app.TextOf(kInput), app.TextOf(kOutput)};
}

void CheckUnchanged(const App& app, const Snapshot& before, const std::string& what) {
  Snapshot now = SnapshotOf(app);
  ui::CheckEq(now.phrases, before.phrases, what + ": phrase list");
  CheckSettings(now.settings, before.settings, what);
  ui::CheckEq(now.input, before.input, what + ": input box");
  ui::CheckEq(now.output, before.output, what + ": output box");
}

void StateAfterStart(const Suite& suite) {
  App app(suite.exe);
  ui::CheckEq(app.Phrases(), kDefaultPhrases, "phrase list after start");
  CheckSettings(app.Settings(), InitialSettings(), "after start");
  ui::CheckEq(app.TextOf(kInput), L"", "input box");
  ui::CheckEq(app.TextOf(kOutput), L"", "output box");
  ui::Check(app.Focus() == app.Control(kInput), "the focus is in the input box");
  LONG style = GetWindowLongW(app.dialog, GWL_STYLE);
  // WS_CAPTION is made of two style bits, so the masked value is compared with the whole mask; a
  // test for non-zero would pass with just one of them set.
  ui::Check((style & (WS_CAPTION | WS_SYSMENU)) == (WS_CAPTION | WS_SYSMENU),
            "the dialog has a caption and a system menu");
  ui::Check((style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME)) == 0,
            "the dialog has no minimise box, maximise box or sizing border");
  ui::Check((GetWindowLongW(app.dialog, GWL_EXSTYLE) & WS_EX_APPWINDOW) != 0,
            "the dialog has a taskbar button of its own (WS_EX_APPWINDOW)");

  RECT dlg, work;
  GetWindowRect(app.dialog, &dlg);
  // The work area is the primary monitor's screen without the taskbar, so the centre can differ
  // from that of the full screen.
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  CheckCentred(dlg, work, "the dialog is centred on the screen");
}

void SystemMenuAndIcons(const Suite& suite) {
  App app(suite.exe);
  ui::WindowProbe probe = ui::ProbeWindow(app.dialog, app.program.ThreadId());
  app.ExpectIconSizes(probe);
  const std::vector<ui::MenuItem>& items = probe.systemMenu;
  // Must come before the index below: size() - 2 is unsigned and would wrap round for a shorter
  // menu.
  ui::Check(items.size() >= 2, "the system menu has at least two items");
  ui::Check(items[items.size() - 2].separator,
            "the next-to-last item of the system menu is a separator");
  const ui::MenuItem& last = items.back();
  ui::Check(!last.separator, "the last item of the system menu is a command");
  ui::CheckEq(last.id, kAboutCommand, "command of the last system-menu item");
  ui::CheckEq(last.text, kAboutMenuItem, "text of the last system-menu item");
}

// The ways to close the About box; AboutBox sends the matching input for each.
enum class Closer { OkButton, Enter, Esc, CloseBox };

void AboutBox(const Suite& suite, WPARAM command, Closer closer) {
  App app(suite.exe);
  // Some state of the user's, to see that the box leaves it alone.
  ui::SetText(app.Control(kInput), L"ヌボ");
  ui::SetText(app.Control(kOutput), L"out\r\nput");
  Snapshot before = SnapshotOf(app);

  ui::PostSyscommand(app.dialog, command);
  ui::Box box = ui::WaitBox(app.dialog, "About box");
  ui::CheckEq(box.caption, kAboutCaption, "About box caption");
  ui::Check(GetDlgItem(box.hwnd, IDOK) != nullptr, "the About box has an OK button");
  bool hasVersion = false;
  // Looks at the box's direct children; one exact match is enough, whichever control holds it.
  for (HWND c = GetWindow(box.hwnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    hasVersion |= ui::Text(c) == L"kelpo Version 1.0";
  ui::Check(hasVersion, "the About box shows \"kelpo Version 1.0\"");
  // A disabled owner is what makes the box modal: the user cannot reach the main dialog meanwhile.
  ui::Check(!IsWindowEnabled(app.dialog),
            "the main dialog is disabled while the About box is open");
  RECT inner, outer;
  GetWindowRect(box.hwnd, &inner);
  GetWindowRect(app.dialog, &outer);
  CheckCentred(inner, outer, "the About box is centred over the main dialog");

  switch (closer) {
    case Closer::OkButton:
      ui::Click(GetDlgItem(box.hwnd, IDOK));
      break;
    case Closer::Enter:
      // The key goes to whichever window of the program's thread has the focus, as a typed key
      // would, and not to the box's own handle.
      ui::PostKey(ui::FocusOf(app.program.ThreadId()), VK_RETURN);
      break;
    case Closer::Esc:
      ui::PostKey(ui::FocusOf(app.program.ThreadId()), VK_ESCAPE);
      break;
    case Closer::CloseBox:
      ui::PostSyscommand(box.hwnd, SC_CLOSE);
      break;
  }
  ui::WaitUntil([&] { return !IsWindow(box.hwnd); }, "the About box closes");
  // The dialog must take input again before its state is compared; a box that closed but left its
  // owner disabled would fail here.
  ui::WaitUntil([&] { return IsWindowEnabled(app.dialog) != FALSE; },
                "the main dialog is enabled again");
  CheckUnchanged(app, before, "after the About box");
  ui::Check(app.program.Running(), "the program still runs after the About box");
}

// The counterpart to the About cases: 32 is the first value past the block 16 to 31.
void Command32IsNotAbout(const Suite& suite) {
  App app(suite.exe);
  ui::PostSyscommand(app.dialog, 32);
  app.ExpectNoBox("system command 32");
  ui::Check(IsWindowEnabled(app.dialog) != FALSE, "the dialog stays enabled");
}

void HelpText(const Suite& suite) {
  App app(suite.exe);
  // Gives the snapshot a text that the help command could lose; an empty input box would hide
  // that.
  ui::SetText(app.Control(kInput), L"abc");
  Snapshot before = SnapshotOf(app);
  app.Press(kHelpMe);
  app.ExpectWarning(kHelpText, "たすけて");
  CheckUnchanged(app, before, "after たすけて");
}

}  // namespace

void StartGroup(Suite& suite) {
  suite.Run("state after start", [&] { StateAfterStart(suite); });
  suite.Run("icons and the system menu's About item", [&] { SystemMenuAndIcons(suite); });

  struct AboutCase {
    const char* name;
    WPARAM command;
    Closer closer;
  };
  // Windows uses the low four bits of a system command itself, so programs mask them off: 17 &
  // 0xFFF0 and 31 & 0xFFF0 are both 16. The values cover the start, the inside and the end of that
  // block.
  const AboutCase cases[] = {
      {"About box by command 16, closed with OK", 16, Closer::OkButton},
      {"About box by command 17, closed with Enter", 17, Closer::Enter},
      {"About box by command 31, closed with Esc", 31, Closer::Esc},
      {"About box by command 16, closed by its close box", 16, Closer::CloseBox},
  };
  // The lambda refers to the table entry, so it has to be called before StartGroup returns.
  for (const auto& c : cases) suite.Run(c.name, [&] { AboutBox(suite, c.command, c.closer); });
  suite.Run("system command 32 opens nothing", [&] { Command32IsNotAbout(suite); });
  suite.Run("help text", [&] { HelpText(suite); });
}
