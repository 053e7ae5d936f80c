// The monkey: thousands of random user actions on kelpo's main dialog, each
// checked against a model of what the dialog must then show.  The model
// keeps the phrase list, the input box, the number boxes, the output box
// and the focus; what it cannot know in advance (a caret, the list's
// selection) it reads from the dialog just before the action.
#include "monkey.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>

#include "dialog_model.h"
#include "dive_text.h"

using namespace driver;

namespace monkey {
namespace {

// splitmix64: the same sequence from the same seed on every build.
struct Rng {
  unsigned long long state;
  unsigned long long Next() {
    unsigned long long z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  int Below(int n) { return (int)(Next() % (unsigned long long)n); }
  bool Percent(int p) { return Below(100) < p; }
  template <class T>
  const T& Pick(const std::vector<T>& v) {
    return v[Below((int)v.size())];
  }
};

// The number boxes follow the output box in the settings table's order.
std::vector<int> TabOrder() {
  std::vector<int> order = {kStart, kOutput};
  for (const kelpo::SettingRule& rule : kelpo::kSettingRules)
    order.push_back(SettingBox(rule.name));
  order.insert(order.end(), {kPhrases, kInput, kRetreat, kClear, kHelpMe});
  return order;
}
const std::vector<int> kTabOrder = TabOrder();

bool IsButton(int id) { return id == kStart || id == kRetreat || id == kClear || id == kHelpMe; }
bool IsNumberBox(int id) { return SettingOf(id) != nullptr; }
bool AddsOnEnter(int id) { return id == kInput || IsNumberBox(id) || id == kPhrases; }

const char* ControlName(int id) {
  if (const kelpo::SettingRule* rule = SettingOf(id)) return rule->name;
  switch (id) {
    case kStart:
      return "start";
    case kOutput:
      return "output";
    case kPhrases:
      return "list";
    case kInput:
      return "input";
    case kRetreat:
      return "retreat";
    case kClear:
      return "clear";
    case kHelpMe:
      return "help";
  }
  return "?";
}

// Texts pasted into the number boxes: each box's bounds, the values just
// outside them and its default, and what only a paste can bring (letters,
// signs, overflow).
std::vector<std::wstring> NumberTexts() {
  // clang-format off
  std::vector<std::wstring> texts = {
      L"45", L"20", L"5", L"", L"abc", L"-5", L"99999999999999999999", L"-0", L" +60abc",
      L"4294967356", L"4294967326", L"-4294967236", L"060", L"\t45", L"３０", L"60 ", L"+30",
      L"1e2", L"0x40",
  };
  // clang-format on
  for (const kelpo::SettingRule& r : kelpo::kSettingRules) {
    for (int v : {r.minimum - 1, r.minimum, r.initial, r.maximum, r.maximum + 1})
      texts.push_back(std::to_wstring(v));
  }
  return texts;
}

// Texts that a box takes: its bounds, its default and one in between.
std::vector<std::wstring> ValidTexts(const kelpo::SettingRule& r) {
  std::vector<std::wstring> texts;
  for (int v : {r.minimum, (r.minimum + r.maximum) / 2, r.initial, r.maximum})
    texts.push_back(std::to_wstring(v));
  return texts;
}

// One character of a random text: mostly Japanese, and the kinds a phrase
// may bring that code page 932 lacks.
std::wstring RandomChar(Rng& rng) {
  static const std::wstring kanji = L"日本語漢字鯖羨欲買損何事言被害壊具合縦横出力入";
  static const std::wstring marks = L"ーｰﾞﾟ　・！？＃（）「」";
  static const std::wstring outside = L"éßü¥€한국어ไทย〜";
  switch (rng.Below(20)) {
    case 0:
    case 1:
    case 2:
    case 3:
      return std::wstring(1, wchar_t(0x21 + rng.Below(0x5E)));
    case 4:
      return L" ";
    case 5:
      return std::wstring(1, wchar_t(L'0' + rng.Below(10)));
    case 6:
    case 7:
    case 8:
      return std::wstring(1, wchar_t(0x3041 + rng.Below(0x53)));
    case 9:
    case 10:
      return std::wstring(1, wchar_t(0x30A1 + rng.Below(0x56)));
    case 11:
    case 12:
      return std::wstring(1, kanji[rng.Below((int)kanji.size())]);
    case 13:
      return std::wstring(1, wchar_t(0xFF61 + rng.Below(0x3F)));
    case 14:
      return std::wstring(1, marks[rng.Below((int)marks.size())]);
    case 15:
    case 16:
      return std::wstring(1, outside[rng.Below((int)outside.size())]);
    case 17: {  // an emoji: a surrogate pair
      unsigned cp = 0x1F600 + rng.Below(0x50) - 0x10000;
      return {wchar_t(0xD800 + (cp >> 10)), wchar_t(0xDC00 + (cp & 0x3FF))};
    }
    case 18:
      return std::wstring(1, wchar_t(0xD800 + rng.Below(0x400)));  // lone high surrogate
    default:
      return std::wstring(1, wchar_t(0xDC00 + rng.Below(0x400)));  // lone low surrogate
  }
}

std::wstring RandomText(Rng& rng, int minLen, int maxLen) {
  int n = minLen + rng.Below(maxLen - minLen + 1);
  std::wstring out;
  while ((int)out.size() < n) out += RandomChar(rng);
  return out;
}

std::string BoxName(const wchar_t* text) {
  for (const kelpo::SettingRule& rule : kelpo::kSettingRules)
    if (std::wstring(SettingWarning(rule.name)) == text) return std::string("bad ") + rule.name;
  const std::pair<const wchar_t*, const char*> names[] = {
      {kTooMany, "too many phrases"},
      {kNoPhrases, "no phrases"},
      {kTooLong, "phrase too long"},
      {kHelpText, "help"},
  };
  for (const auto& n : names)
    if (std::wstring(n.first) == text) return n.second;
  return "other";
}

std::wstring DigitsOf(const std::wstring& typed) {
  std::wstring out;
  for (wchar_t c : typed)
    if (c >= L'0' && c <= L'9') out += c;
  return out;
}

std::string Describe(const std::wstring& text) {
  std::string q = ui::Quoted(text.size() > 40 ? text.substr(0, 40) + L"…" : text);
  return q + " (" + std::to_string(text.size()) + " units)";
}

class Monkey {
 public:
  Monkey(App& app, unsigned long long seed) : app_(app), rng_{seed} {
    list_ = kDefaultPhrases;
    numbers_ = InitialSettings();
    focus_ = kInput;
  }

