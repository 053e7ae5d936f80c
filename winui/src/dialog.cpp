#include "winui/dialog.h"

#include <cstring>
#include <vector>

#include "centre_window.h"
#include "winui/app.h"

namespace winui {

namespace {

// The innermost running modal dialog: the key filter acts for it alone.
CDialog* innermostModal = nullptr;
// One thread hook serves every nested modal dialog.
HHOOK keyFilterHook = nullptr;

struct TemplatePlacement {
  DWORD style;
  short x;
  short y;
};

// Reads style and position from a classic or an extended dialog template.
bool ReadTemplatePlacement(const BYTE* data, DWORD size, TemplatePlacement& out) {
  WORD version = 0, signature = 0;
  if (size < 22) return false;
  std::memcpy(&version, data, 2);
  std::memcpy(&signature, data + 2, 2);
  const bool extended = version == 1 && signature == 0xFFFF;
  std::memcpy(&out.style, data + (extended ? 12 : 0), 4);
  std::memcpy(&out.x, data + (extended ? 18 : 10), 2);
  std::memcpy(&out.y, data + (extended ? 20 : 12), 2);
  return true;
}

// Walks a classic or an extended dialog template in place: a cursor that
// fails, and stays failed, at the first field past the end.
class TemplateWalk {
 public:
  TemplateWalk(BYTE* data, std::size_t size) : m_data(data), m_size(size) {}

  bool ok() const { return m_ok; }
  std::size_t at() const { return m_at; }
  BYTE* Field(std::size_t bytes) {
    if (!m_ok || bytes > m_size - m_at) {
      m_ok = false;
      return nullptr;
    }
    BYTE* field = m_data + m_at;
    m_at += bytes;
    return field;
  }
  WORD Word() {
    WORD value = 0;
    if (const BYTE* field = Field(2)) std::memcpy(&value, field, 2);
    return value;
  }
  void String() {
    while (m_ok && Word() != 0) {
    }
  }
  // A name or, after 0xFFFF, a number.
  void NameOrNumber() {
    const std::size_t start = m_at;
    const WORD first = Word();
    if (first == 0xFFFF) {
      Word();
    } else if (first != 0) {
      m_at = start;
      String();
    }
  }
  void AlignToDword() { Field((4 - m_at % 4) % 4); }

 private:
  BYTE* m_data;
  std::size_t m_size;
  std::size_t m_at = 0;
  bool m_ok = true;
};

// Gives every control of the template WS_CLIPSIBLINGS, so that each is made
// with it rather than changed after (false, and maybe partly done, for a
// template it cannot read to its end).
bool ClipControlsBySiblings(BYTE* data, std::size_t size) {
  WORD version = 0, signature = 0;
  if (size < 4) return false;
  std::memcpy(&version, data, 2);
  std::memcpy(&signature, data + 2, 2);
  const bool extended = version == 1 && signature == 0xFFFF;
  TemplateWalk walk(data, size);
  if (extended) walk.Field(12);  // version, signature, help ID, extended style
  DWORD style = 0;
  if (const BYTE* field = walk.Field(4)) std::memcpy(&style, field, 4);
  if (!extended) walk.Field(4);  // extended style
  const WORD count = walk.Word();
  walk.Field(8);        // x, y, cx, cy
  walk.NameOrNumber();  // menu
  walk.NameOrNumber();  // class
  walk.String();        // caption
  if (style & DS_SETFONT) {
    walk.Field(extended ? 6 : 2);  // size, and weight, italic, character set
    walk.String();
  }
  for (WORD i = 0; i < count && walk.ok(); ++i) {
    walk.AlignToDword();
    if (extended) walk.Field(8);  // help ID, extended style
    BYTE* itemStyle = walk.Field(4);
    if (!extended) walk.Field(4);  // extended style
    walk.Field(8);                 // x, y, cx, cy
    walk.Field(extended ? 4 : 2);  // ID
    walk.NameOrNumber();           // class
    walk.NameOrNumber();           // text
    walk.Field(walk.Word());       // creation data, after its size
    if (!walk.ok()) return false;
    DWORD controlStyle;
    std::memcpy(&controlStyle, itemStyle, 4);
    controlStyle |= WS_CLIPSIBLINGS;
    std::memcpy(itemStyle, &controlStyle, 4);
  }
  return walk.ok();
}

// Messages whose dialog-procedure result is the message's own result.
bool ReturnsResultDirectly(UINT message) {
  switch (message) {
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_QUERYDRAGICON:
    case WM_INITDIALOG:
      return true;
    default:
      return false;
  }
}

}  // namespace

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, OnOK)
ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

