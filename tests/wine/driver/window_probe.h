// Shared by the driver and its window-probe DLL.
#pragma once

constexpr unsigned kProbeMagic = 0x4B4D5052;  // marks the probe's WM_NULL and its WM_COPYDATA
// What the WM_NULL asks for (its wParam): the window's icons, message box
// icon and system menu; the layout of the window and its controls in their
// own fonts; what the window paints while minimised; which pixels of a
// control's own painting others paint over.
constexpr unsigned kProbeWindow = kProbeMagic, kProbeLayout = kProbeMagic + 1,
                   kProbeMinimised = kProbeMagic + 2, kProbeCover = kProbeMagic + 3;
