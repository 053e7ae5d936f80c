// The About box, opened from the main dialog's system menu.
#pragma once

#include "resource.h"
#include "winui/dialog.h"

class CAboutDlg : public winui::CDialog {
 public:
  enum { IDD = IDD_ABOUTBOX };

  CAboutDlg() : CDialog(IDD) {}

 protected:
  void DoDataExchange(winui::CDataExchange* pDX) override;

  DECLARE_MESSAGE_MAP()
};
