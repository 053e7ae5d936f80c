#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cases.h"
#include "kelpo.h"

using namespace driver;

// Brings the dialog to the state worth showing, a finished dive, and hands
// over to screenshot.sh through files in KELPO_WINE_TMP: "ready" holds the
// dialog's screen rectangle; the script creates "shot-done" when it is done.
void ScreenshotGroup(Suite& suite) {
  suite.Run("screenshot of a finished dive", [&] {
    const char* tmp = std::getenv("KELPO_WINE_TMP");
    ui::Check(tmp != nullptr, "KELPO_WINE_TMP names the run's folder");
    std::wstring dir = ui::WindowsPath(std::wstring(tmp, tmp + std::strlen(tmp))) + L"\\";

    App app(suite.exe);
    ui::SetText(app.Control(kInput), L"ヌボって言われた");
    app.Press(kStart);
    app.Settle();
    app.ExpectNoBox("start");
    ui::Check(!app.TextOf(kOutput).empty(), "the output box shows the dive");
    SetForegroundWindow(app.dialog);
    ui::WaitUntil([&] { return GetForegroundWindow() == app.dialog; }, "the dialog is in front");
    app.FocusOn(kInput);
    app.Settle();

    RECT r;
    GetWindowRect(app.dialog, &r);
    std::wstring ready = dir + L"ready", done = dir + L"shot-done";
    FILE* f = _wfopen((ready + L".part").c_str(), L"w");
    ui::Check(f != nullptr, "the ready file can be written");
    std::fprintf(f, "%ld %ld %ld %ld\n", r.right - r.left, r.bottom - r.top, r.left, r.top);
    std::fclose(f);
    MoveFileW((ready + L".part").c_str(), ready.c_str());
    ui::WaitUntil([&] { return GetFileAttributesW(done.c_str()) != INVALID_FILE_ATTRIBUTES; },
                  "the screenshot is taken");
  });
}
