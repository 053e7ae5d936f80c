// kelpo-dive run as a separate process, as scripts use it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "engine_state.h"
#include "kelpo/codepage.h"
#include "kelpo/dive.h"
#include "kelpo/messages.h"
#include "kelpo/settings.h"
#include "phrase_lists.h"
#include "setting_texts.h"

namespace {

using kelpo::test::DefaultPhrases;

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

// A file name of this process's own in the temporary folder: the native and
// sanitizer builds run these tests at the same time.
std::string ScratchPath(const std::string& name) {
  return testing::TempDir() + "kelpo_" + std::to_string(getpid()) + "_" + name;
}

// Both streams to their ends, as they come: standard error may fill its pipe
// before standard output ends.
void ReadBoth(int outFd, std::string& out, int errFd, std::string& err) {
  pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
  std::string* texts[2] = {&out, &err};
  char buffer[4096];
  while (fds[0].fd >= 0 || fds[1].fd >= 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        texts[i]->append(buffer, static_cast<std::size_t>(n));
      } else {
        fds[i].fd = -1;  // poll skips it from now on
      }
    }
  }
}

// Runs kelpo-dive with `args`, feeding `input` to its standard input; its
// standard output goes to the file `outPath` when one is named.
Outcome RunKelpoDive(const std::vector<std::string>& args, const std::string& input = "",
                     const std::string& outPath = "") {
  int in[2], out[2], err[2];
  EXPECT_EQ(pipe(in) | pipe(out) | pipe(err), 0);
  // kelpo-dive may stop reading and end before all of `input` is written.
  signal(SIGPIPE, SIG_IGN);
  const pid_t pid = fork();
  if (pid == 0) {
    signal(SIGPIPE, SIG_DFL);
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    if (!outPath.empty()) {
      const int file = open(outPath.c_str(), O_WRONLY);
      if (file < 0) _exit(126);
      dup2(file, 1);
      close(file);
    }
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(KELPO_DIVE_PATH));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);
  // kelpo-dive reads all it needs before it writes: writing all of `input`
  // before reading cannot block both.
  for (std::size_t at = 0; at < input.size();) {
    const ssize_t n = write(in[1], input.data() + at, input.size() - at);
    if (n <= 0) break;  // it stopped reading
    at += static_cast<std::size_t>(n);
  }
  close(in[1]);
  Outcome o;
  ReadBoth(out[0], o.out, err[0], o.err);
  close(out[0]);
  close(err[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  o.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return o;
}

// The texts of `count` runs in one fresh engine, joined as kelpo-dive joins them.
std::string EngineTexts(const std::vector<std::string>& phrases, std::uint32_t t, int count,
                        const std::string& width = "60", const std::string& height = "14",
                        const std::string& breakage = "3") {
  kelpo::test::ZeroEngineState();  // as a new process finds it
  kelpo::ResetDiveState();
  std::string joined;
  for (int i = 0; i < count; ++i) {
    if (i > 0) joined += "\r\n";
    joined += std::string(
        kelpo::RunDiveOnTexts(
            kelpo::test::Texts({{"width", width}, {"height", height}, {"breakage", breakage}}),
            phrases, t)
            .text);
  }
  return joined;
}

int CountLines(const std::string& text) {
  int lines = 0;
  for (std::size_t at = text.find("\r\n"); at != std::string::npos;
       at = text.find("\r\n", at + 2)) {
    ++lines;
  }
  return lines;
}

TEST(KelpoDive, PrintsADiveOfTheDefaultPhrases) {
  const Outcome o = RunKelpoDive({"--seed", "1000"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(CountLines(o.out), 14);
  EXPECT_EQ(o.out, kelpo::Utf8FromCp932(EngineTexts(DefaultPhrases(), 1000, 1)));
}

TEST(KelpoDive, CountCarriesTheEngineStateFromRunToRun) {
  const Outcome o =
      RunKelpoDive({"--seed=4294967297", "--count", "3", "--width", "30", "--height=10"});
  EXPECT_EQ(o.status, 0);
  // --seed is taken modulo 2^32.
  EXPECT_EQ(o.out, kelpo::Utf8FromCp932(EngineTexts(DefaultPhrases(), 1, 3, "30", "10")));
  EXPECT_EQ(CountLines(o.out), 3 * 10 + 2);
  EXPECT_NE(o.out.find("\r\n\r\n"), std::string::npos);
}

// Under --encoding cp932 files, standard input and standard output are
// Shift-JIS; arguments are still what a UTF-8 terminal types.
TEST(KelpoDive, Cp932IsTheEncodingOfFilesAndOutputNotOfArguments) {
  const std::string sjis = "\x83\x41\x83\x43\xB6\xDE";  // アイｶﾞ
  const std::string expected = EngineTexts({sjis, "ab"}, 9, 1);
  const Outcome typed = RunKelpoDive({"--encoding", "cp932", "--seed", "9", "アイｶﾞ", "ab"});
  EXPECT_EQ(typed.status, 0) << typed.err;
  EXPECT_EQ(typed.out, expected);
  const Outcome piped =
      RunKelpoDive({"--encoding", "cp932", "--seed", "9", "--phrases", "-"}, sjis + "\r\nab\n");
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.out, expected);
}

TEST(KelpoDive, Utf8PhrasesMeetTheEngineInCodePage932) {
  const Outcome o = RunKelpoDive({"--seed", "12", "\xE3\x82\xA2\xF0\x9F\x98\x80", "x"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, kelpo::Utf8FromCp932(EngineTexts({"\x83\x41?", "x"}, 12, 1)));
}

// Text typed on any system reaches the engine as the bytes kelpo.exe gives
// it: the one-way forms, one "?" per missing character, the NEC and IBM
// duplicates by their first sequence, a user-defined character.
TEST(KelpoDive, TypedTextReachesTheEngineAsTheSharedConversionGivesIt) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"¢£¥¬", "\x81\x91\x81\x92\x5C\x81\xCA"},
      {"—‖‾−〜", "\x81\x5C\x81\x61\x7E\x81\x7C\x81\x60"},
      {"café", "caf?"},
      {"\xF0\x9F\x98\x80!", "?!"},
      {"∵ⅰ①纊", "\x81\xE6\xFA\x40\x87\x40\xFA\x5C"},
      {"\xEE\x80\x80", "\xF0\x40"},  // U+E000
  };
  for (const auto& [typed, cp932] : cases) {
    const Outcome o = RunKelpoDive({"--seed", "5", "--breakage", "0", typed});
    EXPECT_EQ(o.status, 0) << typed;
    const std::string dive = EngineTexts({cp932}, 5, 1, "60", "14", "0");
    EXPECT_EQ(o.out, kelpo::Utf8FromCp932(dive)) << typed;
    // Breakage 0 writes the whole phrase: all of its bytes are on the canvas.
    std::string left;
    for (std::size_t i = 0; i < dive.size(); ++i) {
      if (dive.compare(i, 2, "\x81\x40") == 0) {
        ++i;
      } else if (dive[i] != ' ' && dive[i] != '\r' && dive[i] != '\n') {
        left += dive[i];
      }
    }
    EXPECT_EQ(left.size(), cp932.size()) << typed;
  }
}

