#include "kelpo_app.h"

#include "kelpo_dlg.h"

BEGIN_MESSAGE_MAP(CKelpoApp, winui::CWinApp)
ON_COMMAND(winui::ID_HELP, CWinApp::OnHelp)
END_MESSAGE_MAP()

CKelpoApp theApp;

BOOL CKelpoApp::InitInstance() {
  CKelpoDlg dialog;
  m_pMainWnd = &dialog;
  dialog.DoModal();
  // No message loop follows: the process ends with the dialog.
  return FALSE;
}
