// Checks of the resources and imports built into the program, read from its
// file.
#pragma once

#include "suite.h"

void ResourcesGroup(Suite &suite);
