#include "phrase_source.h"

#include <iterator>

namespace kelpo::cli {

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

bool ReadAll(std::istream& in, std::string& content) {
  content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace kelpo::cli
