#include "ui.h"

#include <cstdio>

#include "window_probe.h"

namespace ui {

std::string utf8(const std::wstring &text) {
  if (text.empty()) return {};
  int n =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), (int)text.size(), nullptr, 0, nullptr, nullptr);
  std::string out(n, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), (int)text.size(), out.data(), n, nullptr, nullptr);
  return out;
}

std::string quoted(const std::wstring &text) {
  std::wstring out = L"\"";
  for (wchar_t c : text) {
    if (c == L'\r')
      out += L"\\r";
    else if (c == L'\n')
      out += L"\\n";
    else if (c == L'\t')
      out += L"\\t";
    else if (c < 0x20) {
      wchar_t buf[8];
      swprintf(buf, 8, L"\\x%02x", (unsigned)c);
      out += buf;
    } else
      out += c;
  }
  return utf8(out + L"\"");
}

void fail(const std::string &what) { throw Failure(what); }

void check(bool ok, const std::string &what) {
  if (!ok) fail(what);
}

void check_eq(const std::wstring &got, const std::wstring &want, const std::string &what) {
  if (got != want) fail(what + ": expected " + quoted(want) + ", got " + quoted(got));
}

void check_eq(long long got, long long want, const std::string &what) {
  if (got != want)
    fail(what + ": expected " + std::to_string(want) + ", got " + std::to_string(got));
}

void check_eq(const std::vector<std::wstring> &got, const std::vector<std::wstring> &want,
              const std::string &what) {
  if (got == want) return;
  std::string msg = what + ": expected " + std::to_string(want.size()) + " items, got " +
                    std::to_string(got.size());
  for (size_t i = 0; i < got.size() || i < want.size(); ++i) {
    std::string g = i < got.size() ? quoted(got[i]) : "(none)";
    std::string w = i < want.size() ? quoted(want[i]) : "(none)";
    msg +=
        "\n    [" + std::to_string(i) + "] " + (g == w ? "  " : "!=") + " got " + g + ", want " + w;
  }
  fail(msg);
}

bool wait_for(const std::function<bool()> &pred, DWORD timeout_ms) {
  DWORD start = GetTickCount();
  for (;;) {
    if (pred()) return true;
    if (GetTickCount() - start > timeout_ms) return false;
    Sleep(1);  // the monkey waits on thousands of these
  }
}

void wait_until(const std::function<bool()> &pred, const std::string &what, DWORD timeout_ms) {
  if (!wait_for(pred, timeout_ms))
    fail(what + " (timed out after " + std::to_string(timeout_ms) + " ms)");
}

bool wait_for(HWND window, const std::function<bool()> &pred, DWORD timeout_ms) {
  // Round trips that find the thread idle, before each further one waits a
  // millisecond: a settle or a box takes two or three.
  constexpr int kQuickTrips = 8;
  DWORD start = GetTickCount();
  for (int trips = 0;; ++trips) {
    if (pred()) return true;
    DWORD spent = GetTickCount() - start;
    if (spent > timeout_ms) return false;
    if (trips >= kQuickTrips) Sleep(1);
    DWORD_PTR result;
    // A hung thread: the check after it decides, then the timeout.
    if (!SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, timeout_ms - spent + 1, &result) &&
        !IsWindow(window))
      Sleep(1);  // gone: pred() may still be waiting for that
  }
}

void wait_until(HWND window, const std::function<bool()> &pred, const std::string &what,
                DWORD timeout_ms) {
  if (!wait_for(window, pred, timeout_ms))
    fail(what + " (timed out after " + std::to_string(timeout_ms) + " ms)");
}

std::wstring windows_path(const std::wstring &path) {
  std::wstring out = path;
  for (auto &c : out)
    if (c == L'/') c = L'\\';
  if (!path.empty() && path[0] == L'/') return L"Z:" + out;
  wchar_t full[MAX_PATH];
  DWORD n = GetFullPathNameW(out.c_str(), MAX_PATH, full, nullptr);
  return n > 0 && n < MAX_PATH ? std::wstring(full, n) : out;
}

Program::Program(const std::wstring &exe) {
  STARTUPINFOW si{};
  si.cb = sizeof si;
  std::wstring cmd = L"\"" + exe + L"\"";
  if (!CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                      &pi_))
    fail("cannot start " + utf8(exe) + " (error " + std::to_string(GetLastError()) + ")");
}

