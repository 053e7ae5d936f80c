#include "dialog_model.h"

#include <cstring>

namespace monkey {

using driver::Cp932;

int ParseSetting(const std::wstring& text) {
  std::string b = Cp932(text);
  size_t i = 0;
  while (i < b.size() && (b[i] == ' ' || (b[i] >= 0x09 && b[i] <= 0x0D))) ++i;
  bool negative = false;
  if (i < b.size() && (b[i] == '+' || b[i] == '-')) negative = b[i++] == '-';
  unsigned value = 0;
  for (; i < b.size() && b[i] >= '0' && b[i] <= '9'; ++i)
    value = value * 10u + unsigned(b[i] - '0');
  return (int)(negative ? 0u - value : value);
}

const kelpo::SettingRule& SettingRule(std::string_view name) {
  for (const kelpo::SettingRule& rule : kelpo::kSettingRules)
    if (rule.name == name) return rule;
  ui::Fail("the engine has no setting " + std::string(name));
}

const kelpo::SettingRule* SettingOf(int control) {
  for (const kelpo::SettingRule& rule : kelpo::kSettingRules)
    if (driver::SettingBox(rule.name) == control) return &rule;
  return nullptr;
}

bool InRange(const kelpo::SettingRule& rule, const std::wstring& text) {
  return kelpo::IsInRange(rule, ParseSetting(text));
}

StartOutcome ExpectedStart(const driver::SettingTexts& settings,
                           const std::vector<std::wstring>& phrases) {
  StartOutcome out;
  out.width = ParseSetting(settings.at("width"));
  out.height = ParseSetting(settings.at("height"));
  // The settings in the table's order, before the phrases.
  for (const kelpo::SettingRule& rule : kelpo::kSettingRules)
    if (!InRange(rule, settings.at(rule.name))) {
      out.warning = driver::SettingWarning(rule.name);
      return out;
    }
  if (phrases.empty())
    out.warning = driver::kNoPhrases;
  else if (phrases.size() > (size_t)kelpo::kMaxPhrases)
    out.warning = driver::kTooMany;
  else
    for (const auto& p : phrases)
      if (std::strlen(Cp932(p).c_str()) > (size_t)out.width) {
        out.warning = driver::kTooLong;
        break;
      }
  return out;
}

HWND OpenBox(const driver::App& app, const std::string& what) {
  // A modal box disables its owner before it is created, so once the input
  // is handled a disabled dialog means a box.
  if (IsWindowEnabled(app.dialog)) return nullptr;
  HWND box = nullptr;
  bool shown = ui::WaitFor(app.dialog, [&] {
    for (HWND h = GetWindow(GetDesktopWindow(), GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
      if (GetWindow(h, GW_OWNER) == app.dialog && IsWindowVisible(h) &&
          ui::ClassName(h) == L"#32770") {
        box = h;
        return true;
      }
    return false;
  });
  ui::Check(shown, what + ": the dialog is disabled but no box shows");
  ui::Check(ui::Responsive(box), what + ": the box answers");
  return box;
}

void CloseBox(const driver::App& app, HWND box, int how, const std::string& what) {
  HWND ok = GetDlgItem(box, IDOK);
  ui::Check(ok != nullptr, what + ": the box has an OK button");
  if (how == 0)
    ui::Click(ok);
  else
    ui::PostKey(ok, how == 1 ? VK_RETURN : VK_ESCAPE);
  ui::Check(ui::WaitFor(app.dialog, [&] { return !IsWindow(box) && IsWindowEnabled(app.dialog); }),
            what + ": the box closes and the dialog is enabled again");
}

void CheckAlive(const driver::App& app, const std::string& what) {
  ui::Check(app.program.Running(), what + ": the program still runs");
  ui::Check(ui::Responsive(app.dialog), what + ": the dialog answers");
}

void SetClipboard(const std::wstring& text) {
  ui::Check(ui::WaitFor([] { return OpenClipboard(nullptr) != FALSE; }, 5000),
            "the clipboard opens");
  EmptyClipboard();
  HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
  std::memcpy(GlobalLock(g), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
  GlobalUnlock(g);
  bool set = SetClipboardData(CF_UNICODETEXT, g) != nullptr;
  CloseClipboard();
  ui::Check(set, "the clipboard takes the text");
}

}  // namespace monkey
