/*
 * Checks how phrases enter and leave the list: added by Enter, taken back by a double-click,
 * emptied by クリア, and changed by the conversion to code page 932. Most cases keep an expected
 * vector beside the program's list; WithTop and Without do to it what Enter and a double-click
 * should do to the list, and the two are compared after each step. Each case builds its own App,
 * but the steps inside a case build on one another, so their order matters.
 */
#include <algorithm>

#include "cases.h"
#include "dive_text.h"
#include "kelpo.h"

using namespace driver;

namespace {

// Both arguments are taken by value, so the caller's list stays as it was: "c" on top of {a, b}
// gives {c, a, b}.
std::vector<std::wstring> WithTop(std::wstring top, std::vector<std::wstring> rest) {
  rest.insert(rest.begin(), std::move(top));
  return rest;
}

// The index must be below items.size(); erasing at the end position is undefined.
std::vector<std::wstring> Without(std::vector<std::wstring> items, size_t index) {
  items.erase(items.begin() + index);
  return items;
}

// Enter adds the input box's text at the top, selects it, keeps the focus.
void AddByEnter(const App& app, int focused, const std::wstring& text, const std::string& what) {
  // Read afresh on each call, so calls can follow one another in the same App without the caller
  // tracking the list.
  std::vector<std::wstring> before = app.Phrases();
  ui::SetText(app.Control(kInput), text);
  app.FocusOn(focused);
  app.Key(VK_RETURN);
  app.ExpectNoBox(what);
  ui::CheckEq(app.Phrases(), WithTop(text, before), what + ": phrase list");
  ui::CheckEq(app.TextOf(kInput), text, what + ": input box keeps its text");
  auto sel = ui::EditSelection(app.Control(kInput));
  // For an empty text this asks for the selection 0 to 0, which is just the caret at the start.
  ui::Check(sel.first == 0 && sel.second == (int)text.size(),
            what + ": the input box's text is all selected");
  ui::Check(app.Focus() == app.Control(focused), what + ": the focus stays where it was");
}

void EnterAddsFromEachControl(const Suite& suite) {
  App app(suite.exe);
  struct Case {
    int control;
    std::wstring text;
    std::string name;
  };
  std::vector<Case> cases = {{kInput, L"ヌボ１", "Enter in the input box"}};
  // Half-width, full-width and ASCII texts in turn, one number box each.
  const wchar_t* inNumberBoxes[] = {L"ﾇﾎﾞ ", L"ぬぼ", L"nubo "};
  for (const kelpo::SettingRule& rule : kelpo::kSettingRules) {
    // The input box's case is already in the list, so n is 1 for the first rule. That gives prefix
    // 0 and the number 2, "ﾇﾎﾞ 2"; the next ones are "ぬぼ3" and "nubo 4", and the fourth rule
    // starts over with "ﾇﾎﾞ 5". The running number keeps these texts distinct.
    const size_t n = cases.size();
    cases.push_back({SettingBox(rule.name), inNumberBoxes[(n - 1) % 3] + std::to_wstring(n + 1),
                     std::string("Enter in the ") + rule.name + " box"});
  }
  // An empty text is added like any other, and a repeated one is added a second time, not merged
  // with the first.
  cases.insert(cases.end(), {
                                {kPhrases, L"ヌボ　５", "Enter in the phrase list"},
                                {kInput, L"", "Enter with an empty input box"},
                                {kInput, L"同じ", "Enter with a text"},
                                {kInput, L"同じ", "Enter again with the same text"},
                            });
  // The additions pile up in one App and AddByEnter allows no message box, so the table must stay
  // below 23 entries, the count at which TooManyPhrases expects a warning.
  for (const auto& c : cases) AddByEnter(app, c.control, c.text, c.name);
  // Enter was pressed inside the number boxes too, and their contents must not have changed.
  CheckSettings(app.Settings(), InitialSettings(), "after the additions");
}

void TooManyPhrases(const Suite& suite) {
  App app(suite.exe);
  for (int n = 1; n <= 24; ++n) {
    std::wstring text = L"追加" + std::to_wstring(n);
    std::string what = "addition " + std::to_string(n);
    ui::SetText(app.Control(kInput), text);
    app.Key(VK_RETURN);
    // Counted with the ten defaults, the 22nd addition makes 32 items in silence and the 23rd
    // makes 33 and warns. The 24th shows that the warning comes again, not just once.
    if (n < 23) {
      app.ExpectNoBox(what);
      continue;
    }
    // The warning comes with the item already in the list.
    ui::Box box = app.Warning(what);
    ui::CheckEq(box.text, kTooMany, what + ": warning text");
    std::vector<std::wstring> items = app.Phrases();
    ui::CheckEq((long long)items.size(), 10 + n, what + ": list size while the warning is open");
    ui::CheckEq(items[0], text, what + ": the new item is on top while the warning is open");
    // The box has to be answered before the next round sets a text and presses Enter.
    ui::Answer(box, IDOK);
  }
}

void TakeBack(const Suite& suite) {
  App app(suite.exe);
  std::vector<std::wstring> expected = kDefaultPhrases;
  // Item 4 comes from the middle of the list. Enter then puts it on top, so index 0 takes the same
  // phrase back from there.
  for (int index : {4, 0}) {
    std::string what = "double-click on item " + std::to_string(index);
    std::wstring item = expected[index];
    // This text must be replaced by the item's, not kept or joined to it.
    ui::SetText(app.Control(kInput), L"消える文");
    // The focus starts away from the input box, so that the later check proves the double-click
    // moved it.
    app.FocusOn(SettingBox("width"));
    app.DoubleClickItem(index);
    ui::WaitUntil([&] { return app.TextOf(kInput) == item; },
                  what + ": the item's text is in the input box");
    expected = Without(expected, index);
    ui::CheckEq(app.Phrases(), expected, what + ": the item is gone");
    ui::CheckEq(ui::ListSelection(app.Control(kPhrases)), LB_ERR,
                what + ": the list has no selection");
    ui::WaitUntil([&] { return app.Focus() == app.Control(kInput); },
                  what + ": the focus is in the input box");
    auto sel = ui::EditSelection(app.Control(kInput));
    ui::Check(sel.first == 0 && sel.second == (int)item.size(),
              what + ": the input box's text is all selected");
    app.ExpectNoBox(what);

    // Enter puts it back at the top, unchanged.
    app.Key(VK_RETURN);
    expected = WithTop(item, expected);
    ui::CheckEq(app.Phrases(), expected, what + ", then Enter");
  }
}

void DoubleClickWithoutSelection(const Suite& suite) {
  App app(suite.exe);
  HWND list = app.Control(kPhrases);
  // An index of -1 clears the selection. A real double-click on an item would select it first,
  // which is why the notification is posted by hand below.
  ui::Send(list, LB_SETCURSEL, (WPARAM)-1, 0);
  ui::SetText(app.Control(kInput), L"残らない");
  app.FocusOn(SettingBox("height"));
  PostMessageW(app.dialog, WM_COMMAND, MAKEWPARAM(kPhrases, LBN_DBLCLK),
               reinterpret_cast<LPARAM>(list));
  app.Settle();
  app.ExpectNoBox("double-click notification without a selection");
  // With no item to take, the old text still goes: "残らない" gives way to an empty box.
  ui::CheckEq(app.TextOf(kInput), L"", "the input box is emptied");
  ui::CheckEq(app.Phrases(), kDefaultPhrases, "the list is unchanged");
  ui::Check(app.Focus() == app.Control(kInput), "the focus is in the input box");
}

void ClearThenStart(const Suite& suite) {
  App app(suite.exe);
  ui::SetText(app.Control(kInput), L"入力");
  ui::SetText(app.Control(kOutput), L"出力\r\n");
  SettingTexts settings = InitialSettings();
  // A width other than the initial one shows that クリア leaves the settings alone; had it reset
  // them, the comparison below would fail.
  settings["width"] = L"45";
  app.SetSettings(settings);
  app.Press(kClear);
  app.Settle();
  app.ExpectNoBox("クリア");
  ui::CheckEq(app.Phrases(), {}, "the list after クリア");
  ui::CheckEq(app.TextOf(kInput), L"", "the input box after クリア");
  ui::CheckEq(app.TextOf(kOutput), L"", "the output box after クリア");
  CheckSettings(app.Settings(), settings, "after クリア");
  app.Press(kStart);
  app.ExpectWarning(kNoPhrases, "start after クリア");
}

// Typed characters that code page 932 has in another form or not at all:
// the engine gets the bytes of the shared conversion, and the list, the
// take-back and the dive text show them read back.
void TypedOutsideTheCodePage(const Suite& suite) {
  App app(suite.exe);
  // The emoji is a surrogate pair and comes back as a single ?, so 8 UTF-16 units are typed and 7
  // are read back.
  const std::wstring typed = L"¥〜−é\U0001F600∵ⅰ";
  const std::wstring engineReads = L"\\～－??∵ⅰ";  // 5C 8160 817C ? ? 81E6 FA40
  // With the defaults gone, the typed phrase is the only source of characters for the dive text
  // checked below.
  app.Press(kClear);
  app.Settle();
  app.SetSettings({{"breakage", L"0"}});  // every character on the canvas
  app.FocusOn(kInput);
  ui::PostChars(app.Control(kInput), typed);
  app.Settle();
  ui::CheckEq(app.TextOf(kInput), typed, "typed into the input box");
  app.Key(VK_RETURN);
  ui::CheckEq(app.Phrases(), std::vector<std::wstring>{engineReads},
              "the list shows the text the engine reads");

  app.Press(kStart);
  app.Settle();
  app.ExpectNoBox("start with the typed phrase");
  std::wstring onCanvas;
  for (wchar_t c : app.TextOf(kOutput)) {
    // Blanks of both widths and line breaks are layout, not phrase text.
    if (c != L' ' && c != L'　' && c != L'\r' && c != L'\n') onCanvas += c;
  }
  std::wstring expected = engineReads;
  // The places of the characters are not under test, so both strings are sorted. Equal results
  // still mean equal counts: both ? must be there.
  std::sort(onCanvas.begin(), onCanvas.end());
  std::sort(expected.begin(), expected.end());
  ui::CheckEq(onCanvas, expected, "the characters of the dive text");

  app.DoubleClickItem(0);
  ui::WaitUntil([&] { return app.TextOf(kInput) == engineReads; },
                "the take-back returns the list's text");
}

// An added phrase is listed as the dive will take it, under any ANSI code
// page: what code page 932 lacks is "?" at once, the one-way forms are the
// code page's own; the input box keeps what was typed, and taking the item
// back and adding it again changes nothing more.
void ListedAsTheDiveTakesIt(const Suite& suite) {
  App app(suite.exe);
  const std::vector<std::pair<std::wstring, std::wstring>> cases = {
      {L"おつかれ\U0001F363", L"おつかれ?"},
      {L"\U0001F468\u200D\U0001F469!", L"\?\?\?!"},  // a pair, a joiner, a pair
      {L"e\u0301\u00E9", L"e??"},                    // combining and precomposed
      {L"\u2764\uFE0F", L"??"},
      {L"¥100〜−", L"\\100～－"},
      {L"a?b", L"a?b"},
      {L"ﾇﾎﾞ　ぬぼ①纊", L"ﾇﾎﾞ　ぬぼ①纊"},
  };
  std::vector<std::wstring> expected = kDefaultPhrases;
  for (const auto& [typed, listed] : cases) {
    const std::string what = "adding " + ui::Utf8(typed);
    // Tests the conversion by itself first, so a wrong expectation in the table shows up apart
    // from a fault in the list.
    ui::CheckEq(ViaCp932(typed), listed, what + ": the shared conversion");
    ui::SetText(app.Control(kInput), typed);
    app.FocusOn(kInput);
    app.Key(VK_RETURN);
    app.ExpectNoBox(what);
    expected = WithTop(listed, expected);
    ui::CheckEq(app.Phrases(), expected, what + ": the list");
    ui::CheckEq(app.TextOf(kInput), typed, what + ": the input box keeps what was typed");
  }
  // The newest item is on top, so after seven additions the first one is at index 6.
  app.DoubleClickItem(static_cast<int>(cases.size()) - 1);  // おつかれ?
  ui::WaitUntil([&] { return app.TextOf(kInput) == L"おつかれ?"; },
                "the take-back returns the listed text");
  app.Key(VK_RETURN);
  ui::CheckEq(app.Phrases().front(), std::wstring(L"おつかれ?"), "added again, unchanged");
}

}  // namespace

void PhrasesGroup(Suite& suite) {
  suite.Run("Enter adds the input box's text from each control",
            [&] { EnterAddsFromEachControl(suite); });
  suite.Run("the 23rd and 24th additions warn", [&] { TooManyPhrases(suite); });
  suite.Run("double-click takes a phrase back", [&] { TakeBack(suite); });
  suite.Run("double-click notification without a selection",
            [&] { DoubleClickWithoutSelection(suite); });
  suite.Run("クリア, then start", [&] { ClearThenStart(suite); });
  suite.Run("typed text outside the code page", [&] { TypedOutsideTheCodePage(suite); });
  suite.Run("an added phrase is listed as the dive takes it",
            [&] { ListedAsTheDiveTakesIt(suite); });
}
