// Shared by the driver and its window-probe DLL.
#pragma once

constexpr unsigned kProbeMagic = 0x4B4D5052;  // marks the probe's WM_NULL and its WM_COPYDATA
