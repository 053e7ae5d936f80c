#include "phrase_source.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "kelpo/codepage.h"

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

}  // namespace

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

bool LoadPhraseFile(const std::string& path, Encoding encoding,
                    std::vector<std::string>& phrases, std::string& error) {
  const bool fromStdin = path == "-";
  const std::string source = fromStdin ? std::string("standard input") : "'" + path + "'";
  std::string content;
  const int fd = fromStdin ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_CLOEXEC);
  bool ok = fd >= 0 && ReadAll(fd, content);
  const int reason = errno;
  if (fd >= 0 && !fromStdin) close(fd);
  if (!ok) {
    error = "cannot read phrases from " + source + ": " + std::strerror(reason);
    return false;
  }
  if (encoding == Encoding::Utf8 && content.rfind("\xEF\xBB\xBF", 0) == 0) content.erase(0, 3);
  phrases = SplitLines(content);
  if (encoding == Encoding::Utf8) {
    for (std::size_t i = 0; i < phrases.size(); ++i) {
      if (FindInvalidUtf8(phrases[i]) != std::string_view::npos) {
        error = "line " + std::to_string(i + 1) + " of " + source + " is not UTF-8; " +
                kNotUtf8Hint;
        return false;
      }
    }
  }
  return true;
}

}  // namespace kelpo::cli
