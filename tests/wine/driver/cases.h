// The scenario groups; each CTest test runs one of them in a Wine prefix of
// its own.
#pragma once

#include "suite.h"

void StartGroup(Suite& suite);     // state after start, system menu, About box, help text
void PhrasesGroup(Suite& suite);   // adding, taking back and clearing phrases
void DiveGroup(Suite& suite);      // starting runs: warnings and dive text
void KeysGroup(Suite& suite);      // Enter and Esc per control, the ways to end
void HelpfileGroup(Suite& suite);  // F1 and the program's name from its file name
// The dialogs and boxes at the display scale of the prefix (KELPO_WINE_DPI).
void DpiGroup(Suite& suite);
// Dive texts with the second they were made in, for dive-exact.sh.
void ExactGroup(Suite& suite);
// Not a test: a finished dive held on screen for screenshot.sh.
void ScreenshotGroup(Suite& suite);