TEST(KelpoDive, PhrasesFromAFileOrStandardInput) {
  const std::string path = ScratchPath("phrases.txt");
  std::ofstream(path, std::ios::binary) << "one\r\ntwo\n\nthree";
  const std::string expected = EngineTexts({"one", "two", "", "three"}, 3, 1);
  EXPECT_EQ(RunKelpoDive({"--seed", "3", "--encoding", "cp932", "--phrases", path}).out, expected);
  EXPECT_EQ(RunKelpoDive({"--seed", "3", "--encoding", "cp932", "--phrases", "-"},
                         "one\r\ntwo\n\nthree\n")
                .out,
            expected);
  // The most lines a dive takes, one as wide as the width, CR LF and LF, the
  // last without either: the dive of those phrases.
  std::vector<std::string> full;
  std::string lines;
  for (int i = 0; i < 256; ++i) {
    full.push_back(i == 100 ? std::string(60, 'w') : "p" + std::to_string(i));
    lines += full.back() + (i == 255 ? "" : i % 2 ? "\r\n" : "\n");
  }
  const Outcome o = RunKelpoDive({"--seed", "8", "--phrases", "-"}, lines);
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, kelpo::Utf8FromCp932(EngineTexts(full, 8, 1)));
  std::remove(path.c_str());
}

