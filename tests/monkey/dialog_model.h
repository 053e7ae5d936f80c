// What kelpo's dialog must show, worked out from what was put into it (the
// engine's checks on the texts it is handed), and a few driver helpers
// (boxes, the clipboard) fast enough for thousands of actions in a row.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "dive_text.h"
#include "kelpo.h"
#include "kelpo/settings.h"
#include "ui.h"

namespace monkey {

// A number box's text as the engine reads it.
int ParseSetting(const std::wstring& text);
// The engine's range and default for the named setting (fails for none).
const kelpo::SettingRule& SettingRule(std::string_view name);
// The setting whose number box the control is; nullptr for any other control.
const kelpo::SettingRule* SettingOf(int control);
// Whether the box's text is a value the setting takes.
bool InRange(const kelpo::SettingRule& rule, const std::wstring& text);

// The outcome a start must have: a warning (its text), or a dive text of
// width × height.
struct StartOutcome {
  const wchar_t* warning = nullptr;
  int width = 0, height = 0;
};
// settings: every number box's text, by setting name.
StartOutcome ExpectedStart(const driver::SettingTexts& settings,
                           const std::vector<std::wstring>& phrases);

// The box the dialog is disabled for, once visible; nullptr if the dialog
// is enabled (no box).  Fails if the dialog stays disabled with no box.
HWND OpenBox(const driver::App& app, const std::string& what);
// Closes a box with OK, Enter or Esc (how: 0, 1, 2) and waits until the
// dialog is enabled again.
void CloseBox(const driver::App& app, HWND box, int how, const std::string& what);
// The hang check: the dialog answers a sent message within 10 s and the
// program still runs.
void CheckAlive(const driver::App& app, const std::string& what);

void SetClipboard(const std::wstring& text);

}  // namespace monkey
