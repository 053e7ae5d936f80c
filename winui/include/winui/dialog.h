// Modal dialogs from templates, and the binding of controls to wrappers.
//
// Keys, whatever the dialog manager underneath does by default:
//   Enter  on a focused push button clicks it; in a control that wants it
//          (a multi-line edit with ES_WANTRETURN) it stays a key; anywhere
//          else the dialog's default button at that moment (DM_GETDEFID),
//          or IDOK.
//   Esc    IDCANCEL, in a multi-line edit too.
//   F1     with no Shift, Ctrl or Alt: the command ID_HELP. WM_HELP is ignored.
// Commands the dialog's map does not handle go on to the application's map.
// Controls paint in the template's z-order: each is clipped by those above
// it (WS_CLIPSIBLINGS), so where rectangles meet, the earlier one shows.
#pragma once

#include <windows.h>

#include "winui/message_map.h"
#include "winui/wnd.h"

namespace winui {

class CDataExchange {
 public:
  CDataExchange(CWnd* dialog, BOOL saveAndValidate)
      : m_pDlgWnd(dialog), m_bSaveAndValidate(saveAndValidate) {}

  // Marks the exchange as failed; UpdateData then returns FALSE.
  void Fail() { m_bFailed = true; }

  CWnd* m_pDlgWnd;
  BOOL m_bSaveAndValidate;
  bool m_bFailed = false;
};

// Binds a wrapper (anything with an m_hWnd) to the dialog's control nID.
template <class Control>
void DDX_Control(CDataExchange* pDX, int nIDC, Control& control) {
  if (control.m_hWnd) return;
  control.m_hWnd = ::GetDlgItem(pDX->m_pDlgWnd->m_hWnd, nIDC);
  if (!control.m_hWnd) pDX->Fail();
}

class CDialog : public CWnd {
 public:
  explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr)
      : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd) {}
  ~CDialog() override = default;
  CDialog(const CDialog&) = delete;
  CDialog& operator=(const CDialog&) = delete;

  // Runs the dialog over its owner (the parent, else the application's main
  // window) and returns the end code; -1 when it cannot be shown.
  INT_PTR DoModal();
  void EndDialog(int nResult);
  // Runs DoDataExchange; FALSE when a control could not be bound.
  BOOL UpdateData(BOOL bSaveAndValidate = TRUE);

 protected:
  virtual void DoDataExchange(CDataExchange* pDX);
  // Binds the controls. Return FALSE when the focus has been set.
  virtual BOOL OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();

  DECLARE_MESSAGE_MAP()

 private:
  static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK KeyFilter(int code, WPARAM wParam, LPARAM lParam);
  INT_PTR HandleInitDialog();
  INT_PTR HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  bool FilterKey(const MSG& msg);
  void SendCommand(int id, HWND control);

  UINT m_nIDTemplate;
  CWnd* m_pParentWnd;
  bool m_bCentreOnOpen = false;
  bool m_bClipAfterCreation = false;  // the template could not be given the style
  CDialog* m_pOuterModal = nullptr;
};

}  // namespace winui
