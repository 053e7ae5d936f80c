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

using namespace driver;

namespace monkey {
namespace {

// splitmix64: the same sequence from the same seed on every build.
struct Rng {
  unsigned long long state;
  unsigned long long next() {
    unsigned long long z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  int below(int n) { return (int)(next() % (unsigned long long)n); }
  bool percent(int p) { return below(100) < p; }
  template <class T>
  const T &pick(const std::vector<T> &v) {
    return v[below((int)v.size())];
  }
};

// The number boxes follow the output box in the settings table's order.
std::vector<int> tab_order() {
  std::vector<int> order = {kStart, kOutput};
  for (const kelpo::SettingRule &rule : kelpo::kSettingRules)
    order.push_back(setting_box(rule.name));
  order.insert(order.end(), {kPhrases, kInput, kRetreat, kClear, kHelpMe});
  return order;
}
const std::vector<int> kTabOrder = tab_order();

bool is_button(int id) { return id == kStart || id == kRetreat || id == kClear || id == kHelpMe; }
bool is_number_box(int id) { return setting_of(id) != nullptr; }
bool adds_on_enter(int id) { return id == kInput || is_number_box(id) || id == kPhrases; }

const char *control_name(int id) {
  if (const kelpo::SettingRule *rule = setting_of(id)) return rule->name;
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
std::vector<std::wstring> number_texts() {
  // clang-format off
  std::vector<std::wstring> texts = {
      L"45", L"20", L"5", L"", L"abc", L"-5", L"99999999999999999999", L"-0", L" +60abc",
      L"4294967356", L"4294967326", L"-4294967236", L"060", L"\t45", L"３０", L"60 ", L"+30",
      L"1e2", L"0x40",
  };
  // clang-format on
  for (const kelpo::SettingRule &r : kelpo::kSettingRules) {
    for (int v : {r.minimum - 1, r.minimum, r.initial, r.maximum, r.maximum + 1})
      texts.push_back(std::to_wstring(v));
  }
  return texts;
}

// Texts that a box takes: its bounds, its default and one in between.
std::vector<std::wstring> valid_texts(const kelpo::SettingRule &r) {
  std::vector<std::wstring> texts;
  for (int v : {r.minimum, (r.minimum + r.maximum) / 2, r.initial, r.maximum})
    texts.push_back(std::to_wstring(v));
  return texts;
}

// One character of a random text: mostly Japanese, and the kinds a phrase
// may bring that code page 932 lacks.
std::wstring random_char(Rng &rng) {
  static const std::wstring kanji = L"日本語漢字鯖羨欲買損何事言被害壊具合縦横出力入";
  static const std::wstring marks = L"ーｰﾞﾟ　・！？＃（）「」";
  static const std::wstring outside = L"éßü¥€한국어ไทย〜";
  switch (rng.below(20)) {
    case 0:
    case 1:
    case 2:
    case 3:
      return std::wstring(1, wchar_t(0x21 + rng.below(0x5E)));
    case 4:
      return L" ";
    case 5:
      return std::wstring(1, wchar_t(L'0' + rng.below(10)));
    case 6:
    case 7:
    case 8:
      return std::wstring(1, wchar_t(0x3041 + rng.below(0x53)));
    case 9:
    case 10:
      return std::wstring(1, wchar_t(0x30A1 + rng.below(0x56)));
    case 11:
    case 12:
      return std::wstring(1, kanji[rng.below((int)kanji.size())]);
    case 13:
      return std::wstring(1, wchar_t(0xFF61 + rng.below(0x3F)));
    case 14:
      return std::wstring(1, marks[rng.below((int)marks.size())]);
    case 15:
    case 16:
      return std::wstring(1, outside[rng.below((int)outside.size())]);
    case 17: {  // an emoji: a surrogate pair
      unsigned cp = 0x1F600 + rng.below(0x50) - 0x10000;
      return {wchar_t(0xD800 + (cp >> 10)), wchar_t(0xDC00 + (cp & 0x3FF))};
    }
    case 18:
      return std::wstring(1, wchar_t(0xD800 + rng.below(0x400)));  // lone high surrogate
    default:
      return std::wstring(1, wchar_t(0xDC00 + rng.below(0x400)));  // lone low surrogate
  }
}

std::wstring random_text(Rng &rng, int min_len, int max_len) {
  int n = min_len + rng.below(max_len - min_len + 1);
  std::wstring out;
  while ((int)out.size() < n) out += random_char(rng);
  return out;
}

std::string box_name(const wchar_t *text) {
  for (const kelpo::SettingRule &rule : kelpo::kSettingRules)
    if (std::wstring(setting_warning(rule.name)) == text) return std::string("bad ") + rule.name;
  const std::pair<const wchar_t *, const char *> names[] = {
      {kTooMany, "too many phrases"},
      {kNoPhrases, "no phrases"},
      {kTooLong, "phrase too long"},
      {kHelpText, "help"},
  };
  for (const auto &n : names)
    if (std::wstring(n.first) == text) return n.second;
  return "other";
}

std::wstring digits_of(const std::wstring &typed) {
  std::wstring out;
  for (wchar_t c : typed)
    if (c >= L'0' && c <= L'9') out += c;
  return out;
}

std::string describe(const std::wstring &text) {
  std::string q = ui::quoted(text.size() > 40 ? text.substr(0, 40) + L"…" : text);
  return q + " (" + std::to_string(text.size()) + " units)";
}

class Monkey {
 public:
  Monkey(App &app, unsigned long long seed) : app_(app), rng_{seed} {
    list_ = kDefaultPhrases;
    numbers_ = initial_settings();
    focus_ = kInput;
  }

  void run(long actions) {
    verify(true);
    for (step_ = 1; step_ <= actions; ++step_) {
      one_action();
      verify(step_ % 10 == 0);
    }
  }

  // Ends the dialog in one of the ways a user does and checks that the
  // process goes.
  void end() {
    int how = rng_.below(3);
    if (how == 0) {
      note("ひっこむ (BM_CLICK)");
      app_.press(kRetreat);
    } else if (how == 1) {
      note(std::string("Esc in ") + control_name(focus_));
      ui::post_key(app_.control(focus_), VK_ESCAPE);
    } else {
      note("SC_CLOSE");
      ui::post_syscommand(app_.dialog, SC_CLOSE);
    }
    ui::check(app_.program.wait_exit(10000), "the program ends within 10 s after " + log_.back());
  }

  void print_log() const {
    std::fprintf(stderr, "last actions:\n");
    for (const auto &line : log_) std::fprintf(stderr, "  %s\n", line.c_str());
  }

  long step() const { return step_; }
  const std::map<std::string, long> &counts() const { return counts_; }

 private:
  App &app_;
  Rng rng_;
  long step_ = 0;
  std::deque<std::string> log_;
  std::map<std::string, long> counts_;

  // The model.
  std::vector<std::wstring> list_;
  std::wstring input_, output_;
  SettingTexts numbers_;  // the number boxes, by setting name
  int focus_;

  HWND h(int id) const { return app_.control(id); }

  void note(const std::string &what) {
    log_.push_back("#" + std::to_string(step_) + " " + what);
    if (log_.size() > 30) log_.pop_front();
  }
  void count(const std::string &kind) { ++counts_[kind]; }
  std::string here() const { return "action " + std::to_string(step_) + " (" + log_.back() + ")"; }

  std::wstring &edit_model(int id) {
    if (id == kInput) return input_;
    if (id == kOutput) return output_;
    if (const kelpo::SettingRule *rule = setting_of(id)) return numbers_.at(rule->name);
    ui::fail("control " + std::to_string(id) + " is no edit box");
  }

  // A selection-replacing edit (typing, a paste) as the model sees it.
  void replace_selection(int id, const std::wstring &with) {
    auto sel = ui::edit_selection(h(id));
    std::wstring &text = edit_model(id);
    ui::check(sel.first <= sel.second && sel.second <= (int)text.size(),
              "the selection of " + std::string(control_name(id)) + " lies in its text");
    text = text.substr(0, sel.first) + with + text.substr(sel.second);
  }

  // After an action: the dialog answers, shows no box and shows the model.
  void verify(bool whole_list) {
    std::string what = step_ ? here() : "at start";
    check_alive(app_, what);
    app_.settle();
    if (HWND box = open_box(app_, what)) {
      ui::Box b = ui::read_box(box);
      ui::fail(what + ": unexpected box " + ui::quoted(b.caption) + " " + ui::quoted(b.text));
    }
    ui::check(app_.focus() == h(focus_), what + ": the focus is on " + control_name(focus_));
    ui::check_eq(app_.text_of(kInput), input_, what + ": input box");
    ui::check_eq(app_.text_of(kOutput), output_, what + ": output box");
    check_settings(app_.settings(), numbers_, what);
    HWND list = h(kPhrases);
    ui::check_eq(ui::send(list, LB_GETCOUNT, 0, 0), (long long)list_.size(),
                 what + ": number of phrases");
    if (whole_list) {
      ui::check_eq(ui::list_items(list), list_, what + ": phrase list");
    } else if (!list_.empty()) {
      LRESULT n = ui::send(list, LB_GETTEXTLEN, 0, 0);
      std::wstring top(n + 1, L'\0');
      top.resize(ui::send(list, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(top.data())));
      ui::check_eq(top, list_[0], what + ": top phrase");
    }
  }

  // The box that the action just opened must be there with this text (the
  // program's name as caption, one OK button); closed in a random way.
  void expect_box(const wchar_t *text) {
    std::string what = here();
    app_.settle();
    HWND box = open_box(app_, what);
    ui::check(box != nullptr, what + ": a box with " + ui::quoted(text) + " opens");
    ui::Box b = ui::read_box(box);
    ui::check_eq(b.caption, app_.name, what + ": caption of the box");
    ui::check_eq(b.text, text, what + ": text of the box");
    ui::check(ui::visible_buttons(box) == std::vector<int>{IDOK},
              what + ": the box has one button, OK");
    count(std::string("box ") + box_name(text));
    close_box(app_, box, rng_.below(3), what);
  }

  void one_action() {
    int r = rng_.below(100);
    if (r < 17)
      type();
    else if (r < 26)
      move_focus();
    else if (r < 43)
      enter();
    else if (r < 48)
      paste_input();
    else if (r < 60)
      paste_number();
    else if (r < 71)
      double_click();
    else if (r < 74)
      list_keys();
    else if (r < 77 + (list_.size() > 40 ? 8 : 0))
      click_button(kClear);
    else if (r < 88)
      click_button(kStart);
    else if (r < 91)
      click_button(kHelpMe);
    else if (r < 93)
      about();
    else if (r < 94)
      burst();
    else
      click_button(kStart);
  }

  void type() {
    std::wstring typed = random_text(rng_, 1, 12);
    if (is_number_box(focus_) && rng_.percent(50)) {
      // A value for the box with other characters among its digits.
      typed.clear();
      const std::wstring value = rng_.pick(valid_texts(*setting_of(focus_)));
      for (wchar_t c : value)
        typed += (rng_.percent(30) ? random_char(rng_) : L"") + std::wstring(1, c);
    }
    note(std::string("type ") + describe(typed) + " into " + control_name(focus_));
    count("type");
    if (focus_ == kInput || focus_ == kOutput) replace_selection(focus_, typed);
    // Only digits pass a number box's filter.
    else if (is_number_box(focus_) && !digits_of(typed).empty())
      replace_selection(focus_, digits_of(typed));
    ui::post_chars(h(focus_), typed);
  }

  void move_focus() {
    int how = rng_.below(3);
    int target;
    if (how == 2) {
      do target = rng_.pick(kTabOrder);
      while (target == kRetreat);
      note(std::string("focus ") + control_name(target));
      ui::move_focus(app_.dialog, h(target));
    } else {
      // Tab and Shift+Tab as the dialog manager does them.
      int at = 0;
      while (kTabOrder[at] != focus_) ++at;
      int n = (int)kTabOrder.size();
      target = kTabOrder[(at + (how == 0 ? 1 : n - 1)) % n];
      note(std::string(how == 0 ? "Tab" : "Shift+Tab") + " to " + control_name(target));
      PostMessageW(app_.dialog, WM_NEXTDLGCTL, how, FALSE);
    }
    count("focus");
    focus_ = target;
  }

  void add_phrase() {
    list_.insert(list_.begin(), input_);
    if (list_.size() > (size_t)kelpo::kPhraseWarningCount) expect_box(kTooMany);
    app_.settle();
    check_all_selected();
  }

  void check_all_selected() {
    auto sel = ui::edit_selection(h(kInput));
    ui::check(sel.first == 0 && sel.second == (int)input_.size(),
              here() + ": the input box's text " + describe(input_) + " is all selected, not " +
                  std::to_string(sel.first) + ".." + std::to_string(sel.second));
  }

  void enter() {
    if (focus_ == kRetreat) return move_focus();  // Enter there ends the dialog
    note(std::string("Enter in ") + control_name(focus_));
    count("enter");
    // The line break goes in when the key is handled; read the caret first.
    if (focus_ == kOutput) replace_selection(kOutput, L"\r\n");
    ui::post_key(h(focus_), VK_RETURN);
    if (adds_on_enter(focus_))
      add_phrase();
    else if (is_button(focus_))
      clicked(focus_);
  }

  void paste_input() {
    std::wstring text = rng_.percent(25) ? random_text(rng_, 16, 80) : random_text(rng_, 0, 14);
    count("paste input");
    if (rng_.percent(50)) {
      note("WM_SETTEXT " + describe(text) + " into input");
      input_ = text;
      ui::set_text(h(kInput), text);
    } else {
      note("WM_PASTE " + describe(text) + " into input");
      set_clipboard(text);
      replace_selection(kInput, text);
      ui::send(h(kInput), WM_PASTE, 0, 0);
    }
  }

  void paste_number() {
    const kelpo::SettingRule *rule = &kelpo::kSettingRules[rng_.below(kelpo::kSettingCount)];
    // Mostly mend a box that would refuse a start, so that runs get through
    // often enough to reach the phrase checks and the dive text.
    if (rng_.percent(85))
      for (const kelpo::SettingRule &r : kelpo::kSettingRules)
        if (!in_range(r, numbers_.at(r.name))) rule = &r;
    const int id = setting_box(rule->name);
    static const std::vector<std::wstring> any_texts = number_texts();
    std::wstring text = rng_.percent(75) ? rng_.pick(valid_texts(*rule)) : rng_.pick(any_texts);
    count("paste number");
    int how = rng_.below(3);
    if (how == 2 && focus_ != id) how = 1;
    if (how == 0) {
      note("WM_SETTEXT " + describe(text) + " into " + control_name(id));
      numbers_.at(rule->name) = text;
      ui::set_text(h(id), text);
      return;
    }
    note(std::string(how == 1 ? "WM_PASTE " : "Ctrl+V ") + describe(text) + " into " +
         control_name(id));
    set_clipboard(text);
    replace_selection(id, text);
    if (how == 1)
      ui::send(h(id), WM_PASTE, 0, 0);
    else
      ui::post_chars(h(id), L"\x16");
  }

  // Real input reaches the program's queue for input, which it reads after
  // its posted messages: settle() does not wait for it, so wait for the
  // effect the model expects.
  void await_effect(const std::function<bool()> &done) {
    ui::check(ui::wait_for(
                  app_.dialog, [&] { return done() && !ui::capture_of(app_.program.thread_id()); },
                  10000),
              here() + ": the mouse input takes effect within 10 s");
  }

  void take_back(int selected, bool mouse) {
    input_ = selected == LB_ERR ? L"" : list_[selected];
    if (selected != LB_ERR) list_.erase(list_.begin() + selected);
    focus_ = kInput;
    if (mouse)
      await_effect([&] {
        return ui::send(h(kPhrases), LB_GETCOUNT, 0, 0) == (LRESULT)list_.size() &&
               app_.focus() == h(kInput) && app_.text_of(kInput) == input_;
      });
    app_.settle();
    ui::check_eq(ui::list_selection(h(kPhrases)), LB_ERR, here() + ": the list has no selection");
    check_all_selected();
    ui::check_eq(ui::list_items(h(kPhrases)), list_, here() + ": phrase list");
  }

  void double_click() {
    HWND list = h(kPhrases);
    int selected = ui::list_selection(list);
    int how = rng_.below(3);
    RECT client;
    GetClientRect(list, &client);
    int top = (int)ui::send(list, LB_GETTOPINDEX, 0, 0);
    int item_height = (int)ui::send(list, LB_GETITEMHEIGHT, 0, 0);
    int visible = item_height > 0 ? client.bottom / item_height : 0;
    int shown = std::min<int>(visible, (int)list_.size() - top);
    if (how == 0 && shown > 0) {
      int index = top + rng_.below(shown);
      RECT r{};
      ui::send(list, LB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&r));
      POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
      ClientToScreen(list, &p);
      note("double-click on item " + std::to_string(index) + " " + describe(list_[index]));
      count("double-click item");
      ui::mouse_double_click(p);
      take_back(index, true);
    } else if (how == 1 && selected == LB_ERR && shown < visible && !input_.empty()) {
      // (With text in the input box, its emptying shows the double-click.)
      // Below the last item: nothing is selected by the click.
      POINT p{client.right / 2, client.bottom - item_height / 2};
      ClientToScreen(list, &p);
      note("double-click below the items, no selection");
      count("double-click empty");
      ui::mouse_double_click(p);
      take_back(LB_ERR, true);
    } else {
      note("LBN_DBLCLK with selection " + std::to_string(selected));
      count("double-click notification");
      PostMessageW(app_.dialog, WM_COMMAND, MAKEWPARAM(kPhrases, LBN_DBLCLK),
                   reinterpret_cast<LPARAM>(list));
      take_back(selected, false);
    }
  }

  void list_keys() {
    static const UINT keys[] = {VK_DOWN, VK_UP, VK_HOME, VK_END, VK_NEXT, VK_PRIOR};
    UINT vk = keys[rng_.below(6)];
    if (focus_ != kPhrases) {
      ui::move_focus(app_.dialog, h(kPhrases));
      focus_ = kPhrases;
    }
    note("key " + std::to_string(vk) + " in list");
    count("list key");
    ui::post_key(h(kPhrases), vk);
  }

  // What a click on the button, or Enter on it, does.
  void clicked(int id) {
    switch (id) {
      case kClear:
        input_.clear();
        output_.clear();
        list_.clear();
        break;
      case kHelpMe:
        expect_box(kHelpText);
        break;
      case kStart: {
        StartOutcome want = expected_start(numbers_, list_);
        if (want.warning) {
          expect_box(want.warning);
        } else {
          app_.settle();
          output_ = app_.text_of(kOutput);
          check_dive_text(output_, want.width, want.height, list_, here());
          count("dive");
        }
        break;
      }
    }
  }

  void click_button(int id) {
    // A real click only where its effect shows: a box, or something cleared.
    bool box = id == kHelpMe || (id == kStart && expected_start(numbers_, list_).warning);
    bool clears = id == kClear && (!list_.empty() || !input_.empty() || !output_.empty());
    bool mouse = (box || clears) && rng_.percent(25);
    note(std::string(mouse ? "mouse click on " : "BM_CLICK on ") + control_name(id));
    count(std::string("click ") + control_name(id));
    if (mouse) {
      ui::mouse_click(ui::centre_of(h(id)));
      if (box)
        await_effect([&] { return !IsWindowEnabled(app_.dialog); });
      else
        await_effect([&] {
          return ui::send(h(kPhrases), LB_GETCOUNT, 0, 0) == 0 && app_.text_of(kInput).empty() &&
                 app_.text_of(kOutput).empty();
        });
    } else {
      app_.press(id);
    }
    focus_ = id;  // a click gives the button the focus first
    clicked(id);
  }

  void about() {
    int command = 16 + rng_.below(16);
    note("WM_SYSCOMMAND " + std::to_string(command));
    count("about");
    ui::post_syscommand(app_.dialog, command);
    app_.settle();
    HWND box = open_box(app_, here());
    ui::check(box != nullptr, here() + ": the About box opens");
    ui::check_eq(ui::text(box), kAboutCaption, here() + ": caption of the About box");
    close_box(app_, box, rng_.below(3), here());
  }

  void burst() {
    int n = 5 + rng_.below(40);
    note("burst of " + std::to_string(n) + " additions");
    count("burst");
    if (!adds_on_enter(focus_)) {
      ui::move_focus(app_.dialog, h(kInput));
      focus_ = kInput;
    }
    for (int i = 0; i < n; ++i) {
      note("burst: add " + describe(input_ = random_text(rng_, 0, 10)));
      ui::set_text(h(kInput), input_);
      ui::post_key(h(focus_), VK_RETURN);
      add_phrase();
    }
  }
};

}  // namespace

int run_monkey(const std::wstring &exe, long actions, unsigned long long seed, bool end_dialog) {
  std::printf("monkey: seed %llu, %ld actions\n", seed, actions);
  std::fflush(stdout);
  auto t0 = std::chrono::steady_clock::now();
  App app(exe);
  Monkey monkey(app, seed);
  try {
    monkey.run(actions);
    if (end_dialog) monkey.end();
  } catch (const ui::Failure &f) {
    std::fprintf(stderr, "monkey: FAILED at action %ld of %ld (seed %llu): %s\n", monkey.step(),
                 actions, seed, f.what());
    monkey.print_log();
    return 1;
  }
  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("monkey: %ld actions survived in %.1f s (seed %llu)\n", actions, secs, seed);
  for (const auto &[kind, n] : monkey.counts()) std::printf("  %-28s %ld\n", kind.c_str(), n);
  return 0;
}

}  // namespace monkey