// A phrase that loses characters to "?" gets one line naming it and them;
// the dive and the status are those of the same phrases without the lines.
TEST(KelpoDive, SaysWhichCharactersOfWhichPhraseBecomeQuestionMarks) {
  const std::string file = ScratchPath("lost.txt");
  const std::string lacks = " has characters Shift-JIS lacks, each written as ?: ";
  // 256 lines of 25 different emoji, four times each: 100 bytes of Shift-JIS
  // but 400 of UTF-8, so that reads end inside lines and inside characters.
  std::string manyLines, manyLost;
  for (char32_t c = 0x1F600; c < 0x1F600 + 25; ++c) {
    manyLost += (manyLost.empty() ? "U+" : ", U+") + std::string("1F6") +
                "0123456789ABCDEF"[(c >> 4) & 15] + "0123456789ABCDEF"[c & 15] + " ";
    std::string utf8 = "\xF0\x9F\x98";
    utf8 += static_cast<char>(0x80 | (c & 0x3F));
    manyLost += utf8;
  }
  std::string manyLine;
  for (int round = 0; round < 4; ++round) {
    for (char32_t c = 0x1F600; c < 0x1F600 + 25; ++c) {
      manyLine += "\xF0\x9F\x98";
      manyLine += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  std::string manyErr;
  for (int i = 1; i <= 256; ++i) {
    manyLines += manyLine + "\n";
    manyErr +=
        "kelpo-dive: line " + std::to_string(i) + " of standard input" + lacks + manyLost + "\n";
  }
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> phrases;  // what the engine is given
    std::string err;
    std::string input = "";
    std::string fileText = "";
    std::string width = "60";
  };
  const std::vector<Case> cases = {
      {{"おつかれ🍣", "a?b", "¥100", "ok"},
       {"\x82\xA8\x82\xC2\x82\xA9\x82\xEA?", "a?b", "\\100", "ok"},
       "kelpo-dive: phrase argument 1" + lacks + "U+1F363 🍣\n"},
      // Each once, in order; the marks that show nothing by their numbers only.
      {{"x", "e\xCC\x81🍣❤️🍣\u202Eab"},
       {"x", "e??????ab"},
       "kelpo-dive: phrase argument 2" + lacks +
           "U+0301 \xCC\x81, U+1F363 🍣, U+2764 ❤, U+FE0F, U+202E\n"},
      {{"--phrases", "-"},
       {"ok", "?!", "\\", "c?f?"},
       "kelpo-dive: line 2 of standard input" + lacks +
           "U+1F363 🍣\nkelpo-dive: line 4 of standard input" + lacks + "U+00E9 é\n",
       "ok\r\n🍣!\n¥\nc?fé"},
      {{"--phrases", file},
       {"?"},
       "kelpo-dive: line 1 of '" + file + "'" + lacks + "U+1F363 🍣\n",
       "",
       "🍣\n"},
      {{"--phrases", "-"},
       std::vector<std::string>(256, std::string(100, '?')),
       manyErr,
       manyLines,
       "",
       "100"},
      // Arguments are UTF-8 under either encoding; the bytes of a Shift-JIS
      // file are taken as they are, those with no character too.
      {{"--encoding", "cp932", "🍣"},
       {"?"},
       "kelpo-dive: phrase argument 1" + lacks + "U+1F363 🍣\n"},
      {{"--encoding", "cp932", "--phrases", "-"}, {"\xA0\xFD\x85\x40?"}, "", "\xA0\xFD\x85\x40?\n"},
      // A setting is a number, not text of the dive: nothing of it is lost.
      {{"--width", "60🍣", "ok"}, {"ok"}, ""},
      {{}, DefaultPhrases(), ""},
  };
  for (const Case& c : cases) {
    std::ofstream(file, std::ios::binary) << c.fileText;
    std::vector<std::string> args = {"--seed",   "21", "--count", "2",
                                     "--height", "10", "--width", c.width};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome o = RunKelpoDive(args, c.input);
    const std::string label = testing::PrintToString(c.args);
    EXPECT_EQ(o.status, 0) << label;
    EXPECT_EQ(o.err, c.err) << label;
    const bool cp932 = c.args.size() > 1 && c.args[1] == "cp932";
    const std::string dive = EngineTexts(c.phrases, 21, 2, c.width, "10");
    EXPECT_EQ(o.out, cp932 ? dive : kelpo::Utf8FromCp932(dive)) << label;
  }
  // Refused, nothing is lost: the warning is the one line.
  const Outcome refused = RunKelpoDive({"--width", "30", "🍣", std::string(31, 'x')});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err.find("U+1F363"), std::string::npos) << refused.err;
  std::remove(file.c_str());
}

