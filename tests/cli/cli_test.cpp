// kelpo-dive run as a separate process, as scripts use it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "codepage.h"
#include "kelpo/default_phrases.h"
#include "kelpo/dive.h"
#include "engine_state.h"
#include "kelpo/messages.h"

namespace {

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

std::string ReadFd(int fd) {
  std::string data;
  char buffer[4096];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) data.append(buffer, n);
  return data;
}

// Runs kelpo-dive with `args`, feeding `input` to its standard input.
Outcome RunDive(const std::vector<std::string>& args, const std::string& input = "") {
  int in[2], out[2], err[2];
  EXPECT_EQ(pipe(in) | pipe(out) | pipe(err), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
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
  // Inputs are small: writing all before reading cannot fill the pipes.
  if (!input.empty()) {
    EXPECT_EQ(write(in[1], input.data(), input.size()), ssize_t(input.size()));
  }
  close(in[1]);
  Outcome o;
  o.out = ReadFd(out[0]);
  o.err = ReadFd(err[0]);
  close(out[0]);
  close(err[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  o.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return o;
}

std::vector<std::string> Defaults() {
  return std::vector<std::string>(kelpo::kDefaultPhrases,
                                  kelpo::kDefaultPhrases + kelpo::kDefaultPhraseCount);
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
    joined += std::string(kelpo::RunDive(width, height, breakage, phrases, t).text);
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
  const Outcome o = RunDive({"--seed", "1000"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(CountLines(o.out), 14);
  EXPECT_EQ(o.out, kelpo::cli::Cp932ToUtf8(EngineTexts(Defaults(), 1000, 1)));
}

TEST(KelpoDive, CountCarriesTheEngineStateFromRunToRun) {
  const Outcome o = RunDive({"--seed=4294967297", "--count", "3", "--width", "30", "--height=10"});
  EXPECT_EQ(o.status, 0);
  // --seed is taken modulo 2^32.
  EXPECT_EQ(o.out, kelpo::cli::Cp932ToUtf8(EngineTexts(Defaults(), 1, 3, "30", "10")));
  EXPECT_EQ(CountLines(o.out), 3 * 10 + 2);
  EXPECT_NE(o.out.find("\r\n\r\n"), std::string::npos);
}

TEST(KelpoDive, Cp932PassesBytesThroughBothWays) {
  const std::string phrase = "\x83\x41\x83\x43\xB6\xDE";  // アイｶﾞ
  const Outcome o = RunDive({"--encoding", "cp932", "--seed", "9", phrase, "ab"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, EngineTexts({phrase, "ab"}, 9, 1));
}

TEST(KelpoDive, Utf8PhrasesMeetTheEngineInCodePage932) {
  const Outcome o = RunDive({"--seed", "12", "\xE3\x82\xA2\xF0\x9F\x98\x80", "x"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, kelpo::cli::Cp932ToUtf8(EngineTexts({"\x83\x41?", "x"}, 12, 1)));
}

TEST(KelpoDive, PhrasesFromAFileOrStandardInput) {
  const std::string path = testing::TempDir() + "kelpo_phrases.txt";
  std::ofstream(path, std::ios::binary) << "one\r\ntwo\n\nthree";
  const std::string expected = EngineTexts({"one", "two", "", "three"}, 3, 1);
  EXPECT_EQ(RunDive({"--seed", "3", "--encoding", "cp932", "--phrases", path}).out, expected);
  EXPECT_EQ(
      RunDive({"--seed", "3", "--encoding", "cp932", "--phrases", "-"}, "one\r\ntwo\n\nthree\n")
          .out,
      expected);
  std::remove(path.c_str());
}

TEST(KelpoDive, WarningsGoToStandardErrorWithStatusOne) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const std::vector<Case> cases = {
      {{"--width", "abc"}, kelpo::messages::kBadWidth},
      {{"--height", "31"}, kelpo::messages::kBadHeight},
      {{"--breakage", "-1"}, kelpo::messages::kBadBreakage},
      {{"--phrases", "/dev/null"}, kelpo::messages::kNoPhrases},
      {{"--width", "30", std::string(31, 'x')}, kelpo::messages::kPhraseTooLong},
  };
  for (const Case& c : cases) {
    const Outcome o = RunDive(c.args);
    EXPECT_EQ(o.status, 1) << c.args[0];
    EXPECT_EQ(o.out, "") << c.args[0];
    EXPECT_EQ(o.err, kelpo::cli::Cp932ToUtf8(c.message) + "\n") << c.args[0];
  }
  const Outcome raw = RunDive({"--encoding", "cp932", "--count", "5", "--width", "9"});
  EXPECT_EQ(raw.status, 1);
  EXPECT_EQ(raw.err, std::string(kelpo::messages::kBadWidth) + "\n");
}

TEST(KelpoDive, BadUsageIsOneLineAndStatusTwo) {
  const std::string nulFile = testing::TempDir() + "kelpo_nul.txt";
  std::ofstream(nulFile, std::ios::binary) << std::string("a\0b\n", 4);
  struct Case {
    std::vector<std::string> args;
    std::string names;  // what the error line must mention
  };
  const std::vector<Case> cases = {
      {{"--bogus"}, "--bogus"},
      {{"-x"}, "-x"},
      {{"--width"}, "--width"},
      {{"--seed", "abc"}, "--seed"},
      {{"--seed", "1.5"}, "--seed"},
      {{"--seed", ""}, "--seed"},
      {{"--count", "0"}, "--count"},
      {{"--count", "-2"}, "--count"},
      {{"--count", "x"}, "--count"},
      {{"--count", "99999999999"}, "--count"},
      {{"--encoding", "latin1"}, "--encoding"},
      {{"--phrases", "/nonexistent/kelpo"}, "/nonexistent/kelpo"},
      {{"--phrases", nulFile}, "NUL"},
      {{"a", "--phrases", nulFile}, "not both"},
  };
  for (const Case& c : cases) {
    const Outcome o = RunDive(c.args);
    const std::string label = testing::PrintToString(c.args);
    EXPECT_EQ(o.status, 2) << label;
    EXPECT_EQ(o.out, "") << label;
    const std::string firstLine = o.err.substr(0, o.err.find('\n'));
    EXPECT_NE(firstLine.find(c.names), std::string::npos) << label << ": " << o.err;
  }
  std::remove(nulFile.c_str());
}

TEST(KelpoDive, OptionsEndAtDoubleDashAndHelpExitsZero) {
  const Outcome dashed = RunDive({"--encoding=cp932", "--seed", "4", "--", "-x", "--width"});
  EXPECT_EQ(dashed.status, 0);
  EXPECT_EQ(dashed.out, EngineTexts({"-x", "--width"}, 4, 1));

  const Outcome help = RunDive({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("usage: kelpo-dive", 0), 0u);
}

}  // namespace
