// Writes engine/include/kelpo/messages.h, the engine's warnings in code page
// 932, from their rows in kelpo/dialog_texts.h (kWarningTexts), with the
// engine's own conversion, and their table by what each is about:
//   build/native/tools/messages-header > engine/include/kelpo/messages.h
#include <cstdio>
#include <string>

#include "kelpo/codepage.h"
#include "kelpo/dialog_texts.h"

namespace {

// Bytes a line, so that a line stays within 100 columns.
constexpr std::size_t kLineBytes = 22;

}  // namespace

int main() {
  std::printf(
      "// The engine's warnings, in code page 932, the UTF-8 reading beside each.\n"
      "// Written by tools/messages_header.cpp from kWarningTexts in\n"
      "// kelpo/dialog_texts.h: edit the row there, then\n"
      "//   cmake --build build/native --target messages-update\n"
      "#pragma once\n"
      "\n"
      "namespace kelpo::messages {\n"
      "\n");
  for (const kelpo::WarningText& warning : kelpo::kWarningTexts) {
    const std::string bytes = kelpo::Cp932FromUtf8(warning.utf8);
    std::printf("// %s\ninline constexpr char %s[] =", warning.utf8, warning.code);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      if (i % kLineBytes == 0) std::printf("%s\n    \"", i == 0 ? "" : "\"");
      std::printf("\\x%02X", static_cast<unsigned char>(bytes[i]));
    }
    std::printf("\";\n");
  }
  std::printf(
      "\n"
      "struct Warning {\n"
      "  const char* about;  // what the npm package's Refusal.about calls it\n"
      "  const char* text;\n"
      "};\n"
      "\n"
      "// Every warning above, in the order the run checks.\n"
      "inline constexpr Warning kWarnings[] = {\n");
  for (const kelpo::WarningText& warning : kelpo::kWarningTexts) {
    std::printf("    {\"%s\", %s},\n", warning.about, warning.code);
  }
  std::printf("};\n\n}  // namespace kelpo::messages\n");
  return 0;
}
