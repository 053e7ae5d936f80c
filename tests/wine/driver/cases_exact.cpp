// kelpo.exe's own dive texts, recorded for a byte-for-byte comparison with
// kelpo-dive (dive-exact.sh). The program seeds each run with the time in
// seconds plus its run counter. dive-exact.sh runs each chain of starts in a
// Wine session whose calendar clock libfaketime holds at one second, so the
// chain had the seeds SECOND + 0, + 1, ... however long its starts took, and
// kelpo-dive --seed SECOND --count N must print the same bytes.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <cwchar>
#include <fstream>

#include "cases.h"
#include "dive_text.h"
#include "kelpo.h"

using namespace driver;

namespace {

// The program's own conversion (dive_text.h); the text must come back unchanged.
std::string CodePage932(const std::wstring& text, const std::string& what) {
  ui::Check(ViaCp932(text) == text, what + " is code page 932 text");
  return Cp932(text);
}

void WriteFileBytes(const std::wstring& path, const std::string& bytes) {
  std::ofstream f(path.c_str(), std::ios::binary);
  f.write(bytes.data(), (std::streamsize)bytes.size());
  ui::Check(f.good(), "writing " + ui::Utf8(path));
}

struct Chain {
  SettingTexts settings;
  std::vector<std::wstring> added;  // typed in and added with Enter, in this order
  int presses;
  // Recorded as UTF-8 for kelpo-dive --encoding utf-8, which then converts
  // the phrases itself: the same typed text must reach the engine as the
  // same bytes through both programs.
  bool utf8 = false;
};

void RecordChain(const Suite& suite, const Chain& c, long long second, const std::wstring& file) {
  App app(suite.exe);
  app.SetSettings(c.settings);
  for (const auto& phrase : c.added) {
    ui::SetText(app.Control(kInput), phrase);
    app.FocusOn(kInput);
    app.Key(VK_RETURN);
  }
  // The list shows the added text as the engine takes it, on top; kelpo-dive
  // is given the typed text, so that both programs convert it.
  const std::vector<std::wstring> items = app.Phrases();
  std::string phrases;
  for (size_t i = 0; i < items.size(); ++i) {
    std::wstring item = items[i];
    if (i < c.added.size()) {
      const std::wstring& typed = c.added[c.added.size() - 1 - i];
      ui::CheckEq(item, ViaCp932(typed), "list item " + std::to_string(i));
      if (c.utf8) item = typed;
    }
    phrases += (c.utf8 ? ui::Utf8(item) : CodePage932(item, "a list item")) + "\n";
  }

  std::vector<std::wstring> texts;
  for (int i = 0; i < c.presses; ++i) {
    ui::SetText(app.Control(kOutput), L"");
    app.Press(kStart);
    app.Settle();
    texts.push_back(app.TextOf(kOutput));
  }

  std::string dive;
  for (size_t i = 0; i < texts.size(); ++i) {
    ui::Check(!texts[i].empty(), "start " + std::to_string(i + 1) + " shows a dive text");
    if (i > 0) dive += "\r\n";  // kelpo-dive's separator between runs
    dive += c.utf8 ? ui::Utf8(texts[i]) : CodePage932(texts[i], "the dive text");
  }
  // kelpo-dive names its options after the settings.
  std::string args = std::to_string(second) + "\n" + std::to_string(c.presses) + "\n" +
                     (c.utf8 ? "utf-8" : "cp932") + "\n";
  for (const auto& [name, text] : app.Settings()) args += name + "=" + ui::Utf8(text) + "\n";
  WriteFileBytes(file + L".args", args);
  WriteFileBytes(file + L".phrases", phrases);
  WriteFileBytes(file + L".dive", dive);
}

// Reads a whole decimal number from the environment (fails for none).
long long Number(const wchar_t* name) {
  const wchar_t* text = _wgetenv(name);
  wchar_t* end = nullptr;
  const long long value = text ? std::wcstoll(text, &end, 10) : 0;
  ui::Check(text && *text && *end == L'\0', ui::Utf8(name) + " is a number");
  return value;
}

void RecordChains(const Suite& suite) {
  const wchar_t* tmp = _wgetenv(L"KELPO_WINE_TMP");
  ui::Check(tmp != nullptr, "KELPO_WINE_TMP names a folder for the recorded dives");
  const std::wstring folder = ui::WindowsPath(tmp);
  // Each chain in a new process: the run counter starts at 0 as in kelpo-dive.
  const Chain chains[] = {
      {{}, {}, 3},
      {{{"width", L"100"}, {"height", L"30"}, {"breakage", L"9"}},
       {L"ｰーｺﾞ  ダイブ開始", L"ﾁｸｼｮｳー", L"a b  c"},
       4},
      {{{"width", L"30"}, {"height", L"10"}, {"breakage", L"0"}},
       {L"ｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄﾅﾆﾇﾈﾉ"},
       2},
      {{{"width", L"045"}, {"height", L"29"}, {"breakage", L"8"}}, {L"ダイブ"}, 3},
      // Typed on other systems: the one-way forms, characters the code page
      // lacks (one "?" each), NEC and IBM duplicates, a user-defined one.
      {{}, {L"¢£¥¬", L"—‖‾−〜", L"café", L"\U0001F600!", L"∵ⅰ①", L"\uE000"}, 2, true},
  };
  // dive-exact.sh runs the chains one by one and learns here how many there are.
  const long long count = sizeof chains / sizeof chains[0];
  WriteFileBytes(folder + L"\\chains", std::to_string(count) + "\n");
  const long long index = Number(L"KELPO_EXACT_CHAIN");
  ui::Check(index >= 1 && index <= count, "KELPO_EXACT_CHAIN names one of the chains");
  // The session's clock is stopped at the second dive-exact.sh chose.
  const long long second = Number(L"KELPO_EXACT_SECOND");
  ui::CheckEq(std::time(nullptr), second, "the clock, stopped by libfaketime");
  RecordChain(suite, chains[index - 1], second, folder + L"\\chain-" + std::to_wstring(index));
}

}  // namespace

void ExactGroup(Suite& suite) {
  suite.Run("a chain of starts recorded with its stopped second", [&] { RecordChains(suite); });
}
