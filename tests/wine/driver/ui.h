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

// How long a wait for something that will happen may last before it counts
// as a hang: a busy machine makes Wine take what it takes, so this is not a
// speed. It stays below run-in-wine.sh's limit for a whole session, so that a
// hang is reported as what was waited for. Checks that something does not
// happen keep short bounds of their own.
constexpr DWORD kTimeout = 2 * 60 * 1000;

// A failed check; ends the current scenario.
struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::string Utf8(const std::wstring& text);
// The text in quotes, with CR, LF, TAB and other controls escaped.
std::string Quoted(const std::wstring& text);
[[noreturn]] void Fail(const std::string& what);
void Check(bool ok, const std::string& what);
void CheckEq(const std::wstring& got, const std::wstring& want, const std::string& what);
void CheckEq(long long got, long long want, const std::string& what);
void CheckEq(const std::vector<std::wstring>& got, const std::vector<std::wstring>& want,
             const std::string& what);

// Polls until pred() holds; false after timeoutMs.
bool WaitFor(const std::function<bool()>& pred, DWORD timeoutMs = kTimeout);
// Polls until pred() holds, else fails with what.
void WaitUntil(const std::function<bool()>& pred, const std::string& what,
               DWORD timeoutMs = kTimeout);
// The same, where what pred() waits for is done by the thread of window:
// between checks, a round trip to that thread (a sent message returns only
// once the thread has finished what it was busy with and looks at its
// queue again) instead of a clock tick, so the check comes as soon as the
// thread could have done it.  A thread that keeps answering at once
// without pred() holding waits on something else (input from the X
// server); it is then asked only once a millisecond.
bool WaitFor(HWND window, const std::function<bool()>& pred, DWORD timeoutMs = kTimeout);
void WaitUntil(HWND window, const std::function<bool()>& pred, const std::string& what,
               DWORD timeoutMs = kTimeout);

// A full Windows path: a unix path ("/x/y") as Wine's drive Z: sees it, a
// relative one completed.
std::wstring WindowsPath(const std::wstring& path);

// Under Wine: the session's desktop (explorer.exe /desktop) started and
// ready, however long that takes. Program's constructor calls it once per
// process, before the first start; a driver that asks for windows before
// starting a program calls it first.
void WaitForDesktop();

// A started program; terminated on destruction if it still runs.
class Program {
 public:
  explicit Program(const std::wstring& exe);
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  DWORD Pid() const { return pi_.dwProcessId; }
  DWORD ThreadId() const { return pi_.dwThreadId; }
  bool Running() const;
  bool WaitExit(DWORD timeoutMs = kTimeout);
  // Its visible top-level window of the class and caption, or fails.
  HWND WaitWindow(const wchar_t* cls, const wchar_t* caption, DWORD timeoutMs = kTimeout);

 private:
  PROCESS_INFORMATION pi_{};
};

