// Replays a page's history of starts on the native engine and prints the
// last dive in code page 932, for comparing chains whose settings change
// between starts (which one kelpo-dive command cannot make).
//
// Standard input: for each start, the fields time, the number of settings
// given, each one's name and text, the number of phrases and the phrases,
// each field as its length in bytes, a line feed, its UTF-8 bytes and a line
// feed. A setting not given has its initial value.
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "kelpo/codepage.h"
#include "kelpo/dive.h"
#include "kelpo/settings.h"

namespace {

bool ReadField(std::istream& in, std::string& field) {
  std::size_t size = 0;
  if (!(in >> size) || in.get() != '\n') return false;
  field.resize(size);
  in.read(field.data(), static_cast<std::streamsize>(size));
  return in.gcount() == static_cast<std::streamsize>(size) && in.get() == '\n';
}

int CutShort(const char* what) {
  std::cerr << "replay: " << what << " is cut short\n";
  return 2;
}

// The row of the settings table called name, or -1.
int SettingIndex(const std::string& name) {
  for (int i = 0; i < kelpo::kSettingCount; ++i) {
    if (name == kelpo::kSettingRules[i].name) return i;
  }
  return -1;
}

}  // namespace

int main() {
  kelpo::ResetDiveState();
  std::string last;
  bool any = false;
  std::string time;
  while (ReadField(std::cin, time)) {
    std::string settingCount, count;
    std::string texts[kelpo::kSettingCount];
    for (int i = 0; i < kelpo::kSettingCount; ++i) {
      texts[i] = std::to_string(kelpo::kSettingRules[i].initial);
    }
    if (!ReadField(std::cin, settingCount)) return CutShort("a start");
    for (unsigned long n = std::stoul(settingCount); n > 0; --n) {
      std::string name, text;
      if (!ReadField(std::cin, name) || !ReadField(std::cin, text)) return CutShort("a setting");
      const int i = SettingIndex(name);
      if (i < 0) {
        std::cerr << "replay: no setting " << name << "\n";
        return 2;
      }
      texts[i] = kelpo::Cp932FromUtf8(text);
    }
    if (!ReadField(std::cin, count)) return CutShort("a start");
    std::vector<std::string> phrases(std::stoul(count));
    for (std::string& phrase : phrases) {
      if (!ReadField(std::cin, phrase)) return CutShort("a phrase");
      phrase = kelpo::Cp932FromUtf8(phrase);
    }
    kelpo::SettingTexts settings;
    for (int i = 0; i < kelpo::kSettingCount; ++i) settings[i] = texts[i];
    const kelpo::DiveResult result =
        kelpo::RunDiveOnTexts(settings, phrases, static_cast<std::uint32_t>(std::stoul(time)));
    if (result.producedText) {
      last.assign(result.text);
      any = true;
    }
  }
  if (!any) return 1;
  std::fwrite(last.data(), 1, last.size(), stdout);
  return 0;
}
