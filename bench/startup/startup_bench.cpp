// kelpo-startup-bench RUNS KELPO.exe MINIMAL.exe [YARDSTICK.exe...]
// Starts the programs in turn, RUNS times each after one unmeasured start
// of each, and times CreateProcess until the main dialog of the new
// process is visible and answers; then closes it and waits for the process
// to end. Prints the median of each, kelpo.exe's ratio to each of the
// others, and each further yardstick's ratio to the minimal one, each
// program named with the manifest it carries (none, kelpo.exe's or
// another), read from the files. With the two yardsticks of run-startup.sh,
// the same window without a manifest and with kelpo.exe's, it also says
// which ratio is the program's own part and which its manifest's.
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

// A program's manifest (resource 1 of type 24), empty for none.
std::string Manifest(const std::wstring& exe) {
  HMODULE module = LoadLibraryExW(exe.c_str(), nullptr,
                                  LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (!module) return std::string();
  std::string bytes;
  if (HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24))) {
    if (HGLOBAL loaded = LoadResource(module, found)) {
      const char* data = static_cast<const char*>(LockResource(loaded));
      if (data) bytes.assign(data, SizeofResource(module, found));
    }
  }
  FreeLibrary(module);
  return bytes;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::wstring FileName(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 4) {
    std::fprintf(stderr,
                 "usage: kelpo-startup-bench RUNS KELPO.exe MINIMAL.exe [YARDSTICK.exe...]\n");
    return 2;
  }
  int runs = std::max(1, (int)std::wcstol(argv[1], nullptr, 10));
  std::vector<std::wstring> exes;
  for (int i = 2; i < argc; ++i) exes.push_back(ui::WindowsPath(argv[i]));
  const int n = static_cast<int>(exes.size());
  std::vector<std::vector<double>> times(exes.size());
  for (int i = -1; i < runs; ++i)
    for (int k = 0; k < n; ++k) {
      // Each round starts with another one, so none always follows the same.
      const int e = (k + i + n) % n;
      double ms = start_once(exes[e]);
      if (ms < 0) {
        std::fprintf(stderr, "startup: %ls showed no dialog\n", exes[e].c_str());
        return 1;
      }
      if (i >= 0) times[e].push_back(ms);  // the first start of each warms the caches
    }
  const std::string kelpoManifest = Manifest(exes[0]);
  std::vector<const char*> carries;
  for (const std::wstring& exe : exes) {
    const std::string manifest = Manifest(exe);
    carries.push_back(manifest.empty()            ? "no manifest"
                      : manifest == kelpoManifest ? "kelpo.exe's manifest"
                                                  : "another manifest");
  }
  std::vector<double> medians;
  for (int e = 0; e < n; ++e) {
    medians.push_back(median(times[e]));
    std::printf("%ls (%s): median %.1f ms over %d starts (min %.1f, max %.1f)\n",
                FileName(exes[e]).c_str(), carries[e], medians[e], runs,
                *std::min_element(times[e].begin(), times[e].end()),
                *std::max_element(times[e].begin(), times[e].end()));
  }
  for (int e = 1; e < n; ++e)
    std::printf("%ls start-up / %ls (%s): %.2f\n", FileName(exes[0]).c_str(),
                FileName(exes[e]).c_str(), carries[e], medians[0] / medians[e]);
  // What a yardstick's own difference costs (the manifest's, for one).
  for (int e = 2; e < n; ++e)
    std::printf("%ls (%s) / %ls (%s): %.2f\n", FileName(exes[e]).c_str(), carries[e],
                FileName(exes[1]).c_str(), carries[1], medians[e] / medians[1]);
  // The two questions in words, when the yardsticks are the two windows
  // of run-startup.sh: one without a manifest, one with kelpo.exe's.
  if (n == 3 && carries[1] == std::string("no manifest") &&
      carries[2] == std::string("kelpo.exe's manifest")) {
    std::printf(
        "kelpo.exe's own part, against the same window with its manifest: %.2f\n"
        "its manifest's part, the same window with and without it: %.2f\n",
        medians[0] / medians[2], medians[2] / medians[1]);
  }
  return 0;
}