  void Run(long actions) {
    Verify(true);
    for (step_ = 1; step_ <= actions; ++step_) {
      OneAction();
      Verify(step_ % 10 == 0);
    }
  }

  // Ends the dialog in one of the ways a user does and checks that the
  // process goes.
  void End() {
    int how = rng_.Below(3);
    if (how == 0) {
      Note("ひっこむ (BM_CLICK)");
      app_.Press(kRetreat);
    } else if (how == 1) {
      Note(std::string("Esc in ") + ControlName(focus_));
      ui::PostKey(app_.Control(focus_), VK_ESCAPE);
    } else {
      Note("SC_CLOSE");
      ui::PostSyscommand(app_.dialog, SC_CLOSE);
    }
    ui::Check(app_.program.WaitExit(), "the program ends after " + log_.back());
  }

  void PrintLog() const {
    std::fprintf(stderr, "last actions:\n");
    for (const auto& line : log_) std::fprintf(stderr, "  %s\n", line.c_str());
  }

  long Step() const { return step_; }
  const std::map<std::string, long>& Counts() const { return counts_; }

 private:
  App& app_;
  Rng rng_;
  long step_ = 0;
  std::deque<std::string> log_;
  std::map<std::string, long> counts_;

  // The model.
  std::vector<std::wstring> list_;
  std::wstring input_, output_;
  SettingTexts numbers_;  // the number boxes, by setting name
  int focus_;

  HWND H(int id) const { return app_.Control(id); }

