// Wrappers of dialog controls: each holds the control's handle, owns nothing
// and sends one message per call. Bound to their controls by DDX_Control.
#pragma once

#include <windows.h>

#include <cassert>

namespace winui {

class CListBox {
 public:
  HWND m_hWnd = nullptr;

  int GetCount() const { return static_cast<int>(Send(LB_GETCOUNT, 0, 0)); }
  int GetCurSel() const { return static_cast<int>(Send(LB_GETCURSEL, 0, 0)); }
  int GetTextLen(int index) const { return static_cast<int>(Send(LB_GETTEXTLEN, index, 0)); }
  // text must hold GetTextLen(index) + 1 characters.
  int GetText(int index, wchar_t* text) const {
    return static_cast<int>(Send(LB_GETTEXT, index, reinterpret_cast<LPARAM>(text)));
  }
  // Inserts at index without sorting, also in an LBS_SORT list.
  int InsertString(int index, const wchar_t* text) {
    return static_cast<int>(Send(LB_INSERTSTRING, index, reinterpret_cast<LPARAM>(text)));
  }
  int DeleteString(int index) { return static_cast<int>(Send(LB_DELETESTRING, index, 0)); }
  void ResetContent() { Send(LB_RESETCONTENT, 0, 0); }
  // Off, the list neither paints nor sets its scroll bar until it is on again.
  void SetRedraw(bool redraw) { Send(WM_SETREDRAW, redraw ? TRUE : FALSE, 0); }

 private:
  LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) const {
    assert(::IsWindow(m_hWnd));
    return ::SendMessageW(m_hWnd, message, wParam, lParam);
  }
};

class CEdit {
 public:
  HWND m_hWnd = nullptr;

  int GetTextLength() const { return static_cast<int>(Send(WM_GETTEXTLENGTH, 0, 0)); }
  // Copies at most size - 1 characters and a NUL.
  int GetText(wchar_t* text, int size) const {
    return static_cast<int>(Send(WM_GETTEXT, size, reinterpret_cast<LPARAM>(text)));
  }
  void SetText(const wchar_t* text) { Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)); }
  // end -1 selects to the end of the text.
  void SetSel(int start, int end) { Send(EM_SETSEL, start, end); }
  void ScrollCaret() { Send(EM_SCROLLCARET, 0, 0); }
  void SetFocus() {
    assert(::IsWindow(m_hWnd));
    ::SetFocus(m_hWnd);
  }

 private:
  LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) const {
    assert(::IsWindow(m_hWnd));
    return ::SendMessageW(m_hWnd, message, wParam, lParam);
  }
};

}  // namespace winui
