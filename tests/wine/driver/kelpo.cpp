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

int setting_box(std::string_view name) {
  static const std::pair<std::string_view, int> boxes[] = {
      {"width", IDC_WIDTH}, {"height", IDC_HEIGHT}, {"breakage", IDC_BREAKAGE}};
  for (const auto &[setting, id] : boxes)
    if (setting == name) return id;
  ui::fail("no number box for the setting " + std::string(name));
}

const wchar_t *setting_warning(std::string_view name) {
  static const std::pair<std::string_view, const wchar_t *> warnings[] = {
      {"width", kBadWidth}, {"height", kBadHeight}, {"breakage", kBadBreakage}};
  for (const auto &[setting, text] : warnings)
    if (setting == name) return text;
  ui::fail("no warning for the setting " + std::string(name));
}

SettingTexts initial_settings() {
  SettingTexts texts;
  for (const kelpo::SettingRule &rule : kelpo::kSettingRules)
    texts[rule.name] = std::to_wstring(rule.initial);
  return texts;
}

std::string describe(const SettingTexts &texts) {
  std::string out;
  for (const auto &[name, text] : texts)
    out += (out.empty() ? "" : ", ") + name + " " + ui::quoted(text);
  return out;
}

void check_settings(const SettingTexts &got, const SettingTexts &want, const std::string &what) {
  for (const auto &[name, text] : want) {
    auto it = got.find(name);
    ui::check(it != got.end(), what + ": no " + name + " box");
    ui::check_eq(it->second, text, what + ": the " + name + " box");
  }
  ui::check_eq((long long)got.size(), (long long)want.size(), what + ": number boxes");
}

SettingTexts App::settings() const {
  SettingTexts texts;
  for (const kelpo::SettingRule &rule : kelpo::kSettingRules)
    texts[rule.name] = text_of(setting_box(rule.name));
  return texts;
}

void App::set_settings(const SettingTexts &texts) const {
  for (const auto &[name, text] : texts) ui::set_text(control(setting_box(name)), text);
}

App::App(const std::wstring &exe, const std::wstring &name) : program(exe), name(name) {
  dialog = program.wait_window(L"#32770", L"KTR");
  ui::check(ui::responsive(dialog), "the dialog answers after start");
}

HWND App::control(int id) const {
  HWND h = GetDlgItem(dialog, id);
  if (!h) ui::fail("the dialog has no control " + std::to_string(id));
  return h;
}

void App::focus_on(int id) const {
  ui::move_focus(dialog, control(id));
  ui::wait_until(
      dialog, [&] { return focus() == control(id); },
      "focus moves to control " + std::to_string(id));
}

void App::key(UINT vk) const {
  HWND f = focus();
  ui::check(f != nullptr, "some control has the focus");
  ui::post_key(f, vk);
  settle();
}

void App::double_click_item(int index) const {
  RECT r{};
  HWND list = control(kPhrases);
  ui::check(ui::send(list, LB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&r)) != LB_ERR,
            "item " + std::to_string(index) + " has a rectangle");
  POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  ClientToScreen(list, &p);
  ui::mouse_double_click(p);
}

void App::settle() const {
  // A sent message overtakes posted ones, so a round trip alone does not
  // show that posted input was handled.  A marker posted after it does: the
  // list's horizontal extent, which without WS_HSCROLL shows nothing.  The
  // keys' commands are sent, but handling input may post one more message
  // behind the marker: the WM_CHAR of a posted key, or the IDCANCEL that
  // follows WM_CLOSE from the close box.  So the marker goes round twice.
  static int marker = 0;
  HWND list = control(kPhrases);
  for (int round = 0; round < 2; ++round) {
    marker = marker % 50 + 1;
    PostMessageW(list, LB_SETHORIZONTALEXTENT, marker, 0);
    ui::wait_until(
        list, [&] { return ui::send(list, LB_GETHORIZONTALEXTENT, 0, 0) == marker; },
        "the dialog handles the posted input");
  }
}

ui::Box App::warning(const std::string &what) const {
  ui::Box box = ui::wait_box(dialog, what);
  ui::check_eq(box.caption, name, what + ": caption of the warning box");
  ui::check(ui::visible_buttons(box.hwnd) == std::vector<int>{IDOK},
            what + ": the warning box has one button, OK");
  ui::check(!IsWindowEnabled(dialog), what + ": the dialog is disabled while the box is open");
  ui::check_eq(ui::probe_window(box.hwnd, program.thread_id()).box_icon, L"warning",
               what + ": the warning box's icon");
  return box;
}

void App::expect_warning(const std::wstring &text, const std::string &what) const {
  ui::Box box = warning(what);
  ui::check_eq(box.text, text, what + ": text of the warning box");
  ui::answer(box, IDOK);
  ui::wait_until(
      dialog, [&] { return IsWindowEnabled(dialog) != FALSE; },
      what + ": the dialog is enabled again");
}

void App::expect_no_box(const std::string &what) const {
  settle();
  // A box would be open by now: the handler that opens it runs before the
  // dialog's thread can answer; its creation is polled briefly all the same.
  bool appeared = ui::wait_for([&] { return !ui::owned_dialogs(dialog).empty(); }, 300);
  if (appeared) {
    ui::Box box = ui::read_box(ui::owned_dialogs(dialog)[0]);
    ui::fail(what + ": unexpected box " + ui::quoted(box.caption) + " " + ui::quoted(box.text));
  }
}

void App::expect_ends(const std::string &what) {
  ui::check(program.wait_exit(), what + ": the process ends");
}

}  // namespace driver