  void Note(const std::string& what) {
    log_.push_back("#" + std::to_string(step_) + " " + what);
    if (log_.size() > 30) log_.pop_front();
  }
  void Count(const std::string& kind) { ++counts_[kind]; }
  std::string Here() const { return "action " + std::to_string(step_) + " (" + log_.back() + ")"; }

  std::wstring& EditModel(int id) {
    if (id == kInput) return input_;
    if (id == kOutput) return output_;
    if (const kelpo::SettingRule* rule = SettingOf(id)) return numbers_.at(rule->name);
    ui::Fail("control " + std::to_string(id) + " is no edit box");
  }

  // A selection-replacing edit (typing, a paste) as the model sees it.
  void ReplaceSelection(int id, const std::wstring& with) {
    auto sel = ui::EditSelection(H(id));
    std::wstring& text = EditModel(id);
    ui::Check(sel.first <= sel.second && sel.second <= (int)text.size(),
              "the selection of " + std::string(ControlName(id)) + " lies in its text");
    text = text.substr(0, sel.first) + with + text.substr(sel.second);
  }

  // After an action: the dialog answers, shows no box and shows the model.
  void Verify(bool wholeList) {
    std::string what = step_ ? Here() : "at start";
    CheckAlive(app_, what);
    app_.Settle();
    if (HWND box = OpenBox(app_, what)) {
      ui::Box b = ui::ReadBox(box);
      ui::Fail(what + ": unexpected box " + ui::Quoted(b.caption) + " " + ui::Quoted(b.text));
    }
    ui::Check(app_.Focus() == H(focus_), what + ": the focus is on " + ControlName(focus_));
    ui::CheckEq(app_.TextOf(kInput), input_, what + ": input box");
    ui::CheckEq(app_.TextOf(kOutput), output_, what + ": output box");
    CheckSettings(app_.Settings(), numbers_, what);
    HWND list = H(kPhrases);
    ui::CheckEq(ui::Send(list, LB_GETCOUNT, 0, 0), (long long)list_.size(),
                what + ": number of phrases");
    if (wholeList) {
      ui::CheckEq(ui::ListItems(list), list_, what + ": phrase list");
    } else if (!list_.empty()) {
      LRESULT n = ui::Send(list, LB_GETTEXTLEN, 0, 0);
      std::wstring top(n + 1, L'\0');
      top.resize(ui::Send(list, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(top.data())));
      ui::CheckEq(top, list_[0], what + ": top phrase");
    }
  }

  // The box that the action just opened must be there with this text (the
  // program's name as caption, one OK button); closed in a random way.
  void ExpectBox(const wchar_t* text) {
    std::string what = Here();
    app_.Settle();
    HWND box = OpenBox(app_, what);
    ui::Check(box != nullptr, what + ": a box with " + ui::Quoted(text) + " opens");
    ui::Box b = ui::ReadBox(box);
    ui::CheckEq(b.caption, app_.name, what + ": caption of the box");
    ui::CheckEq(b.text, text, what + ": text of the box");
    ui::Check(ui::VisibleButtons(box) == std::vector<int>{IDOK},
              what + ": the box has one button, OK");
    Count(std::string("box ") + BoxName(text));
    CloseBox(app_, box, rng_.Below(3), what);
  }

  void OneAction() {
    int r = rng_.Below(100);
    if (r < 17)
      Type();
    else if (r < 26)
      MoveFocus();
    else if (r < 43)
      Enter();
    else if (r < 48)
      PasteInput();
    else if (r < 60)
      PasteNumber();
    else if (r < 71)
      DoubleClick();
    else if (r < 74)
      ListKeys();
    else if (r < 77 + (list_.size() > 40 ? 8 : 0))
      ClickButton(kClear);
    else if (r < 88)
      ClickButton(kStart);
    else if (r < 91)
      ClickButton(kHelpMe);
    else if (r < 93)
      About();
    else if (r < 94)
      Burst();
    else
      ClickButton(kStart);
  }

