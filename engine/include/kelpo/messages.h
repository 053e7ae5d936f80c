// The engine's warnings, in code page 932, the UTF-8 reading beside each.
// Written by tools/messages_header.cpp from kWarningTexts in
// kelpo/dialog_texts.h: edit the row there, then
//   cmake --build build/native --target messages-update
#pragma once

namespace kelpo::messages {

// 横サイズが間違っとるんじゃｺﾞﾙｧ!!
inline constexpr char kBadWidth[] =
    "\x89\xA1\x83\x54\x83\x43\x83\x59\x82\xAA\x8A\xD4\x88\xE1\x82\xC1\x82\xC6\x82\xE9\x82\xF1"
    "\x82\xB6\x82\xE1\xBA\xDE\xD9\xA7\x21\x21";
// 縦サイズが間違っとるんじゃｺﾞﾙｧ!!
inline constexpr char kBadHeight[] =
    "\x8F\x63\x83\x54\x83\x43\x83\x59\x82\xAA\x8A\xD4\x88\xE1\x82\xC1\x82\xC6\x82\xE9\x82\xF1"
    "\x82\xB6\x82\xE1\xBA\xDE\xD9\xA7\x21\x21";
// おのれが壊れとるんじゃｺﾞﾙｧ!!
inline constexpr char kBadBreakage[] =
    "\x82\xA8\x82\xCC\x82\xEA\x82\xAA\x89\xF3\x82\xEA\x82\xC6\x82\xE9\x82\xF1\x82\xB6\x82\xE1"
    "\xBA\xDE\xD9\xA7\x21\x21";
// なんか入れろやｺﾞﾙｧ!!
inline constexpr char kNoPhrases[] =
    "\x82\xC8\x82\xF1\x82\xA9\x93\xFC\x82\xEA\x82\xEB\x82\xE2\xBA\xDE\xD9\xA7\x21\x21";
// 入れすぎなんじゃｺﾞﾙｧ!!
inline constexpr char kTooManyPhrases[] =
    "\x93\xFC\x82\xEA\x82\xB7\x82\xAC\x82\xC8\x82\xF1\x82\xB6\x82\xE1\xBA\xDE\xD9\xA7\x21\x21";
// 文章が長いんじゃｺﾞﾙｧ!!
inline constexpr char kPhraseTooLong[] =
    "\x95\xB6\x8F\xCD\x82\xAA\x92\xB7\x82\xA2\x82\xF1\x82\xB6\x82\xE1\xBA\xDE\xD9\xA7\x21\x21";

struct Warning {
  const char* about;  // what the npm package's Refusal.about calls it
  const char* text;
};

// Every warning above, in the order the run checks.
inline constexpr Warning kWarnings[] = {
    {"width", kBadWidth},
    {"height", kBadHeight},
    {"breakage", kBadBreakage},
    {"noPhrases", kNoPhrases},
    {"tooManyPhrases", kTooManyPhrases},
    {"phraseTooLong", kPhraseTooLong},
};

}  // namespace kelpo::messages
