// A hook DLL that reads what Wine does not answer across processes (the
// system menu, the window's icons, fonts, what a window paints) inside the
// window's own process.  The driver installs ProbeHook on the program's
// thread and posts WM_NULL with a request (window_probe.h) and its own
// window; the answer comes back by WM_COPYDATA, one item a line.
// kProbeWindow: "icons <big width> <big height> <small width> <small
// height> <icon width> <icon height> <small icon width> <small icon
// height>", each icon's size (0 0 for none) and the system's icon sizes
// in the program's process; "boxicon <name>", the
// system icon that a message box shows; then one line per menu item: "-"
// for a separator, else "<id>\t<text>".
// kProbeLayout: "window <dpi> <font height> <character height>
// <base x> <base y> <client width> <client height> <edge x> <edge y>
// <buttons from>", with the dialog base units of the window's font
// measured as the dialog manager documents them and whether its buttons are
// the common controls' of version 6 (6) or the system's own (5); then per child "<id> <style>
// <left> <top> <right> <bottom> <client width> <client height> <text width> <text height> <wrapped
// width> <wrapped height> <class>", its rectangle in the window's client area and its text's extent
// in its own font, as one block and broken into lines at the control's width. kProbeMinimised:
// minimises the window, makes it paint, restores it and answers "minimised <iconic> <hooked>
// <drawn> <x> <y> <client width> <client height> <icon width> <icon height>": whether the program's
// import of DrawIcon could be followed and was called while it painted,
// where it drew the icon, its client area then, the system's icon size.
// kProbeCover: "cover <controls>", then "ink <index> <pixels>" per child in
// z-order, the pixels it paints when it is the only child in the window
// that differ from the window without any child, and "covered <when>
// <index> <pixels> <left> <top> <right> <bottom>" for each child some of
// whose own pixels show otherwise in the whole window, with the box around
// them: when -2 as the window was, -1 after it repainted everything, k
// after child k alone repainted.
#include "window_probe.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

// Wine's message boxes show their icon in the static 0x0440; the system
// icons are shared, so the handle tells which one it is.
const wchar_t* BoxIcon(HWND box) {
  HWND iconStatic = GetDlgItem(box, 0x0440);
  if (!iconStatic) return L"none";
  HICON shown = reinterpret_cast<HICON>(SendMessageW(iconStatic, STM_GETICON, 0, 0));
  if (!shown) return L"none";
  struct Known {
    LPCWSTR id;
    const wchar_t* name;
  };
  const Known known[] = {{IDI_WARNING, L"warning"},
                         {IDI_INFORMATION, L"information"},
                         {IDI_ERROR, L"error"},
                         {IDI_QUESTION, L"question"}};
  for (const auto& k : known)
    if (LoadIconW(nullptr, k.id) == shown) return k.name;
  return L"other";
}

std::wstring Numbers(std::initializer_list<long> values) {
  std::wstring out;
  for (long v : values) out += (out.empty() ? L"" : L" ") + std::to_wstring(v);
  return out;
}