Program::~Program() {
  if (running()) {
    TerminateProcess(pi_.hProcess, 99);
    WaitForSingleObject(pi_.hProcess, kTimeout);
  }
  CloseHandle(pi_.hThread);
  CloseHandle(pi_.hProcess);
}

bool Program::running() const { return WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT; }

bool Program::wait_exit(DWORD timeout_ms) {
  return WaitForSingleObject(pi_.hProcess, timeout_ms) == WAIT_OBJECT_0;
}

namespace {
struct FindArgs {
  DWORD pid;
  const wchar_t *cls;
  const wchar_t *caption;
  HWND found;
};

BOOL CALLBACK find_proc(HWND hwnd, LPARAM lp) {
  auto *a = reinterpret_cast<FindArgs *>(lp);
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  if (pid != a->pid || !IsWindowVisible(hwnd)) return TRUE;
  if (class_name(hwnd) != a->cls || text(hwnd) != a->caption) return TRUE;
  a->found = hwnd;
  return FALSE;
}
}  // namespace

HWND Program::wait_window(const wchar_t *cls, const wchar_t *caption, DWORD timeout_ms) {
  FindArgs args{pid(), cls, caption, nullptr};
  bool ok = wait_for(
      [&] {
        if (!running()) return true;
        EnumWindows(find_proc, reinterpret_cast<LPARAM>(&args));
        return args.found != nullptr;
      },
      timeout_ms);
  if (!args.found)
    fail("no visible window " + utf8(cls) + " " + quoted(caption) +
         (ok ? " (the program ended)" : " (timed out)"));
  return args.found;
}

bool responsive(HWND hwnd, DWORD timeout_ms) {
  DWORD_PTR result = 0;
  return SendMessageTimeoutW(hwnd, WM_NULL, 0, 0, SMTO_NORMAL, timeout_ms, &result) != 0;
}

LRESULT send(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  DWORD_PTR result = 0;
  SetLastError(0);
  if (!SendMessageTimeoutW(hwnd, msg, wp, lp, SMTO_NORMAL, kTimeout, &result) &&
      GetLastError() != 0) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "window %p did not answer message 0x%04x (error %lu)",
                  (void *)hwnd, msg, GetLastError());
    fail(buf);
  }
  return (LRESULT)result;
}

std::wstring class_name(HWND hwnd) {
  wchar_t buf[256] = L"";
  GetClassNameW(hwnd, buf, 256);
  return buf;
}

std::wstring text(HWND hwnd) {
  LRESULT n = send(hwnd, WM_GETTEXTLENGTH, 0, 0);
  std::wstring buf(n + 1, L'\0');
  LRESULT got = send(hwnd, WM_GETTEXT, n + 1, reinterpret_cast<LPARAM>(buf.data()));
  buf.resize(got < 0 ? 0 : got);
  return buf;
}

void set_text(HWND hwnd, const std::wstring &text) {
  send(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

std::vector<std::wstring> list_items(HWND list) {
  std::vector<std::wstring> items;
  LRESULT count = send(list, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    LRESULT n = send(list, LB_GETTEXTLEN, i, 0);
    std::wstring buf(n + 1, L'\0');
    LRESULT got = send(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(buf.data()));
    buf.resize(got < 0 ? 0 : got);
    items.push_back(buf);
  }
  return items;
}

int list_selection(HWND list) { return (int)send(list, LB_GETCURSEL, 0, 0); }

std::pair<int, int> edit_selection(HWND edit) {
  LRESULT r = send(edit, EM_GETSEL, 0, 0);
  return {LOWORD(r), HIWORD(r)};
}

HWND focus_of(DWORD thread_id) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  if (!GetGUIThreadInfo(thread_id, &info)) return nullptr;
  return info.hwndFocus;
}

HWND capture_of(DWORD thread_id) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  if (!GetGUIThreadInfo(thread_id, &info)) return nullptr;
  return info.hwndCapture;
}

void move_focus(HWND dialog, HWND control) {
  PostMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE);
}

void post_key(HWND target, UINT vk) {
  LPARAM scan = (LPARAM)MapVirtualKeyW(vk, MAPVK_VK_TO_VSC) << 16;
  PostMessageW(target, WM_KEYDOWN, vk, 1 | scan);
  PostMessageW(target, WM_KEYUP, vk, 1 | scan | (1u << 30) | (1u << 31));
}

void post_chars(HWND target, const std::wstring &text) {
  for (wchar_t c : text) PostMessageW(target, WM_CHAR, c, 1);
}

