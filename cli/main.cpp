// kelpo-dive: the dive engine on the command line.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "kelpo/codepage.h"
#include "kelpo/default_phrases.h"
#include "kelpo/dive.h"
#include "kelpo/settings.h"
#include "options.h"
#include "phrase_source.h"

#ifndef KELPO_VERSION
#define KELPO_VERSION "unknown"
#endif

namespace {

using kelpo::cli::Encoding;

constexpr int kWarningStatus = 1;
constexpr int kUsageStatus = 2;
constexpr int kSystemStatus = 3;

void ErrorLine(const std::string& message) {
  std::fprintf(stderr, "kelpo-dive: %s\n", message.c_str());
}

int UsageError(const std::string& message) {
  ErrorLine(message + " (try kelpo-dive --help)");
  return kUsageStatus;
}

int InputError(const std::string& message) {
  ErrorLine(message);
  return kUsageStatus;
}

// Standard output, remembering why the first failed write failed.
struct Output {
  int reason = 0;

  void Put(std::string_view text) {
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() && reason == 0) {
      reason = errno ? errno : EIO;
    }
  }

  // Flushes; the exit status of the whole program.
  int Finish() {
    if (std::fflush(stdout) != 0 && reason == 0) reason = errno ? errno : EIO;
    if (reason == 0) return 0;
    ErrorLine(std::string("cannot write to standard output: ") + std::strerror(reason));
    return kSystemStatus;
  }
};

std::string FromEngine(std::string_view cp932, Encoding encoding) {
  return encoding == Encoding::Utf8 ? kelpo::Utf8FromCp932(cp932) : std::string(cp932);
}

int Run(int argc, char** argv) {
  const auto parsed = kelpo::cli::ParseCommandLine(argc, argv);
  if (!parsed.error.empty()) return UsageError(parsed.error);
  const kelpo::cli::Options& options = parsed.options;
  Output out;
  if (options.help || options.version) {
    out.Put(options.help ? kelpo::cli::UsageText() : "kelpo-dive " KELPO_VERSION "\n");
    return out.Finish();
  }

  std::vector<std::string> phrases = options.phrases;
  bool usingDefaults = false;
  if (options.phraseFile) {
    std::string error;
    if (!kelpo::cli::LoadPhraseFile(*options.phraseFile, options.encoding, phrases, error)) {
      return InputError(error);
    }
  } else if (phrases.empty()) {
    for (const char* phrase : kelpo::kDefaultPhrases) phrases.emplace_back(phrase);
    usingDefaults = true;  // already code page 932
  }
  for (std::size_t i = 0; i < phrases.size(); ++i) {
    // The engine's phrases end at their first NUL: one inside would cut it short.
    if (phrases[i].find('\0') != std::string::npos) {
      return InputError("phrase " + std::to_string(i + 1) + " holds a NUL byte");
    }
  }

  if (options.encoding == Encoding::Utf8) {
    // Text that is not UTF-8 is most likely Shift-JIS: refuse it rather than
    // turn it into "?"s.
    const std::string hint = std::string(" is not UTF-8; ") + kelpo::cli::kNotUtf8Hint;
    for (int s = 0; s < kelpo::kSettingCount; ++s) {
      if (kelpo::FindInvalidUtf8(options.settingTexts[s]) != std::string_view::npos) {
        return InputError(std::string("the text of --") + kelpo::kSettingRules[s].name + hint);
      }
    }
    if (!options.phraseFile) {
      for (std::size_t i = 0; i < options.phrases.size(); ++i) {
        if (kelpo::FindInvalidUtf8(options.phrases[i]) != std::string_view::npos) {
          return InputError("phrase argument " + std::to_string(i + 1) + hint);
        }
      }
    }
  }

  auto toEngine = [&](const std::string& text) {
    return options.encoding == Encoding::Utf8 ? kelpo::Cp932FromUtf8(text) : text;
  };
  std::string settings[kelpo::kSettingCount];
  for (int s = 0; s < kelpo::kSettingCount; ++s) settings[s] = toEngine(options.settingTexts[s]);
  if (!usingDefaults) {
    for (std::string& phrase : phrases) phrase = toEngine(phrase);
  }
  const std::string& width = settings[kelpo::kWidthSetting];
  const std::string& height = settings[kelpo::kHeightSetting];
  const std::string& breakage = settings[kelpo::kBreakageSetting];

  kelpo::ResetDiveState();
  for (std::int32_t run = 0; run < options.count; ++run) {
    const kelpo::DiveResult result =
        options.seed ? kelpo::RunDive(width, height, breakage, phrases, *options.seed)
                     : kelpo::RunDive(width, height, breakage, phrases);
    if (!result.producedText) {
      const int status = out.Finish();
      if (status != 0) return status;
      std::fprintf(stderr, "%s\n", FromEngine(result.text, options.encoding).c_str());
      return kWarningStatus;
    }
    if (run > 0) out.Put("\r\n");
    out.Put(FromEngine(result.text, options.encoding));
  }
  return out.Finish();
}

}  // namespace

int main(int argc, char** argv) {
  // Nothing in kelpo-dive throws on purpose; a failure of the system (memory)
  // still gets one line instead of an abort.
  try {
    return Run(argc, argv);
  } catch (const std::bad_alloc&) {
    ErrorLine("out of memory");
  } catch (const std::exception& e) {
    ErrorLine(e.what());
  }
  return kSystemStatus;
}
