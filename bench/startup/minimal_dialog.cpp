// The yardstick for kelpo.exe's start-up: the same dialog template shown by
// DialogBoxParamW with a procedure that does nothing but end it.
#include <windows.h>

#include "resource.h"

namespace {
INT_PTR CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) return TRUE;
  if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    EndDialog(hwnd, LOWORD(wParam));
    return TRUE;
  }
  return FALSE;
}
}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_KELPO_DIALOG), nullptr, Proc, 0);
  return 0;
}