namespace {
INPUT key_input(UINT vk, bool up) {
  INPUT in{};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = (WORD)vk;
  in.ki.wScan = (WORD)MapVirtualKeyW(vk, MAPVK_VK_TO_VSC);
  in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  return in;
}

void send_inputs(std::vector<INPUT> inputs) {
  UINT sent = SendInput((UINT)inputs.size(), inputs.data(), sizeof(INPUT));
  check(sent == inputs.size(), "SendInput accepted all events");
}

INPUT mouse_input(POINT p, DWORD flags) {
  INPUT in{};
  in.type = INPUT_MOUSE;
  int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  in.mi.dx = MulDiv(p.x, 65535, w - 1);
  in.mi.dy = MulDiv(p.y, 65535, h - 1);
  in.mi.dwFlags = flags | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  return in;
}
}  // namespace

void real_key(HWND foreground, UINT vk, std::initializer_list<UINT> modifiers) {
  SetForegroundWindow(foreground);
  wait_until([&] { return GetForegroundWindow() == foreground; }, "window came to the foreground");
  std::vector<INPUT> in;
  for (UINT m : modifiers) in.push_back(key_input(m, false));
  in.push_back(key_input(vk, false));
  in.push_back(key_input(vk, true));
  for (auto it = std::rbegin(modifiers); it != std::rend(modifiers); ++it)
    in.push_back(key_input(*it, true));
  send_inputs(in);
}

void mouse_move(POINT p) { send_inputs({mouse_input(p, 0)}); }
void mouse_down(POINT p) { send_inputs({mouse_input(p, MOUSEEVENTF_LEFTDOWN)}); }
void mouse_up(POINT p) { send_inputs({mouse_input(p, MOUSEEVENTF_LEFTUP)}); }

void mouse_click(POINT p) {
  send_inputs({mouse_input(p, 0), mouse_input(p, MOUSEEVENTF_LEFTDOWN),
               mouse_input(p, MOUSEEVENTF_LEFTUP)});
}

void mouse_double_click(POINT p) {
  send_inputs({mouse_input(p, 0), mouse_input(p, MOUSEEVENTF_LEFTDOWN),
               mouse_input(p, MOUSEEVENTF_LEFTUP), mouse_input(p, MOUSEEVENTF_LEFTDOWN),
               mouse_input(p, MOUSEEVENTF_LEFTUP)});
}

