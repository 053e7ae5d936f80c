#include <algorithm>

#include "cases.h"
#include "kelpo.h"

using namespace driver;

namespace {

std::vector<std::wstring> with_top(std::wstring top, std::vector<std::wstring> rest) {
  rest.insert(rest.begin(), std::move(top));
  return rest;
}

std::vector<std::wstring> without(std::vector<std::wstring> items, size_t index) {
  items.erase(items.begin() + index);
  return items;
}

// Enter adds the input box's text at the top, selects it, keeps the focus.
void add_by_enter(const App &app, int focused, const std::wstring &text, const std::string &what) {
  std::vector<std::wstring> before = app.phrases();
  ui::set_text(app.control(kInput), text);
  app.focus_on(focused);
  app.key(VK_RETURN);
  app.expect_no_box(what);
  ui::check_eq(app.phrases(), with_top(text, before), what + ": phrase list");
  ui::check_eq(app.text_of(kInput), text, what + ": input box keeps its text");
  auto sel = ui::edit_selection(app.control(kInput));
  ui::check(sel.first == 0 && sel.second == (int)text.size(),
            what + ": the input box's text is all selected");
  ui::check(app.focus() == app.control(focused), what + ": the focus stays where it was");
}

void enter_adds_from_each_control(const Suite &suite) {
  App app(suite.exe);
  struct Case {
    int control;
    std::wstring text;
    std::string name;
  };
  std::vector<Case> cases = {{kInput, L"ヌボ１", "Enter in the input box"}};
  // Half-width, full-width and ASCII texts in turn, one number box each.
  const wchar_t *in_number_boxes[] = {L"ﾇﾎﾞ ", L"ぬぼ", L"nubo "};
  for (const kelpo::SettingRule &rule : kelpo::kSettingRules) {
    const size_t n = cases.size();
    cases.push_back({setting_box(rule.name), in_number_boxes[(n - 1) % 3] + std::to_wstring(n + 1),
                     std::string("Enter in the ") + rule.name + " box"});
  }
  cases.insert(cases.end(), {
                                {kPhrases, L"ヌボ　５", "Enter in the phrase list"},
                                {kInput, L"", "Enter with an empty input box"},
                                {kInput, L"同じ", "Enter with a text"},
                                {kInput, L"同じ", "Enter again with the same text"},
                            });
  for (const auto &c : cases) add_by_enter(app, c.control, c.text, c.name);
  check_settings(app.settings(), initial_settings(), "after the additions");
}

void too_many_phrases(const Suite &suite) {
  App app(suite.exe);
  for (int n = 1; n <= 24; ++n) {
    std::wstring text = L"追加" + std::to_wstring(n);
    std::string what = "addition " + std::to_string(n);
    ui::set_text(app.control(kInput), text);
    app.key(VK_RETURN);
    if (n < 23) {
      app.expect_no_box(what);
      continue;
    }
    // The warning comes with the item already in the list.
    ui::Box box = app.warning(what);
    ui::check_eq(box.text, kTooMany, what + ": warning text");
    std::vector<std::wstring> items = app.phrases();
    ui::check_eq((long long)items.size(), 10 + n, what + ": list size while the warning is open");
    ui::check_eq(items[0], text, what + ": the new item is on top while the warning is open");
    ui::answer(box, IDOK);
  }
}

void take_back(const Suite &suite) {
  App app(suite.exe);
  std::vector<std::wstring> expected = kDefaultPhrases;
  for (int index : {4, 0}) {
    std::string what = "double-click on item " + std::to_string(index);
    std::wstring item = expected[index];
    ui::set_text(app.control(kInput), L"消える文");
    app.focus_on(setting_box("width"));
    app.double_click_item(index);
    ui::wait_until([&] { return app.text_of(kInput) == item; },
                   what + ": the item's text is in the input box");
    expected = without(expected, index);
    ui::check_eq(app.phrases(), expected, what + ": the item is gone");
    ui::check_eq(ui::list_selection(app.control(kPhrases)), LB_ERR,
                 what + ": the list has no selection");
    ui::wait_until([&] { return app.focus() == app.control(kInput); },
                   what + ": the focus is in the input box");
    auto sel = ui::edit_selection(app.control(kInput));
    ui::check(sel.first == 0 && sel.second == (int)item.size(),
              what + ": the input box's text is all selected");
    app.expect_no_box(what);

    // Enter puts it back at the top, unchanged.
    app.key(VK_RETURN);
    expected = with_top(item, expected);
    ui::check_eq(app.phrases(), expected, what + ", then Enter");
  }
}

void double_click_without_selection(const Suite &suite) {
  App app(suite.exe);
  HWND list = app.control(kPhrases);
  ui::send(list, LB_SETCURSEL, (WPARAM)-1, 0);
  ui::set_text(app.control(kInput), L"残らない");
  app.focus_on(setting_box("height"));
  PostMessageW(app.dialog, WM_COMMAND, MAKEWPARAM(kPhrases, LBN_DBLCLK),
               reinterpret_cast<LPARAM>(list));
  app.settle();
  app.expect_no_box("double-click notification without a selection");
  ui::check_eq(app.text_of(kInput), L"", "the input box is emptied");
  ui::check_eq(app.phrases(), kDefaultPhrases, "the list is unchanged");
  ui::check(app.focus() == app.control(kInput), "the focus is in the input box");
}

void clear_then_start(const Suite &suite) {
  App app(suite.exe);
  ui::set_text(app.control(kInput), L"入力");
  ui::set_text(app.control(kOutput), L"出力\r\n");
  SettingTexts settings = initial_settings();
  settings["width"] = L"45";
  app.set_settings(settings);
  app.press(kClear);
  app.settle();
  app.expect_no_box("クリア");
  ui::check_eq(app.phrases(), {}, "the list after クリア");
  ui::check_eq(app.text_of(kInput), L"", "the input box after クリア");
  ui::check_eq(app.text_of(kOutput), L"", "the output box after クリア");
  check_settings(app.settings(), settings, "after クリア");
  app.press(kStart);
  app.expect_warning(kNoPhrases, "start after クリア");
}

// Typed characters that code page 932 has in another form or not at all:
// the list and the take-back keep what was typed, and the engine gets the
// bytes of the shared conversion (the dive text shows them read back).
void typed_outside_the_code_page(const Suite &suite) {
  App app(suite.exe);
  const std::wstring typed = L"¥〜−é\U0001F600∵ⅰ";
  const std::wstring engine_reads = L"\\～－??∵ⅰ";  // 5C 8160 817C ? ? 81E6 FA40
  app.press(kClear);
  app.settle();
  app.set_settings({{"breakage", L"0"}});  // every character on the canvas
  app.focus_on(kInput);
  ui::post_chars(app.control(kInput), typed);
  app.settle();
  ui::check_eq(app.text_of(kInput), typed, "typed into the input box");
  app.key(VK_RETURN);
  ui::check_eq(app.phrases(), std::vector<std::wstring>{typed}, "the list keeps the typed text");

  app.press(kStart);
  app.settle();
  app.expect_no_box("start with the typed phrase");
  std::wstring on_canvas;
  for (wchar_t c : app.text_of(kOutput)) {
    if (c != L' ' && c != L'　' && c != L'\r' && c != L'\n') on_canvas += c;
  }
  std::wstring expected = engine_reads;
  std::sort(on_canvas.begin(), on_canvas.end());
  std::sort(expected.begin(), expected.end());
  ui::check_eq(on_canvas, expected, "the characters of the dive text");

  app.double_click_item(0);
  ui::wait_until([&] { return app.text_of(kInput) == typed; },
                 "the take-back returns the typed text");
}

}  // namespace

void phrases_group(Suite &suite) {
  suite.run("Enter adds the input box's text from each control",
            [&] { enter_adds_from_each_control(suite); });
  suite.run("the 23rd and 24th additions warn", [&] { too_many_phrases(suite); });
  suite.run("double-click takes a phrase back", [&] { take_back(suite); });
  suite.run("double-click notification without a selection",
            [&] { double_click_without_selection(suite); });
  suite.run("クリア, then start", [&] { clear_then_start(suite); });
  suite.run("typed text outside the code page", [&] { typed_outside_the_code_page(suite); });
}
