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
int SettingBox(std::string_view name);
// The warning a start with the named setting out of range shows (fails for none).
const wchar_t* SettingWarning(std::string_view name);
// Number box texts by setting name.
using SettingTexts = std::map<std::string, std::wstring>;
// Each setting's initial value, as a new dialog shows it.
SettingTexts InitialSettings();
// For messages: breakage "3", height "14", width "60" (in name order).
std::string Describe(const SettingTexts& texts);
void CheckSettings(const SettingTexts& got, const SettingTexts& want, const std::string& what);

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
  explicit App(const std::wstring& exe, const std::wstring& name = L"kelpo");

  ui::Program program;
  HWND dialog = nullptr;
  std::wstring name;  // the caption of its message boxes

  HWND Control(int id) const;
  std::wstring TextOf(int id) const { return ui::Text(Control(id)); }
  std::vector<std::wstring> Phrases() const { return ui::ListItems(Control(kPhrases)); }
  // Every number box's text; SetSettings changes the boxes it names.
  SettingTexts Settings() const;
  void SetSettings(const SettingTexts& texts) const;
  HWND Focus() const { return ui::FocusOf(program.ThreadId()); }
  void FocusOn(int id) const;
  // Enter (or another key) posted to the focused control.
  void Key(UINT vk) const;
  void Press(int id) const { ui::Click(Control(id)); }
  // A real double-click on a list item in view; the caller waits for its effect.
  void DoubleClickItem(int index) const;
  // Waits until posted input, and what its handlers post in turn, is handled.
  void Settle() const;

  // The one message box now open, checked to carry the program's name.
  ui::Box Warning(const std::string& what) const;
  // Expects a warning with exactly this text and closes it with OK.
  void ExpectWarning(const std::wstring& text, const std::string& what) const;
  // Expects no box at all after the last input was handled.
  void ExpectNoBox(const std::string& what) const;
  void ExpectEnds(const std::string& what);
  // The dialog's big and small icons are each of the system's size for its
  // kind: a small icon scaled from the big one would be the big one's size.
  void ExpectIconSizes(const ui::WindowProbe& probe) const;
};

}  // namespace driver