POINT centre_of(HWND hwnd) {
  RECT r;
  GetWindowRect(hwnd, &r);
  return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

POINT find_hit(HWND hwnd, LRESULT hit) {
  RECT r;
  GetWindowRect(hwnd, &r);
  for (int y = r.top; y < r.bottom; y += 2)
    for (int x = r.right - 1; x >= r.left; x -= 2)
      if (send(hwnd, WM_NCHITTEST, 0, MAKELPARAM(x, y)) == hit) return {x, y};
  fail("no point of the window frame answers hit test " + std::to_string(hit));
}

void click(HWND button) { PostMessageW(button, BM_CLICK, 0, 0); }

void post_syscommand(HWND hwnd, WPARAM command) { PostMessageW(hwnd, WM_SYSCOMMAND, command, 0); }

namespace {
std::wstring probe_reply;
bool probe_replied = false;

LRESULT CALLBACK probe_receiver(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_COPYDATA) {
    auto *data = reinterpret_cast<const COPYDATASTRUCT *>(lp);
    if (data->dwData == kProbeMagic) {
      probe_reply.assign(static_cast<const wchar_t *>(data->lpData),
                         data->cbData / sizeof(wchar_t));
      probe_replied = true;
      return TRUE;
    }
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}
}  // namespace

WindowProbe probe_window(HWND hwnd, DWORD thread_id) {
  // Beside this program, else where the build put it.
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring dll_path = path;
  dll_path = dll_path.substr(0, dll_path.find_last_of(L'\\') + 1) + L"kelpo-ui-probe.dll";
#ifdef KELPO_UI_PROBE_DLL
  if (GetFileAttributesW(dll_path.c_str()) == INVALID_FILE_ATTRIBUTES) {
    std::string built = KELPO_UI_PROBE_DLL;
    dll_path = windows_path(std::wstring(built.begin(), built.end()));
  }
#endif
  HMODULE dll = LoadLibraryW(dll_path.c_str());
  check(dll != nullptr, "the window probe " + utf8(dll_path) + " loads");
  auto hook_proc =
      reinterpret_cast<HOOKPROC>(reinterpret_cast<void (*)()>(GetProcAddress(dll, "probe_hook")));
  check(hook_proc != nullptr, "the window probe has probe_hook");

  WNDCLASSW wc{};
  wc.lpfnWndProc = probe_receiver;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"kelpo-ui-probe-receiver";
  RegisterClassW(&wc);
  HWND receiver =
      CreateWindowW(wc.lpszClassName, L"", 0, 0, 0, 0, 0, nullptr, nullptr, wc.hInstance, nullptr);
  check(receiver != nullptr, "the probe's receiving window is created");

  HHOOK hook = SetWindowsHookExW(WH_GETMESSAGE, hook_proc, dll, thread_id);
  check(hook != nullptr, "the window probe hooks the program's thread");
  probe_replied = false;
  PostMessageW(hwnd, WM_NULL, kProbeMagic, reinterpret_cast<LPARAM>(receiver));
  bool ok = wait_for([] {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    return probe_replied;
  });
  UnhookWindowsHookEx(hook);
  DestroyWindow(receiver);
  check(ok, "the window probe answers from the program's process");

  WindowProbe probe;
  size_t first = probe_reply.find(L'\n');
  std::wstring icons = probe_reply.substr(0, first);
  check(icons.size() == 9 && icons.compare(0, 6, L"icons ") == 0,
        "the window probe's answer: " + quoted(icons));
  probe.big_icon = icons[6] == L'1';
  probe.small_icon = icons[8] == L'1';
  size_t second = probe_reply.find(L'\n', first + 1);
  std::wstring box = probe_reply.substr(first + 1, second - first - 1);
  check(box.compare(0, 8, L"boxicon ") == 0, "the window probe's answer: " + quoted(box));
  probe.box_icon = box.substr(8);
  size_t at = second + 1;
  while (at < probe_reply.size()) {
    size_t end = probe_reply.find(L'\n', at);
    std::wstring line = probe_reply.substr(at, end - at);
    at = end + 1;
    MenuItem item;
    if (line == L"-") {
      item.separator = true;
    } else {
      size_t tab = line.find(L'\t');
      check(tab != std::wstring::npos, "a menu item could be read: " + quoted(line));
      item.id = (UINT)std::stoul(line.substr(0, tab));
      item.text = line.substr(tab + 1);
    }
    probe.system_menu.push_back(item);
  }
  return probe;
}

namespace {
struct OwnedArgs {
  HWND owner;
  std::vector<HWND> found;
};

BOOL CALLBACK owned_proc(HWND hwnd, LPARAM lp) {
  auto *a = reinterpret_cast<OwnedArgs *>(lp);
  if (GetWindow(hwnd, GW_OWNER) == a->owner && IsWindowVisible(hwnd) &&
      class_name(hwnd) == L"#32770")
    a->found.push_back(hwnd);
  return TRUE;
}
}  // namespace

std::vector<HWND> owned_dialogs(HWND owner) {
  OwnedArgs args{owner, {}};
  EnumWindows(owned_proc, reinterpret_cast<LPARAM>(&args));
  return args.found;
}

Box read_box(HWND hwnd) {
  Box box;
  box.hwnd = hwnd;
  box.caption = text(hwnd);
  if (HWND s = GetDlgItem(hwnd, 0xFFFF)) box.text = text(s);
  return box;
}

Box wait_box(HWND owner, const std::string &what, DWORD timeout_ms) {
  std::vector<HWND> found;
  wait_until(
      owner,
      [&] {
        found = owned_dialogs(owner);
        return !found.empty();
      },
      what + ": a box owned by the dialog appears", timeout_ms);
  check(found.size() == 1, what + ": exactly one box is open");
  // Its contents are set before it is shown; one round trip makes sure.
  responsive(found[0]);
  return read_box(found[0]);
}

std::vector<int> visible_buttons(HWND box) {
  std::vector<int> ids;
  for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if (IsWindowVisible(c) && class_name(c) == L"Button") ids.push_back(GetDlgCtrlID(c));
  return ids;
}

void answer(const Box &box, int button_id) {
  HWND button = GetDlgItem(box.hwnd, button_id);
  check(button != nullptr,
        "box " + quoted(box.caption) + " has button " + std::to_string(button_id));
  click(button);
  // Paced by the box's own thread: once the box is gone, the round trip
  // fails at once and the check after it holds.
  wait_until(
      box.hwnd, [&] { return !IsWindow(box.hwnd) || !IsWindowVisible(box.hwnd); },
      "box " + quoted(box.caption) + " closes");
}

}  // namespace ui