// A warning is kelpo's own text, which scripts may match, then what was
// wrong and what is allowed; always UTF-8, whatever --encoding says.
TEST(KelpoDive, WarningsSayWhatWasWrongAndWhatIsAllowed) {
  const std::string file = ScratchPath("long.txt");
  const std::string fileText = "one\n\nダイブ開始ダイブ開始ダイブ開始ー\n";
  const std::vector<std::string> tooMany(257, "x");
  struct Case {
    std::vector<std::string> args;
    const char* message;
    std::string detail;
    std::string input = "";  // standard input, in UTF-8
  };
  const std::vector<Case> cases = {
      {{"--width", "abc"},
       kelpo::messages::kBadWidth,
       "--width is 'abc', which reads as 0; allowed 30 to 100"},
      {{"--width= 101x", "--phrases", "/dev/null"},
       kelpo::messages::kBadWidth,
       "--width is ' 101x', which reads as 101; allowed 30 to 100"},
      {{"--height", "31"}, kelpo::messages::kBadHeight, "--height is '31'; allowed 10 to 30"},
      // A control character stays on the one line.
      {{"--height", "3\n0"},
       kelpo::messages::kBadHeight,
       "--height is '3\\x0a0', which reads as 3; allowed 10 to 30"},
      {{"--breakage", "-1"}, kelpo::messages::kBadBreakage, "--breakage is '-1'; allowed 0 to 9"},
      {{"--breakage=4294967306"},
       kelpo::messages::kBadBreakage,
       "--breakage is '4294967306', which reads as 10; allowed 0 to 9"},
      {{"--phrases", "/dev/null"}, kelpo::messages::kNoPhrases, "no phrases in '/dev/null'"},
      {{"--phrases", "-"}, kelpo::messages::kNoPhrases, "no phrases in standard input"},
      {tooMany, kelpo::messages::kTooManyPhrases, "257 phrases; at most 256"},
      {{"--width", "30", "ok", std::string(31, 'x')},
       kelpo::messages::kPhraseTooLong,
       "phrase argument 2 is 31 Shift-JIS bytes, wider than --width 30"},
      // 48 bytes of UTF-8, 32 of Shift-JIS.
      {{"--width=30", "--", "ダイブ開始ダイブ開始ダイブ開始ダ"},
       kelpo::messages::kPhraseTooLong,
       "phrase argument 1 is 32 Shift-JIS bytes, wider than --width 30"},
      {{"--width=30", "--phrases", file},
       kelpo::messages::kPhraseTooLong,
       "line 3 of '" + file + "' is 32 Shift-JIS bytes, wider than --width 30"},
      // Reading stops at the line that decides: the total is not known.
      {{"--phrases", "-"},
       kelpo::messages::kTooManyPhrases,
       "more than 256 phrases; at most 256",
       std::string(300, '\n')},
      // The count is checked before the lengths, and the lines past the
      // first too many are not read.
      {{"--width=30", "--phrases", "-"},
       kelpo::messages::kTooManyPhrases,
       "more than 256 phrases; at most 256",
       std::string(31, 'y') + std::string(256, '\n') + std::string("\xFF\0", 2)},
      // A setting out of range is the answer before any phrase is read.
      {{"--height", "9", "--phrases", "-"},
       kelpo::messages::kBadHeight,
       "--height is '9'; allowed 10 to 30",
       std::string("\0\xFF", 2)},
      {{"--width=+30", "--phrases", "-"},
       kelpo::messages::kPhraseTooLong,
       "line 2 of standard input is 31 Shift-JIS bytes, wider than --width 30",
       "a\n" + std::string(31, 'y') + "\nb\n"},
  };
  for (const std::string encoding : {"utf-8", "cp932"}) {
    // Files and standard input in the encoding named.
    auto encoded = [&](const std::string& utf8) {
      return encoding == "cp932" ? kelpo::Cp932FromUtf8(utf8) : utf8;
    };
    std::ofstream(file, std::ios::binary) << encoded(fileText);
    for (const Case& c : cases) {
      std::vector<std::string> args = {"--encoding", encoding};
      args.insert(args.end(), c.args.begin(), c.args.end());
      const std::string input = encoded(c.input);
      const Outcome o = RunKelpoDive(args, input);
      const std::string label = encoding + " " + c.detail;
      EXPECT_EQ(o.status, 1) << label;
      EXPECT_EQ(o.out, "") << label;
      EXPECT_EQ(o.err, "kelpo-dive: " + kelpo::Utf8FromCp932(c.message) + " (" + c.detail + ")\n")
          << label;
    }
  }
  std::remove(file.c_str());
}

