// The application object: runs the main dialog, then lets the process end.
#pragma once

#include <windows.h>

#include "winui/app.h"

class CKelpoApp : public winui::CWinApp {
 public:
  BOOL InitInstance() override;

  DECLARE_MESSAGE_MAP()
};

extern CKelpoApp theApp;