  void Type() {
    std::wstring typed = RandomText(rng_, 1, 12);
    if (IsNumberBox(focus_) && rng_.Percent(50)) {
      // A value for the box with other characters among its digits.
      typed.clear();
      const std::wstring value = rng_.Pick(ValidTexts(*SettingOf(focus_)));
      for (wchar_t c : value)
        typed += (rng_.Percent(30) ? RandomChar(rng_) : L"") + std::wstring(1, c);
    }
    Note(std::string("type ") + Describe(typed) + " into " + ControlName(focus_));
    Count("type");
    if (focus_ == kInput || focus_ == kOutput) ReplaceSelection(focus_, typed);
    // Only digits pass a number box's filter.
    else if (IsNumberBox(focus_) && !DigitsOf(typed).empty())
      ReplaceSelection(focus_, DigitsOf(typed));
    ui::PostChars(H(focus_), typed);
  }

  void MoveFocus() {
    int how = rng_.Below(3);
    int target;
    if (how == 2) {
      do target = rng_.Pick(kTabOrder);
      while (target == kRetreat);
      Note(std::string("focus ") + ControlName(target));
      ui::MoveFocus(app_.dialog, H(target));
    } else {
      // Tab and Shift+Tab as the dialog manager does them.
      int at = 0;
      while (kTabOrder[at] != focus_) ++at;
      int n = (int)kTabOrder.size();
      target = kTabOrder[(at + (how == 0 ? 1 : n - 1)) % n];
      Note(std::string(how == 0 ? "Tab" : "Shift+Tab") + " to " + ControlName(target));
      PostMessageW(app_.dialog, WM_NEXTDLGCTL, how, FALSE);
    }
    Count("focus");
    focus_ = target;
  }

  void AddPhrase() {
    // Listed as the dive takes it: what code page 932 lacks is "?".
    list_.insert(list_.begin(), ViaCp932(input_));
    if (list_.size() > (size_t)kelpo::kPhraseWarningCount) ExpectBox(kTooMany);
    app_.Settle();
    CheckAllSelected();
  }

  void CheckAllSelected() {
    auto sel = ui::EditSelection(H(kInput));
    ui::Check(sel.first == 0 && sel.second == (int)input_.size(),
              Here() + ": the input box's text " + Describe(input_) + " is all selected, not " +
                  std::to_string(sel.first) + ".." + std::to_string(sel.second));
  }

  void Enter() {
    if (focus_ == kRetreat) return MoveFocus();  // Enter there ends the dialog
    Note(std::string("Enter in ") + ControlName(focus_));
    Count("enter");
    // The line break goes in when the key is handled; read the caret first.
    if (focus_ == kOutput) ReplaceSelection(kOutput, L"\r\n");
    ui::PostKey(H(focus_), VK_RETURN);
    if (AddsOnEnter(focus_))
      AddPhrase();
    else if (IsButton(focus_))
      Clicked(focus_);
  }

  void PasteInput() {
    std::wstring text = rng_.Percent(25) ? RandomText(rng_, 16, 80) : RandomText(rng_, 0, 14);
    Count("paste input");
    if (rng_.Percent(50)) {
      Note("WM_SETTEXT " + Describe(text) + " into input");
      input_ = text;
      ui::SetText(H(kInput), text);
    } else {
      Note("WM_PASTE " + Describe(text) + " into input");
      SetClipboard(text);
      ReplaceSelection(kInput, text);
      ui::Send(H(kInput), WM_PASTE, 0, 0);
    }
  }

  void PasteNumber() {
    const kelpo::SettingRule* rule = &kelpo::kSettingRules[rng_.Below(kelpo::kSettingCount)];
    // Mostly mend a box that would refuse a start, so that runs get through
    // often enough to reach the phrase checks and the dive text.
    if (rng_.Percent(85))
      for (const kelpo::SettingRule& r : kelpo::kSettingRules)
        if (!InRange(r, numbers_.at(r.name))) rule = &r;
    const int id = SettingBox(rule->name);
    static const std::vector<std::wstring> anyTexts = NumberTexts();
    std::wstring text = rng_.Percent(75) ? rng_.Pick(ValidTexts(*rule)) : rng_.Pick(anyTexts);
    Count("paste number");
    int how = rng_.Below(3);
    if (how == 2 && focus_ != id) how = 1;
    if (how == 0) {
      Note("WM_SETTEXT " + Describe(text) + " into " + ControlName(id));
      numbers_.at(rule->name) = text;
      ui::SetText(H(id), text);
      return;
    }
    Note(std::string(how == 1 ? "WM_PASTE " : "Ctrl+V ") + Describe(text) + " into " +
         ControlName(id));
    SetClipboard(text);
    ReplaceSelection(id, text);
    if (how == 1)
      ui::Send(H(id), WM_PASTE, 0, 0);
    else
      ui::PostChars(H(id), L"\x16");
  }

