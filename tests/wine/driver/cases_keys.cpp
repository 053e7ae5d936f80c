#include "cases.h"
#include "kelpo.h"

using namespace driver;

namespace {

enum class Focus { NextDlgCtl, Mouse };

// Gives a button the focus by a real mouse press that is released outside
// it: the button takes the focus on the press and is not clicked.
void focus_by_mouse(const App &app, int id) {
  HWND button = app.control(id);
  RECT r;
  GetWindowRect(button, &r);
  POINT inside = ui::centre_of(button);
  POINT outside{r.left - 6, (r.top + r.bottom) / 2};
  ui::mouse_move(inside);
  ui::mouse_down(inside);
  ui::mouse_move(outside);
  ui::mouse_up(outside);
  ui::wait_until([&] { return app.focus() == button; }, "a mouse press gives the button the focus");
  ui::wait_until([&] { return ui::capture_of(app.program.thread_id()) == nullptr; },
                 "the mouse is released");
}

void give_focus(const App &app, int id, Focus how) {
  if (how == Focus::NextDlgCtl)
    app.focus_on(id);
  else
    focus_by_mouse(app, id);
}

void enter_in_output_box(const Suite &suite) {
  App app(suite.exe);
  app.focus_on(kOutput);
  ui::post_chars(app.control(kOutput), L"ab");
  app.key(VK_RETURN);
  ui::post_chars(app.control(kOutput), L"cd");
  app.settle();
  app.expect_no_box("Enter in the output box");
  ui::check_eq(app.text_of(kOutput), L"ab\r\ncd", "Enter in the output box is a line break");
  ui::check_eq(app.phrases(), kDefaultPhrases, "Enter in the output box adds nothing");
}

void enter_on_button(const Suite &suite, int id, Focus how) {
  App app(suite.exe);
  ui::set_text(app.control(kInput), L"足さない");
  give_focus(app, id, how);
  app.expect_no_box("giving the button the focus");
  ui::check_eq(app.phrases(), kDefaultPhrases, "giving the button the focus clicks nothing");
  app.key(VK_RETURN);
  switch (id) {
    case kHelpMe:
      app.expect_warning(kHelpText, "Enter on たすけて");
      ui::check_eq(app.phrases(), kDefaultPhrases, "Enter on たすけて adds nothing");
      break;
    case kClear:
      app.expect_no_box("Enter on クリア");
      ui::check_eq(app.phrases(), {}, "Enter on クリア empties the list");
      ui::check_eq(app.text_of(kInput), L"", "Enter on クリア empties the input box");
      break;
    case kStart:
      app.expect_no_box("Enter on ダイブ開始");
      ui::check(!app.text_of(kOutput).empty(), "Enter on ダイブ開始 fills the output box");
      ui::check_eq(app.phrases(), kDefaultPhrases, "Enter on ダイブ開始 adds nothing");
      break;
  }
}

enum class Ending {
  RetreatClick,
  RetreatMouse,
  EnterOnRetreatByTab,
  EnterOnRetreatByMouse,
  EscInInput,
  EscInOutput,
  EscInList,
  EscInWidth,
  EscOnButton,
  CloseBoxMouse,
  CloseCommand,
  AltF4,
};

void ending(const Suite &suite, Ending how) {
  App app(suite.exe);
  auto esc_in = [&](int id) {
    app.focus_on(id);
    ui::post_key(app.control(id), VK_ESCAPE);
  };
  switch (how) {
    case Ending::RetreatClick:
      app.press(kRetreat);
      break;
    case Ending::RetreatMouse:
      ui::mouse_click(ui::centre_of(app.control(kRetreat)));
      break;
    case Ending::EnterOnRetreatByTab:
    case Ending::EnterOnRetreatByMouse:
      give_focus(app, kRetreat,
                 how == Ending::EnterOnRetreatByTab ? Focus::NextDlgCtl : Focus::Mouse);
      ui::check(app.program.running(), "giving ひっこむ the focus does not end the program");
      ui::post_key(app.focus(), VK_RETURN);
      break;
    case Ending::EscInInput:
      esc_in(kInput);
      break;
    case Ending::EscInOutput:
      esc_in(kOutput);
      break;
    case Ending::EscInList:
      esc_in(kPhrases);
      break;
    case Ending::EscInWidth:
      esc_in(setting_box("width"));
      break;
    case Ending::EscOnButton:
      esc_in(kClear);
      break;
    case Ending::CloseBoxMouse:
      ui::mouse_click(ui::find_hit(app.dialog, HTCLOSE));
      break;
    case Ending::CloseCommand:
      ui::post_syscommand(app.dialog, SC_CLOSE);
      break;
    case Ending::AltF4:
      ui::real_key(app.dialog, VK_F4, {VK_MENU});
      break;
  }
  app.expect_ends("after the input");
}

void enter_elsewhere_does_not_end(const Suite &suite) {
  App app(suite.exe);
  std::vector<int> boxes = {kInput};
  for (const kelpo::SettingRule &rule : kelpo::kSettingRules)
    boxes.push_back(setting_box(rule.name));
  boxes.insert(boxes.end(), {kPhrases, kOutput});
  for (int id : boxes) {
    app.focus_on(id);
    app.key(VK_RETURN);
  }
  app.expect_no_box("Enter in every box");
  ui::check(app.program.running(), "Enter in the boxes and the list does not end the program");
  // Each box but the output box adds one item to the ten defaults.
  const long long added = (long long)boxes.size() - 1;
  ui::check_eq((long long)app.phrases().size(), 10 + added,
               "Enter in " + std::to_string(added) + " controls added as many items");
}

}  // namespace