// True when the window's thread answers a sent message within timeoutMs:
// a round trip that also orders everything posted to it before.
bool Responsive(HWND hwnd, DWORD timeoutMs = kTimeout);
// A sent message that must be answered in time (no pointers: they do not
// cross processes except for the messages the system marshals).
LRESULT Send(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

std::wstring ClassName(HWND hwnd);
std::wstring Text(HWND hwnd);
void SetText(HWND hwnd, const std::wstring& text);
std::vector<std::wstring> ListItems(HWND list);
int ListSelection(HWND list);
// Selection of an edit control as {start, end}.
std::pair<int, int> EditSelection(HWND edit);

// The keyboard focus of a GUI thread (the program's own thread id).
HWND FocusOf(DWORD threadId);
// The window that has captured the mouse in that thread, if any.
HWND CaptureOf(DWORD threadId);
// Focus moved as the dialog manager moves it for Tab (WM_NEXTDLGCTL).
void MoveFocus(HWND dialog, HWND control);

// Keys posted to a window: no modifier state, nothing for the system's own
// keyboard handling (F1 help, Alt).
void PostKey(HWND target, UINT vk);
void PostChars(HWND target, const std::wstring& text);
// Real keyboard input into the foreground window, modifiers held around it.
void RealKey(HWND foreground, UINT vk, std::initializer_list<UINT> modifiers = {});

// Real mouse input at screen coordinates.
void MouseMove(POINT screen);
void MouseDown(POINT screen);
void MouseUp(POINT screen);
void MouseClick(POINT screen);
void MouseDoubleClick(POINT screen);
POINT CentreOf(HWND hwnd);
// A screen point of the window's frame that answers WM_NCHITTEST with hit.
POINT FindHit(HWND hwnd, LRESULT hit);

// A button click without waiting for what it opens (BM_CLICK, posted).
void Click(HWND button);
// A WM_SYSCOMMAND as the system menu sends it.
void PostSyscommand(HWND hwnd, WPARAM command);

struct MenuItem {
  bool separator = false;
  UINT id = 0;
  std::wstring text;
};
// What Wine does not answer across processes, read inside the window's own
// process by the hook DLL kelpo-ui-probe.dll (beside this program, else
// where the build put it).
struct WindowProbe {
  // The icons WM_GETICON gives, by their size (0 by 0 for none), and the
  // system's sizes of each kind in the program's process.
  SIZE bigIcon{0, 0};
  SIZE smallIcon{0, 0};
  SIZE iconSize{0, 0};
  SIZE smallIconSize{0, 0};
  // For a message box: "warning", "information", "error", "question",
  // "other" or "none".
  std::wstring boxIcon;
  std::vector<MenuItem> systemMenu;
};
WindowProbe ProbeWindow(HWND hwnd, DWORD threadId);

// A window's controls as laid out and as their own fonts measure their
// texts, read inside its process.
struct ControlLayout {
  int id = 0;
  DWORD style = 0;
  std::wstring windowClass;
  RECT rect{};     // in the window's client area
  SIZE client{};   // the control's own client area
  SIZE text{};     // its text in its own font: the widest line, all the lines
  SIZE wrapped{};  // the same, broken into lines at the control's width
};
struct WindowLayout {
  int dpi = 0;                         // the logical pixels per inch of the window's display
  int fontHeight = 0, charHeight = 0;  // the window's font: LOGFONT height, cell height
  int baseX = 0, baseY = 0;            // its dialog base units, as documented
  SIZE client{}, edge{};               // the window's client area; SM_CXEDGE, SM_CYEDGE
  // Its buttons' class: 6 the common controls' of version 6, 5 the
  // system's own, -1 no button.
  int buttonsFrom = -1;
  std::vector<ControlLayout> controls;  // its children, in z-order
};
WindowLayout ProbeLayout(HWND hwnd, DWORD threadId);

// Where a minimised window draws its icon when it paints (the probe
// minimises it, sends it WM_PAINT and restores it), as the program's own
// call of DrawIcon gives it.
struct MinimisedPaint {
  bool iconic = false;    // while it painted
  bool hooked = false;    // the program imports DrawIcon, and the probe followed it
  bool drawn = false;     // it called DrawIcon
  POINT at{};             // where
  SIZE client{}, icon{};  // its client area then; the system's icon size
};
MinimisedPaint ProbeMinimised(HWND hwnd, DWORD threadId);

// Which of a window's controls have pixels of their own painted over by
// something else, read inside its process: each control's own pixels are
// those it paints as the window's only child (moved back alone, all
// repainted) that differ from the window without children; the window is
// then read as it was, after everything repainted, and after each control
// alone repainted. The window repaints everything while it is read.
struct CoveredPixels {
  int when = 0;     // -2 as the window was, -1 all repainted, k control k repainted
  int control = 0;  // the control whose pixels show otherwise, in z-order
  long pixels = 0;
  RECT box{};  // around them, in the window's client area
};
struct WindowCover {
  std::vector<long> ink;  // each control's own pixels, in z-order
  std::vector<CoveredPixels> covered;
};
WindowCover ProbeCover(HWND hwnd, DWORD threadId);

// Visible "#32770" windows owned by owner, newest first.
std::vector<HWND> OwnedDialogs(HWND owner);
struct Box {
  HWND hwnd = nullptr;
  std::wstring caption;
  std::wstring text;  // the message box's static 0xFFFF; "" when absent
};
// The one dialog box owned by owner; fails after timeout.
Box WaitBox(HWND owner, const std::string& what, DWORD timeoutMs = kTimeout);
Box ReadBox(HWND box);
// Control IDs of the box's visible buttons, in z-order.
std::vector<int> VisibleButtons(HWND box);
// Presses the box's button id and waits until the box is gone.
void Answer(const Box& box, int buttonId);

}  // namespace ui
