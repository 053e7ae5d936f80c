#include "ui.h"

#include <cstdio>
#include <cwchar>
#include <sstream>

#include "window_probe.h"

namespace ui {

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return {};
  int n =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), (int)text.size(), nullptr, 0, nullptr, nullptr);
  std::string out(n, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), (int)text.size(), out.data(), n, nullptr, nullptr);
  return out;
}

std::string Quoted(const std::wstring& text) {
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
  return Utf8(out + L"\"");
}

void Fail(const std::string& what) { throw Failure(what); }

void Check(bool ok, const std::string& what) {
  if (!ok) Fail(what);
}

void CheckEq(const std::wstring& got, const std::wstring& want, const std::string& what) {
  if (got != want) Fail(what + ": expected " + Quoted(want) + ", got " + Quoted(got));
}

void CheckEq(long long got, long long want, const std::string& what) {
  if (got != want)
    Fail(what + ": expected " + std::to_string(want) + ", got " + std::to_string(got));
}

void CheckEq(const std::vector<std::wstring>& got, const std::vector<std::wstring>& want,
             const std::string& what) {
  if (got == want) return;
  std::string msg = what + ": expected " + std::to_string(want.size()) + " items, got " +
                    std::to_string(got.size());
  for (size_t i = 0; i < got.size() || i < want.size(); ++i) {
    std::string g = i < got.size() ? Quoted(got[i]) : "(none)";
    std::string w = i < want.size() ? Quoted(want[i]) : "(none)";
    msg +=
        "\n    [" + std::to_string(i) + "] " + (g == w ? "  " : "!=") + " got " + g + ", want " + w;
  }
  Fail(msg);
}

bool WaitFor(const std::function<bool()>& pred, DWORD timeoutMs) {
  DWORD start = GetTickCount();
  for (;;) {
    if (pred()) return true;
    if (GetTickCount() - start > timeoutMs) return false;
    Sleep(1);  // the monkey waits on thousands of these
  }
}

void WaitUntil(const std::function<bool()>& pred, const std::string& what, DWORD timeoutMs) {
  if (!WaitFor(pred, timeoutMs))
    Fail(what + " (timed out after " + std::to_string(timeoutMs) + " ms)");
}

bool WaitFor(HWND window, const std::function<bool()>& pred, DWORD timeoutMs) {
  // Round trips that find the thread idle, before each further one waits a
  // millisecond: a settle or a box takes two or three.
  constexpr int kQuickTrips = 8;
  DWORD start = GetTickCount();
  for (int trips = 0;; ++trips) {
    if (pred()) return true;
    DWORD spent = GetTickCount() - start;
    if (spent > timeoutMs) return false;
    if (trips >= kQuickTrips) Sleep(1);
    DWORD_PTR result;
    // A hung thread: the check after it decides, then the timeout.
    if (!SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, timeoutMs - spent + 1, &result) &&
        !IsWindow(window))
      Sleep(1);  // gone: pred() may still be waiting for that
  }
}

void WaitUntil(HWND window, const std::function<bool()>& pred, const std::string& what,
               DWORD timeoutMs) {
  if (!WaitFor(window, pred, timeoutMs))
    Fail(what + " (timed out after " + std::to_string(timeoutMs) + " ms)");
}

std::wstring WindowsPath(const std::wstring& path) {
  std::wstring out = path;
  for (auto& c : out)
    if (c == L'/') c = L'\\';
  if (!path.empty() && path[0] == L'/') return L"Z:" + out;
  wchar_t full[MAX_PATH];
  DWORD n = GetFullPathNameW(out.c_str(), MAX_PATH, full, nullptr);
  return n > 0 && n < MAX_PATH ? std::wstring(full, n) : out;
}

