#include "dialog_model.h"

#include <cstring>

namespace monkey {

using driver::cp932;

int parse_setting(const std::wstring &text) {
  std::string b = cp932(text);
  size_t i = 0;
  while (i < b.size() && (b[i] == ' ' || (b[i] >= 0x09 && b[i] <= 0x0D))) ++i;
  bool negative = false;
  if (i < b.size() && (b[i] == '+' || b[i] == '-')) negative = b[i++] == '-';
  unsigned value = 0;
  for (; i < b.size() && b[i] >= '0' && b[i] <= '9'; ++i)
    value = value * 10u + unsigned(b[i] - '0');
  return (int)(negative ? 0u - value : value);
}

const kelpo::SettingRule &setting_rule(std::string_view name) {
  for (const kelpo::SettingRule &rule : kelpo::kSettingRules)
    if (rule.name == name) return rule;
  ui::fail("the engine has no setting " + std::string(name));
}

const kelpo::SettingRule *setting_of(int control) {
  for (const kelpo::SettingRule &rule : kelpo::kSettingRules)
    if (driver::setting_box(rule.name) == control) return &rule;
  return nullptr;
}

bool in_range(const kelpo::SettingRule &rule, const std::wstring &text) {
  return kelpo::IsInRange(rule, parse_setting(text));
}

StartOutcome expected_start(const driver::SettingTexts &settings,
                            const std::vector<std::wstring> &phrases) {
  StartOutcome out;
  out.width = parse_setting(settings.at("width"));
  out.height = parse_setting(settings.at("height"));
  // The settings in the table's order, before the phrases.
  for (const kelpo::SettingRule &rule : kelpo::kSettingRules)
    if (!in_range(rule, settings.at(rule.name))) {
      out.warning = driver::setting_warning(rule.name);
      return out;
    }
  if (phrases.empty())
    out.warning = driver::kNoPhrases;
  else if (phrases.size() > (size_t)kelpo::kMaxPhrases)
    out.warning = driver::kTooMany;
  else
    for (const auto &p : phrases)
      if (std::strlen(cp932(p).c_str()) > (size_t)out.width) {
        out.warning = driver::kTooLong;
        break;
      }
  return out;
}

HWND open_box(const driver::App &app, const std::string &what) {
  // A modal box disables its owner before it is created, so once the input
  // is handled a disabled dialog means a box.
  if (IsWindowEnabled(app.dialog)) return nullptr;
  HWND box = nullptr;
  bool shown = ui::wait_for(
      app.dialog,
      [&] {
        for (HWND h = GetWindow(GetDesktopWindow(), GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
          if (GetWindow(h, GW_OWNER) == app.dialog && IsWindowVisible(h) &&
              ui::class_name(h) == L"#32770") {
            box = h;
            return true;
          }
        return false;
      },
      10000);
  ui::check(shown, what + ": the dialog is disabled but no box shows within 10 s");
  ui::check(ui::responsive(box, 10000), what + ": the box answers");
  return box;
}

void close_box(const driver::App &app, HWND box, int how, const std::string &what) {
  HWND ok = GetDlgItem(box, IDOK);
  ui::check(ok != nullptr, what + ": the box has an OK button");
  if (how == 0)
    ui::click(ok);
  else
    ui::post_key(ok, how == 1 ? VK_RETURN : VK_ESCAPE);
  ui::check(ui::wait_for(
                app.dialog, [&] { return !IsWindow(box) && IsWindowEnabled(app.dialog); }, 10000),
            what + ": the box closes and the dialog is enabled again");
}

void check_alive(const driver::App &app, const std::string &what) {
  ui::check(app.program.running(), what + ": the program still runs");
  ui::check(ui::responsive(app.dialog, 10000), what + ": the dialog answers within 10 s");
}

void set_clipboard(const std::wstring &text) {
  ui::check(ui::wait_for([] { return OpenClipboard(nullptr) != FALSE; }, 5000),
            "the clipboard opens");
  EmptyClipboard();
  HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
  std::memcpy(GlobalLock(g), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
  GlobalUnlock(g);
  bool set = SetClipboardData(CF_UNICODETEXT, g) != nullptr;
  CloseClipboard();
  ui::check(set, "the clipboard takes the text");
}

}  // namespace monkey
