// The device context of one WM_PAINT: BeginPaint on construction, EndPaint
// on destruction.
#pragma once

#include <windows.h>

#include "winui/wnd.h"

namespace winui {

class CPaintDC {
 public:
  explicit CPaintDC(CWnd* wnd) : m_hWndPainted(wnd->m_hWnd) {
    m_hDC = ::BeginPaint(m_hWndPainted, &m_ps);
  }
  ~CPaintDC() { ::EndPaint(m_hWndPainted, &m_ps); }
  CPaintDC(const CPaintDC&) = delete;
  CPaintDC& operator=(const CPaintDC&) = delete;

  HDC m_hDC;
  PAINTSTRUCT m_ps;

 private:
  HWND m_hWndPainted;
};

}  // namespace winui
