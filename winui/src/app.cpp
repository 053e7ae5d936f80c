#include "winui/app.h"

#include <cassert>

namespace winui {

namespace {

CWinApp* theOneApp = nullptr;

std::wstring ModulePath(HINSTANCE instance) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetModuleFileNameW(instance, &path[0], static_cast<DWORD>(path.size()));
    if (length == 0) return std::wstring();
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

// Where the file name starts, and where its extension starts (or npos).
std::size_t FileNameStart(const std::wstring& path) {
  const std::size_t slash = path.find_last_of(L"\\/:");
  return slash == std::wstring::npos ? 0 : slash + 1;
}

std::size_t ExtensionStart(const std::wstring& path) {
  const std::size_t dot = path.find_last_of(L'.');
  return dot == std::wstring::npos || dot < FileNameStart(path) ? std::wstring::npos : dot;
}

}  // namespace

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
END_MESSAGE_MAP()

CWinApp::CWinApp() {
  assert(!theOneApp);
  theOneApp = this;
}

CWinApp::~CWinApp() {
  if (theOneApp == this) theOneApp = nullptr;
}

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::ExitInstance() { return static_cast<int>(m_lastQuitCode); }

int CWinApp::Run() {
  MSG msg;
  while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
  m_lastQuitCode = msg.wParam;
  return ExitInstance();
}

void CWinApp::OnHelp() {
  HWND owner = m_pMainWnd ? m_pMainWnd->m_hWnd : nullptr;
  ::WinHelpW(owner, m_pszHelpFilePath, HELP_FINDER, 0);
}

void CWinApp::InitNames(HINSTANCE instance) {
  m_hInstance = instance;
  const std::wstring path = ModulePath(instance);
  const std::size_t nameStart = FileNameStart(path);
  const std::size_t extension = ExtensionStart(path);
  m_appName = path.substr(
      nameStart, extension == std::wstring::npos ? std::wstring::npos : extension - nameStart);
  m_helpFilePath = path.substr(0, extension) + L".HLP";
  m_pszAppName = m_appName.c_str();
  m_pszHelpFilePath = m_helpFilePath.c_str();
}

CWinApp* AfxGetApp() { return theOneApp; }

HINSTANCE AfxGetInstanceHandle() { return theOneApp ? theOneApp->m_hInstance : nullptr; }

int AfxMessageBox(const wchar_t* text, UINT type) {
  CWinApp* app = AfxGetApp();
  HWND owner = app && app->m_pMainWnd ? app->m_pMainWnd->m_hWnd : nullptr;
  // A box opened while the main window has another box open belongs on top.
  if (owner) owner = ::GetLastActivePopup(owner);
  return ::MessageBoxW(owner, text, app ? app->m_pszAppName : L"", type);
}

int AfxWinMain(HINSTANCE instance) {
  CWinApp* app = AfxGetApp();
  if (!app) return -1;
  app->InitNames(instance);
  if (!app->InitInstance()) return app->ExitInstance();
  return app->Run();
}

}  // namespace winui
