#include "kelpo_app.h"

#include "kelpo_dlg.h"

BEGIN_MESSAGE_MAP(CKelpoApp, winui::CWinApp)
  ON_COMMAND(winui::ID_HELP, CWinApp::OnHelp)
END_MESSAGE_MAP()

CKelpoApp theApp;

// No OLE control container and no 3-D control setup: neither template holds
// an OLE control, and the system draws 3-D controls itself.
BOOL CKelpoApp::InitInstance() {
  CKelpoDlg dialog;
  m_pMainWnd = &dialog;
  dialog.DoModal();
  // No message loop follows: the process ends with the dialog.
  return FALSE;
}
