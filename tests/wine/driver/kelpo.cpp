#include "kelpo.h"

namespace driver {

const std::vector<std::wstring> kDefaultPhrases = {
    L"なんで買ったんだろう？",
    L"羨ましい",
    L"欲しいｹﾞｰﾑ無い",
    L"ｵﾓｼﾛｸﾅｲ",
    L"何でこんな事に・・",
    L"ドリキャスにしておけばよかった",
    L"ﾁｸｼｮｳ",
    L"買って損したー",
    L"こんなﾊｽﾞじゃなかった",
    L"ヌボって言われた",
};
const wchar_t kTooMany[] = L"入れすぎなんじゃｺﾞﾙｧ!!";
const wchar_t kBadWidth[] = L"横サイズが間違っとるんじゃｺﾞﾙｧ!!";
const wchar_t kBadHeight[] = L"縦サイズが間違っとるんじゃｺﾞﾙｧ!!";
const wchar_t kBadBreakage[] = L"おのれが壊れとるんじゃｺﾞﾙｧ!!";
const wchar_t kNoPhrases[] = L"なんか入れろやｺﾞﾙｧ!!";
const wchar_t kTooLong[] = L"文章が長いんじゃｺﾞﾙｧ!!";
const wchar_t kHelpText[] =
    L"ダイブテキストが出来たら、手作業でコピペするモロ。\n"
    L"後は適当にやってみるモロ。\n"
    L"尚、このツールを使って被った被害はてめぇでなんとかするモロ。";
const wchar_t kAboutCaption[] = L"kelpoのﾊﾞｰｼﾞｮﾝ情報";
const wchar_t kAboutMenuItem[] = L"kelpo のﾊﾞｰｼﾞｮﾝ情報(&A)...";

int SettingBox(std::string_view name) {
  static const std::pair<std::string_view, int> boxes[] = {
      {"width", IDC_WIDTH}, {"height", IDC_HEIGHT}, {"breakage", IDC_BREAKAGE}};
  for (const auto& [setting, id] : boxes)
    if (setting == name) return id;
  ui::Fail("no number box for the setting " + std::string(name));
}

const wchar_t* SettingWarning(std::string_view name) {
  static const std::pair<std::string_view, const wchar_t*> warnings[] = {
      {"width", kBadWidth}, {"height", kBadHeight}, {"breakage", kBadBreakage}};
  for (const auto& [setting, text] : warnings)
    if (setting == name) return text;
  ui::Fail("no warning for the setting " + std::string(name));
}

SettingTexts InitialSettings() {
  SettingTexts texts;
  for (const kelpo::SettingRule& rule : kelpo::kSettingRules)
    texts[rule.name] = std::to_wstring(rule.initial);
  return texts;
}

std::string Describe(const SettingTexts& texts) {
  std::string out;
  for (const auto& [name, text] : texts)
    out += (out.empty() ? "" : ", ") + name + " " + ui::Quoted(text);
  return out;
}

void CheckSettings(const SettingTexts& got, const SettingTexts& want, const std::string& what) {
  for (const auto& [name, text] : want) {
    auto it = got.find(name);
    ui::Check(it != got.end(), what + ": no " + name + " box");
    ui::CheckEq(it->second, text, what + ": the " + name + " box");
  }
  ui::CheckEq((long long)got.size(), (long long)want.size(), what + ": number boxes");
}

SettingTexts App::Settings() const {
  SettingTexts texts;
  for (const kelpo::SettingRule& rule : kelpo::kSettingRules)
    texts[rule.name] = TextOf(SettingBox(rule.name));
  return texts;
}

void App::SetSettings(const SettingTexts& texts) const {
  for (const auto& [name, text] : texts) ui::SetText(Control(SettingBox(name)), text);
}

App::App(const std::wstring& exe, const std::wstring& name) : program(exe), name(name) {
  // Until the dialog shows or the program ends: the first start in a new
  // session also starts Wine's desktop and reads every font.
  dialog = program.WaitWindow(L"#32770", L"KTR");
  ui::Check(ui::Responsive(dialog), "the dialog answers after start");
}

HWND App::Control(int id) const {
  HWND h = GetDlgItem(dialog, id);
  if (!h) ui::Fail("the dialog has no control " + std::to_string(id));
  return h;
}

void App::FocusOn(int id) const {
  ui::MoveFocus(dialog, Control(id));
  ui::WaitUntil(
      dialog, [&] { return Focus() == Control(id); },
      "focus moves to control " + std::to_string(id));
}

void App::Key(UINT vk) const {
  HWND f = Focus();
  ui::Check(f != nullptr, "some control has the focus");
  ui::PostKey(f, vk);
  Settle();
}

void App::DoubleClickItem(int index) const {
  RECT r{};
  HWND list = Control(kPhrases);
  ui::Check(ui::Send(list, LB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&r)) != LB_ERR,
            "item " + std::to_string(index) + " has a rectangle");
  POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  ClientToScreen(list, &p);
  ui::MouseDoubleClick(p);
}

