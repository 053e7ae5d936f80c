// Extreme inputs to kelpo's dialog, each put in as a user would: a list of
// 10,000 phrases, a phrase of 30,000 characters, pasted number texts that
// overflow or carry signs and letters, and a phrase of nothing but
// characters that code page 932 lacks.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

#include "dialog_model.h"
#include "monkey.h"
#include "suite.h"

using namespace driver;

namespace monkey {
namespace {

void start_expecting(const App &app, const wchar_t *warning, const std::string &what) {
  std::wstring before = app.text_of(kOutput);
  app.press(kStart);
  app.settle();
  HWND box = open_box(app, what);
  if (!warning) {
    ui::check(box == nullptr,
              what + ": no box" + (box ? " but " + ui::quoted(ui::read_box(box).text) : ""));
    return;
  }
  ui::check(box != nullptr, what + ": the warning " + ui::quoted(warning) + " shows");
  ui::check_eq(ui::read_box(box).text, warning, what + ": text of the warning");
  close_box(app, box, 0, what);
  ui::check_eq(app.text_of(kOutput), before, what + ": the output box keeps its text");
}

// A dive text of the size that a new dialog's number boxes give.
void check_default_dive_text(const std::wstring &text, const std::vector<std::wstring> &phrases,
                             const std::string &what) {
  check_dive_text(text, setting_rule("width").initial, setting_rule("height").initial, phrases,
                  what);
}

// A real double-click on an item in view, and its effect. The mouse comes
// through the X server, so a posted marker can be handled before the clicks
// arrive: wait for the item to leave the list. The input box may already
// hold the item's text, so it cannot show that the take-back happened.
void double_click_item(const App &app, int index) {
  HWND list = app.control(kPhrases);
  const LRESULT before = ui::send(list, LB_GETCOUNT, 0, 0);
  app.double_click_item(index);
  ui::wait_until(
      list, [&] { return ui::send(list, LB_GETCOUNT, 0, 0) == before - 1; },
      "the double-clicked item leaves the list");
  app.settle();
}

std::wstring numbered(int i) { return L"句" + std::to_wstring(i); }

// Enter with the input box's text, as fast as the warnings above
// kPhraseWarningCount items let it go; each warning is read and answered.
void add_by_enter(const App &app, const std::wstring &text, int count_after,
                  const std::string &what) {
  if (app.focus() != app.control(kInput)) app.focus_on(kInput);  // a click on a button took it
  ui::set_text(app.control(kInput), text);
  ui::post_key(app.control(kInput), VK_RETURN);
  app.settle();
  HWND box = open_box(app, what);
  if (count_after > kelpo::kPhraseWarningCount) {
    ui::check(box != nullptr, what + ": the warning shows");
    ui::check_eq(ui::read_box(box).text, kTooMany, what + ": text of the warning");
    close_box(app, box, 1, what);
  } else {
    ui::check(box == nullptr, what + ": no warning");
  }
}

void ten_thousand_phrases(const std::wstring &exe) {
  App app(exe);
  app.press(kClear);
  app.settle();
  auto t0 = std::chrono::steady_clock::now();
  std::vector<std::wstring> want;  // newest first
  for (int n = 1; n <= 10000; ++n) {
    add_by_enter(app, numbered(n), n, "addition " + std::to_string(n));
    want.insert(want.begin(), numbered(n));
    if (n == kelpo::kMaxPhrases) {
      start_expecting(app, nullptr, "start with the most phrases a run takes");
      check_default_dive_text(app.text_of(kOutput), want, "start with the most phrases");
    } else if (n == kelpo::kMaxPhrases + 1) {
      start_expecting(app, kTooMany, "start with one phrase too many");
    } else if (n % 1000 == 0) {
      ui::check_eq(ui::send(app.control(kPhrases), LB_GETCOUNT, 0, 0), n,
                   "list size after " + std::to_string(n));
    }
  }
  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("  10,000 additions by Enter, each warning answered, in %.1f s\n", secs);
  start_expecting(app, kTooMany, "start with 10,000 phrases");
  ui::check_eq(ui::list_items(app.control(kPhrases)), want, "the list after the refused start");
  // The settings are checked before the list.
  ui::set_text(app.control(setting_box("width")), L"0");
  start_expecting(app, kBadWidth, "start with width 0 and 10,000 phrases");
  ui::check(app.program.running(), "the program still runs");
}

void phrase_of_30000(const std::wstring &exe) {
  App app(exe);
  std::wstring long_phrase;
  for (int i = 0; i < 30000; ++i) long_phrase += i % 3 ? L'あ' : L'a';
  add_by_enter(app, long_phrase, 11, "Enter with 30,000 characters");
  std::vector<std::wstring> items = ui::list_items(app.control(kPhrases));
  ui::check_eq((long long)items.size(), 11, "list size");
  ui::check(items[0] == long_phrase, "the list keeps all 30,000 characters");
  start_expecting(app, kTooLong, "start with a phrase of 30,000 characters");
  // Taking it back returns it whole.
  double_click_item(app, 0);
  ui::check(app.text_of(kInput) == long_phrase, "the input box holds all 30,000 characters again");
  ui::check_eq(ui::list_items(app.control(kPhrases)), kDefaultPhrases, "the list without it");
  start_expecting(app, nullptr, "start without it");
  check_default_dive_text(app.text_of(kOutput), kDefaultPhrases, "start without it");
}

void pasted_widths(const std::wstring &exe) {
  App app(exe);
  struct Case {
    const wchar_t *text;
    const wchar_t *warning;  // or a dive text of width 60
  };
  const int width = setting_box("width");
  const Case cases[] = {
      {L"99999999999999999999", kBadWidth},  // wraps to 1661992959
      {L"-0", kBadWidth},
      {L" +60abc", nullptr},
      {L"4294967356", nullptr},   // 2^32 + 60
      {L"-4294967236", nullptr},  // -(2^32 - 60)
      {L"abc", kBadWidth},
      {L"-5", kBadWidth},
  };
  for (const auto &c : cases) {
    std::string what = "width " + ui::quoted(c.text);
    app.focus_on(width);  // selects the box's text, as Tab does
    set_clipboard(c.text);
    ui::send(app.control(width), WM_PASTE, 0, 0);
    ui::check_eq(app.text_of(width), c.text, what + ": the paste passes the digits-only filter");
    start_expecting(app, c.warning, what);
    if (!c.warning)
      check_dive_text(app.text_of(kOutput), 60, setting_rule("height").initial, kDefaultPhrases,
                      what);
    ui::check_eq(app.text_of(width), c.text, what + ": the width box is not rewritten");
  }
}

void outside_code_page(const std::wstring &exe) {
  App app(exe);
  // No best fit either: each character becomes one "?", a surrogate pair
  // and a lone surrogate included.
  const std::wstring phrase = std::wstring(L"한국어\U0001F600€") + wchar_t(0xD800);
  const int characters = 6;
  app.press(kClear);
  app.settle();
  add_by_enter(app, phrase, 1, "Enter with the phrase");
  ui::check_eq(ui::list_items(app.control(kPhrases)), std::vector<std::wstring>{phrase},
               "the list keeps the UTF-16 text");
  start_expecting(app, nullptr, "start");
  std::wstring out = app.text_of(kOutput);
  check_default_dive_text(out, {phrase}, "start");
  int marks = 0;
  for (wchar_t c : out) {
    if (c == L'?')
      ++marks;
    else
      ui::check(c == L' ' || c == L'　' || c == L'\r' || c == L'\n',
                "the dive text holds only question marks");
  }
  ui::check_eq(marks, characters, "question marks in the dive text");

  double_click_item(app, 0);
  ui::check_eq(app.text_of(kInput), phrase, "the double-click returns the UTF-16 text");
  ui::check_eq(ui::list_items(app.control(kPhrases)), std::vector<std::wstring>{},
               "the list is empty after the take-back");
}

// Keys already queued behind Enter come after the addition: the phrase
// added is the text as it was when Enter was pressed.
void type_ahead(const std::wstring &exe) {
  App app(exe);
  HWND input = app.control(kInput);
  ui::set_text(input, L"x");
  ui::send(input, EM_SETSEL, 1, 1);
  ui::post_key(input, VK_RETURN);
  ui::post_chars(input, L"yz");
  app.settle();
  ui::check_eq(app.phrases()[0], L"x", "the phrase added by Enter");
  ui::check_eq(app.text_of(kInput), L"yz",
               "the input box: the keys after Enter replaced the selected text");
}

}  // namespace

int run_extremes(const std::wstring &exe, const std::vector<std::wstring> &only) {
  struct Scenario {
    const wchar_t *key;
    const char *name;
    void (*run)(const std::wstring &);
  };
  const Scenario scenarios[] = {
      {L"long-phrase", "a phrase of 30,000 characters", phrase_of_30000},
      {L"widths", "pasted width texts", pasted_widths},
      {L"outside-cp932", "a phrase outside code page 932", outside_code_page},
      {L"10000", "10,000 phrases", ten_thousand_phrases},
      {L"type-ahead", "keys posted right behind Enter", type_ahead},
  };
  Suite suite;
  suite.exe = exe;
  for (const auto &s : scenarios) {
    if (!only.empty() && std::find(only.begin(), only.end(), s.key) == only.end()) continue;
    suite.run(s.name, [&] { s.run(exe); });
  }
  std::printf("extremes: passed %d, failed %d\n", suite.passed, suite.failed);
  return suite.failed == 0 && suite.passed > 0 ? 0 : 1;
}

}  // namespace monkey
