// A window of the layer: its handle, its message map and the default
// processing that its handlers can fall back on.
#pragma once

#include <windows.h>

#include "winui/message_map.h"

namespace winui {

class CWnd : public CCmdTarget {
 public:
  HWND m_hWnd = nullptr;

 protected:
  // Leaves the message being handled to the dialog manager's default
  // processing once the handler returns.
  void Default() { m_defaultRequested = true; }

  // Base handlers for the map macros: default processing.
  void OnSysCommand(UINT, LPARAM) { Default(); }
  void OnPaint() { Default(); }
  HCURSOR OnQueryDragIcon() {
    Default();
    return nullptr;
  }

  bool m_defaultRequested = false;
};

}  // namespace winui