void App::Settle() const {
  // A sent message overtakes posted ones, so a round trip alone does not
  // show that posted input was handled.  A marker posted after it does: the
  // list's horizontal extent, which without WS_HSCROLL shows nothing.  The
  // keys' commands are sent, but handling input may post one more message
  // behind the marker: the WM_CHAR of a posted key, or the IDCANCEL that
  // follows WM_CLOSE from the close box.  So the marker goes round twice.
  static int marker = 0;
  HWND list = Control(kPhrases);
  for (int round = 0; round < 2; ++round) {
    marker = marker % 50 + 1;
    PostMessageW(list, LB_SETHORIZONTALEXTENT, marker, 0);
    ui::WaitUntil(
        list, [&] { return ui::Send(list, LB_GETHORIZONTALEXTENT, 0, 0) == marker; },
        "the dialog handles the posted input");
  }
}

ui::Box App::Warning(const std::string& what) const {
  ui::Box box = ui::WaitBox(dialog, what);
  ui::CheckEq(box.caption, name, what + ": caption of the warning box");
  ui::Check(ui::VisibleButtons(box.hwnd) == std::vector<int>{IDOK},
            what + ": the warning box has one button, OK");
  ui::Check(!IsWindowEnabled(dialog), what + ": the dialog is disabled while the box is open");
  ui::CheckEq(ui::ProbeWindow(box.hwnd, program.ThreadId()).boxIcon, L"warning",
              what + ": the warning box's icon");
  return box;
}

void App::ExpectWarning(const std::wstring& text, const std::string& what) const {
  ui::Box box = Warning(what);
  ui::CheckEq(box.text, text, what + ": text of the warning box");
  ui::Answer(box, IDOK);
  ui::WaitUntil(
      dialog, [&] { return IsWindowEnabled(dialog) != FALSE; },
      what + ": the dialog is enabled again");
}

void App::ExpectNoBox(const std::string& what) const {
  Settle();
  // A box would be open by now: the handler that opens it runs before the
  // dialog's thread can answer; its creation is polled briefly all the same.
  bool appeared = ui::WaitFor([&] { return !ui::OwnedDialogs(dialog).empty(); }, 300);
  if (appeared) {
    ui::Box box = ui::ReadBox(ui::OwnedDialogs(dialog)[0]);
    ui::Fail(what + ": unexpected box " + ui::Quoted(box.caption) + " " + ui::Quoted(box.text));
  }
}

void App::ExpectIconSizes(const ui::WindowProbe& probe) const {
  auto size = [](SIZE s) { return std::to_wstring(s.cx) + L"x" + std::to_wstring(s.cy); };
  ui::CheckEq(size(probe.bigIcon), size(probe.iconSize), "the big icon's size");
  ui::CheckEq(size(probe.smallIcon), size(probe.smallIconSize), "the small icon's size");
}

void App::ExpectEnds(const std::string& what) {
  ui::Check(program.WaitExit(), what + ": the process ends");
}

}  // namespace driver