// Whose buttons the window has: 5 for user32's own class, 6 for the one
// that the common controls of version 6 register (for the program, through
// its manifest), -1 when it has no button.
long ButtonsFrom(HWND hwnd) {
  for (HWND c = GetWindow(hwnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    wchar_t cls[64] = L"", path[MAX_PATH] = L"";
    GetClassNameW(c, cls, 64);
    if (lstrcmpiW(cls, L"Button") != 0) continue;
    GetModuleFileNameW(reinterpret_cast<HMODULE>(GetClassLongPtrW(c, GCLP_HMODULE)), path,
                       MAX_PATH);
    CharLowerW(path);
    const std::wstring file = path, user32 = L"\\user32.dll";
    const bool system = file.size() >= user32.size() &&
                        file.compare(file.size() - user32.size(), user32.size(), user32) == 0;
    return system ? 5 : 6;
  }
  return -1;
}

std::wstring Layout(HWND hwnd) {
  HDC dc = GetDC(hwnd);
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0));
  LOGFONTW lf{};
  GetObjectW(font ? font : GetStockObject(SYSTEM_FONT), sizeof lf, &lf);
  HGDIOBJ old = SelectObject(dc, font ? font : GetStockObject(SYSTEM_FONT));
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  SIZE letters{};
  const wchar_t alphabet[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  GetTextExtentPoint32W(dc, alphabet, 52, &letters);
  SelectObject(dc, old);
  RECT client{};
  GetClientRect(hwnd, &client);
  std::wstring out =
      L"window " +
      Numbers({GetDeviceCaps(dc, LOGPIXELSY), lf.lfHeight, tm.tmHeight, (letters.cx / 26 + 1) / 2,
               tm.tmHeight, client.right, client.bottom, GetSystemMetrics(SM_CXEDGE),
               GetSystemMetrics(SM_CYEDGE), ButtonsFrom(hwnd)}) +
      L"\n";
  for (HWND c = GetWindow(hwnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    RECT r{}, inside{};
    GetWindowRect(c, &r);
    MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&r), 2);
    GetClientRect(c, &inside);
    wchar_t cls[64] = L"", text[1024] = L"";
    GetClassNameW(c, cls, 64);
    GetWindowTextW(c, text, 1024);
    const LONG style = GetWindowLongW(c, GWL_STYLE);
    // The text as one block: its widest line and all its lines.
    // The text as one block (its widest line, all its lines), and broken
    // into lines at the control's width as a word-wrapping static breaks it.
    RECT extent{}, wrapped{0, 0, inside.right, 0};
    if (text[0]) {
      HFONT own = reinterpret_cast<HFONT>(SendMessageW(c, WM_GETFONT, 0, 0));
      HGDIOBJ before = SelectObject(dc, own ? own : GetStockObject(SYSTEM_FONT));
      UINT flags = DT_CALCRECT | DT_EXPANDTABS;
      if (lstrcmpiW(cls, L"Static") == 0 && (style & SS_NOPREFIX)) flags |= DT_NOPREFIX;
      DrawTextW(dc, text, -1, &extent, flags);
      DrawTextW(dc, text, -1, &wrapped, flags | DT_WORDBREAK);
      SelectObject(dc, before);
    }
    out += Numbers({GetDlgCtrlID(c), style, r.left, r.top, r.right, r.bottom, inside.right,
                    inside.bottom, extent.right - extent.left, extent.bottom - extent.top,
                    wrapped.right - wrapped.left, wrapped.bottom - wrapped.top}) +
           L" " + cls + L"\n";
  }
  ReleaseDC(hwnd, dc);
  return out;
}

// Where the program's own code asks for an icon to be drawn: its import of
// DrawIcon is pointed here while the probe makes it paint.
struct DrawnIcon {
  bool drawn = false;
  int x = 0, y = 0;
};
DrawnIcon drawnIcon;
BOOL(WINAPI* realDrawIcon)(HDC, int, int, HICON) = DrawIcon;

BOOL WINAPI RecordedDrawIcon(HDC dc, int x, int y, HICON shown) {
  drawnIcon = {true, x, y};
  return realDrawIcon(dc, x, y, shown);
}

// Points the entry of the program's import table that holds from at to
// instead; false when the program does not import from.
bool RedirectImport(void* from, void* to) {
  auto* base = reinterpret_cast<BYTE*>(GetModuleHandleW(nullptr));
  auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
  auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (!dir.VirtualAddress) return false;
  for (auto* d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); d->Name;
       ++d)
    for (auto* t = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk); t->u1.Function; ++t)
      if (reinterpret_cast<void*>(t->u1.Function) == from) {
        DWORD protection;
        VirtualProtect(&t->u1.Function, sizeof t->u1.Function, PAGE_READWRITE, &protection);
        t->u1.Function = reinterpret_cast<ULONG_PTR>(to);
        VirtualProtect(&t->u1.Function, sizeof t->u1.Function, protection, &protection);
        return true;
      }
  return false;
}

