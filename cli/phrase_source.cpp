#include "phrase_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "kelpo/codepage.h"
#include "kelpo/default_phrases.h"
#include "kelpo/dive.h"
#include "kelpo/settings.h"
#include "texts.h"

namespace kelpo::cli {
namespace {

constexpr std::size_t kReadSize = 65536;

// Whether every setting text is UTF-8: one that is not is refused after the
// phrases, so they are read and checked all the same.
bool SettingsUtf8(const Options& options) {
  return std::all_of(
      std::begin(options.settingTexts), std::end(options.settingTexts),
      [](const std::string& text) { return FindInvalidUtf8(text) == std::string_view::npos; });
}

// Whether the run gets past its setting checks, so that the phrases matter.
bool SettingsInRange(const Options& options) {
  for (int s = 0; s < kSettingCount; ++s) {
    // What the engine will be given.
    const std::int32_t value = ParseSetting(Cp932FromUtf8(options.settingTexts[s]));
    if (!IsInRange(kSettingRules[s], value)) return false;
  }
  return true;
}

// Where the last whole UTF-8 character of `text` ends: a character cut by
// the end of a read is finished by the next.
std::size_t WholeCharactersEnd(std::string_view text) {
  for (std::size_t back = 1; back <= 3 && back <= text.size(); ++back) {
    const auto byte = static_cast<unsigned char>(text[text.size() - back]);
    if ((byte & 0xC0) == 0x80) continue;
    const std::size_t need = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    return need > back ? text.size() - back : text.size();
  }
  return text.size();
}

// open() as Linux answers it, also where the WebAssembly build's system
// would not: no name is no file, and a path of PATH_MAX bytes or more is too long.
int OpenForReading(const std::string& path) {
  constexpr std::size_t kPathMax = 4096;
  if (path.empty() || path.size() >= kPathMax) {
    errno = path.empty() ? ENOENT : ENAMETOOLONG;
    return -1;
  }
  return open(path.c_str(), O_RDONLY | O_CLOEXEC);
}

// read() without EINTR.
ssize_t ReadSome(int fd, char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t n = read(fd, buffer, size);
    if (n >= 0 || errno != EINTR) return n;
  }
}

// The lines of a File or of StandardInput, read only when `read` (else the
// input is only opened, so that a name that cannot be read is named all the
// same).
bool ReadLines(PhraseList& list, bool utf8, bool read, std::size_t width, std::string& error) {
  const PhraseOrigin& origin = list.origin;
  const bool fromStdin = origin.kind == PhraseOrigin::Kind::StandardInput;
  const int fd = fromStdin ? STDIN_FILENO : OpenForReading(origin.path);
  auto closeFile = [&] {
    if (fd >= 0 && !fromStdin) close(fd);
  };
  auto fail = [&](int reason) {
    error = texts::CannotRead(origin.Name(), texts::SystemError(reason));
    closeFile();
    return false;
  };
  if (fd < 0) return fail(errno);
  struct stat status;
  if (fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) return fail(EISDIR);
  if (!read) {
    closeFile();
    return true;
  }

  LineReader lines(list, utf8, width);
  // Not on the stack, which may be as small as the dive itself needs
  // (WebAssembly's is 64 KiB).
  std::vector<char> buffer(kReadSize);
  for (;;) {
    const ssize_t n = ReadSome(fd, buffer.data(), buffer.size());
    if (n < 0) return fail(errno);
    const bool more =
        n == 0 ? lines.End(error)
               : lines.Take(std::string_view(buffer.data(), static_cast<std::size_t>(n)), error);
    if (n == 0 || !more) {
      closeFile();
      return error.empty();
    }
  }
}

}  // namespace

LineReader::LineReader(PhraseList& list, bool utf8, std::size_t width)
    : list_(list), utf8_(utf8), width_(width) {}

bool LineReader::Take(std::string_view bytes, std::string& error) {
  if (!startSeen_) {
    const std::size_t taken = std::min(bytes.size(), 3 - start_.size());
    start_.append(bytes.substr(0, taken));
    bytes.remove_prefix(taken);
    if (start_.size() < 3) return true;
    if (!TakeStart(error)) return false;
  }
  return TakeLines(bytes, error);
}

bool LineReader::End(std::string& error) {
  if (!startSeen_ && !TakeStart(error)) return false;
  if (!started_) return true;
  if (pendingCr_ && !AddContent("\r", error)) return false;
  return FinishLine(error);
}

bool LineReader::TakeStart(std::string& error) {
  startSeen_ = true;
  std::string_view start = start_;
  if (start.rfind("\xFF\xFE", 0) == 0 || start.rfind("\xFE\xFF", 0) == 0) {
    error = texts::IsUtf16(list_.origin.Name(), utf8_);
    return false;
  }
  if (utf8_ && start == "\xEF\xBB\xBF") return true;  // as Notepad saves it
  return TakeLines(start, error);
}

