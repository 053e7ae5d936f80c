// The application object and the process entry around it.
#pragma once

#include <windows.h>

#include <string>

#include "winui/commands.h"
#include "winui/message_map.h"
#include "winui/wnd.h"

namespace winui {

class CWinApp : public CCmdTarget {
 public:
  // Registers the one application object; it must be constructed before
  // AfxWinMain runs, as a static object.
  CWinApp();
  ~CWinApp() override;
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;

  // FALSE skips the message loop and goes straight to ExitInstance.
  virtual BOOL InitInstance();
  virtual int ExitInstance();
  virtual int Run();

  // Opens the help file named after the executable (HELP_FINDER).
  void OnHelp();

  HINSTANCE m_hInstance = nullptr;
  // The executable's file name without extension: the caption of message boxes.
  const wchar_t* m_pszAppName = L"";
  // The executable's path with the extension ".HLP".
  const wchar_t* m_pszHelpFilePath = L"";
  // The window that owns message boxes and the command routing; none once
  // its window is destroyed.
  CWnd* m_pMainWnd = nullptr;

  DECLARE_MESSAGE_MAP()

 private:
  friend int AfxWinMain(HINSTANCE instance);
  void InitNames(HINSTANCE instance);

  std::wstring m_appName;
  std::wstring m_helpFilePath;
  WPARAM m_lastQuitCode = 0;
};

CWinApp* AfxGetApp();
HINSTANCE AfxGetInstanceHandle();

// A modal message box over the main window (or the box it has open), with
// the application's name as caption.
int AfxMessageBox(const wchar_t* text, UINT type = MB_OK);

// The entry sequence: names from the module path, InitInstance, then the
// message loop or ExitInstance. Returns the process's exit code.
int AfxWinMain(HINSTANCE instance);

}  // namespace winui