void keys_group(Suite &suite) {
  suite.run("Enter in the output box", [&] { enter_in_output_box(suite); });
  suite.run("Enter elsewhere does not end the program",
            [&] { enter_elsewhere_does_not_end(suite); });

  struct ButtonCase {
    const char *name;
    int id;
    Focus how;
  };
  const ButtonCase buttons[] = {
      {"Enter on たすけて focused by WM_NEXTDLGCTL", kHelpMe, Focus::NextDlgCtl},
      {"Enter on たすけて focused by the mouse", kHelpMe, Focus::Mouse},
      {"Enter on クリア focused by the mouse", kClear, Focus::Mouse},
      {"Enter on ダイブ開始 focused by WM_NEXTDLGCTL", kStart, Focus::NextDlgCtl},
      {"Enter on ダイブ開始 focused by the mouse", kStart, Focus::Mouse},
  };
  for (const auto &c : buttons) suite.run(c.name, [&] { enter_on_button(suite, c.id, c.how); });

  struct EndingCase {
    const char *name;
    Ending how;
  };
  const EndingCase endings[] = {
      {"ひっこむ by BM_CLICK ends the program", Ending::RetreatClick},
      {"ひっこむ by a mouse click ends the program", Ending::RetreatMouse},
      {"Enter on ひっこむ focused by WM_NEXTDLGCTL ends the program", Ending::EnterOnRetreatByTab},
      {"Enter on ひっこむ focused by the mouse ends the program", Ending::EnterOnRetreatByMouse},
      {"Esc in the input box ends the program", Ending::EscInInput},
      {"Esc in the output box ends the program", Ending::EscInOutput},
      {"Esc in the list ends the program", Ending::EscInList},
      {"Esc in the width box ends the program", Ending::EscInWidth},
      {"Esc on クリア ends the program", Ending::EscOnButton},
      {"a mouse click on the close box ends the program", Ending::CloseBoxMouse},
      {"SC_CLOSE ends the program", Ending::CloseCommand},
      {"Alt+F4 ends the program", Ending::AltF4},
  };
  for (const auto &c : endings) suite.run(c.name, [&] { ending(suite, c.how); });
}