bool LineReader::TakeLines(std::string_view bytes, std::string& error) {
  while (!bytes.empty()) {
    if (list_.phrases.size() == static_cast<std::size_t>(kMaxPhrases)) {
      // One more line is all the engine's count check needs to know.
      list_.phrases.emplace_back();
      list_.lengths.push_back(0);
      list_.lost.emplace_back();
      list_.totalKnown = false;
      return false;
    }
    started_ = true;
    if (pendingCr_) {
      pendingCr_ = false;
      if (bytes.front() != '\n' && !AddContent("\r", error)) return false;
    }
    const std::size_t newline = bytes.find('\n');
    std::string_view content = bytes.substr(0, newline);
    if (!content.empty() && content.back() == '\r') {
      content.remove_suffix(1);
      // Line end or content: the next byte tells.
      if (newline == std::string_view::npos) pendingCr_ = true;
    }
    if (!AddContent(content, error)) return false;
    if (newline == std::string_view::npos) break;
    if (!FinishLine(error)) return false;
    bytes.remove_prefix(newline + 1);
  }
  return true;
}

std::string LineReader::Item() const { return list_.origin.Item(list_.phrases.size()); }

bool LineReader::AddContent(std::string_view content, std::string& error) {
  // The engine's phrases end at their first NUL: one inside would cut it
  // short. It is named before anything else wrong in its line.
  if (content.find('\0') != std::string_view::npos) {
    error = texts::HoldsNul(Item());
    return false;
  }
  if (!utf8_) {
    Hold(content);
    return true;
  }
  if (notUtf8_) return true;  // only a NUL can still be named
  std::string joined;
  if (!partial_.empty()) {
    joined = partial_ + std::string(content);
    content = joined;
  }
  const std::size_t end = WholeCharactersEnd(content);
  const std::string_view whole = content.substr(0, end);
  // Text that is not UTF-8 is most likely Shift-JIS: refuse it rather than
  // turn it into "?"s.
  if (FindInvalidUtf8(whole) != std::string_view::npos) {
    notUtf8_ = true;
    partial_.clear();
    return true;
  }
  partial_ = std::string(content.substr(end));
  Hold(Cp932FromUtf8(whole));
  // A line is at most as wide as the width when it is used, so its lost
  // characters are few; one any wider is refused, and keeps none.
  if (length_ > width_) {
    lost_.clear();
  } else {
    for (char32_t c : Cp932Lacks(whole)) {
      if (lost_.find(c) == std::u32string::npos) lost_ += c;
    }
  }
  return true;
}

void LineReader::Hold(std::string_view cp932) {
  length_ += cp932.size();
  if (held_.size() <= width_) held_.append(cp932.substr(0, width_ + 1 - held_.size()));
}

bool LineReader::FinishLine(std::string& error) {
  if (notUtf8_ || !partial_.empty()) {
    error = texts::LineNotUtf8(Item());
    return false;
  }
  list_.phrases.push_back(std::move(held_));
  list_.lengths.push_back(length_);
  list_.lost.push_back(std::move(lost_));
  held_.clear();
  length_ = 0;
  lost_.clear();
  started_ = false;
  return true;
}

std::string PhraseOrigin::Name() const {
  switch (kind) {
    case Kind::Arguments:
      return texts::ArgumentsName();
    case Kind::File:
      return texts::FileName(path);
    case Kind::StandardInput:
      return texts::StandardInputName();
    case Kind::Defaults:
      break;
  }
  return texts::DefaultsName();
}

std::string PhraseOrigin::Item(std::size_t index) const {
  switch (kind) {
    case Kind::Arguments:
      return texts::ArgumentItem(index + 1);
    case Kind::File:
    case Kind::StandardInput:
      return texts::LineItem(index + 1, Name());
    case Kind::Defaults:
      break;
  }
  return texts::DefaultItem(index + 1);
}

bool GatherPhrases(const Options& options, PhraseList& list, std::string& error) {
  using Kind = PhraseOrigin::Kind;
  PhraseOrigin& origin = list.origin;
  std::vector<std::string>& phrases = list.phrases;
  if (options.phraseFile) {
    origin.kind = *options.phraseFile == "-" ? Kind::StandardInput : Kind::File;
    origin.path = *options.phraseFile;
    const bool utf8 = SettingsUtf8(options);
    const bool inRange = utf8 && SettingsInRange(options);
    // Without a width the run takes, a line's first byte is all it keeps.
    const std::size_t width = inRange ? static_cast<std::size_t>(ParseSetting(
                                            Cp932FromUtf8(options.settingTexts[kWidthSetting])))
                                      : 0;
    return ReadLines(list, options.encoding == Encoding::Utf8, !utf8 || inRange, width, error);
  }
  if (options.phrases.empty()) {
    origin.kind = Kind::Defaults;
    phrases.assign(std::begin(kDefaultPhrases), std::end(kDefaultPhrases));
  } else {
    // Arguments come from the terminal: UTF-8 whatever --encoding says.
    origin.kind = Kind::Arguments;
    for (std::size_t i = 0; i < options.phrases.size(); ++i) {
      const std::string& phrase = options.phrases[i];
      if (FindInvalidUtf8(phrase) != std::string_view::npos) {
        error = texts::ArgumentNotUtf8(origin.Item(i));
        return false;
      }
      phrases.push_back(Cp932FromUtf8(phrase));
      list.lost.push_back(Cp932Lacks(phrase));
    }
  }
  list.lost.resize(phrases.size());
  for (const std::string& phrase : phrases) list.lengths.push_back(phrase.size());
  return true;
}

}  // namespace kelpo::cli
