// kelpo-dive: the dive engine on the command line.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <string>

#include "kelpo/codepage.h"
#include "kelpo/dive.h"
#include "kelpo/settings.h"
#include "options.h"
#include "phrase_source.h"
#include "texts.h"
#include "warning.h"

#if defined(__wasi__)
#include <unistd.h>
#endif

#ifndef KELPO_VERSION
#define KELPO_VERSION "unknown"
#endif

namespace {

using kelpo::cli::Encoding;

constexpr int kWarningStatus = 1;
constexpr int kUsageStatus = 2;
constexpr int kSystemStatus = 3;

void ErrorLine(const std::string& message) {
  std::fprintf(stderr, "%s%s\n", kelpo::cli::texts::kLineStart, message.c_str());
}

int UsageError(const std::string& message) {
  ErrorLine(message + kelpo::cli::texts::kTryHelp);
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
    ErrorLine(kelpo::cli::texts::CannotWrite(kelpo::cli::texts::SystemError(reason)));
    return kSystemStatus;
  }
};

std::string FromEngine(std::string_view cp932, Encoding encoding) {
  return encoding == Encoding::Utf8 ? kelpo::Utf8FromCp932(cp932) : std::string(cp932);
}

// The --count runs of one engine, their dive texts joined by an empty line;
// the first refused run ends them with its warning. The exit status.
int Dive(const kelpo::cli::Options& options, const kelpo::cli::SettingTexts& settings,
         const kelpo::cli::PhraseList& list, Output& out) {
  kelpo::SettingTexts texts;
  for (int i = 0; i < kelpo::kSettingCount; ++i) texts[i] = settings[i];
  kelpo::ResetDiveState();
  for (std::int32_t run = 0; run < options.count; ++run) {
    const kelpo::DiveResult result = options.seed
                                         ? kelpo::RunDiveOnTexts(texts, list.phrases, *options.seed)
                                         : kelpo::RunDiveOnTexts(texts, list.phrases);
    if (!result.producedText) {
      const int status = out.Finish();
      if (status != 0) return status;
      // Standard error is for the person at the terminal: UTF-8 always.
      ErrorLine(kelpo::cli::DescribeWarning(result.text, options, settings, list));
      return kWarningStatus;
    }
    if (run == 0) {
      for (std::size_t i = 0; i < list.lost.size(); ++i) {
        if (!list.lost[i].empty()) {
          ErrorLine(kelpo::cli::texts::LostCharacters(list.origin.Item(i), list.lost[i]));
        }
      }
    }
    if (run > 0) out.Put("\r\n");
    out.Put(FromEngine(result.text, options.encoding));
  }
  return out.Finish();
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
  std::string error;
  kelpo::cli::PhraseList list;
  if (!kelpo::cli::GatherPhrases(options, list, error)) return InputError(error);
  kelpo::cli::SettingTexts settings;
  if (!kelpo::cli::EngineSettingTexts(options, settings, error)) return InputError(error);
  return Dive(options, settings, list, out);
}

#if !defined(__cpp_exceptions)
// Where a failed allocation ends up without exceptions: the catch in main's
// words and status, without allocating.
[[noreturn]] void OutOfMemory() {
  std::fputs(kelpo::cli::texts::kLineStart, stderr);
  std::fputs(kelpo::cli::texts::kOutOfMemory, stderr);
  std::fputs("\n", stderr);
  std::exit(kSystemStatus);
}
#endif

}  // namespace

int main(int argc, char** argv) {
#if defined(__wasi__)
  // A WASI program starts in "/": the npm package's command names the folder
  // it was started in, so that relative paths mean what they mean natively.
  // Left in "/", a relative path would name another file.
  if (const char* folder = std::getenv("PWD"); folder && chdir(folder) != 0) {
    return InputError(
        kelpo::cli::texts::CannotEnterFolder(folder, kelpo::cli::texts::SystemError(errno)));
  }
#endif
  // Nothing in kelpo-dive throws on purpose; a failure of the system (memory)
  // still gets one line instead of an abort.
#if defined(__cpp_exceptions)
  try {
    return Run(argc, argv);
  } catch (const std::bad_alloc&) {
    ErrorLine(kelpo::cli::texts::kOutOfMemory);
  } catch (const std::exception& e) {
    ErrorLine(e.what());
  }
  return kSystemStatus;
#else
  std::set_new_handler(OutOfMemory);
  return Run(argc, argv);
#endif
}
