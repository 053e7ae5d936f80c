// A hook DLL that reads what Wine does not answer across processes (the
// system menu, the window's icons) inside the window's own process.  The
// driver installs ProbeHook on the program's thread and posts WM_NULL with
// kProbeMagic and its own window; the answer comes back by WM_COPYDATA:
// "icons <big> <small>" (1 or 0); "boxicon <name>", the system icon that a
// message box shows; then one line per menu item: "-" for a separator, else
// "<id>\t<text>".
#include "window_probe.h"

#include <windows.h>

#include <string>

namespace {

// Wine's message boxes show their icon in the static 0x0440; the system
// icons are shared, so the handle tells which one it is.
const wchar_t *BoxIcon(HWND box) {
  HWND iconStatic = GetDlgItem(box, 0x0440);
  if (!iconStatic) return L"none";
  HICON shown = reinterpret_cast<HICON>(SendMessageW(iconStatic, STM_GETICON, 0, 0));
  if (!shown) return L"none";
  struct Known {
    LPCWSTR id;
    const wchar_t *name;
  };
  const Known known[] = {{IDI_WARNING, L"warning"},
                         {IDI_INFORMATION, L"information"},
                         {IDI_ERROR, L"error"},
                         {IDI_QUESTION, L"question"}};
  for (const auto &k : known)
    if (LoadIconW(nullptr, k.id) == shown) return k.name;
  return L"other";
}

}  // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK ProbeHook(int code, WPARAM wp, LPARAM lp) {
  auto *msg = reinterpret_cast<MSG *>(lp);
  if (code == HC_ACTION && wp == PM_REMOVE && msg->message == WM_NULL &&
      msg->wParam == kProbeMagic) {
    std::wstring out = L"icons ";
    out += SendMessageW(msg->hwnd, WM_GETICON, ICON_BIG, 0) ? L"1 " : L"0 ";
    out += SendMessageW(msg->hwnd, WM_GETICON, ICON_SMALL, 0) ? L"1\n" : L"0\n";
    out += L"boxicon " + std::wstring(BoxIcon(msg->hwnd)) + L"\n";
    if (HMENU menu = GetSystemMenu(msg->hwnd, FALSE)) {
      int count = GetMenuItemCount(menu);
      for (int i = 0; i < count; ++i) {
        wchar_t text[512] = L"";
        MENUITEMINFOW item{};
        item.cbSize = sizeof item;
        item.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STRING;
        item.dwTypeData = text;
        item.cch = 512;
        if (!GetMenuItemInfoW(menu, i, TRUE, &item))
          out += L"?\n";
        else if (item.fType & MFT_SEPARATOR)
          out += L"-\n";
        else
          out += std::to_wstring(item.wID) + L"\t" + text + L"\n";
      }
    }
    COPYDATASTRUCT data{kProbeMagic, DWORD(out.size() * sizeof(wchar_t)), out.data()};
    SendMessageTimeoutW(reinterpret_cast<HWND>(msg->lParam), WM_COPYDATA, 0,
                        reinterpret_cast<LPARAM>(&data), SMTO_NORMAL, 5000, nullptr);
  }
  return CallNextHookEx(nullptr, code, wp, lp);
}
