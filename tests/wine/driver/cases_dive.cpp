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
    const wchar_t *width, *height, *breakage;
    int w, h;
  };
  // "060" also shows that the boxes are not rewritten with the parsed values;
  // 2^32 + 60 wraps to 60 only when the whole text reaches the run.
  const Case cases[] = {
      {L"60", L"14", L"3", 60, 14},
      {L"30", L"10", L"0", 30, 10},
      {L"100", L"30", L"9", 100, 30},
      {L"060", L"10", L"", 60, 10},
      {L"4294967356", L"30", L"5", 60, 30},
  };
  ui::set_text(app.control(kInput), L"そのまま");
  for (const auto &c : cases) {
    std::string what =
        "start with " + ui::utf8(c.width) + "/" + ui::utf8(c.height) + "/" + ui::utf8(c.breakage);
    ui::set_text(app.control(kWidth), c.width);
    ui::set_text(app.control(kHeight), c.height);
    ui::set_text(app.control(kBreakage), c.breakage);
    // The dive replaces all of the box's text.
    ui::set_text(app.control(kOutput), L"前の文\r\n");
    app.press(kStart);
    app.settle();
    app.expect_no_box(what);
    check_default_list_dive(app.text_of(kOutput), c.w, c.h, what);
    ui::check_eq(app.phrases(), kDefaultPhrases, what + ": the list is unchanged");
    ui::check_eq(app.text_of(kInput), L"そのまま", what + ": the input box is unchanged");
    ui::check_eq(app.text_of(kWidth), c.width, what + ": the width box is unchanged");
    ui::check_eq(app.text_of(kHeight), c.height, what + ": the height box is unchanged");
    ui::check_eq(app.text_of(kBreakage), c.breakage, what + ": the breakage box is unchanged");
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
    int control;
    const wchar_t *value;
    const wchar_t *message;
  };
  const Case cases[] = {
      {kWidth, L"29", kBadWidth},  {kWidth, L"101", kBadWidth},  {kWidth, L"", kBadWidth},
      {kHeight, L"9", kBadHeight}, {kHeight, L"31", kBadHeight}, {kBreakage, L"10", kBadBreakage},
  };
  for (const auto &c : cases) {
    std::string what = "start with " + std::to_string(c.control) + " = " + ui::quoted(c.value);
    std::wstring old = app.text_of(c.control);
    ui::set_text(app.control(c.control), c.value);
    app.press(kStart);
    app.expect_warning(c.message, what);
    ui::check_eq(app.text_of(kOutput), L"手で書いた", what + ": the output box keeps its text");
    ui::check_eq(app.text_of(c.control), c.value, what + ": the box keeps the refused text");
    ui::set_text(app.control(c.control), old);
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
