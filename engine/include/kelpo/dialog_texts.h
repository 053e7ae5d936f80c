// The main dialog's words that the page shows too, and the engine's warnings,
// each once, in UTF-8: the dialog's resource script and code, the page
// (through its module's exports) and the engine's warnings in code page 932
// (kelpo/messages.h, written from here by tools/messages_header.cpp) all
// take them from here. Plain string literals, so the resource compiler reads
// the words too; the file is UTF-8, as the resource script says it is.
#pragma once

#include "kelpo/setting_ranges.h"

#define KELPO_NUMBER_TEXT_OF(n) #n
#define KELPO_NUMBER_TEXT(n) KELPO_NUMBER_TEXT_OF(n)

#define KELPO_TEXT_CAPTION "KTR"
#define KELPO_TEXT_TITLE \
  "KTR Ver1.0 2026/12/18 by the kelpo team\n" \
  "アイデア: the kelpo team\n" \
  "発案の場: kelpo 開発チームの雑談 2026/12/01"
#define KELPO_TEXT_PHRASE_INPUT_LABEL "ヌボのつぶやき　テキスト入力"
#define KELPO_TEXT_OUTPUT_LABEL "ケルポ　テキスト出力　（気に入ったらコピペ）"
// The number boxes' labels show the ranges that the engine accepts.
// clang-format off
#define KELPO_TEXT_WIDTH_LABEL \
  "横サイズ（" KELPO_NUMBER_TEXT(KELPO_WIDTH_MINIMUM) "-" KELPO_NUMBER_TEXT(KELPO_WIDTH_MAXIMUM) "）"
#define KELPO_TEXT_HEIGHT_LABEL \
  "縦サイズ（" KELPO_NUMBER_TEXT(KELPO_HEIGHT_MINIMUM) "-" KELPO_NUMBER_TEXT(KELPO_HEIGHT_MAXIMUM) "）"
#define KELPO_TEXT_BREAKAGE_LABEL \
  "ヌボの壊れ具合(" KELPO_NUMBER_TEXT(KELPO_BREAKAGE_MINIMUM) "-" KELPO_NUMBER_TEXT(KELPO_BREAKAGE_MAXIMUM) ")"
// clang-format on
#define KELPO_TEXT_START "ダイブ開始"
#define KELPO_TEXT_CLEAR "クリア"
#define KELPO_TEXT_HELP "たすけて"
// What 「たすけて」 shows.
#define KELPO_TEXT_HELP_MESSAGE \
  "ダイブテキストが出来たら、手作業でコピペするモロ。\n" \
  "後は適当にやってみるモロ。\n" \
  "尚、このツールを使って被った被害はてめぇでなんとかするモロ。"

#ifndef RC_INVOKED
namespace kelpo {

struct NamedText {
  const char* name;
  const char* utf8;
};

// The words the page shows, under the names it asks its module for; a
// setting's label is named after the setting.
inline constexpr NamedText kDialogTexts[] = {
    {"caption", KELPO_TEXT_CAPTION},
    {"title", KELPO_TEXT_TITLE},
    {"phrase-input-label", KELPO_TEXT_PHRASE_INPUT_LABEL},
    {"output-label", KELPO_TEXT_OUTPUT_LABEL},
    {"width-label", KELPO_TEXT_WIDTH_LABEL},
    {"height-label", KELPO_TEXT_HEIGHT_LABEL},
    {"breakage-label", KELPO_TEXT_BREAKAGE_LABEL},
    {"start", KELPO_TEXT_START},
    {"clear", KELPO_TEXT_CLEAR},
    {"help", KELPO_TEXT_HELP},
    {"help-message", KELPO_TEXT_HELP_MESSAGE},
};

struct WarningText {
  const char* code;   // its name in code page 932: kelpo::messages::<code>
  const char* about;  // what the npm package's Refusal.about calls it
  const char* utf8;
};

// The run's refusals, in the order it checks; a setting's is named after the
// setting. Every door, the npm package's types included, takes them from
// here: a new warning is a new row.
inline constexpr WarningText kWarningTexts[] = {
    {"kBadWidth", "width", "横サイズが間違っとるんじゃｺﾞﾙｧ!!"},
    {"kBadHeight", "height", "縦サイズが間違っとるんじゃｺﾞﾙｧ!!"},
    {"kBadBreakage", "breakage", "おのれが壊れとるんじゃｺﾞﾙｧ!!"},
    {"kNoPhrases", "noPhrases", "なんか入れろやｺﾞﾙｧ!!"},
    // Also the dialogs' warning above kPhraseWarningCount list items.
    {"kTooManyPhrases", "tooManyPhrases", "入れすぎなんじゃｺﾞﾙｧ!!"},
    {"kPhraseTooLong", "phraseTooLong", "文章が長いんじゃｺﾞﾙｧ!!"},
};

}  // namespace kelpo
#endif