std::wstring Minimised(HWND hwnd) {
  // Minimised here, in the window's own thread, so that nothing the system
  // does between two messages restores it before it has painted. A
  // minimised window may have no client area to invalidate, so the paint
  // message is sent.
  void* real = reinterpret_cast<void*>(realDrawIcon);
  void* recorder = reinterpret_cast<void*>(RecordedDrawIcon);
  const bool hooked = RedirectImport(real, recorder);
  drawnIcon = {};
  ShowWindow(hwnd, SW_MINIMIZE);
  const bool iconic = IsIconic(hwnd) != FALSE;
  SendMessageW(hwnd, WM_PAINT, 0, 0);
  RECT client{};
  GetClientRect(hwnd, &client);
  if (hooked) RedirectImport(recorder, real);
  ShowWindow(hwnd, SW_RESTORE);
  return L"minimised " +
         Numbers({iconic ? 1 : 0, hooked ? 1 : 0, drawnIcon.drawn ? 1 : 0, drawnIcon.x, drawnIcon.y,
                  client.right, client.bottom, GetSystemMetrics(SM_CXICON),
                  GetSystemMetrics(SM_CYICON)}) +
         L"\n";
}

using Pixels = std::vector<DWORD>;

// The window's client area as it shows, its children's pixels too: a DC
// without DCX_CLIPCHILDREN reads them.
Pixels Capture(HWND hwnd, SIZE size) {
  Pixels out(size_t(size.cx) * size.cy);
  HDC dc = GetDCEx(hwnd, nullptr, DCX_CACHE);
  HDC copy = CreateCompatibleDC(dc);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = size.cx;
  info.bmiHeader.biHeight = -size.cy;  // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  if (HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0)) {
    HGDIOBJ old = SelectObject(copy, bitmap);
    BitBlt(copy, 0, 0, size.cx, size.cy, dc, 0, 0, SRCCOPY);
    GdiFlush();
    std::memcpy(out.data(), bits, out.size() * sizeof(DWORD));
    SelectObject(copy, old);
    DeleteObject(bitmap);
  }
  DeleteDC(copy);
  ReleaseDC(hwnd, dc);
  return out;
}

