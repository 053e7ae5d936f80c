// kelpo-dive-button-bench RUNS KELPO.exe
// Times the dive button of a running kelpo.exe: from pressing "ダイブ開始"
// (BM_CLICK, sent) until the output box holds the new dive text, against
// putting that same text into the box with a bare WM_SETTEXT. Also times
// the button's command alone (WM_COMMAND sent to the dialog, no press).
// Each at the ten default phrases, for the default settings and for the
// largest box (100 x 30); the box is emptied before each, unmeasured, and
// the program's painting has finished. Each is timed until the box holds
// the text and until the dialog has painted it. Prints the medians and the
// ratios.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <functional>
#include <string>
#include <vector>

#include "kelpo.h"
#include "ui.h"

namespace {

double Ms(const LARGE_INTEGER& from, const LARGE_INTEGER& to) {
  LARGE_INTEGER freq;
  QueryPerformanceFrequency(&freq);
  return 1000.0 * double(to.QuadPart - from.QuadPart) / double(freq.QuadPart);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Whether the dialog or one of its controls still has something to paint.
bool HasUpdate(HWND dialog) {
  if (GetUpdateRect(dialog, nullptr, FALSE)) return true;
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if (GetUpdateRect(c, nullptr, FALSE)) return true;
  return false;
}

// Until the program has painted what the last step changed: a thread paints
// once no message is waiting for it, so once nothing is left to paint, the
// next round trip returns only after the last paint has ended.
void WaitPainted(HWND dialog) {
  ui::WaitUntil(
      dialog, [&] { return !HasUpdate(dialog); }, "the dialog paints");
  ui::Responsive(dialog);
}

struct Time {
  double text = 0;     // until the output box holds text
  double painted = 0;  // until it is painted too
};

// Empties the output box, then times send() until the box holds text and
// until the dialog has painted it.
Time Timed(const driver::App& app, const std::function<void()>& send) {
  const HWND output = app.Control(driver::kOutput);
  ui::SetText(output, L"");
  WaitPainted(app.dialog);
  LARGE_INTEGER t0, t1, t2;
  QueryPerformanceCounter(&t0);
  send();
  // The box fills within the sent message. One that stays empty fails at the
  // hang limit (a refused dive's warning holds up the press until then).
  const DWORD start = GetTickCount();
  while (ui::Send(output, WM_GETTEXTLENGTH, 0, 0) == 0) {
    if (GetTickCount() - start > ui::kTimeout) ui::Fail("the output box stays empty");
  }
  QueryPerformanceCounter(&t1);
  WaitPainted(app.dialog);
  QueryPerformanceCounter(&t2);
  return {Ms(t0, t1), Ms(t0, t2)};
}

struct Figures {
  std::vector<Time> press, command, bare;
  size_t length = 0;
};

Figures Measure(const driver::App& app, int runs) {
  const HWND button = app.Control(driver::kStart);
  const HWND output = app.Control(driver::kOutput);
  const auto press = [&] { ui::Send(button, BM_CLICK, 0, 0); };
  const auto command = [&] {
    ui::Send(app.dialog, WM_COMMAND, MAKEWPARAM(driver::kStart, BN_CLICKED),
             reinterpret_cast<LPARAM>(button));
  };
  Figures f;
  std::wstring text;
  for (int i = -1; i < runs; ++i) {
    // Each in turn first, so none always follows the same one.
    for (int k = 0; k < 3; ++k) {
      const int which = (k + i + 3) % 3;
      Time t;
      if (which == 0) {
        t = Timed(app, press);
        text = ui::Text(output);
      } else if (which == 1) {
        t = Timed(app, command);
        text = ui::Text(output);
      } else {
        if (text.empty()) text = L"-";  // the first round, before any dive
        t = Timed(app, [&] { ui::SetText(output, text); });
      }
      if (i < 0) continue;  // the first round warms the caches
      (which == 0 ? f.press : which == 1 ? f.command : f.bare).push_back(t);
    }
  }
  f.length = text.size();
  return f;
}

double MedianText(const std::vector<Time>& v) {
  std::vector<double> ms;
  for (const Time& t : v) ms.push_back(t.text);
  return Median(ms);
}

double MedianPainted(const std::vector<Time>& v) {
  std::vector<double> ms;
  for (const Time& t : v) ms.push_back(t.painted);
  return Median(ms);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: kelpo-dive-button-bench RUNS KELPO.exe\n");
    return 2;
  }
  const int runs = std::max(1, (int)std::wcstol(argv[1], nullptr, 10));
  try {
    driver::App app(ui::WindowsPath(argv[2]));
    struct Case {
      const char* name;
      driver::SettingTexts settings;
    };
    const Case cases[] = {
        {"60 x 14 x 3 (the defaults)", driver::InitialSettings()},
        {"100 x 30 x 9 (the largest box)",
         {{"width", L"100"}, {"height", L"30"}, {"breakage", L"9"}}},
    };
    for (const Case& c : cases) {
      app.SetSettings(c.settings);
      const Figures f = Measure(app, runs);
      const double press = MedianText(f.press), command = MedianText(f.command),
                   bare = MedianText(f.bare);
      std::printf("%s, %zu characters, medians of %d:\n", c.name, f.length, runs);
      std::printf(
          "  until the box holds the text: press %.2f ms, the command alone %.2f ms, "
          "bare WM_SETTEXT %.2f ms\n",
          press, command, bare);
      std::printf(
          "  until it is painted too: press %.2f ms, the command alone %.2f ms, "
          "bare WM_SETTEXT %.2f ms\n",
          MedianPainted(f.press), MedianPainted(f.command), MedianPainted(f.bare));
      std::printf(
          "  dive button / bare WM_SETTEXT: %.2f (the command alone: %.2f; painted: %.2f)\n",
          press / bare, command / bare, MedianPainted(f.press) / MedianPainted(f.bare));
    }
    PostMessageW(app.dialog, WM_CLOSE, 0, 0);
    app.program.WaitExit();
  } catch (const ui::Failure& e) {
    std::fprintf(stderr, "dive-button: %s\n", e.what());
    return 1;
  }
  return 0;
}
