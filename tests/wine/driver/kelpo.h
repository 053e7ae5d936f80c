// kelpo's main dialog as the scenarios see it: the program started, its
// dialog found, its controls by ID, and the texts it shows.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "kelpo/settings.h"
#include "resource.h"
#include "ui.h"

namespace driver {

enum Control : int {
  kStart = IDC_START,
  kOutput = IDC_OUTPUT,
  kPhrases = IDC_PHRASES,
  kInput = IDC_PHRASE_INPUT,
  kRetreat = IDC_RETREAT,
  kClear = IDC_CLEAR,
  kHelpMe = IDC_HELPME,
};

constexpr int kAboutCommand = IDM_ABOUTBOX;

// The number box of the engine's setting called name (fails for none).
// Which box belongs to which setting is written out in the driver, not
// taken from the program, so that a box wired to the wrong setting shows.
int setting_box(std::string_view name);
// The warning a start with the named setting out of range shows (fails for none).
const wchar_t *setting_warning(std::string_view name);
// Number box texts by setting name.
using SettingTexts = std::map<std::string, std::wstring>;
// Each setting's initial value, as a new dialog shows it.
SettingTexts initial_settings();
// For messages: breakage "3", height "14", width "60" (in name order).
std::string describe(const SettingTexts &texts);
void check_settings(const SettingTexts &got, const SettingTexts &want, const std::string &what);

extern const std::vector<std::wstring> kDefaultPhrases;
extern const wchar_t kTooMany[];
extern const wchar_t kBadWidth[];
extern const wchar_t kBadHeight[];
extern const wchar_t kBadBreakage[];
extern const wchar_t kNoPhrases[];
extern const wchar_t kTooLong[];
extern const wchar_t kHelpText[];
extern const wchar_t kAboutCaption[];
extern const wchar_t kAboutMenuItem[];

class App {
 public:
  // Starts exe and waits until its dialog is shown and answers.
  explicit App(const std::wstring &exe, const std::wstring &name = L"kelpo");

  ui::Program program;
  HWND dialog = nullptr;
  std::wstring name;  // the caption of its message boxes

  HWND control(int id) const;
  std::wstring text_of(int id) const { return ui::text(control(id)); }
  std::vector<std::wstring> phrases() const { return ui::list_items(control(kPhrases)); }
  // Every number box's text; set_settings changes the boxes it names.
  SettingTexts settings() const;
  void set_settings(const SettingTexts &texts) const;
  HWND focus() const { return ui::focus_of(program.thread_id()); }
  void focus_on(int id) const;
  // Enter (or another key) posted to the focused control.
  void key(UINT vk) const;
  void press(int id) const { ui::click(control(id)); }
  // A real double-click on a list item in view; the caller waits for its effect.
  void double_click_item(int index) const;
  // Waits until posted input, and what its handlers post in turn, is handled.
  void settle() const;

  // The one message box now open, checked to carry the program's name.
  ui::Box warning(const std::string &what) const;
  // Expects a warning with exactly this text and closes it with OK.
  void expect_warning(const std::wstring &text, const std::string &what) const;
  // Expects no box at all after the last input was handled.
  void expect_no_box(const std::string &what) const;
  void expect_ends(const std::string &what);
};

}  // namespace driver