INT_PTR CDialog::DoModal() {
  HINSTANCE instance = AfxGetInstanceHandle();
  if (!instance) instance = ::GetModuleHandleW(nullptr);
  HRSRC found = ::FindResourceW(instance, MAKEINTRESOURCEW(m_nIDTemplate), RT_DIALOG);
  HGLOBAL loaded = found ? ::LoadResource(instance, found) : nullptr;
  const void* dialogTemplate = loaded ? ::LockResource(loaded) : nullptr;
  TemplatePlacement placement;
  if (!dialogTemplate || !ReadTemplatePlacement(static_cast<const BYTE*>(dialogTemplate),
                                                ::SizeofResource(instance, found), placement)) {
    return -1;
  }
  m_bCentreOnOpen = placement.x == 0 && placement.y == 0 &&
                    !(placement.style & (DS_CENTER | DS_CENTERMOUSE | DS_ABSALIGN));

  // Its controls made clipped by their siblings (HandleInitDialog), in a
  // copy: the resource itself is read-only.
  const BYTE* bytes = static_cast<const BYTE*>(dialogTemplate);
  std::vector<BYTE> copy(bytes, bytes + ::SizeofResource(instance, found));
  m_bClipAfterCreation = !ClipControlsBySiblings(copy.data(), copy.size());
  if (!m_bClipAfterCreation) dialogTemplate = copy.data();

  CWinApp* app = AfxGetApp();
  HWND owner = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
  if (!owner && app && app->m_pMainWnd && app->m_pMainWnd != this) owner = app->m_pMainWnd->m_hWnd;

  m_pOuterModal = innermostModal;
  innermostModal = this;
  const bool ownsHook = !keyFilterHook;
  if (ownsHook) {
    keyFilterHook = ::SetWindowsHookExW(WH_MSGFILTER, KeyFilter, nullptr, ::GetCurrentThreadId());
  }

  // DialogBox disables the owner while the dialog runs.
  const INT_PTR result =
      ::DialogBoxIndirectParamW(instance, static_cast<LPCDLGTEMPLATEW>(dialogTemplate), owner,
                                DialogProc, reinterpret_cast<LPARAM>(this));

  if (ownsHook && keyFilterHook) {
    ::UnhookWindowsHookEx(keyFilterHook);
    keyFilterHook = nullptr;
  }
  innermostModal = m_pOuterModal;
  m_pOuterModal = nullptr;
  // Also when the window was never created: a dialog that has ended is no main window.
  if (app && app->m_pMainWnd == this) app->m_pMainWnd = nullptr;
  return result;
}

void CDialog::EndDialog(int nResult) { ::EndDialog(m_hWnd, nResult); }

BOOL CDialog::UpdateData(BOOL bSaveAndValidate) {
  CDataExchange exchange(this, bSaveAndValidate);
  DoDataExchange(&exchange);
  return exchange.m_bFailed ? FALSE : TRUE;
}

void CDialog::DoDataExchange(CDataExchange*) {}

BOOL CDialog::OnInitDialog() {
  if (!UpdateData(FALSE)) {
    EndDialog(-1);
    return FALSE;
  }
  return TRUE;
}

void CDialog::OnOK() {
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

INT_PTR CALLBACK CDialog::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* dialog = reinterpret_cast<CDialog*>(lParam);
    ::SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
    dialog->m_hWnd = hwnd;
    return dialog->HandleInitDialog();
  }
  auto* dialog = reinterpret_cast<CDialog*>(::GetWindowLongPtrW(hwnd, DWLP_USER));
  if (!dialog) return FALSE;  // messages before WM_INITDIALOG
  if (message == WM_NCDESTROY) {
    CWinApp* app = AfxGetApp();
    if (app && app->m_pMainWnd == dialog) {
      app->m_pMainWnd = nullptr;
      ::PostQuitMessage(0);
    }
    ::SetWindowLongPtrW(hwnd, DWLP_USER, 0);
    dialog->m_hWnd = nullptr;
    return FALSE;
  }
  return dialog->HandleMessage(message, wParam, lParam);
}

