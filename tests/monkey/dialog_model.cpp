#include "dialog_model.h"

#include <cstdio>
#include <cstring>
#include <set>

#include "kelpo/codepage.h"

namespace monkey {

// The program's own conversion, so the model and kelpo.exe cannot disagree on a byte.
std::string cp932(const std::wstring &text) {
  return kelpo::Cp932FromUtf16(std::u16string(text.begin(), text.end()));
}

std::wstring via_cp932(const std::wstring &text) {
  const std::u16string back = kelpo::Utf16FromCp932(cp932(text));
  return std::wstring(back.begin(), back.end());
}

int parse_setting(const std::wstring &text) {
  std::string b = cp932(text);
  size_t i = 0;
  while (i < b.size() && (b[i] == ' ' || (b[i] >= 0x09 && b[i] <= 0x0D))) ++i;
  bool negative = false;
  if (i < b.size() && (b[i] == '+' || b[i] == '-')) negative = b[i++] == '-';
  unsigned value = 0;
  for (; i < b.size() && b[i] >= '0' && b[i] <= '9'; ++i) value = value * 10u + unsigned(b[i] - '0');
  return (int)(negative ? 0u - value : value);
}

const kelpo::SettingRule &setting_rule(int box) {
  switch (box) {
    case driver::kWidth: return kelpo::kSettingRules[kelpo::kWidthSetting];
    case driver::kHeight: return kelpo::kSettingRules[kelpo::kHeightSetting];
    case driver::kBreakage: return kelpo::kSettingRules[kelpo::kBreakageSetting];
  }
  ui::fail("control " + std::to_string(box) + " is no number box");
}

bool in_range(int box, int value) { return kelpo::IsInRange(setting_rule(box), value); }

StartOutcome expected_start(const std::wstring &width, const std::wstring &height, const std::wstring &breakage,
                            const std::vector<std::wstring> &phrases) {
  StartOutcome out;
  out.width = parse_setting(width);
  out.height = parse_setting(height);
  int b = parse_setting(breakage);
  if (!in_range(driver::kWidth, out.width)) out.warning = driver::kBadWidth;
  else if (!in_range(driver::kHeight, out.height)) out.warning = driver::kBadHeight;
  else if (!in_range(driver::kBreakage, b)) out.warning = driver::kBadBreakage;
  else if (phrases.empty()) out.warning = driver::kNoPhrases;
  else if (phrases.size() > (size_t)kelpo::kMaxPhrases) out.warning = driver::kTooMany;
  else
    for (const auto &p : phrases)
      if (std::strlen(cp932(p).c_str()) > (size_t)out.width) {
        out.warning = driver::kTooLong;
        break;
      }
  return out;
}

void check_dive_text(const std::wstring &text, int width, int height, const std::vector<std::wstring> &phrases,
                     const std::string &what) {
  std::set<wchar_t> allowed = {L' ', L'　', L'|', L'｜'};
  for (const auto &p : phrases)
    for (wchar_t c : via_cp932(p)) allowed.insert(c);
  int lines = 0;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find(L"\r\n", at);
    if (end == std::wstring::npos) ui::fail(what + ": the dive text does not end with CR LF: " + ui::quoted(text));
    std::wstring line = text.substr(at, end - at);
    std::string where = what + ": line " + std::to_string(lines) + " " + ui::quoted(line);
    ui::check_eq((long long)cp932(line).size(), width, where + ": bytes");
    ui::check(line.find(L"  ") == std::wstring::npos, where + ": no two ASCII spaces in a row");
    for (wchar_t c : line)
      if (!allowed.count(c)) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "U+%04X", (unsigned)c);
        ui::fail(where + ": " + hex + " is in no phrase");
      }
    at = end + 2;
    ++lines;
  }
  ui::check_eq(lines, height, what + ": lines of the dive text");
}

namespace {
// Polls fast: thousands of actions each wait on a few of these.
bool poll(const std::function<bool()> &pred, DWORD timeout_ms) {
  DWORD start = GetTickCount();
  for (;;) {
    if (pred()) return true;
    if (GetTickCount() - start > timeout_ms) return false;
    Sleep(1);
  }
}
}  // namespace

void settle(const driver::App &app) {
  // A sent message overtakes posted ones; a marker posted behind them does
  // not.  The list's horizontal extent shows nothing without WS_HSCROLL.
  // Twice: handling a key may post a command (Enter on a button does), which
  // queues behind the first marker.
  static int marker = 0;
  HWND list = app.control(driver::kPhrases);
  for (int round = 0; round < 2; ++round) {
    marker = marker % 1000 + 1;
    PostMessageW(list, LB_SETHORIZONTALEXTENT, marker, 0);
    if (!poll([&] { return ui::send(list, LB_GETHORIZONTALEXTENT, 0, 0) == marker; }, 10000))
      ui::fail("the dialog did not handle the posted input within 10 s");
  }
}

HWND open_box(const driver::App &app, const std::string &what) {
  // A modal box disables its owner before it is created, so once the input
  // is handled a disabled dialog means a box.
  if (IsWindowEnabled(app.dialog)) return nullptr;
  HWND box = nullptr;
  bool shown = poll([&] {
    for (HWND h = GetWindow(GetDesktopWindow(), GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
      if (GetWindow(h, GW_OWNER) == app.dialog && IsWindowVisible(h) && ui::class_name(h) == L"#32770") {
        box = h;
        return true;
      }
    return false;
  }, 10000);
  ui::check(shown, what + ": the dialog is disabled but no box shows within 10 s");
  ui::check(ui::responsive(box, 10000), what + ": the box answers");
  return box;
}

void close_box(const driver::App &app, HWND box, int how, const std::string &what) {
  HWND ok = GetDlgItem(box, IDOK);
  ui::check(ok != nullptr, what + ": the box has an OK button");
  if (how == 0) ui::click(ok);
  else ui::post_key(ok, how == 1 ? VK_RETURN : VK_ESCAPE);
  ui::check(poll([&] { return !IsWindow(box) && IsWindowEnabled(app.dialog); }, 10000),
            what + ": the box closes and the dialog is enabled again");
}

void check_alive(const driver::App &app, const std::string &what) {
  ui::check(app.program.running(), what + ": the program still runs");
  ui::check(ui::responsive(app.dialog, 10000), what + ": the dialog answers within 10 s");
}

void set_clipboard(const std::wstring &text) {
  ui::check(poll([] { return OpenClipboard(nullptr) != FALSE; }, 5000), "the clipboard opens");
  EmptyClipboard();
  HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
  std::memcpy(GlobalLock(g), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
  GlobalUnlock(g);
  bool set = SetClipboardData(CF_UNICODETEXT, g) != nullptr;
  CloseClipboard();
  ui::check(set, "the clipboard takes the text");
}

}  // namespace monkey
