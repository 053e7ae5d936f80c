#include "about_dlg.h"

BEGIN_MESSAGE_MAP(CAboutDlg, winui::CDialog)
END_MESSAGE_MAP()

// Binds nothing: OK, Esc and the close box end the box through the base.
void CAboutDlg::DoDataExchange(winui::CDataExchange* pDX) { CDialog::DoDataExchange(pDX); }