  // Real input reaches the program's queue for input, which it reads after
  // its posted messages: Settle() does not wait for it, so wait for the
  // effect the model expects.
  void AwaitEffect(const std::function<bool()>& done) {
    ui::Check(
        ui::WaitFor(app_.dialog, [&] { return done() && !ui::CaptureOf(app_.program.ThreadId()); }),
        Here() + ": the mouse input takes effect");
  }

  void TakeBack(int selected, bool mouse) {
    input_ = selected == LB_ERR ? L"" : list_[selected];
    if (selected != LB_ERR) list_.erase(list_.begin() + selected);
    focus_ = kInput;
    if (mouse)
      AwaitEffect([&] {
        return ui::Send(H(kPhrases), LB_GETCOUNT, 0, 0) == (LRESULT)list_.size() &&
               app_.Focus() == H(kInput) && app_.TextOf(kInput) == input_;
      });
    app_.Settle();
    ui::CheckEq(ui::ListSelection(H(kPhrases)), LB_ERR, Here() + ": the list has no selection");
    CheckAllSelected();
    ui::CheckEq(ui::ListItems(H(kPhrases)), list_, Here() + ": phrase list");
  }

  void DoubleClick() {
    HWND list = H(kPhrases);
    int selected = ui::ListSelection(list);
    int how = rng_.Below(3);
    RECT client;
    GetClientRect(list, &client);
    int top = (int)ui::Send(list, LB_GETTOPINDEX, 0, 0);
    int itemHeight = (int)ui::Send(list, LB_GETITEMHEIGHT, 0, 0);
    int visible = itemHeight > 0 ? client.bottom / itemHeight : 0;
    int shown = std::min<int>(visible, (int)list_.size() - top);
    if (how == 0 && shown > 0) {
      int index = top + rng_.Below(shown);
      RECT r{};
      ui::Send(list, LB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&r));
      POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
      ClientToScreen(list, &p);
      Note("double-click on item " + std::to_string(index) + " " + Describe(list_[index]));
      Count("double-click item");
      ui::MouseDoubleClick(p);
      TakeBack(index, true);
    } else if (how == 1 && selected == LB_ERR && shown < visible && !input_.empty()) {
      // (With text in the input box, its emptying shows the double-click.)
      // Below the last item: nothing is selected by the click.
      POINT p{client.right / 2, client.bottom - itemHeight / 2};
      ClientToScreen(list, &p);
      Note("double-click below the items, no selection");
      Count("double-click empty");
      ui::MouseDoubleClick(p);
      TakeBack(LB_ERR, true);
    } else {
      Note("LBN_DBLCLK with selection " + std::to_string(selected));
      Count("double-click notification");
      PostMessageW(app_.dialog, WM_COMMAND, MAKEWPARAM(kPhrases, LBN_DBLCLK),
                   reinterpret_cast<LPARAM>(list));
      TakeBack(selected, false);
    }
  }

  void ListKeys() {
    static const UINT keys[] = {VK_DOWN, VK_UP, VK_HOME, VK_END, VK_NEXT, VK_PRIOR};
    UINT vk = keys[rng_.Below(6)];
    if (focus_ != kPhrases) {
      ui::MoveFocus(app_.dialog, H(kPhrases));
      focus_ = kPhrases;
    }
    Note("key " + std::to_string(vk) + " in list");
    Count("list key");
    ui::PostKey(H(kPhrases), vk);
  }

