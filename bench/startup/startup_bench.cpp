// kelpo-startup-bench RUNS KELPO.exe MINIMAL.exe
// Starts the two programs alternately, RUNS times each after one unmeasured
// start of each, and times CreateProcess until the main dialog of the new
// process is visible and answers; then closes it and waits for the process
// to end.
// Prints the median of each and their ratio.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "kelpo.h"
#include "ui.h"

namespace {

// Milliseconds from CreateProcess to the visible dialog that answers;
// negative on failure.
double start_once(const std::wstring& exe) {
  LARGE_INTEGER freq, t0, t1;
  QueryPerformanceFrequency(&freq);
  QueryPerformanceCounter(&t0);
  try {
    driver::App app(exe);
    QueryPerformanceCounter(&t1);
    PostMessageW(app.dialog, WM_CLOSE, 0, 0);
    app.program.WaitExit();  // else the program is ended as it goes out of scope
  } catch (const ui::Failure& e) {
    std::fprintf(stderr, "startup: %s\n", e.what());
    return -1;
  }
  return 1000.0 * double(t1.QuadPart - t0.QuadPart) / double(freq.QuadPart);
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: kelpo-startup-bench RUNS KELPO.exe MINIMAL.exe\n");
    return 2;
  }
  int runs = std::max(1, (int)std::wcstol(argv[1], nullptr, 10));
  const std::wstring exes[2] = {ui::WindowsPath(argv[2]), ui::WindowsPath(argv[3])};
  std::vector<double> times[2];
  for (int i = -1; i < runs; ++i)
    for (int which = 0; which < 2; ++which) {
      // Alternate which one goes first, so neither always follows the other.
      int e = (i & 1) ? 1 - which : which;
      double ms = start_once(exes[e]);
      if (ms < 0) {
        std::fprintf(stderr, "startup: %ls showed no dialog\n", exes[e].c_str());
        return 1;
      }
      if (i >= 0) times[e].push_back(ms);  // the first start of each warms the caches
    }
  double k = median(times[0]), m = median(times[1]);
  std::printf("kelpo.exe: median %.1f ms over %d starts (min %.1f, max %.1f)\n", k, runs,
              *std::min_element(times[0].begin(), times[0].end()),
              *std::max_element(times[0].begin(), times[0].end()));
  std::printf("minimal dialog: median %.1f ms over %d starts (min %.1f, max %.1f)\n", m, runs,
              *std::min_element(times[1].begin(), times[1].end()),
              *std::max_element(times[1].begin(), times[1].end()));
  std::printf("kelpo.exe start-up / minimal dialog: %.2f\n", k / m);
  return 0;
}