// Every failure is one line on standard error: bad usage (2) with a pointer
// to --help, unreadable input (2) and an unwritable output (3) with the
// system's reason instead.
TEST(KelpoDive, EachFailureIsOneLineThatSaysWhy) {
  const std::string nulFile = ScratchPath("nul.txt");
  std::ofstream(nulFile, std::ios::binary) << std::string("a\0b\n", 4);
  const std::string folder = ScratchPath("folder");
  mkdir(folder.c_str(), 0700);
  const std::string usage = " (try kelpo-dive --help)";
  const std::string noSpace = std::strerror(ENOSPC);
  const std::string sjisFile = ScratchPath("sjis.txt");
  std::ofstream(sjisFile, std::ios::binary) << "ok\r\n\x83\x6B\x83\x7B\r\n";  // ヌボ
  const std::string sjis = "\x83\x6B\x83\x7B";
  const std::string utf16File = ScratchPath("utf16.txt");
  std::ofstream(utf16File, std::ios::binary) << std::string("\xFF\xFEo\0k\0\r\0\n\0", 10);
  const std::string notUtf8 = " is not UTF-8; for Shift-JIS text give --encoding cp932";
  const std::string argumentNotUtf8 =
      " is not UTF-8; arguments are always UTF-8, so give Shift-JIS phrases in a file with "
      "--encoding cp932";
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string line;          // after "kelpo-dive: "
    std::string input = "";    // standard input
    std::string outPath = "";  // standard output goes here when named
  };
  const std::string count = "--count needs a whole number from 1 to 2147483647, not ";
  const std::vector<Case> cases = {
      {{"--bogus"}, 2, "unknown option '--bogus'" + usage},
      {{"-x"}, 2, "unknown option '-x'" + usage},
      {{"--width"}, 2, "--width needs a value" + usage},
      {{"--help=yes"}, 2, "--help takes no value" + usage},
      {{"--seed", "abc"}, 2, "--seed needs an integer, not 'abc'" + usage},
      {{"--seed", "1.5"}, 2, "--seed needs an integer, not '1.5'" + usage},
      {{"--seed", ""}, 2, "--seed needs an integer, not ''" + usage},
      // Standard error stays UTF-8 text on one line, whatever was typed.
      {{"--seed", "\x83\x6B\x83\x7B"}, 2, "--seed needs an integer, not '\\x83k\\x83{'" + usage},
      {{"--count", "1\n2\t"}, 2, count + "'1\\x0a2\\x09'" + usage},
      // A C1 control (a terminal's CSI) and a right-to-left override reach
      // the terminal as their bytes written out; other text as it is.
      {{"--seed",
        "a\xC2\x9B"
        "31m\xE2\x80\xAE"
        "b\xC3\xA9"},
       2,
       "--seed needs an integer, not 'a\\xc2\\x9b31m\\xe2\\x80\\xaeb\xC3\xA9'" + usage},
      {{"--count", "0"}, 2, count + "'0'" + usage},
      {{"--count", "-2"}, 2, count + "'-2'" + usage},
      {{"--count", "x"}, 2, count + "'x'" + usage},
      {{"--count=4294967296"}, 2, count + "'4294967296'" + usage},
      {{"--encoding", "latin1"}, 2, "--encoding must be utf-8 or cp932, not 'latin1'" + usage},
      {{"a", "--phrases", nulFile},
       2,
       "give phrases either as arguments or with --phrases, not both" + usage},
      {{"--phrases", "/nonexistent/kelpo"},
       2,
       "cannot read phrases from '/nonexistent/kelpo': " + std::string(std::strerror(ENOENT))},
      {{"--phrases", folder},
       2,
       "cannot read phrases from '" + folder + "': " + std::strerror(EISDIR)},
      {{"--phrases", nulFile}, 2, "line 1 of '" + nulFile + "' holds a NUL byte"},
      // Lines before the answer is known are read and checked.
      {{"--width", "30", "--phrases", "-"},
       2,
       "line 200 of standard input holds a NUL byte",
       std::string(40, 'y') + std::string(199, '\n') + std::string("\0", 1) +
           std::string(300, '\n')},
      // A name that cannot be read is named whatever the settings.
      {{"--width", "1", "--phrases", "/nonexistent/kelpo"},
       2,
       "cannot read phrases from '/nonexistent/kelpo': " + std::string(std::strerror(ENOENT))},
      {{"--width", "1", "--phrases", folder},
       2,
       "cannot read phrases from '" + folder + "': " + std::strerror(EISDIR)},
      // Notepad's "Unicode".
      {{"--phrases", utf16File}, 2, "'" + utf16File + "' is UTF-16; save it as UTF-8"},
      {{"--encoding", "cp932", "--phrases", "-"},
       2,
       "standard input is UTF-16; save it as Shift-JIS for --encoding cp932",
       std::string("\xFE\xFF\0a\0\n", 6)},
      {{"--phrases", sjisFile}, 2, "line 2 of '" + sjisFile + "'" + notUtf8},
      {{"--phrases", "-"}, 2, "line 3 of standard input" + notUtf8, "a\n\n\xFF\n"},
      {{"ok", sjis}, 2, "phrase argument 2" + argumentNotUtf8},
      {{"--encoding", "cp932", sjis}, 2, "phrase argument 1" + argumentNotUtf8},
      {{"--height", "1\xC0"}, 2, "the text of --height is not UTF-8; arguments are always UTF-8"},
      // A setting text that is not UTF-8 is refused after the phrases, even
      // where it also reads as out of range.
      {{"--width", "\xFF", "--phrases", "-"},
       2,
       "line 1 of standard input holds a NUL byte",
       std::string("\0", 1)},
      {{"--height", "9", "--breakage", "1\xC0", "--phrases", "-"},
       2,
       "line 2 of standard input" + notUtf8,
       "a\n\xFF\n"},
      {{"--width", "\xFF", "--phrases", "-"},
       2,
       "the text of --width is not UTF-8; arguments are always UTF-8",
       std::string(300, 'y') + "\n"},
      {{"--encoding=cp932", "--width", "\x82\x55\x82\x4F"},
       2,  // ６０
       "the text of --width is not UTF-8; arguments are always UTF-8"},
      {{"--seed", "1"}, 3, "cannot write to standard output: " + noSpace, "", "/dev/full"},
      {{"--count", "3", "--width", "30"},
       3,
       "cannot write to standard output: " + noSpace,
       "",
       "/dev/full"},
      {{"--help"}, 3, "cannot write to standard output: " + noSpace, "", "/dev/full"},
  };
  for (const Case& c : cases) {
    const Outcome o = RunKelpoDive(c.args, c.input, c.outPath);
    const std::string label = testing::PrintToString(c.args);
    EXPECT_EQ(o.status, c.status) << label;
    EXPECT_EQ(o.out, "") << label;
    EXPECT_EQ(o.err, "kelpo-dive: " + c.line + "\n") << label;
  }
  std::remove(sjisFile.c_str());
  std::remove(utf16File.c_str());
  std::remove(nulFile.c_str());
  rmdir(folder.c_str());
}