  // What a click on the button, or Enter on it, does.
  void Clicked(int id) {
    switch (id) {
      case kClear:
        input_.clear();
        output_.clear();
        list_.clear();
        break;
      case kHelpMe:
        ExpectBox(kHelpText);
        break;
      case kStart: {
        StartOutcome want = ExpectedStart(numbers_, list_);
        if (want.warning) {
          ExpectBox(want.warning);
        } else {
          app_.Settle();
          // A box where the model predicts a dive: say which, not that the
          // dive has no lines.
          if (HWND box = OpenBox(app_, Here())) {
            const ui::Box b = ui::ReadBox(box);
            ui::Fail(Here() + ": a dive of " + std::to_string(want.width) + " by " +
                     std::to_string(want.height) + " was expected, but a box came up: " +
                     ui::Quoted(b.caption) + " " + ui::Quoted(b.text));
          }
          output_ = app_.TextOf(kOutput);
          CheckDiveText(output_, want.width, want.height, list_, Here());
          Count("dive");
        }
        break;
      }
    }
  }

  void ClickButton(int id) {
    // A real click only where its effect shows: a box, or something cleared.
    bool box = id == kHelpMe || (id == kStart && ExpectedStart(numbers_, list_).warning);
    bool clears = id == kClear && (!list_.empty() || !input_.empty() || !output_.empty());
    bool mouse = (box || clears) && rng_.Percent(25);
    Note(std::string(mouse ? "mouse click on " : "BM_CLICK on ") + ControlName(id));
    Count(std::string("click ") + ControlName(id));
    if (mouse) {
      ui::MouseClick(ui::CentreOf(H(id)));
      if (box)
        AwaitEffect([&] { return !IsWindowEnabled(app_.dialog); });
      else
        AwaitEffect([&] {
          return ui::Send(H(kPhrases), LB_GETCOUNT, 0, 0) == 0 && app_.TextOf(kInput).empty() &&
                 app_.TextOf(kOutput).empty();
        });
    } else {
      app_.Press(id);
    }
    focus_ = id;  // a click gives the button the focus first
    Clicked(id);
  }

  void About() {
    int command = 16 + rng_.Below(16);
    Note("WM_SYSCOMMAND " + std::to_string(command));
    Count("about");
    ui::PostSyscommand(app_.dialog, command);
    app_.Settle();
    HWND box = OpenBox(app_, Here());
    ui::Check(box != nullptr, Here() + ": the About box opens");
    ui::CheckEq(ui::Text(box), kAboutCaption, Here() + ": caption of the About box");
    CloseBox(app_, box, rng_.Below(3), Here());
  }

  void Burst() {
    int n = 5 + rng_.Below(40);
    Note("burst of " + std::to_string(n) + " additions");
    Count("burst");
    if (!AddsOnEnter(focus_)) {
      ui::MoveFocus(app_.dialog, H(kInput));
      focus_ = kInput;
    }
    for (int i = 0; i < n; ++i) {
      Note("burst: add " + Describe(input_ = RandomText(rng_, 0, 10)));
      ui::SetText(H(kInput), input_);
      ui::PostKey(H(focus_), VK_RETURN);
      AddPhrase();
    }
  }
};

}  // namespace

int RunMonkey(const std::wstring& exe, long actions, unsigned long long seed, bool endDialog) {
  std::printf("monkey: seed %llu, %ld actions\n", seed, actions);
  std::fflush(stdout);
  auto t0 = std::chrono::steady_clock::now();
  App app(exe);
  Monkey monkey(app, seed);
  try {
    monkey.Run(actions);
    if (endDialog) monkey.End();
  } catch (const ui::Failure& f) {
    std::fprintf(stderr, "monkey: FAILED at action %ld of %ld (seed %llu): %s\n", monkey.Step(),
                 actions, seed, f.what());
    monkey.PrintLog();
    return 1;
  }
  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("monkey: %ld actions survived in %.1f s (seed %llu)\n", actions, secs, seed);
  for (const auto& [kind, n] : monkey.Counts()) std::printf("  %-28s %ld\n", kind.c_str(), n);
  return 0;
}

}  // namespace monkey
