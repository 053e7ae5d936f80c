// Each setting's accepted range and the value a new dialog shows, as plain
// numbers: the dialog's resource script prints the ranges in its labels.
// Code reads them through kelpo/settings.h's table.
#pragma once

#define KELPO_WIDTH_MINIMUM 30
#define KELPO_WIDTH_MAXIMUM 100
#define KELPO_WIDTH_INITIAL 60

#define KELPO_HEIGHT_MINIMUM 10
#define KELPO_HEIGHT_MAXIMUM 30
#define KELPO_HEIGHT_INITIAL 14

#define KELPO_BREAKAGE_MINIMUM 0
#define KELPO_BREAKAGE_MAXIMUM 9
#define KELPO_BREAKAGE_INITIAL 3
