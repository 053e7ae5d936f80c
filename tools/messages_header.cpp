// Writes engine/include/kelpo/messages.h, the engine's warnings in code page
// 932, from their UTF-8 text in kelpo/dialog_texts.h, with the engine's own
// conversion:  build/native/tools/messages-header > engine/include/kelpo/messages.h
#include <cstdio>
#include <string>

#include "kelpo/codepage.h"
#include "kelpo/dialog_texts.h"

namespace {

struct Message {
  const char* name;
  const char* utf8;
};

constexpr Message kMessages[] = {
    {"kBadWidth", KELPO_TEXT_BAD_WIDTH},
    {"kBadHeight", KELPO_TEXT_BAD_HEIGHT},
    {"kBadBreakage", KELPO_TEXT_BAD_BREAKAGE},
    {"kNoPhrases", KELPO_TEXT_NO_PHRASES},
    {"kPhraseTooLong", KELPO_TEXT_PHRASE_TOO_LONG},
    {"kTooManyPhrases", KELPO_TEXT_TOO_MANY_PHRASES},
};

// Bytes a line, so that a line stays within 100 columns.
constexpr std::size_t kLineBytes = 22;

}  // namespace

int main() {
  std::printf(
      "// The engine's warnings, in code page 932, the UTF-8 reading beside each.\n"
      "// Written by tools/messages_header.cpp from kelpo/dialog_texts.h: edit the\n"
      "// text there, then  cmake --build build/native --target messages-update\n"
      "#pragma once\n"
      "\n"
      "namespace kelpo::messages {\n"
      "\n");
  for (const Message& message : kMessages) {
    const std::string bytes = kelpo::Cp932FromUtf8(message.utf8);
    std::printf("// %s\ninline constexpr char %s[] =", message.utf8, message.name);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      if (i % kLineBytes == 0) std::printf("%s\n    \"", i == 0 ? "" : "\"");
      std::printf("\\x%02X", static_cast<unsigned char>(bytes[i]));
    }
    std::printf("\";\n");
  }
  std::printf("\n}  // namespace kelpo::messages\n");
  return 0;
}