// What a newcomer is likely to type or to feed in works as expected.
TEST(KelpoDive, HelpVersionAndTheFormsPeopleType) {
  const Outcome help = RunKelpoDive({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: kelpo-dive", 0), 0u);
  EXPECT_EQ(RunKelpoDive({"-h"}).out, help.out);
  // The usage text gives the engine's own ranges and initial values.
  for (const kelpo::SettingRule& rule : kelpo::kSettingRules) {
    const std::string line = std::string("--") + rule.name + " TEXT";
    const std::string range = std::to_string(rule.minimum) + "-" + std::to_string(rule.maximum) +
                              " (default " + std::to_string(rule.initial) + ")";
    const std::size_t at = help.out.find(line + " ");
    ASSERT_NE(at, std::string::npos) << line;
    const std::string helpLine = help.out.substr(at, help.out.find('\n', at) - at);
    EXPECT_NE(helpLine.find(range), std::string::npos) << helpLine;
  }

  const Outcome version = RunKelpoDive({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "kelpo-dive " KELPO_VERSION "\n");

  const std::string phrase = "\xE3\x83\x8C\xE3\x83\x9C";  // ヌボ
  const std::string plain = RunKelpoDive({"--seed", "6", phrase, "ab"}).out;
  ASSERT_EQ(plain, kelpo::Utf8FromCp932(EngineTexts({"\x83\x6B\x83\x7B", "ab"}, 6, 1)));
  const std::string bomFile = ScratchPath("bom.txt");
  std::ofstream(bomFile, std::ios::binary) << "\xEF\xBB\xBF" << phrase << "\r\nab\r\n";
  struct Case {
    std::vector<std::string> args;
    std::string input;
  };
  const std::vector<Case> same = {
      {{"--seed", "6", "--encoding", "UTF-8", phrase, "ab"}, ""},
      {{"--seed", "6", "--encoding=Utf-8", phrase, "ab"}, ""},
      {{"--seed", "6", "--phrases", bomFile}, ""},  // as Notepad saves it
      {{"--seed", "6", "--phrases", "-"}, "\xEF\xBB\xBF" + phrase + "\nab\n"},
  };
  for (const Case& c : same) {
    const Outcome o = RunKelpoDive(c.args, c.input);
    EXPECT_EQ(o.status, 0) << testing::PrintToString(c.args) << o.err;
    EXPECT_EQ(o.out, plain) << testing::PrintToString(c.args);
  }
  // The names people give the encodings, in any case; --help names each.
  const std::string sjis = EngineTexts({"\x83\x6B\x83\x7B", "ab"}, 6, 1);
  const std::vector<std::pair<std::string, std::string>> names = {
      {"CP932", sjis},     {"sjis", sjis},      {"SJIS", sjis},
      {"Shift_JIS", sjis}, {"shift-jis", sjis}, {"Windows-31J", sjis},
      {"MS932", sjis},     {"utf8", plain},     {"UTF8", plain},
  };
  for (const auto& [name, expected] : names) {
    const Outcome o = RunKelpoDive({"--seed", "6", "--encoding", name, phrase, "ab"});
    EXPECT_EQ(o.status, 0) << name << o.err;
    EXPECT_EQ(o.out, expected) << name;
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_NE(help.out.find(lower), std::string::npos) << name;
  }
  for (const std::string name : {"shiftjis", "utf-16", "sjis ", "cp-932"}) {
    EXPECT_EQ(RunKelpoDive({"--encoding", name, "ab"}).status, 2) << name;
  }
  std::remove(bomFile.c_str());
}

TEST(KelpoDive, OptionsEndAtDoubleDash) {
  const Outcome dashed = RunKelpoDive({"--encoding=cp932", "--seed", "4", "--", "-x", "--width"});
  EXPECT_EQ(dashed.status, 0);
  EXPECT_EQ(dashed.out, EngineTexts({"-x", "--width"}, 4, 1));
}

}  // namespace