INT_PTR CDialog::HandleInitDialog() {
  // Controls paint in the template's z-order: where two rectangles meet
  // and rounding to pixels makes them overlap (a label's bottom row on the
  // box below it), the control above keeps its pixels whichever paints last.
  if (m_bClipAfterCreation) {
    for (HWND c = ::GetWindow(m_hWnd, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT))
      ::SetWindowLongPtrW(c, GWL_STYLE, ::GetWindowLongPtrW(c, GWL_STYLE) | WS_CLIPSIBLINGS);
  }
  RECT before, after;
  ::GetWindowRect(m_hWnd, &before);
  const BOOL result = OnInitDialog();
  ::GetWindowRect(m_hWnd, &after);
  if (m_bCentreOnOpen && ::EqualRect(&before, &after)) CentreWindow(m_hWnd);
  return result;
}

INT_PTR CDialog::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  // F1 arrives as ID_HELP from the key filter; the system's WM_HELP would
  // also come with Shift or Ctrl held.
  if (message == WM_HELP) return TRUE;

  LRESULT result = 0;
  const bool outerDefault = m_defaultRequested;  // a nested modal loop may dispatch here
  m_defaultRequested = false;
  bool handled = RouteMessage(message, wParam, lParam, result) && !m_defaultRequested;
  m_defaultRequested = outerDefault;
  if (!handled && message == WM_COMMAND) {
    if (CWinApp* app = AfxGetApp()) handled = app->RouteMessage(message, wParam, lParam, result);
  }
  if (!handled) return FALSE;
  if (ReturnsResultDirectly(message)) return static_cast<INT_PTR>(result);
  ::SetWindowLongPtrW(m_hWnd, DWLP_MSGRESULT, result);
  return TRUE;
}

LRESULT CALLBACK CDialog::KeyFilter(int code, WPARAM wParam, LPARAM lParam) {
  if (code == MSGF_DIALOGBOX && innermostModal &&
      innermostModal->FilterKey(*reinterpret_cast<const MSG*>(lParam))) {
    return TRUE;
  }
  return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

// The commands are sent, as the dialog manager sends them: a handler then
// sees the dialog as it was when the key was pressed, before any keys typed
// after it. A handler's own modal loop nests inside the hook, which lets
// every window but this dialog's pass.
bool CDialog::FilterKey(const MSG& msg) {
  if (msg.message != WM_KEYDOWN || !m_hWnd) return false;
  if (msg.hwnd != m_hWnd && !::IsChild(m_hWnd, msg.hwnd)) return false;
  // Disabled while a box of its own is open: such keys are not the dialog's.
  if (!::IsWindowEnabled(m_hWnd)) return false;

  HWND focus = ::GetFocus();
  if (focus != m_hWnd && !::IsChild(m_hWnd, focus)) focus = nullptr;
  const LRESULT wants =
      focus ? ::SendMessageW(focus, WM_GETDLGCODE, msg.wParam, reinterpret_cast<LPARAM>(&msg)) : 0;

  switch (msg.wParam) {
    case VK_RETURN: {
      // A focused push button is clicked however the focus got there. Wine's
      // dialog manager clicks it only when Tab or WM_NEXTDLGCTL moved the
      // focus; after a mouse click or BM_CLICK it sends IDOK instead (pinned
      // by the keys group's "Enter on ... focused by the mouse" cases).
      if (wants & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
        SendCommand(::GetDlgCtrlID(focus), focus);
        return true;
      }
      if (wants & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE)) return false;
      // Asked now, not at start: the program may have moved the default since.
      const DWORD defId = static_cast<DWORD>(::SendMessageW(m_hWnd, DM_GETDEFID, 0, 0));
      const int defaultId = HIWORD(defId) == DC_HASDEFID ? LOWORD(defId) : IDOK;
      HWND button = ::GetDlgItem(m_hWnd, defaultId);
      if (!button || ::IsWindowEnabled(button)) SendCommand(defaultId, button);
      return true;
    }
    case VK_ESCAPE: {
      // Always the dialog's, in a multi-line edit too (which says it wants
      // every key: left to it, Esc would reach the dialog only by a detour).
      HWND cancel = ::GetDlgItem(m_hWnd, IDCANCEL);
      if (!cancel || ::IsWindowEnabled(cancel)) SendCommand(IDCANCEL, cancel);
      return true;
    }
    case VK_F1:
      if (::GetKeyState(VK_SHIFT) < 0 || ::GetKeyState(VK_CONTROL) < 0 ||
          ::GetKeyState(VK_MENU) < 0) {
        return false;
      }
      ::SendMessageW(m_hWnd, WM_COMMAND, ID_HELP, 0);
      return true;
    default:
      return false;
  }
}

void CDialog::SendCommand(int id, HWND control) {
  ::SendMessageW(m_hWnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(control));
}

}  // namespace winui
