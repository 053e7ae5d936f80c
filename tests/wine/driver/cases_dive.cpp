#include "cases.h"
#include "dive_text.h"
#include "kelpo.h"

using namespace driver;

namespace {

// The dive text of a run over the default list, with some phrase on it.
void CheckDefaultListDive(const std::wstring& text, int width, int height,
                          const std::string& what) {
  CheckDiveText(text, width, height, kDefaultPhrases, what);
  ui::Check(text.find_first_not_of(L" 　\r\n") != std::wstring::npos,
            what + ": some phrase is on the canvas");
}

void SuccessfulRuns(const Suite& suite) {
  App app(suite.exe);
  struct Case {
    SettingTexts settings;
    int w, h;  // the dive text's size
  };
  // "060" also shows that the boxes are not rewritten with the parsed values;
  // 2^32 + 60 wraps to 60 only when the whole text reaches the run.
  const Case cases[] = {
      {{{"width", L"60"}, {"height", L"14"}, {"breakage", L"3"}}, 60, 14},
      {{{"width", L"30"}, {"height", L"10"}, {"breakage", L"0"}}, 30, 10},
      {{{"width", L"100"}, {"height", L"30"}, {"breakage", L"9"}}, 100, 30},
      {{{"width", L"060"}, {"height", L"10"}, {"breakage", L""}}, 60, 10},
      {{{"width", L"4294967356"}, {"height", L"30"}, {"breakage", L"5"}}, 60, 30},
  };
  ui::SetText(app.Control(kInput), L"そのまま");
  for (const auto& c : cases) {
    app.SetSettings(c.settings);
    const SettingTexts shown = app.Settings();
    std::string what = "start with " + Describe(shown);
    // The dive replaces all of the box's text.
    ui::SetText(app.Control(kOutput), L"前の文\r\n");
    app.Press(kStart);
    app.Settle();
    app.ExpectNoBox(what);
    CheckDefaultListDive(app.TextOf(kOutput), c.w, c.h, what);
    ui::CheckEq(app.Phrases(), kDefaultPhrases, what + ": the list is unchanged");
    ui::CheckEq(app.TextOf(kInput), L"そのまま", what + ": the input box is unchanged");
    CheckSettings(app.Settings(), shown, what + ": unchanged");
  }
}

void RefusedRunsKeepTheOutput(const Suite& suite) {
  App app(suite.exe);
  app.Press(kStart);
  app.Settle();
  app.ExpectNoBox("first start");
  CheckDefaultListDive(app.TextOf(kOutput), 60, 14, "first start");

  // The user's own text in the output box, typed there.
  app.FocusOn(kOutput);
  ui::PostChars(app.Control(kOutput), L"手で書いた");
  app.Settle();
  ui::CheckEq(app.TextOf(kOutput), L"手で書いた", "typed into the output box");

  struct Case {
    const char* setting;
    const wchar_t* value;
    const wchar_t* message;
  };
  const Case cases[] = {
      {"width", L"29", kBadWidth},   {"width", L"101", kBadWidth},
      {"width", L"", kBadWidth},     {"height", L"9", kBadHeight},
      {"height", L"31", kBadHeight}, {"breakage", L"10", kBadBreakage},
  };
  for (const auto& c : cases) {
    std::string what = std::string("start with ") + c.setting + " " + ui::Quoted(c.value);
    const SettingTexts before = app.Settings();
    app.SetSettings({{c.setting, c.value}});
    app.Press(kStart);
    app.ExpectWarning(c.message, what);
    ui::CheckEq(app.TextOf(kOutput), L"手で書いた", what + ": the output box keeps its text");
    ui::CheckEq(app.Settings()[c.setting], c.value, what + ": the box keeps the refused text");
    app.SetSettings(before);
  }

  // 31 full-width characters: 62 bytes, two more than the width.
  std::wstring longPhrase(31, L'長');
  ui::SetText(app.Control(kInput), longPhrase);
  app.FocusOn(kInput);
  app.Key(VK_RETURN);
  app.Press(kStart);
  app.ExpectWarning(kTooLong, "start with a phrase longer than the width");
  ui::CheckEq(app.TextOf(kOutput), L"手で書いた",
              "after the long phrase: the output box keeps its text");
  ui::CheckEq(app.Phrases()[0], longPhrase, "after the long phrase: the list keeps it");
}

}  // namespace

void DiveGroup(Suite& suite) {
  suite.Run("successful starts show the dive text", [&] { SuccessfulRuns(suite); });
  suite.Run("refused starts keep the output box", [&] { RefusedRunsKeepTheOutput(suite); });
}
