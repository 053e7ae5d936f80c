// Driving a Win32 program from a second process as a user would: start it,
// find its windows, send keys and clicks, read texts back.  Everything here
// works across processes under one wineserver; nothing here knows kelpo.
#pragma once

#include <windows.h>

#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

namespace ui {

// How long a poll waits before the check it serves is declared failed.
constexpr DWORD kTimeout = 10000;

// A failed check; ends the current scenario.
struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::string utf8(const std::wstring &text);
// The text in quotes, with CR, LF, TAB and other controls escaped.
std::string quoted(const std::wstring &text);
[[noreturn]] void fail(const std::string &what);
void check(bool ok, const std::string &what);
void check_eq(const std::wstring &got, const std::wstring &want, const std::string &what);
void check_eq(long long got, long long want, const std::string &what);
void check_eq(const std::vector<std::wstring> &got, const std::vector<std::wstring> &want,
              const std::string &what);

// Polls until pred() holds; false after timeout_ms.
bool wait_for(const std::function<bool()> &pred, DWORD timeout_ms = kTimeout);
// Polls until pred() holds, else fails with what.
void wait_until(const std::function<bool()> &pred, const std::string &what,
                DWORD timeout_ms = kTimeout);
// The same, where what pred() waits for is done by the thread of window:
// between checks, a round trip to that thread (a sent message returns only
// once the thread has finished what it was busy with and looks at its
// queue again) instead of a clock tick, so the check comes as soon as the
// thread could have done it.  A thread that keeps answering at once
// without pred() holding waits on something else (input from the X
// server); it is then asked only once a millisecond.
bool wait_for(HWND window, const std::function<bool()> &pred, DWORD timeout_ms = kTimeout);
void wait_until(HWND window, const std::function<bool()> &pred, const std::string &what,
                DWORD timeout_ms = kTimeout);

// A full Windows path: a unix path ("/x/y") as Wine's drive Z: sees it, a
// relative one completed.
std::wstring windows_path(const std::wstring &path);

// A started program; terminated on destruction if it still runs.
class Program {
 public:
  explicit Program(const std::wstring &exe);
  ~Program();
  Program(const Program &) = delete;
  Program &operator=(const Program &) = delete;

  DWORD pid() const { return pi_.dwProcessId; }
  DWORD thread_id() const { return pi_.dwThreadId; }
  bool running() const;
  bool wait_exit(DWORD timeout_ms = kTimeout);
  // Its visible top-level window of the class and caption, or fails.
  HWND wait_window(const wchar_t *cls, const wchar_t *caption, DWORD timeout_ms = kTimeout);

 private:
  PROCESS_INFORMATION pi_{};
};

// True when the window's thread answers a sent message within timeout_ms:
// a round trip that also orders everything posted to it before.
bool responsive(HWND hwnd, DWORD timeout_ms = kTimeout);
// A sent message that must be answered in time (no pointers: they do not
// cross processes except for the messages the system marshals).
LRESULT send(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

std::wstring class_name(HWND hwnd);
std::wstring text(HWND hwnd);
void set_text(HWND hwnd, const std::wstring &text);
std::vector<std::wstring> list_items(HWND list);
int list_selection(HWND list);
// Selection of an edit control as {start, end}.
std::pair<int, int> edit_selection(HWND edit);

// The keyboard focus of a GUI thread (the program's own thread id).
HWND focus_of(DWORD thread_id);
// The window that has captured the mouse in that thread, if any.
HWND capture_of(DWORD thread_id);
// Focus moved as the dialog manager moves it for Tab (WM_NEXTDLGCTL).
void move_focus(HWND dialog, HWND control);

// Keys posted to a window: no modifier state, nothing for the system's own
// keyboard handling (F1 help, Alt).
void post_key(HWND target, UINT vk);
void post_chars(HWND target, const std::wstring &text);
// Real keyboard input into the foreground window, modifiers held around it.
void real_key(HWND foreground, UINT vk, std::initializer_list<UINT> modifiers = {});

// Real mouse input at screen coordinates.
void mouse_move(POINT screen);
void mouse_down(POINT screen);
void mouse_up(POINT screen);
void mouse_click(POINT screen);
void mouse_double_click(POINT screen);
POINT centre_of(HWND hwnd);
// A screen point of the window's frame that answers WM_NCHITTEST with hit.
POINT find_hit(HWND hwnd, LRESULT hit);

// A button click without waiting for what it opens (BM_CLICK, posted).
void click(HWND button);
// A WM_SYSCOMMAND as the system menu sends it.
void post_syscommand(HWND hwnd, WPARAM command);

struct MenuItem {
  bool separator = false;
  UINT id = 0;
  std::wstring text;
};
// What Wine does not answer across processes, read inside the window's own
// process by the hook DLL kelpo-ui-probe.dll (beside this program, else
// where the build put it).
struct WindowProbe {
  bool big_icon = false;  // WM_GETICON gives an icon
  bool small_icon = false;
  // For a message box: "warning", "information", "error", "question",
  // "other" or "none".
  std::wstring box_icon;
  std::vector<MenuItem> system_menu;
};
WindowProbe probe_window(HWND hwnd, DWORD thread_id);

// Visible "#32770" windows owned by owner, newest first.
std::vector<HWND> owned_dialogs(HWND owner);
struct Box {
  HWND hwnd = nullptr;
  std::wstring caption;
  std::wstring text;  // the message box's static 0xFFFF; "" when absent
};
// The one dialog box owned by owner; fails after timeout.
Box wait_box(HWND owner, const std::string &what, DWORD timeout_ms = kTimeout);
Box read_box(HWND box);
// Control IDs of the box's visible buttons, in z-order.
std::vector<int> visible_buttons(HWND box);
// Presses the box's button id and waits until the box is gone.
void answer(const Box &box, int button_id);

}  // namespace ui
