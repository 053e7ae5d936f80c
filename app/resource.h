// Resource identifiers of the program, by kind. Included by the resource
// script too, so only #define lines outside the RC_INVOKED check.
#pragma once

// System-menu commands: multiples of 16 below the system's own (0xF000).
#define IDM_ABOUTBOX 0x0010

// Dialog templates.
#define IDD_ABOUTBOX 100
#define IDD_KELPO_DIALOG 102

// Strings.
#define IDS_ABOUTBOX 101

// Icons.
#define IDR_MAINFRAME 128

// Controls of IDD_KELPO_DIALOG.
#define IDC_START 1001
#define IDC_OUTPUT 1003
#define IDC_WIDTH 1004
#define IDC_HEIGHT 1005
#define IDC_BREAKAGE 1006
#define IDC_PHRASES 1007
#define IDC_PHRASE_INPUT 1008
#define IDC_RETREAT 1009
#define IDC_CLEAR 1010
#define IDC_HELPME 1011

#ifndef RC_INVOKED
#include <windows.h>

#include "winui/commands.h"

namespace resource_check {

constexpr bool AllDistinct(const int* ids, int count) {
  for (int i = 0; i < count; ++i) {
    for (int j = i + 1; j < count; ++j) {
      if (ids[i] == ids[j]) return false;
    }
  }
  return true;
}

// Templates share one name space among themselves, and so do strings and
// icons; commands share WM_COMMAND with the dialog manager's IDOK and
// IDCANCEL and the dialog layer's help command.
constexpr int kDialogs[] = {IDD_ABOUTBOX, IDD_KELPO_DIALOG};
constexpr int kCommands[] = {IDOK,        IDCANCEL,   winui::ID_HELP, IDC_START,   IDC_OUTPUT,
                             IDC_WIDTH,   IDC_HEIGHT, IDC_BREAKAGE,   IDC_PHRASES, IDC_PHRASE_INPUT,
                             IDC_RETREAT, IDC_CLEAR,  IDC_HELPME};

static_assert(AllDistinct(kDialogs, sizeof kDialogs / sizeof kDialogs[0]),
              "two templates share an ID");
static_assert(AllDistinct(kCommands, sizeof kCommands / sizeof kCommands[0]),
              "two commands share an ID");
static_assert(IDM_ABOUTBOX % 16 == 0 && IDM_ABOUTBOX < 0xF000, "not a usable system-menu command");

}  // namespace resource_check
#endif
