#include "cases.h"
#include "kelpo.h"

using namespace driver;

namespace {

enum class Focus { NextDlgCtl, Mouse };

// Gives a button the focus by a real mouse press that is released outside
// it: the button takes the focus on the press and is not clicked.
void FocusByMouse(const App& app, int id) {
  HWND button = app.Control(id);
  RECT r;
  GetWindowRect(button, &r);
  POINT inside = ui::CentreOf(button);
  POINT outside{r.left - 6, (r.top + r.bottom) / 2};
  ui::MouseMove(inside);
  ui::MouseDown(inside);
  ui::MouseMove(outside);
  ui::MouseUp(outside);
  ui::WaitUntil([&] { return app.Focus() == button; }, "a mouse press gives the button the focus");
  ui::WaitUntil([&] { return ui::CaptureOf(app.program.ThreadId()) == nullptr; },
                "the mouse is released");
}

void GiveFocus(const App& app, int id, Focus how) {
  if (how == Focus::NextDlgCtl)
    app.FocusOn(id);
  else
    FocusByMouse(app, id);
}

void EnterInOutputBox(const Suite& suite) {
  App app(suite.exe);
  app.FocusOn(kOutput);
  ui::PostChars(app.Control(kOutput), L"ab");
  app.Key(VK_RETURN);
  ui::PostChars(app.Control(kOutput), L"cd");
  app.Settle();
  app.ExpectNoBox("Enter in the output box");
  ui::CheckEq(app.TextOf(kOutput), L"ab\r\ncd", "Enter in the output box is a line break");
  ui::CheckEq(app.Phrases(), kDefaultPhrases, "Enter in the output box adds nothing");
}

void EnterOnButton(const Suite& suite, int id, Focus how) {
  App app(suite.exe);
  ui::SetText(app.Control(kInput), L"足さない");
  GiveFocus(app, id, how);
  app.ExpectNoBox("giving the button the focus");
  ui::CheckEq(app.Phrases(), kDefaultPhrases, "giving the button the focus clicks nothing");
  app.Key(VK_RETURN);
  switch (id) {
    case kHelpMe:
      app.ExpectWarning(kHelpText, "Enter on たすけて");
      ui::CheckEq(app.Phrases(), kDefaultPhrases, "Enter on たすけて adds nothing");
      break;
    case kClear:
      app.ExpectNoBox("Enter on クリア");
      ui::CheckEq(app.Phrases(), {}, "Enter on クリア empties the list");
      ui::CheckEq(app.TextOf(kInput), L"", "Enter on クリア empties the input box");
      break;
    case kStart:
      app.ExpectNoBox("Enter on ダイブ開始");
      ui::Check(!app.TextOf(kOutput).empty(), "Enter on ダイブ開始 fills the output box");
      ui::CheckEq(app.Phrases(), kDefaultPhrases, "Enter on ダイブ開始 adds nothing");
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

void EndProgram(const Suite& suite, Ending how) {
  App app(suite.exe);
  auto escIn = [&](int id) {
    app.FocusOn(id);
    ui::PostKey(app.Control(id), VK_ESCAPE);
  };
  switch (how) {
    case Ending::RetreatClick:
      app.Press(kRetreat);
      break;
    case Ending::RetreatMouse:
      ui::MouseClick(ui::CentreOf(app.Control(kRetreat)));
      break;
    case Ending::EnterOnRetreatByTab:
    case Ending::EnterOnRetreatByMouse:
      GiveFocus(app, kRetreat,
                how == Ending::EnterOnRetreatByTab ? Focus::NextDlgCtl : Focus::Mouse);
      ui::Check(app.program.Running(), "giving ひっこむ the focus does not end the program");
      ui::PostKey(app.Focus(), VK_RETURN);
      break;
    case Ending::EscInInput:
      escIn(kInput);
      break;
    case Ending::EscInOutput:
      escIn(kOutput);
      break;
    case Ending::EscInList:
      escIn(kPhrases);
      break;
    case Ending::EscInWidth:
      escIn(SettingBox("width"));
      break;
    case Ending::EscOnButton:
      escIn(kClear);
      break;
    case Ending::CloseBoxMouse:
      ui::MouseClick(ui::FindHit(app.dialog, HTCLOSE));
      break;
    case Ending::CloseCommand:
      ui::PostSyscommand(app.dialog, SC_CLOSE);
      break;
    case Ending::AltF4:
      ui::RealKey(app.dialog, VK_F4, {VK_MENU});
      break;
  }
  app.ExpectEnds("after the input");
}

void EnterElsewhereDoesNotEnd(const Suite& suite) {
  App app(suite.exe);
  std::vector<int> boxes = {kInput};
  for (const kelpo::SettingRule& rule : kelpo::kSettingRules)
    boxes.push_back(SettingBox(rule.name));
  boxes.insert(boxes.end(), {kPhrases, kOutput});
  for (int id : boxes) {
    app.FocusOn(id);
    app.Key(VK_RETURN);
  }
  app.ExpectNoBox("Enter in every box");
  ui::Check(app.program.Running(), "Enter in the boxes and the list does not end the program");
  // Each box but the output box adds one item to the ten defaults.
  const long long added = (long long)boxes.size() - 1;
  ui::CheckEq((long long)app.Phrases().size(), 10 + added,
              "Enter in " + std::to_string(added) + " controls added as many items");
}

}  // namespace

void KeysGroup(Suite& suite) {
  suite.Run("Enter in the output box", [&] { EnterInOutputBox(suite); });
  suite.Run("Enter elsewhere does not end the program", [&] { EnterElsewhereDoesNotEnd(suite); });

  struct ButtonCase {
    const char* name;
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
  for (const auto& c : buttons) suite.Run(c.name, [&] { EnterOnButton(suite, c.id, c.how); });

  struct EndingCase {
    const char* name;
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
  for (const auto& c : endings) suite.Run(c.name, [&] { EndProgram(suite, c.how); });
}
