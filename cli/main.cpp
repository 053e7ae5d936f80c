// kelpo-dive: the dive engine on the command line.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "codepage.h"
#include "kelpo/default_phrases.h"
#include "kelpo/dive.h"
#include "options.h"
#include "phrase_source.h"

namespace {

using kelpo::cli::Encoding;

constexpr int kWarningStatus = 1;
constexpr int kUsageStatus = 2;

int UsageError(const std::string& message) {
  std::cerr << "kelpo-dive: " << message << "\n(try kelpo-dive --help)\n";
  return kUsageStatus;
}

bool LoadPhraseFile(const std::string& path, std::vector<std::string>& phrases,
                    std::string& error) {
  std::string content;
  bool ok = false;
  if (path == "-") {
    ok = kelpo::cli::ReadAll(std::cin, content);
  } else {
    std::ifstream file(path, std::ios::binary);
    ok = file.is_open() && kelpo::cli::ReadAll(file, content);
  }
  if (!ok) {
    error = "cannot read phrases from '" + path + "'";
    return false;
  }
  phrases = kelpo::cli::SplitLines(content);
  return true;
}

void Write(std::FILE* stream, std::string_view cp932, Encoding encoding) {
  const std::string text =
      encoding == Encoding::Utf8 ? kelpo::cli::Cp932ToUtf8(cp932) : std::string(cp932);
  std::fwrite(text.data(), 1, text.size(), stream);
}

}  // namespace

int main(int argc, char** argv) {
  const auto parsed = kelpo::cli::ParseCommandLine(argc, argv);
  if (!parsed.error.empty()) return UsageError(parsed.error);
  const kelpo::cli::Options& options = parsed.options;
  if (options.help) {
    std::fputs(kelpo::cli::kUsage, stdout);
    return 0;
  }

  std::vector<std::string> phrases = options.phrases;
  bool usingDefaults = false;
  if (options.phraseFile) {
    std::string error;
    if (!LoadPhraseFile(*options.phraseFile, phrases, error)) return UsageError(error);
  } else if (phrases.empty()) {
    for (const char* phrase : kelpo::kDefaultPhrases) phrases.emplace_back(phrase);
    usingDefaults = true;  // already code page 932
  }
  for (std::size_t i = 0; i < phrases.size(); ++i) {
    // The engine's phrases end at their first NUL: one inside would cut it short.
    if (phrases[i].find('\0') != std::string::npos) {
      return UsageError("phrase " + std::to_string(i + 1) + " holds a NUL byte");
    }
  }

  auto toEngine = [&](const std::string& text) {
    return options.encoding == Encoding::Utf8 ? kelpo::cli::Utf8ToCp932(text) : text;
  };
  const std::string widthText = toEngine(options.widthText);
  const std::string heightText = toEngine(options.heightText);
  const std::string breakageText = toEngine(options.breakageText);
  if (!usingDefaults) {
    for (std::string& phrase : phrases) phrase = toEngine(phrase);
  }

  kelpo::ResetDiveState();
  for (std::int32_t run = 0; run < options.count; ++run) {
    const kelpo::DiveResult result =
        options.seed ? kelpo::RunDive(widthText, heightText, breakageText, phrases, *options.seed)
                     : kelpo::RunDive(widthText, heightText, breakageText, phrases);
    if (!result.producedText) {
      std::fflush(stdout);
      Write(stderr, result.text, options.encoding);
      std::fputc('\n', stderr);
      return kWarningStatus;
    }
    if (run > 0) std::fputs("\r\n", stdout);
    Write(stdout, result.text, options.encoding);
  }
  if (std::fflush(stdout) != 0) return UsageError("cannot write the dive text");
  return 0;
}
