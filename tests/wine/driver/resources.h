// Checks of the resources and imports built into the program, read from its
// file, and what other checks read of them there.
#pragma once

#include <string>

#include "pe.h"
#include "suite.h"

void ResourcesGroup(Suite& suite);

// The program's dialog template id, read from its file.
pe::Dialog ReadProgramDialog(const std::wstring& exe, uint16_t id);
