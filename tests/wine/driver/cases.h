// The scenario groups; each CTest test runs one of them in a Wine prefix of
// its own.
#pragma once

#include "suite.h"

void start_group(Suite &suite);     // state after start, system menu, About box, help text
void phrases_group(Suite &suite);   // adding, taking back and clearing phrases
void dive_group(Suite &suite);      // starting runs: warnings and dive text
void keys_group(Suite &suite);      // Enter and Esc per control, the ways to end
void helpfile_group(Suite &suite);  // F1 and the program's name from its file name
// Dive texts with the second they were made in, for dive-exact.sh.
void exact_group(Suite &suite);
// Not a test: a finished dive held on screen for screenshot.sh.
void screenshot_group(Suite &suite);