void WaitForDesktop() {
  static bool ready = false;
  if (ready || !GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version")) return;
  // Wine starts the desktop for the first program of a session that asks
  // for a window and gives it 10 s to become idle. A program that asks
  // after those 10 s (a busy machine), or while another program's start of
  // it is still under way (two programs asking at once: the second desktop
  // process ends at once, finding the desktop taken), goes on before the
  // desktop has its display driver, gets none itself and can make no
  // window ("The explorer process failed to start"). So it is started here,
  // before this process or a program it starts asks for a window, and
  // waited for without a limit (a harness's timeout ends a wait that hangs).
  wchar_t dir[MAX_PATH];
  UINT n = GetSystemDirectoryW(dir, MAX_PATH);
  Check(n > 0 && n < MAX_PATH, "no system folder");
  std::wstring exe = std::wstring(dir, n) + L"\\explorer.exe";
  std::wstring cmd = L"\"" + exe + L"\" /desktop";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                      &pi))
    Fail("cannot start Wine's desktop (error " + std::to_string(GetLastError()) + ")");
  // Returns once it first waits for input, or ends.
  WaitForInputIdle(pi.hProcess, INFINITE);
  const bool ended = WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0;
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  if (ended) {
    // The session had a desktop already: its own process is waited for.
    DWORD pid = 0;
    GetWindowThreadProcessId(GetDesktopWindow(), &pid);
    HANDLE owner = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    Check(owner != nullptr, "the desktop's process cannot be opened");
    WaitForInputIdle(owner, INFINITE);
    CloseHandle(owner);
  }
  ready = true;
}

Program::Program(const std::wstring& exe) {
  WaitForDesktop();
  STARTUPINFOW si{};
  si.cb = sizeof si;
  std::wstring cmd = L"\"" + exe + L"\"";
  if (!CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                      &pi_)) {
    const DWORD error = GetLastError();
    // 1359 under Wine: the new process ended before any of its code ran.
    Fail("cannot start " + Utf8(exe) + " (error " + std::to_string(error) + ")");
  }
}

Program::~Program() {
  if (Running()) {
    TerminateProcess(pi_.hProcess, 99);
    WaitForSingleObject(pi_.hProcess, kTimeout);
  }
  CloseHandle(pi_.hThread);
  CloseHandle(pi_.hProcess);
}

bool Program::Running() const { return WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT; }

bool Program::WaitExit(DWORD timeoutMs) {
  return WaitForSingleObject(pi_.hProcess, timeoutMs) == WAIT_OBJECT_0;
}

namespace {
struct FindArgs {
  DWORD pid;
  const wchar_t* cls;
  const wchar_t* caption;
  HWND found;
};

BOOL CALLBACK FindProc(HWND hwnd, LPARAM lp) {
  auto* a = reinterpret_cast<FindArgs*>(lp);
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  if (pid != a->pid || !IsWindowVisible(hwnd)) return TRUE;
  if (ClassName(hwnd) != a->cls || Text(hwnd) != a->caption) return TRUE;
  a->found = hwnd;
  return FALSE;
}
}  // namespace

HWND Program::WaitWindow(const wchar_t* cls, const wchar_t* caption, DWORD timeoutMs) {
  FindArgs args{Pid(), cls, caption, nullptr};
  bool ok = WaitFor(
      [&] {
        if (!Running()) return true;
        EnumWindows(FindProc, reinterpret_cast<LPARAM>(&args));
        return args.found != nullptr;
      },
      timeoutMs);
  if (!args.found)
    Fail("no visible window " + Utf8(cls) + " " + Quoted(caption) +
         (ok ? " (the program ended)" : " (timed out)"));
  return args.found;
}

bool Responsive(HWND hwnd, DWORD timeoutMs) {
  DWORD_PTR result = 0;
  return SendMessageTimeoutW(hwnd, WM_NULL, 0, 0, SMTO_NORMAL, timeoutMs, &result) != 0;
}

LRESULT Send(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  DWORD_PTR result = 0;
  SetLastError(0);
  if (!SendMessageTimeoutW(hwnd, msg, wp, lp, SMTO_NORMAL, kTimeout, &result) &&
      GetLastError() != 0) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "window %p did not answer message 0x%04x (error %lu)",
                  (void*)hwnd, msg, GetLastError());
    Fail(buf);
  }
  return (LRESULT)result;
}

