// The process entry. The application itself is theApp (kelpo_app.cpp).
#include <windows.h>

#include "winui/app.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  return winui::AfxWinMain(instance);
}