void RepaintAll(HWND hwnd) {
  RedrawWindow(hwnd, nullptr, nullptr,
               RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

// Everything happens here, in the window's thread between two of its
// messages: no timer, caret blink or input can paint in between.
std::wstring Cover(HWND hwnd) {
  RECT client{};
  GetClientRect(hwnd, &client);
  const SIZE size{client.right, client.bottom};
  std::vector<HWND> children;
  std::vector<POINT> homes;
  for (HWND c = GetWindow(hwnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    RECT r{};
    GetWindowRect(c, &r);
    MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&r), 2);
    children.push_back(c);
    homes.push_back({r.left, r.top});
  }
  // Out of the client area rather than hidden: hiding would move the focus.
  auto place = [&](size_t i, bool home) {
    SetWindowPos(children[i], nullptr, home ? homes[i].x : size.cx + 1000,
                 home ? homes[i].y : size.cy + 1000, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
  };

  HideCaret(nullptr);
  RedrawWindow(hwnd, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);  // what is still due
  const Pixels shown = Capture(hwnd, size);

  for (size_t i = 0; i < children.size(); ++i) place(i, false);
  RepaintAll(hwnd);
  const Pixels bare = Capture(hwnd, size);
  // Each child's own pixels: offset and colour.
  std::vector<std::vector<std::pair<size_t, DWORD>>> ink(children.size());
  for (size_t i = 0; i < children.size(); ++i) {
    place(i, true);
    RepaintAll(hwnd);
    const Pixels alone = Capture(hwnd, size);
    for (size_t p = 0; p < alone.size(); ++p)
      if (alone[p] != bare[p]) ink[i].push_back({p, alone[p]});
    place(i, false);
  }
  for (size_t i = 0; i < children.size(); ++i) place(i, true);
  RepaintAll(hwnd);

  std::wstring out = L"cover " + std::to_wstring(children.size()) + L"\n";
  for (size_t i = 0; i < children.size(); ++i)
    out += L"ink " + Numbers({long(i), long(ink[i].size())}) + L"\n";
  auto check = [&](long when, const Pixels& shot) {
    for (size_t i = 0; i < children.size(); ++i) {
      long count = 0;
      RECT box{size.cx, size.cy, 0, 0};
      for (const auto& [p, colour] : ink[i]) {
        if (shot[p] == colour) continue;
        const long x = long(p % size.cx), y = long(p / size.cx);
        ++count;
        box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
               std::max(box.bottom, y + 1)};
      }
      if (count > 0)
        out += L"covered " +
               Numbers({when, long(i), count, box.left, box.top, box.right, box.bottom}) + L"\n";
    }
  };
  check(-2, shown);
  check(-1, Capture(hwnd, size));
  for (size_t i = 0; i < children.size(); ++i) {
    RedrawWindow(children[i], nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
    check(long(i), Capture(hwnd, size));
  }
  ShowCaret(nullptr);
  return out;
}

// An icon's width and height, from its mask (twice as tall as the icon
// when it has no colour bitmap); 0 0 for none.
SIZE IconSize(HICON icon) {
  ICONINFO info{};
  if (!icon || !GetIconInfo(icon, &info)) return SIZE{0, 0};
  BITMAP mask{};
  GetObjectW(info.hbmMask, sizeof mask, &mask);
  SIZE size{mask.bmWidth, info.hbmColor ? mask.bmHeight : mask.bmHeight / 2};
  DeleteObject(info.hbmMask);
  if (info.hbmColor) DeleteObject(info.hbmColor);
  return size;
}

std::wstring WindowItems(HWND hwnd) {
  const SIZE big = IconSize(reinterpret_cast<HICON>(SendMessageW(hwnd, WM_GETICON, ICON_BIG, 0)));
  const SIZE small =
      IconSize(reinterpret_cast<HICON>(SendMessageW(hwnd, WM_GETICON, ICON_SMALL, 0)));
  std::wstring out = L"icons " +
                     Numbers({big.cx, big.cy, small.cx, small.cy, GetSystemMetrics(SM_CXICON),
                              GetSystemMetrics(SM_CYICON), GetSystemMetrics(SM_CXSMICON),
                              GetSystemMetrics(SM_CYSMICON)}) +
                     L"\n";
  out += L"boxicon " + std::wstring(BoxIcon(hwnd)) + L"\n";
  if (HMENU menu = GetSystemMenu(hwnd, FALSE)) {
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
  return out;
}

}  // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK ProbeHook(int code, WPARAM wp, LPARAM lp) {
  auto* msg = reinterpret_cast<MSG*>(lp);
  if (code == HC_ACTION && wp == PM_REMOVE && msg->message == WM_NULL &&
      (msg->wParam == kProbeWindow || msg->wParam == kProbeLayout ||
       msg->wParam == kProbeMinimised || msg->wParam == kProbeCover)) {
    std::wstring out = msg->wParam == kProbeLayout      ? Layout(msg->hwnd)
                       : msg->wParam == kProbeMinimised ? Minimised(msg->hwnd)
                       : msg->wParam == kProbeCover     ? Cover(msg->hwnd)
                                                        : WindowItems(msg->hwnd);
    COPYDATASTRUCT data{kProbeMagic, DWORD(out.size() * sizeof(wchar_t)), out.data()};
    SendMessageTimeoutW(reinterpret_cast<HWND>(msg->lParam), WM_COPYDATA, 0,
                        reinterpret_cast<LPARAM>(&data), SMTO_NORMAL, 5000, nullptr);
  }
  return CallNextHookEx(nullptr, code, wp, lp);
}
