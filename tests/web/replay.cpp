// Replays a page's history of starts on the native engine and prints the
// last dive in code page 932, for comparing chains whose settings change
// between starts (which one kelpo-dive command cannot make).
//
// Standard input: for each start, the fields time, width, height, breakage,
// the number of phrases and the phrases, each field as its length in bytes,
// a line feed, its UTF-8 bytes and a line feed.
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "kelpo/codepage.h"
#include "kelpo/dive.h"

namespace {

bool ReadField(std::istream& in, std::string& field) {
  std::size_t size = 0;
  if (!(in >> size) || in.get() != '\n') return false;
  field.resize(size);
  in.read(field.data(), static_cast<std::streamsize>(size));
  return in.gcount() == static_cast<std::streamsize>(size) && in.get() == '\n';
}

}  // namespace

int main() {
  kelpo::ResetDiveState();
  std::string last;
  bool any = false;
  std::string time;
  while (ReadField(std::cin, time)) {
    std::string width, height, breakage, count;
    if (!ReadField(std::cin, width) || !ReadField(std::cin, height) ||
        !ReadField(std::cin, breakage) || !ReadField(std::cin, count)) {
      std::cerr << "replay: a start is cut short\n";
      return 2;
    }
    std::vector<std::string> phrases(std::stoul(count));
    for (std::string& phrase : phrases) {
      if (!ReadField(std::cin, phrase)) {
        std::cerr << "replay: a phrase is cut short\n";
        return 2;
      }
      phrase = kelpo::Cp932FromUtf8(phrase);
    }
    const kelpo::DiveResult result = kelpo::RunDive(
        kelpo::Cp932FromUtf8(width), kelpo::Cp932FromUtf8(height), kelpo::Cp932FromUtf8(breakage),
        phrases, static_cast<std::uint32_t>(std::stoul(time)));
    if (result.producedText) {
      last.assign(result.text);
      any = true;
    }
  }
  if (!any) return 1;
  std::fwrite(last.data(), 1, last.size(), stdout);
  return 0;
}
