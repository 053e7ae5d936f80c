// The dialogs at the display scale of the prefix (run-in-wine.sh --dpi):
// laid out in dialog units of a font that grows with the scale, no text cut
// off, no control painting over another, the dive unchanged, the minimised
// icon in the middle.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "cases.h"
#include "dive_text.h"
#include "kelpo.h"
#include "resources.h"

using namespace driver;

namespace {

int ExpectedDpi() {
  const char* dpi = std::getenv("KELPO_WINE_DPI");
  ui::Check(dpi != nullptr, "KELPO_WINE_DPI names the display's scale");
  return std::atoi(dpi);
}

std::string TextOfRect(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "-" + std::to_string(r.right) +
         "," + std::to_string(r.bottom);
}

// The template's class as the window reports it.
std::wstring ClassOf(const pe::NameOrId& cls) {
  if (!cls.isId) return std::wstring(cls.name.begin(), cls.name.end());
  static const wchar_t* names[] = {L"Button", L"Edit", L"Static", L"ListBox"};
  return cls.id >= 0x80 && cls.id <= 0x83 ? names[cls.id - 0x80] : L"?";
}

std::string Hex(DWORD value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(value));
  return text;
}

bool SameClass(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

// The 9-point font of both templates, at this scale, and the window at its
// place in dialog units of that font: its client area and each control,
// taken in template order, which is the order the dialog manager makes them
// in. The size of an icon static is the icon's, not the template's.
void CheckLayout(const ui::WindowLayout& layout, const pe::Dialog& t, const std::string& what) {
  const int dpi = ExpectedDpi();
  ui::CheckEq(layout.dpi, dpi, what + ": the display's pixels per inch");
  ui::CheckEq(layout.fontHeight, -MulDiv(t.pointSize, dpi, 72),
              what + ": the font's height, " + std::to_string(t.pointSize) + " points at " +
                  std::to_string(dpi) + " DPI");
  auto x = [&](int u) { return MulDiv(u, layout.baseX, 4); };
  auto y = [&](int u) { return MulDiv(u, layout.baseY, 8); };
  auto closeTo = [](long a, long b) { return std::abs(a - b) <= 1; };
  ui::Check(closeTo(layout.client.cx, x(t.cx)) && closeTo(layout.client.cy, y(t.cy)),
            what + ": client area " + std::to_string(layout.client.cx) + "x" +
                std::to_string(layout.client.cy) + ", expected " + std::to_string(x(t.cx)) + "x" +
                std::to_string(y(t.cy)) + " (base units " + std::to_string(layout.baseX) + ", " +
                std::to_string(layout.baseY) + ")");
  ui::CheckEq((long long)layout.controls.size(), (long long)t.items.size(), what + ": controls");
  std::string wrong, styles;
  for (size_t i = 0; i < t.items.size(); ++i) {
    const pe::DialogItem& item = t.items[i];
    const ui::ControlLayout& c = layout.controls[i];
    std::string at = "control " + std::to_string(i) + " (ID " + std::to_string(int(item.id)) + ")";
    ui::Check(
        SameClass(c.windowClass, ClassOf(item.windowClass)) && uint16_t(c.id) == uint16_t(item.id),
        what + ": " + at + " is a " + ui::Utf8(c.windowClass) + " with ID " + std::to_string(c.id));
    RECT want{x(item.x), y(item.y), x(item.x) + x(item.cx), y(item.y) + y(item.cy)};
    const bool icon = SameClass(c.windowClass, L"Static") && (c.style & SS_TYPEMASK) == SS_ICON;
    bool ok = closeTo(c.rect.left, want.left) && closeTo(c.rect.top, want.top) &&
              (icon || (closeTo(c.rect.right, want.right) && closeTo(c.rect.bottom, want.bottom)));
    if (!ok) wrong += "; " + at + " at " + TextOfRect(c.rect) + ", expected " + TextOfRect(want);
    // Clipped by the controls above it in z-order, with the template's tab
    // stops and groups.
    constexpr DWORD kKept = WS_TABSTOP | WS_GROUP;
    if (!(c.style & WS_CLIPSIBLINGS) || (c.style & kKept) != (item.style & kKept))
      styles += "; " + at + " has the style " + Hex(c.style) + " from " + Hex(item.style);
  }
  ui::Check(wrong.empty(), what + ": controls off their place in dialog units" + wrong);
  ui::Check(styles.empty(),
            what + ": controls not clipped by their siblings or other tab stops" + styles);
}

// Every static's and button's text, measured in the control's own font,
// is seen whole: a button's and a one-line label's (SS_CENTERIMAGE) on one
// line inside the edges the control draws; a word-wrapping static's broken
// into lines at its width, as the static draws it, with every line inside.
void CheckTextsFit(const ui::WindowLayout& layout, const std::string& what) {
  std::string clipped;
  int measured = 0;
  for (const ui::ControlLayout& c : layout.controls) {
    if (c.text.cx == 0) continue;
    const bool button = SameClass(c.windowClass, L"Button");
    if (!button && !SameClass(c.windowClass, L"Static")) continue;
    ++measured;
    const bool oneLine = button || (c.style & SS_CENTERIMAGE);
    const SIZE text = oneLine ? c.text : c.wrapped;
    const long roomX = c.client.cx - (button ? 2 * layout.edge.cx : 0);
    const long roomY = c.client.cy - (button ? 2 * layout.edge.cy : 0);
    if (text.cx > roomX || text.cy > roomY)
      clipped += "; " + ui::Utf8(c.windowClass) + " " + std::to_string(c.id) + ": text " +
                 std::to_string(text.cx) + "x" + std::to_string(text.cy) + " in " +
                 std::to_string(roomX) + "x" + std::to_string(roomY);
  }
  ui::Check(measured > 0, what + ": some text was measured");
  ui::Check(clipped.empty(), what + ": text cut off" + clipped);
}

std::string NameOf(const ui::WindowLayout& layout, size_t i) {
  const ui::ControlLayout& c = layout.controls[i];
  return "control " + std::to_string(i) + " (" + ui::Utf8(c.windowClass) + " " +
         std::to_string(c.id) + ")";
}

// How far apart two rectangles are: 0 when they meet or overlap.
long Apart(const RECT& a, const RECT& b) {
  const long dx = std::max({0L, a.left - b.right, b.left - a.right});
  const long dy = std::max({0L, a.top - b.bottom, b.top - a.bottom});
  return std::max(dx, dy);
}

// Every control's own pixels, its border and text, show in the window as the
// control paints them: at first, after the whole window repainted and after
// each control alone repainted, as a label does when its text changes.
// Judged from the window's pixels, so it holds whatever the controls'
// rectangles are, where they meet and in which order they paint.
void CheckNothingCovered(const App& app, HWND window, const ui::WindowLayout& layout,
                         const std::string& what) {
  const ui::WindowCover cover = ui::ProbeCover(window, app.program.ThreadId());
  ui::CheckEq((long long)cover.ink.size(), (long long)layout.controls.size(),
              what + ": controls whose pixels were read");
  std::string blank;
  for (size_t i = 0; i < cover.ink.size(); ++i)
    if ((layout.controls[i].style & WS_VISIBLE) && cover.ink[i] == 0)
      blank += "; " + NameOf(layout, i);
  ui::Check(blank.empty(), what + ": controls that paint no pixel of their own" + blank);
  // The same pixels at several moments are one finding.
  std::vector<std::pair<ui::CoveredPixels, std::string>> found;
  for (const ui::CoveredPixels& c : cover.covered) {
    const std::string when = c.when == -2   ? "as shown"
                             : c.when == -1 ? "after the window repainted"
                                            : "after " + NameOf(layout, c.when) + " repainted";
    auto same = std::find_if(found.begin(), found.end(), [&](const auto& f) {
      return f.first.control == c.control && f.first.pixels == c.pixels &&
             EqualRect(&f.first.box, &c.box);
    });
    if (same == found.end())
      found.push_back({c, when});
    else
      same->second += ", " + when;
  }
  std::string covered;
  for (const auto& [c, when] : found) {
    // Named after the nearest other control: who paints there.
    size_t by = c.control;
    for (size_t j = 0; j < layout.controls.size(); ++j)
      if (j != size_t(c.control) &&
          (by == size_t(c.control) ||
           Apart(layout.controls[j].rect, c.box) < Apart(layout.controls[by].rect, c.box)))
        by = j;
    covered += "; " + std::to_string(c.pixels) + " of the " + std::to_string(cover.ink[c.control]) +
               " pixels of " + NameOf(layout, c.control) + " at " +
               TextOfRect(layout.controls[c.control].rect) + " show otherwise within " +
               TextOfRect(c.box) + ", beside " + NameOf(layout, by) + " at " +
               TextOfRect(layout.controls[by].rect) + " (" + when + ")";
  }
  ui::Check(covered.empty(), what + ": controls painted over" + covered);
}

void MainDialogCover(const Suite& suite) {
  App app(suite.exe);
  ui::WindowLayout layout = ui::ProbeLayout(app.dialog, app.program.ThreadId());
  CheckNothingCovered(app, app.dialog, layout, "main dialog at its first showing");
  // Text up to the output box's edges, and a phrase in the input box.
  ui::SetText(app.Control(kInput), L"ヌボって言われた");
  app.Press(kStart);
  app.ExpectNoBox("start");
  CheckNothingCovered(app, app.dialog, layout, "main dialog after a dive");
}

void MainDialog(const Suite& suite) {
  App app(suite.exe);
  ui::WindowLayout layout = ui::ProbeLayout(app.dialog, app.program.ThreadId());
  CheckLayout(layout, ReadProgramDialog(suite.exe, IDD_KELPO_DIALOG), "main dialog");
  CheckTextsFit(layout, "main dialog");
  // The manifest's themed controls, as the loader read it.
  ui::CheckEq(layout.buttonsFrom, 6, "the version of the common controls that draw the buttons");
  // The dialog fits on the screen, which has as many inches at every scale.
  RECT dlg, work;
  GetWindowRect(app.dialog, &dlg);
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  ui::Check(dlg.left >= work.left && dlg.top >= work.top && dlg.right <= work.right &&
                dlg.bottom <= work.bottom,
            "the main dialog " + TextOfRect(dlg) + " lies on the screen " + TextOfRect(work));
}

void AboutBox(const Suite& suite) {
  App app(suite.exe);
  ui::PostSyscommand(app.dialog, kAboutCommand);
  ui::Box box = ui::WaitBox(app.dialog, "About box");
  ui::WindowLayout layout = ui::ProbeLayout(box.hwnd, app.program.ThreadId());
  CheckLayout(layout, ReadProgramDialog(suite.exe, IDD_ABOUTBOX), "About box");
  CheckTextsFit(layout, "About box");
  ui::Answer(box, IDOK);
}

void AboutBoxCover(const Suite& suite) {
  App app(suite.exe);
  ui::PostSyscommand(app.dialog, kAboutCommand);
  ui::Box box = ui::WaitBox(app.dialog, "About box");
  ui::WindowLayout layout = ui::ProbeLayout(box.hwnd, app.program.ThreadId());
  CheckNothingCovered(app, box.hwnd, layout, "About box");
  ui::Answer(box, IDOK);
}

// A box with its text in the scale's font, every line of it seen whole.
void CheckBox(const App& app, const std::string& what) {
  ui::Box box = app.Warning(what);
  ui::WindowLayout layout = ui::ProbeLayout(box.hwnd, app.program.ThreadId());
  ui::CheckEq(layout.dpi, ExpectedDpi(), what + ": the display's pixels per inch");
  bool hasText = false;
  for (const ui::ControlLayout& c : layout.controls) hasText |= c.id == 0xFFFF && c.text.cx > 0;
  ui::Check(hasText, what + ": the box's text was measured");
  CheckTextsFit(layout, what);
  ui::Answer(box, IDOK);
}

void WarningBoxes(const Suite& suite) {
  App app(suite.exe);
  // The longest: the three lines of the help text.
  app.Press(kHelpMe);
  CheckBox(app, "たすけて");
  app.SetSettings({{"width", L"5"}});
  app.Press(kStart);
  CheckBox(app, "a start with the width out of range");
  app.Press(kClear);
  app.Press(kStart);
  CheckBox(app, "a start with no phrases");
}

// At any scale the output box shows the dive as it is: its lines are the
// text's, none broken for want of room, full-width spaces kept.
void Dive(const Suite& suite) {
  App app(suite.exe);
  app.Press(kStart);
  app.ExpectNoBox("start");
  const SettingTexts s = InitialSettings();
  const int width = std::stoi(s.at("width")), height = std::stoi(s.at("height"));
  const std::wstring text = app.TextOf(kOutput);
  CheckDiveText(text, width, height, kDefaultPhrases, "the dive");
  ui::Check(text.find(L'\x3000') != std::wstring::npos, "the dive keeps its full-width spaces");
  HWND output = app.Control(kOutput);
  // Each CR LF ends a line; the last line is the empty one after the last.
  ui::CheckEq((long long)ui::Send(output, EM_GETLINECOUNT, 0, 0), height + 1,
              "lines in the output box");
  size_t start = 0;
  for (int line = 0; line < height; ++line) {
    ui::CheckEq((long long)ui::Send(output, EM_LINEINDEX, line, 0), (long long)start,
                "the output box's line " + std::to_string(line) + " starts after a CR LF");
    start = text.find(L"\r\n", start) + 2;
  }
}

// The dialog draws its icon itself while minimised: centred in its client
// area, at the size the system draws icons in at this scale.
void MinimisedIcon(const Suite& suite) {
  App app(suite.exe);
  ui::MinimisedPaint paint = ui::ProbeMinimised(app.dialog, app.program.ThreadId());
  ui::Check(paint.iconic, "the dialog is minimised when it paints");
  ui::Check(paint.hooked, "the program's DrawIcon could be followed");
  ui::Check(paint.drawn, "the minimised dialog draws its icon");
  ui::Check(paint.icon.cx > 0 && paint.icon.cy > 0, "the system draws icons of some size");
  // Integer halving may put it half a pixel off, rounded either way.
  const long dx = 2 * paint.at.x + paint.icon.cx - paint.client.cx;
  const long dy = 2 * paint.at.y + paint.icon.cy - paint.client.cy;
  ui::Check(std::abs(dx) <= 2 && std::abs(dy) <= 2,
            "the icon drawn at " + std::to_string(paint.at.x) + "," + std::to_string(paint.at.y) +
                " is centred in a client area of " + std::to_string(paint.client.cx) + "x" +
                std::to_string(paint.client.cy) + " with icons of " +
                std::to_string(paint.icon.cx) + "x" + std::to_string(paint.icon.cy));
  ui::Check(!IsIconic(app.dialog) && ui::Responsive(app.dialog),
            "the dialog is restored and answers");
}

void CaptionIcons(const Suite& suite) {
  App app(suite.exe);
  app.ExpectIconSizes(ui::ProbeWindow(app.dialog, app.program.ThreadId()));
}

}  // namespace

void DpiGroup(Suite& suite) {
  suite.Run("main dialog at this scale", [&] { MainDialog(suite); });
  suite.Run("no control of the main dialog painted over", [&] { MainDialogCover(suite); });
  suite.Run("About box at this scale", [&] { AboutBox(suite); });
  suite.Run("no control of the About box painted over", [&] { AboutBoxCover(suite); });
  suite.Run("warning boxes at this scale", [&] { WarningBoxes(suite); });
  suite.Run("the dive at this scale", [&] { Dive(suite); });
  suite.Run("the minimised icon at this scale", [&] { MinimisedIcon(suite); });
  suite.Run("the big and small icons at this scale", [&] { CaptionIcons(suite); });
}