std::wstring ClassName(HWND hwnd) {
  wchar_t buf[256] = L"";
  GetClassNameW(hwnd, buf, 256);
  return buf;
}

std::wstring Text(HWND hwnd) {
  LRESULT n = Send(hwnd, WM_GETTEXTLENGTH, 0, 0);
  std::wstring buf(n + 1, L'\0');
  LRESULT got = Send(hwnd, WM_GETTEXT, n + 1, reinterpret_cast<LPARAM>(buf.data()));
  buf.resize(got < 0 ? 0 : got);
  return buf;
}

void SetText(HWND hwnd, const std::wstring& text) {
  Send(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

std::vector<std::wstring> ListItems(HWND list) {
  std::vector<std::wstring> items;
  LRESULT count = Send(list, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    LRESULT n = Send(list, LB_GETTEXTLEN, i, 0);
    std::wstring buf(n + 1, L'\0');
    LRESULT got = Send(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(buf.data()));
    buf.resize(got < 0 ? 0 : got);
    items.push_back(buf);
  }
  return items;
}

int ListSelection(HWND list) { return (int)Send(list, LB_GETCURSEL, 0, 0); }

std::pair<int, int> EditSelection(HWND edit) {
  LRESULT r = Send(edit, EM_GETSEL, 0, 0);
  return {LOWORD(r), HIWORD(r)};
}

HWND FocusOf(DWORD threadId) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  if (!GetGUIThreadInfo(threadId, &info)) return nullptr;
  return info.hwndFocus;
}

HWND CaptureOf(DWORD threadId) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  if (!GetGUIThreadInfo(threadId, &info)) return nullptr;
  return info.hwndCapture;
}

void MoveFocus(HWND dialog, HWND control) {
  PostMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE);
}

void PostKey(HWND target, UINT vk) {
  LPARAM scan = (LPARAM)MapVirtualKeyW(vk, MAPVK_VK_TO_VSC) << 16;
  PostMessageW(target, WM_KEYDOWN, vk, 1 | scan);
  PostMessageW(target, WM_KEYUP, vk, 1 | scan | (1u << 30) | (1u << 31));
}

void PostChars(HWND target, const std::wstring& text) {
  for (wchar_t c : text) PostMessageW(target, WM_CHAR, c, 1);
}

namespace {
INPUT KeyInput(UINT vk, bool up) {
  INPUT in{};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = (WORD)vk;
  in.ki.wScan = (WORD)MapVirtualKeyW(vk, MAPVK_VK_TO_VSC);
  in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  return in;
}

void SendInputs(std::vector<INPUT> inputs) {
  UINT sent = SendInput((UINT)inputs.size(), inputs.data(), sizeof(INPUT));
  Check(sent == inputs.size(), "SendInput accepted all events");
}

INPUT MouseInput(POINT p, DWORD flags) {
  INPUT in{};
  in.type = INPUT_MOUSE;
  int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  in.mi.dx = MulDiv(p.x, 65535, w - 1);
  in.mi.dy = MulDiv(p.y, 65535, h - 1);
  in.mi.dwFlags = flags | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  return in;
}
}  // namespace

void RealKey(HWND foreground, UINT vk, std::initializer_list<UINT> modifiers) {
  SetForegroundWindow(foreground);
  WaitUntil([&] { return GetForegroundWindow() == foreground; }, "window came to the foreground");
  std::vector<INPUT> in;
  for (UINT m : modifiers) in.push_back(KeyInput(m, false));
  in.push_back(KeyInput(vk, false));
  in.push_back(KeyInput(vk, true));
  for (auto it = std::rbegin(modifiers); it != std::rend(modifiers); ++it)
    in.push_back(KeyInput(*it, true));
  SendInputs(in);
}

