#include "cases.h"
#include "dive_text.h"
#include "kelpo.h"

using namespace driver;

namespace {

// The dive text of a run over the default list, with some phrase on it.
void check_default_list_dive(const std::wstring &text, int width, int height,
                             const std::string &what) {
  check_dive_text(text, width, height, kDefaultPhrases, what);
  ui::check(text.find_first_not_of(L" 　\r\n") != std::wstring::npos,
            what + ": some phrase is on the canvas");
}

void successful_runs(const Suite &suite) {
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
  ui::set_text(app.control(kInput), L"そのまま");
  for (const auto &c : cases) {
    app.set_settings(c.settings);
    const SettingTexts shown = app.settings();
    std::string what = "start with " + describe(shown);
    // The dive replaces all of the box's text.
    ui::set_text(app.control(kOutput), L"前の文\r\n");
    app.press(kStart);
    app.settle();
    app.expect_no_box(what);
    check_default_list_dive(app.text_of(kOutput), c.w, c.h, what);
    ui::check_eq(app.phrases(), kDefaultPhrases, what + ": the list is unchanged");
    ui::check_eq(app.text_of(kInput), L"そのまま", what + ": the input box is unchanged");
    check_settings(app.settings(), shown, what + ": unchanged");
  }
}

void refused_runs_keep_the_output(const Suite &suite) {
  App app(suite.exe);
  app.press(kStart);
  app.settle();
  app.expect_no_box("first start");
  check_default_list_dive(app.text_of(kOutput), 60, 14, "first start");

  // The user's own text in the output box, typed there.
  app.focus_on(kOutput);
  ui::post_chars(app.control(kOutput), L"手で書いた");
  app.settle();
  ui::check_eq(app.text_of(kOutput), L"手で書いた", "typed into the output box");

  struct Case {
    const char *setting;
    const wchar_t *value;
    const wchar_t *message;
  };
  const Case cases[] = {
      {"width", L"29", kBadWidth},   {"width", L"101", kBadWidth},
      {"width", L"", kBadWidth},     {"height", L"9", kBadHeight},
      {"height", L"31", kBadHeight}, {"breakage", L"10", kBadBreakage},
  };
  for (const auto &c : cases) {
    std::string what = std::string("start with ") + c.setting + " " + ui::quoted(c.value);
    const SettingTexts before = app.settings();
    app.set_settings({{c.setting, c.value}});
    app.press(kStart);
    app.expect_warning(c.message, what);
    ui::check_eq(app.text_of(kOutput), L"手で書いた", what + ": the output box keeps its text");
    ui::check_eq(app.settings()[c.setting], c.value, what + ": the box keeps the refused text");
    app.set_settings(before);
  }

  // 31 full-width characters: 62 bytes, two more than the width.
  std::wstring long_phrase(31, L'長');
  ui::set_text(app.control(kInput), long_phrase);
  app.focus_on(kInput);
  app.key(VK_RETURN);
  app.press(kStart);
  app.expect_warning(kTooLong, "start with a phrase longer than the width");
  ui::check_eq(app.text_of(kOutput), L"手で書いた",
               "after the long phrase: the output box keeps its text");
  ui::check_eq(app.phrases()[0], long_phrase, "after the long phrase: the list keeps it");
}

}  // namespace

void dive_group(Suite &suite) {
  suite.run("successful starts show the dive text", [&] { successful_runs(suite); });
  suite.run("refused starts keep the output box", [&] { refused_runs_keep_the_output(suite); });
}
