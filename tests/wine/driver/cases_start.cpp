#include <cstdlib>

#include "cases.h"
#include "kelpo.h"

using namespace driver;

namespace {

POINT centre(const RECT &r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

void check_centred(const RECT &inner, const RECT &outer, const std::string &what) {
  POINT a = centre(inner), b = centre(outer);
  // Integer halving on either side may differ by a pixel.
  if (std::abs(a.x - b.x) > 1 || std::abs(a.y - b.y) > 1)
    ui::fail(what + ": centre at " + std::to_string(a.x) + "," + std::to_string(a.y) +
             ", expected " + std::to_string(b.x) + "," + std::to_string(b.y));
}

struct Snapshot {
  std::vector<std::wstring> phrases;
  SettingTexts settings;
  std::wstring input, output;
};

Snapshot snapshot(const App &app) {
  return {app.phrases(), app.settings(), app.text_of(kInput), app.text_of(kOutput)};
}

void check_unchanged(const App &app, const Snapshot &before, const std::string &what) {
  Snapshot now = snapshot(app);
  ui::check_eq(now.phrases, before.phrases, what + ": phrase list");
  check_settings(now.settings, before.settings, what);
  ui::check_eq(now.input, before.input, what + ": input box");
  ui::check_eq(now.output, before.output, what + ": output box");
}

void state_after_start(const Suite &suite) {
  App app(suite.exe);
  ui::check_eq(app.phrases(), kDefaultPhrases, "phrase list after start");
  check_settings(app.settings(), initial_settings(), "after start");
  ui::check_eq(app.text_of(kInput), L"", "input box");
  ui::check_eq(app.text_of(kOutput), L"", "output box");
  ui::check(app.focus() == app.control(kInput), "the focus is in the input box");
  LONG style = GetWindowLongW(app.dialog, GWL_STYLE);
  ui::check((style & (WS_CAPTION | WS_SYSMENU)) == (WS_CAPTION | WS_SYSMENU),
            "the dialog has a caption and a system menu");
  ui::check((style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME)) == 0,
            "the dialog has no minimise box, maximise box or sizing border");
  ui::check((GetWindowLongW(app.dialog, GWL_EXSTYLE) & WS_EX_APPWINDOW) != 0,
            "the dialog has a taskbar button of its own (WS_EX_APPWINDOW)");

  RECT dlg, work;
  GetWindowRect(app.dialog, &dlg);
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  check_centred(dlg, work, "the dialog is centred on the screen");
}

void system_menu_and_icons(const Suite &suite) {
  App app(suite.exe);
  ui::WindowProbe probe = ui::probe_window(app.dialog, app.program.thread_id());
  ui::check(probe.big_icon, "the dialog has a big icon");
  ui::check(probe.small_icon, "the dialog has a small icon");
  const std::vector<ui::MenuItem> &items = probe.system_menu;
  ui::check(items.size() >= 2, "the system menu has at least two items");
  ui::check(items[items.size() - 2].separator,
            "the next-to-last item of the system menu is a separator");
  const ui::MenuItem &last = items.back();
  ui::check(!last.separator, "the last item of the system menu is a command");
  ui::check_eq(last.id, kAboutCommand, "command of the last system-menu item");
  ui::check_eq(last.text, kAboutMenuItem, "text of the last system-menu item");
}

enum class Closer { OkButton, Enter, Esc, CloseBox };

void about_box(const Suite &suite, WPARAM command, Closer closer) {
  App app(suite.exe);
  // Some state of the user's, to see that the box leaves it alone.
  ui::set_text(app.control(kInput), L"ヌボ");
  ui::set_text(app.control(kOutput), L"out\r\nput");
  Snapshot before = snapshot(app);

  ui::post_syscommand(app.dialog, command);
  ui::Box box = ui::wait_box(app.dialog, "About box");
  ui::check_eq(box.caption, kAboutCaption, "About box caption");
  ui::check(GetDlgItem(box.hwnd, IDOK) != nullptr, "the About box has an OK button");
  bool has_version = false;
  for (HWND c = GetWindow(box.hwnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    has_version |= ui::text(c) == L"kelpo Version 1.0";
  ui::check(has_version, "the About box shows \"kelpo Version 1.0\"");
  ui::check(!IsWindowEnabled(app.dialog),
            "the main dialog is disabled while the About box is open");
  RECT inner, outer;
  GetWindowRect(box.hwnd, &inner);
  GetWindowRect(app.dialog, &outer);
  check_centred(inner, outer, "the About box is centred over the main dialog");

  switch (closer) {
    case Closer::OkButton:
      ui::click(GetDlgItem(box.hwnd, IDOK));
      break;
    case Closer::Enter:
      ui::post_key(ui::focus_of(app.program.thread_id()), VK_RETURN);
      break;
    case Closer::Esc:
      ui::post_key(ui::focus_of(app.program.thread_id()), VK_ESCAPE);
      break;
    case Closer::CloseBox:
      ui::post_syscommand(box.hwnd, SC_CLOSE);
      break;
  }
  ui::wait_until([&] { return !IsWindow(box.hwnd); }, "the About box closes");
  ui::wait_until([&] { return IsWindowEnabled(app.dialog) != FALSE; },
                 "the main dialog is enabled again");
  check_unchanged(app, before, "after the About box");
  ui::check(app.program.running(), "the program still runs after the About box");
}

void command_32_is_not_about(const Suite &suite) {
  App app(suite.exe);
  ui::post_syscommand(app.dialog, 32);
  app.expect_no_box("system command 32");
  ui::check(IsWindowEnabled(app.dialog) != FALSE, "the dialog stays enabled");
}

void help_text(const Suite &suite) {
  App app(suite.exe);
  ui::set_text(app.control(kInput), L"abc");
  Snapshot before = snapshot(app);
  app.press(kHelpMe);
  app.expect_warning(kHelpText, "たすけて");
  check_unchanged(app, before, "after たすけて");
}

}  // namespace

void start_group(Suite &suite) {
  suite.run("state after start", [&] { state_after_start(suite); });
  suite.run("icons and the system menu's About item", [&] { system_menu_and_icons(suite); });

  struct AboutCase {
    const char *name;
    WPARAM command;
    Closer closer;
  };
  const AboutCase cases[] = {
      {"About box by command 16, closed with OK", 16, Closer::OkButton},
      {"About box by command 17, closed with Enter", 17, Closer::Enter},
      {"About box by command 31, closed with Esc", 31, Closer::Esc},
      {"About box by command 16, closed by its close box", 16, Closer::CloseBox},
  };
  for (const auto &c : cases) suite.run(c.name, [&] { about_box(suite, c.command, c.closer); });
  suite.run("system command 32 opens nothing", [&] { command_32_is_not_about(suite); });
  suite.run("help text", [&] { help_text(suite); });
}
