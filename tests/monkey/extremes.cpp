// Extreme inputs to kelpo's dialog, each put in as a user would: a list of
// 10,000 phrases, a phrase of 30,000 characters, pasted number texts that
// overflow or carry signs and letters, and a phrase of nothing but
// characters that code page 932 lacks.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cwchar>
#include <functional>

#include "dialog_model.h"
#include "monkey.h"
#include "suite.h"

using namespace driver;

namespace monkey {
namespace {

void StartExpecting(const App& app, const wchar_t* warning, const std::string& what) {
  std::wstring before = app.TextOf(kOutput);
  app.Press(kStart);
  app.Settle();
  HWND box = OpenBox(app, what);
  if (!warning) {
    ui::Check(box == nullptr,
              what + ": no box" + (box ? " but " + ui::Quoted(ui::ReadBox(box).text) : ""));
    return;
  }
  ui::Check(box != nullptr, what + ": the warning " + ui::Quoted(warning) + " shows");
  ui::CheckEq(ui::ReadBox(box).text, warning, what + ": text of the warning");
  CloseBox(app, box, 0, what);
  ui::CheckEq(app.TextOf(kOutput), before, what + ": the output box keeps its text");
}

// A dive text of the size that a new dialog's number boxes give.
void CheckDefaultDiveText(const std::wstring& text, const std::vector<std::wstring>& phrases,
                          const std::string& what) {
  CheckDiveText(text, SettingRule("width").initial, SettingRule("height").initial, phrases, what);
}

// A real double-click on an item in view, and its effect. The mouse comes
// through the X server, so a posted marker can be handled before the clicks
// arrive: wait for the item to leave the list. The input box may already
// hold the item's text, so it cannot show that the take-back happened.
void DoubleClickItem(const App& app, int index) {
  HWND list = app.Control(kPhrases);
  const LRESULT before = ui::Send(list, LB_GETCOUNT, 0, 0);
  app.DoubleClickItem(index);
  ui::WaitUntil(
      list, [&] { return ui::Send(list, LB_GETCOUNT, 0, 0) == before - 1; },
      "the double-clicked item leaves the list");
  app.Settle();
}

std::wstring Numbered(int i) { return L"句" + std::to_wstring(i); }

// Enter with the input box's text, as fast as the warnings above
// kPhraseWarningCount items let it go; each warning is read and answered.
void AddByEnter(const App& app, const std::wstring& text, int countAfter, const std::string& what) {
  if (app.Focus() != app.Control(kInput)) app.FocusOn(kInput);  // a click on a button took it
  ui::SetText(app.Control(kInput), text);
  ui::PostKey(app.Control(kInput), VK_RETURN);
  app.Settle();
  HWND box = OpenBox(app, what);
  if (countAfter > kelpo::kPhraseWarningCount) {
    ui::Check(box != nullptr, what + ": the warning shows");
    ui::CheckEq(ui::ReadBox(box).text, kTooMany, what + ": text of the warning");
    CloseBox(app, box, 1, what);
  } else {
    ui::Check(box == nullptr, what + ": no warning");
  }
}

// Where the additions' time goes, summed over them.
struct AdditionTimes {
  using Clock = std::chrono::steady_clock;
  double input = 0, box = 0, text = 0, close = 0;
  Clock::time_point last = Clock::now();
  void Add(double& phase) {
    Clock::time_point now = Clock::now();
    phase += std::chrono::duration<double>(now - last).count();
    last = now;
  }
};

// The box that Enter opened, found in few calls to the server and round
// trips to the dialog's thread: the dialog's last active popup, once shown.
// A round trip comes back only when that thread waits for messages, which
// after Enter is in the box's own loop, the box up and its text set.
HWND WaitForBox(const App& app, const std::string& what) {
  HWND box = nullptr;
  bool shown = ui::WaitFor(app.dialog, [&] {
    HWND popup = GetLastActivePopup(app.dialog);
    if (popup == app.dialog || !IsWindowVisible(popup)) return false;
    box = popup;
    return true;
  });
  ui::Check(shown, what + ": a box shows");
  ui::Check(GetWindow(box, GW_OWNER) == app.dialog && ui::ClassName(box) == L"#32770",
            what + ": the box is a message box of the dialog's");
  return box;
}

// A box's text in one round trip: a longer text than the expected one
// comes back cut one character longer, so it differs too.
std::wstring BoxText(HWND box, size_t expectedLength) {
  HWND label = GetDlgItem(box, 0xFFFF);
  if (!label) return L"(no text)";
  std::wstring text(expectedLength + 2, L'\0');
  text.resize(ui::Send(label, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data())));
  return text;
}

// Enter in the input box with the text, and the warning that it brings,
// read and answered with Enter: what AddByEnter does with a warning, in
// about two thirds of its calls to the server and the dialog's thread. On
// a busy machine each of them waits for a turn on a CPU, and nearly all of
// the 10,000 additions are of this kind.
void AddWithWarning(const App& app, HWND input, const std::wstring& text, const std::string& what,
                    AdditionTimes& times) {
  if (app.Focus() != input) app.FocusOn(kInput);  // a click on a button took it
  ui::SetText(input, text);
  times.Add(times.input);
  ui::PostKey(input, VK_RETURN);
  HWND box = WaitForBox(app, what);
  times.Add(times.box);
  ui::CheckEq(BoxText(box, std::wcslen(kTooMany)), kTooMany, what + ": text of the warning");
  times.Add(times.text);
  HWND ok = GetDlgItem(box, IDOK);
  ui::Check(ok != nullptr, what + ": the box has an OK button");
  ui::PostKey(ok, VK_RETURN);
  ui::Check(ui::WaitFor(app.dialog, [&] { return !IsWindow(box) && IsWindowEnabled(app.dialog); }),
            what + ": the box closes and the dialog is enabled again");
  times.Add(times.close);
}

void TenThousandPhrases(const std::wstring& exe) {
  App app(exe);
  app.Press(kClear);
  app.Settle();
  const HWND input = app.Control(kInput);
  auto t0 = std::chrono::steady_clock::now();
  AdditionTimes times;
  std::vector<std::wstring> added;  // oldest first; the list shows the newest first
  const auto newestFirst = [&] { return std::vector<std::wstring>(added.rbegin(), added.rend()); };
  for (int n = 1; n <= 10000; ++n) {
    const std::string what = "addition " + std::to_string(n);
    if (n > kelpo::kPhraseWarningCount)
      AddWithWarning(app, input, Numbered(n), what, times);
    else
      AddByEnter(app, Numbered(n), n, what);
    added.push_back(Numbered(n));
    if (n == kelpo::kMaxPhrases) {
      StartExpecting(app, nullptr, "start with the most phrases a run takes");
      CheckDefaultDiveText(app.TextOf(kOutput), newestFirst(), "start with the most phrases");
    } else if (n == kelpo::kMaxPhrases + 1) {
      StartExpecting(app, kTooMany, "start with one phrase too many");
    } else if (n % 1000 == 0) {
      ui::CheckEq(ui::Send(app.Control(kPhrases), LB_GETCOUNT, 0, 0), n,
                  "list size after " + std::to_string(n));
    }
    times.last = std::chrono::steady_clock::now();
  }
  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("  10,000 additions by Enter, each warning answered, in %.1f s\n", secs);
  const double perWarning = 1000.0 / (10000 - kelpo::kPhraseWarningCount);
  std::printf(
      "  an addition with its warning, in ms: the input box %.2f, Enter until the box is up"
      " %.2f, its text %.2f, closing it %.2f\n",
      times.input * perWarning, times.box * perWarning, times.text * perWarning,
      times.close * perWarning);
  StartExpecting(app, kTooMany, "start with 10,000 phrases");
  ui::CheckEq(ui::ListItems(app.Control(kPhrases)), newestFirst(),
              "the list after the refused start");
  // The settings are checked before the list.
  ui::SetText(app.Control(SettingBox("width")), L"0");
  StartExpecting(app, kBadWidth, "start with width 0 and 10,000 phrases");
  ui::Check(app.program.Running(), "the program still runs");
}

void PhraseOf30000(const std::wstring& exe) {
  App app(exe);
  std::wstring longPhrase;
  for (int i = 0; i < 30000; ++i) longPhrase += i % 3 ? L'あ' : L'a';
  AddByEnter(app, longPhrase, 11, "Enter with 30,000 characters");
  std::vector<std::wstring> items = ui::ListItems(app.Control(kPhrases));
  ui::CheckEq((long long)items.size(), 11, "list size");
  ui::Check(items[0] == longPhrase, "the list keeps all 30,000 characters");
  StartExpecting(app, kTooLong, "start with a phrase of 30,000 characters");
  // Taking it back returns it whole.
  DoubleClickItem(app, 0);
  ui::Check(app.TextOf(kInput) == longPhrase, "the input box holds all 30,000 characters again");
  ui::CheckEq(ui::ListItems(app.Control(kPhrases)), kDefaultPhrases, "the list without it");
  StartExpecting(app, nullptr, "start without it");
  CheckDefaultDiveText(app.TextOf(kOutput), kDefaultPhrases, "start without it");
}

void PastedWidths(const std::wstring& exe) {
  App app(exe);
  struct Case {
    const wchar_t* text;
    const wchar_t* warning;  // or a dive text of width 60
  };
  const int width = SettingBox("width");
  const Case cases[] = {
      {L"99999999999999999999", kBadWidth},  // wraps to 1661992959
      {L"-0", kBadWidth},
      {L" +60abc", nullptr},
      {L"4294967356", nullptr},   // 2^32 + 60
      {L"-4294967236", nullptr},  // -(2^32 - 60)
      {L"abc", kBadWidth},
      {L"-5", kBadWidth},
  };
  for (const auto& c : cases) {
    std::string what = "width " + ui::Quoted(c.text);
    app.FocusOn(width);  // selects the box's text, as Tab does
    SetClipboard(c.text);
    ui::Send(app.Control(width), WM_PASTE, 0, 0);
    ui::CheckEq(app.TextOf(width), c.text, what + ": the paste passes the digits-only filter");
    StartExpecting(app, c.warning, what);
    if (!c.warning)
      CheckDiveText(app.TextOf(kOutput), 60, SettingRule("height").initial, kDefaultPhrases, what);
    ui::CheckEq(app.TextOf(width), c.text, what + ": the width box is not rewritten");
  }
}

void OutsideCodePage(const std::wstring& exe) {
  App app(exe);
  // No best fit either: each character becomes one "?", a surrogate pair
  // and a lone surrogate included.
  const std::wstring phrase = std::wstring(L"한국어\U0001F600€") + wchar_t(0xD800);
  const int characters = 6;
  app.Press(kClear);
  app.Settle();
  AddByEnter(app, phrase, 1, "Enter with the phrase");
  // Listed as the dive takes it.
  const std::wstring listed(characters, L'?');
  ui::CheckEq(ui::ListItems(app.Control(kPhrases)), std::vector<std::wstring>{listed},
              "the list shows the question marks");
  StartExpecting(app, nullptr, "start");
  std::wstring out = app.TextOf(kOutput);
  CheckDefaultDiveText(out, {phrase}, "start");
  int marks = 0;
  for (wchar_t c : out) {
    if (c == L'?')
      ++marks;
    else
      ui::Check(c == L' ' || c == L'　' || c == L'\r' || c == L'\n',
                "the dive text holds only question marks");
  }
  ui::CheckEq(marks, characters, "question marks in the dive text");

  DoubleClickItem(app, 0);
  ui::CheckEq(app.TextOf(kInput), listed, "the double-click returns the listed text");
  ui::CheckEq(ui::ListItems(app.Control(kPhrases)), std::vector<std::wstring>{},
              "the list is empty after the take-back");
}

// Keys already queued behind Enter come after the addition: the phrase
// added is the text as it was when Enter was pressed.
void TypeAhead(const std::wstring& exe) {
  App app(exe);
  HWND input = app.Control(kInput);
  ui::SetText(input, L"x");
  ui::Send(input, EM_SETSEL, 1, 1);
  ui::PostKey(input, VK_RETURN);
  ui::PostChars(input, L"yz");
  app.Settle();
  ui::CheckEq(app.Phrases()[0], L"x", "the phrase added by Enter");
  ui::CheckEq(app.TextOf(kInput), L"yz",
              "the input box: the keys after Enter replaced the selected text");
}

}  // namespace

int RunExtremes(const std::wstring& exe, const std::vector<std::wstring>& only) {
  struct Scenario {
    const wchar_t* key;
    const char* name;
    void (*run)(const std::wstring&);
  };
  const Scenario scenarios[] = {
      {L"long-phrase", "a phrase of 30,000 characters", PhraseOf30000},
      {L"widths", "pasted width texts", PastedWidths},
      {L"outside-cp932", "a phrase outside code page 932", OutsideCodePage},
      {L"10000", "10,000 phrases", TenThousandPhrases},
      {L"type-ahead", "keys posted right behind Enter", TypeAhead},
  };
  Suite suite;
  suite.exe = exe;
  for (const auto& s : scenarios) {
    if (!only.empty() && std::find(only.begin(), only.end(), s.key) == only.end()) continue;
    suite.Run(s.name, [&] { s.run(exe); });
  }
  std::printf("extremes: passed %d, failed %d\n", suite.passed, suite.failed);
  return suite.failed == 0 && suite.passed > 0 ? 0 : 1;
}

}  // namespace monkey