void MouseMove(POINT p) { SendInputs({MouseInput(p, 0)}); }
void MouseDown(POINT p) { SendInputs({MouseInput(p, MOUSEEVENTF_LEFTDOWN)}); }
void MouseUp(POINT p) { SendInputs({MouseInput(p, MOUSEEVENTF_LEFTUP)}); }

void MouseClick(POINT p) {
  SendInputs(
      {MouseInput(p, 0), MouseInput(p, MOUSEEVENTF_LEFTDOWN), MouseInput(p, MOUSEEVENTF_LEFTUP)});
}

void MouseDoubleClick(POINT p) {
  SendInputs({MouseInput(p, 0), MouseInput(p, MOUSEEVENTF_LEFTDOWN),
              MouseInput(p, MOUSEEVENTF_LEFTUP), MouseInput(p, MOUSEEVENTF_LEFTDOWN),
              MouseInput(p, MOUSEEVENTF_LEFTUP)});
}

POINT CentreOf(HWND hwnd) {
  RECT r;
  GetWindowRect(hwnd, &r);
  return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

POINT FindHit(HWND hwnd, LRESULT hit) {
  RECT r;
  GetWindowRect(hwnd, &r);
  for (int y = r.top; y < r.bottom; y += 2)
    for (int x = r.right - 1; x >= r.left; x -= 2)
      if (Send(hwnd, WM_NCHITTEST, 0, MAKELPARAM(x, y)) == hit) return {x, y};
  Fail("no point of the window frame answers hit test " + std::to_string(hit));
}

void Click(HWND button) { PostMessageW(button, BM_CLICK, 0, 0); }

void PostSyscommand(HWND hwnd, WPARAM command) { PostMessageW(hwnd, WM_SYSCOMMAND, command, 0); }

namespace {
std::wstring probeReply;
bool probeReplied = false;

LRESULT CALLBACK ProbeReceiver(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_COPYDATA) {
    auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lp);
    if (data->dwData == kProbeMagic) {
      probeReply.assign(static_cast<const wchar_t*>(data->lpData), data->cbData / sizeof(wchar_t));
      probeReplied = true;
      return TRUE;
    }
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

// Asks the probe DLL, hooked into the window's thread, for what it reads
// there (window_probe.h) and returns its answer.
std::wstring ProbeRequest(HWND hwnd, DWORD threadId, unsigned request) {
  // Beside this program, else where the build put it.
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring dllPath = path;
  dllPath = dllPath.substr(0, dllPath.find_last_of(L'\\') + 1) + L"kelpo-ui-probe.dll";
#ifdef KELPO_UI_PROBE_DLL
  if (GetFileAttributesW(dllPath.c_str()) == INVALID_FILE_ATTRIBUTES) {
    std::string built = KELPO_UI_PROBE_DLL;
    dllPath = WindowsPath(std::wstring(built.begin(), built.end()));
  }
#endif
  HMODULE dll = LoadLibraryW(dllPath.c_str());
  Check(dll != nullptr, "the window probe " + Utf8(dllPath) + " loads");
  auto hookProc =
      reinterpret_cast<HOOKPROC>(reinterpret_cast<void (*)()>(GetProcAddress(dll, "ProbeHook")));
  Check(hookProc != nullptr, "the window probe has ProbeHook");

  WNDCLASSW wc{};
  wc.lpfnWndProc = ProbeReceiver;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"kelpo-ui-probe-receiver";
  RegisterClassW(&wc);
  HWND receiver =
      CreateWindowW(wc.lpszClassName, L"", 0, 0, 0, 0, 0, nullptr, nullptr, wc.hInstance, nullptr);
  Check(receiver != nullptr, "the probe's receiving window is created");

  HHOOK hook = SetWindowsHookExW(WH_GETMESSAGE, hookProc, dll, threadId);
  Check(hook != nullptr, "the window probe hooks the program's thread");
  probeReplied = false;
  PostMessageW(hwnd, WM_NULL, request, reinterpret_cast<LPARAM>(receiver));
  bool ok = WaitFor([] {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    return probeReplied;
  });
  UnhookWindowsHookEx(hook);
  DestroyWindow(receiver);
  Check(ok, "the window probe answers from the program's process");

  return probeReply;
}
}  // namespace

WindowProbe ProbeWindow(HWND hwnd, DWORD threadId) {
  const std::wstring reply = ProbeRequest(hwnd, threadId, kProbeWindow);
  WindowProbe probe;
  size_t first = reply.find(L'\n');
  std::wstring icons = reply.substr(0, first);
  long n[8];
  Check(std::swscanf(icons.c_str(), L"icons %ld %ld %ld %ld %ld %ld %ld %ld", &n[0], &n[1], &n[2],
                     &n[3], &n[4], &n[5], &n[6], &n[7]) == 8,
        "the window probe's answer: " + Quoted(icons));
  probe.bigIcon = SIZE{n[0], n[1]};
  probe.smallIcon = SIZE{n[2], n[3]};
  probe.iconSize = SIZE{n[4], n[5]};
  probe.smallIconSize = SIZE{n[6], n[7]};
  size_t second = reply.find(L'\n', first + 1);
  std::wstring box = reply.substr(first + 1, second - first - 1);
  Check(box.compare(0, 8, L"boxicon ") == 0, "the window probe's answer: " + Quoted(box));
  probe.boxIcon = box.substr(8);
  size_t at = second + 1;
  while (at < reply.size()) {
    size_t end = reply.find(L'\n', at);
    std::wstring line = reply.substr(at, end - at);
    at = end + 1;
    MenuItem item;
    if (line == L"-") {
      item.separator = true;
    } else {
      size_t tab = line.find(L'\t');
      Check(tab != std::wstring::npos, "a menu item could be read: " + Quoted(line));
      item.id = (UINT)std::stoul(line.substr(0, tab));
      item.text = line.substr(tab + 1);
    }
    probe.systemMenu.push_back(item);
  }
  return probe;
}

namespace {
// The numbers of a probe's line after its first word; fails unless there
// are count of them.
std::vector<long> ProbeNumbers(std::wistringstream& line, size_t count, const std::string& what) {
  std::vector<long> values(count);
  for (long& v : values) line >> v;
  Check(!line.fail(), "the window probe's answer: " + what);
  return values;
}
}  // namespace

WindowLayout ProbeLayout(HWND hwnd, DWORD threadId) {
  std::wistringstream reply(ProbeRequest(hwnd, threadId, kProbeLayout));
  std::wstring first, line;
  std::getline(reply, line);
  std::wistringstream head(line);
  head >> first;
  Check(first == L"window", "the window probe's layout answer: " + Quoted(line));
  std::vector<long> v = ProbeNumbers(head, 10, Quoted(line));
  WindowLayout layout;
  layout.dpi = v[0], layout.fontHeight = v[1], layout.charHeight = v[2];
  layout.baseX = v[3], layout.baseY = v[4];
  layout.client = {v[5], v[6]};
  layout.edge = {v[7], v[8]};
  layout.buttonsFrom = int(v[9]);
  while (std::getline(reply, line)) {
    if (line.empty()) continue;
    std::wistringstream item(line);
    std::vector<long> c = ProbeNumbers(item, 12, Quoted(line));
    ControlLayout control;
    control.id = int(c[0]);
    control.style = DWORD(c[1]);
    control.rect = {c[2], c[3], c[4], c[5]};
    control.client = {c[6], c[7]};
    control.text = {c[8], c[9]};
    control.wrapped = {c[10], c[11]};
    item >> control.windowClass;
    layout.controls.push_back(control);
  }
  return layout;
}

MinimisedPaint ProbeMinimised(HWND hwnd, DWORD threadId) {
  std::wistringstream reply(ProbeRequest(hwnd, threadId, kProbeMinimised));
  std::wstring first;
  reply >> first;
  Check(first == L"minimised", "the window probe's answer on the minimised window");
  std::vector<long> v = ProbeNumbers(reply, 9, "the minimised window");
  MinimisedPaint paint;
  paint.iconic = v[0] != 0;
  paint.hooked = v[1] != 0;
  paint.drawn = v[2] != 0;
  paint.at = {v[3], v[4]};
  paint.client = {v[5], v[6]};
  paint.icon = {v[7], v[8]};
  return paint;
}

WindowCover ProbeCover(HWND hwnd, DWORD threadId) {
  std::wistringstream reply(ProbeRequest(hwnd, threadId, kProbeCover));
  std::wstring word, line;
  std::getline(reply, line);
  std::wistringstream head(line);
  head >> word;
  Check(word == L"cover", "the window probe's cover answer: " + Quoted(line));
  WindowCover cover;
  cover.ink.resize(ProbeNumbers(head, 1, Quoted(line))[0]);
  while (std::getline(reply, line)) {
    if (line.empty()) continue;
    std::wistringstream item(line);
    item >> word;
    if (word == L"ink") {
      std::vector<long> v = ProbeNumbers(item, 2, Quoted(line));
      Check(v[0] >= 0 && size_t(v[0]) < cover.ink.size(), "the probe's control " + Quoted(line));
      cover.ink[v[0]] = v[1];
    } else {
      Check(word == L"covered", "the window probe's cover answer: " + Quoted(line));
      std::vector<long> v = ProbeNumbers(item, 7, Quoted(line));
      const long count = long(cover.ink.size());
      Check(v[0] >= -2 && v[0] < count && v[1] >= 0 && v[1] < count,
            "the probe's controls " + Quoted(line));
      cover.covered.push_back({int(v[0]), int(v[1]), v[2], {v[3], v[4], v[5], v[6]}});
    }
  }
  return cover;
}

namespace {
struct OwnedArgs {
  HWND owner;
  std::vector<HWND> found;
};

BOOL CALLBACK OwnedProc(HWND hwnd, LPARAM lp) {
  auto* a = reinterpret_cast<OwnedArgs*>(lp);
  if (GetWindow(hwnd, GW_OWNER) == a->owner && IsWindowVisible(hwnd) &&
      ClassName(hwnd) == L"#32770")
    a->found.push_back(hwnd);
  return TRUE;
}
}  // namespace

std::vector<HWND> OwnedDialogs(HWND owner) {
  OwnedArgs args{owner, {}};
  EnumWindows(OwnedProc, reinterpret_cast<LPARAM>(&args));
  return args.found;
}

Box ReadBox(HWND hwnd) {
  Box box;
  box.hwnd = hwnd;
  box.caption = Text(hwnd);
  if (HWND s = GetDlgItem(hwnd, 0xFFFF)) box.text = Text(s);
  return box;
}

Box WaitBox(HWND owner, const std::string& what, DWORD timeoutMs) {
  std::vector<HWND> found;
  WaitUntil(
      owner,
      [&] {
        found = OwnedDialogs(owner);
        return !found.empty();
      },
      what + ": a box owned by the dialog appears", timeoutMs);
  Check(found.size() == 1, what + ": exactly one box is open");
  // Its contents are set before it is shown; one round trip makes sure.
  Responsive(found[0]);
  return ReadBox(found[0]);
}

std::vector<int> VisibleButtons(HWND box) {
  std::vector<int> ids;
  for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if (IsWindowVisible(c) && ClassName(c) == L"Button") ids.push_back(GetDlgCtrlID(c));
  return ids;
}

void Answer(const Box& box, int buttonId) {
  HWND button = GetDlgItem(box.hwnd, buttonId);
  Check(button != nullptr,
        "box " + Quoted(box.caption) + " has button " + std::to_string(buttonId));
  Click(button);
  // Paced by the box's own thread: once the box is gone, the round trip
  // fails at once and the check after it holds.
  WaitUntil(
      box.hwnd, [&] { return !IsWindow(box.hwnd) || !IsWindowVisible(box.hwnd); },
      "box " + Quoted(box.caption) + " closes");
}

}  // namespace ui
