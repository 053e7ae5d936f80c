#include "phrase_source.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "kelpo/codepage.h"
#include "kelpo/default_phrases.h"

namespace kelpo::cli {
namespace {

// Reads all of `fd`; false with errno set on a read error (a folder gives
// EISDIR here).
bool ReadAll(int fd, std::string& content) {
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      content.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0) {
      return true;
    } else if (errno != EINTR) {
      return false;
    }
  }
}

// The lines of a File or of StandardInput; a byte-order mark in front goes
// when `utf8`.
bool ReadLines(const PhraseOrigin& origin, bool utf8, std::vector<std::string>& lines,
               std::string& error) {
  const bool fromStdin = origin.kind == PhraseOrigin::Kind::StandardInput;
  std::string content;
  const int fd = fromStdin ? STDIN_FILENO : open(origin.path.c_str(), O_RDONLY | O_CLOEXEC);
  const bool ok = fd >= 0 && ReadAll(fd, content);
  const int reason = errno;
  if (fd >= 0 && !fromStdin) close(fd);
  if (!ok) {
    error = "cannot read phrases from " + origin.Name() + ": " + std::strerror(reason);
    return false;
  }
  if (utf8 && content.rfind("\xEF\xBB\xBF", 0) == 0) content.erase(0, 3);  // as Notepad saves it
  lines = SplitLines(content);
  return true;
}

}  // namespace

std::string PhraseOrigin::Name() const {
  switch (kind) {
    case Kind::Arguments:
      return "the arguments";
    case Kind::File:
      return Quoted(path);
    case Kind::StandardInput:
      return "standard input";
    case Kind::Defaults:
      break;
  }
  return "the default phrases";
}

std::string PhraseOrigin::Item(std::size_t index) const {
  const std::string number = std::to_string(index + 1);
  switch (kind) {
    case Kind::Arguments:
      return "phrase argument " + number;
    case Kind::File:
    case Kind::StandardInput:
      return "line " + number + " of " + Name();
    case Kind::Defaults:
      break;
  }
  return "default phrase " + number;
}

std::vector<std::string> SplitLines(const std::string& content) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < content.size()) {
    std::size_t end = content.find('\n', start);
    const bool lastLine = end == std::string::npos;
    if (lastLine) end = content.size();
    std::size_t stop = end;
    if (!lastLine && stop > start && content[stop - 1] == '\r') --stop;
    lines.push_back(content.substr(start, stop - start));
    start = end + 1;
  }
  return lines;
}

bool GatherPhrases(const Options& options, PhraseList& list, std::string& error) {
  using Kind = PhraseOrigin::Kind;
  PhraseOrigin& origin = list.origin;
  std::vector<std::string>& phrases = list.phrases;
  // Arguments come from the terminal: UTF-8 whatever --encoding says.
  bool utf8 = true;
  if (options.phraseFile) {
    origin.kind = *options.phraseFile == "-" ? Kind::StandardInput : Kind::File;
    origin.path = *options.phraseFile;
    utf8 = options.encoding == Encoding::Utf8;
    if (!ReadLines(origin, utf8, phrases, error)) return false;
  } else if (!options.phrases.empty()) {
    origin.kind = Kind::Arguments;
    phrases = options.phrases;
  } else {
    origin.kind = Kind::Defaults;
    phrases.assign(std::begin(kDefaultPhrases), std::end(kDefaultPhrases));
    return true;  // already code page 932
  }

  for (std::size_t i = 0; i < phrases.size(); ++i) {
    // The engine's phrases end at their first NUL: one inside would cut it short.
    if (phrases[i].find('\0') != std::string::npos) {
      error = origin.Item(i) + " holds a NUL byte";
      return false;
    }
    // Text that is not UTF-8 is most likely Shift-JIS: refuse it rather than
    // turn it into "?"s.
    if (utf8 && FindInvalidUtf8(phrases[i]) != std::string_view::npos) {
      error = origin.Item(i) + " is not UTF-8; " +
              (origin.kind == Kind::Arguments
                   ? std::string(kArgumentsAreUtf8) +
                         ", so give Shift-JIS phrases in a file with --encoding cp932"
                   : kNotUtf8Hint);
      return false;
    }
    if (utf8) phrases[i] = Cp932FromUtf8(phrases[i]);
  }
  return true;
}

}  // namespace kelpo::cli
