// kelpo-startup-bench RUNS KELPO.exe MINIMAL.exe
// Starts the two programs alternately, RUNS times each after one unmeasured
// start of each, and times CreateProcess until the dialog "KTR" of the new
// process is visible; then closes it and waits for the process to end.
// Prints the median of each and their ratio.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

struct Find {
  DWORD pid;
  HWND found;
};

BOOL CALLBACK find_dialog(HWND hwnd, LPARAM lp) {
  auto *f = reinterpret_cast<Find *>(lp);
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  if (pid != f->pid || !IsWindowVisible(hwnd)) return TRUE;
  wchar_t cls[32] = L"", caption[32] = L"";
  GetClassNameW(hwnd, cls, 32);
  InternalGetWindowText(hwnd, caption, 32);
  if (std::wcscmp(cls, L"#32770") != 0 || std::wcscmp(caption, L"KTR") != 0) return TRUE;
  f->found = hwnd;
  return FALSE;
}

std::wstring windows_path(std::wstring path) {
  if (path.empty() || path[0] != L'/') return path;
  for (auto &c : path)
    if (c == L'/') c = L'\\';
  return L"Z:" + path;
}

// Milliseconds from CreateProcess to the visible dialog; negative on failure.
double start_once(const std::wstring &exe) {
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  std::wstring cmd = L"\"" + exe + L"\"";
  LARGE_INTEGER freq, t0, t1;
  QueryPerformanceFrequency(&freq);
  QueryPerformanceCounter(&t0);
  if (!CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return -1;
  Find f{pi.dwProcessId, nullptr};
  DWORD begun = GetTickCount();
  while (!f.found && GetTickCount() - begun < 20000 && WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT) {
    EnumWindows(find_dialog, reinterpret_cast<LPARAM>(&f));
    if (!f.found) Sleep(0);
  }
  QueryPerformanceCounter(&t1);
  double ms = f.found ? 1000.0 * double(t1.QuadPart - t0.QuadPart) / double(freq.QuadPart) : -1;
  if (f.found) PostMessageW(f.found, WM_CLOSE, 0, 0);
  if (WaitForSingleObject(pi.hProcess, 10000) != WAIT_OBJECT_0) {
    TerminateProcess(pi.hProcess, 1);
    WaitForSingleObject(pi.hProcess, 5000);
  }
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return ms;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int wmain(int argc, wchar_t **argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: kelpo-startup-bench RUNS KELPO.exe MINIMAL.exe\n");
    return 2;
  }
  int runs = std::max(1, (int)std::wcstol(argv[1], nullptr, 10));
  const std::wstring exes[2] = {windows_path(argv[2]), windows_path(argv[3])};
  std::vector<double> times[2];
  for (int i = -1; i < runs; ++i)
    for (int which = 0; which < 2; ++which) {
      // Alternate which one goes first, so neither always follows the other.
      int e = (i & 1) ? 1 - which : which;
      double ms = start_once(exes[e]);
      if (ms < 0) {
        std::fprintf(stderr, "startup: %ls showed no dialog \"KTR\"\n", exes[e].c_str());
        return 1;
      }
      if (i >= 0) times[e].push_back(ms);  // the first start of each warms the caches
    }
  double k = median(times[0]), m = median(times[1]);
  std::printf("kelpo.exe: median %.1f ms over %d starts (min %.1f, max %.1f)\n", k, runs,
              *std::min_element(times[0].begin(), times[0].end()), *std::max_element(times[0].begin(), times[0].end()));
  std::printf("minimal dialog: median %.1f ms over %d starts (min %.1f, max %.1f)\n", m, runs,
              *std::min_element(times[1].begin(), times[1].end()), *std::max_element(times[1].begin(), times[1].end()));
  std::printf("kelpo.exe start-up / minimal dialog: %.2f\n", k / m);
  return 0;
}
