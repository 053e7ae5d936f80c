// Cost of a dive run, and of the worst case against the bare draws it makes;
// cost of the code page 932 conversion against glibc's iconv.
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "kelpo/codepage.h"
#include "kelpo/default_phrases.h"
#include "kelpo/dive.h"
#include "phrase_lists.h"
#include "random.h"
#include "setting_texts.h"
#include "worst_case.h"

namespace {

using kelpo::test::DefaultPhrases;

using kelpo::bench::kTime;
using kelpo::bench::RunWorstCase;
using kelpo::bench::StartWorstCase;
using kelpo::bench::WorstCaseDraws;

void DefaultRun(benchmark::State& state) {
  kelpo::ResetDiveState();
  const kelpo::test::Texts initial;
  for (auto _ : state) {
    benchmark::DoNotOptimize(kelpo::RunDiveOnTexts(initial, DefaultPhrases(), kTime).text.data());
  }
}
BENCHMARK(DefaultRun)->Unit(benchmark::kMicrosecond);

void WorstCaseRun(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    StartWorstCase();
    state.ResumeTiming();
    benchmark::DoNotOptimize(RunWorstCase().data());
  }
  state.counters["draws"] = static_cast<double>(WorstCaseDraws());
}
// The ratio takes the fastest of several repetitions of each: on a shared
// machine other work only ever adds time.
double Fastest(const std::vector<double>& times) {
  return *std::min_element(times.begin(), times.end());
}

BENCHMARK(WorstCaseRun)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(7)
    ->ComputeStatistics("min", Fastest);

void BareDraws(benchmark::State& state) {
  const std::int64_t draws = WorstCaseDraws();
  for (auto _ : state) {
    kelpo::SeedRandom(kTime);
    std::int32_t sum = 0;
    for (std::int64_t i = 0; i < draws; ++i) sum += kelpo::Pick(10);
    benchmark::DoNotOptimize(sum);
  }
  state.counters["draws"] = static_cast<double>(draws);
}
BENCHMARK(BareDraws)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(7)
    ->ComputeStatistics("min", Fastest);

// A 30,000-character phrase of the default phrases' characters (kana,
// kanji, half-width katakana, ASCII), in UTF-8 and in code page 932.
const std::string& LongUtf8Phrase() {
  static const std::string phrase = [] {
    std::u16string all;
    for (const char* p : kelpo::kDefaultPhrases) all += kelpo::Utf16FromCp932(p);
    std::u16string text;
    while (text.size() < 30000) text += all;
    text.resize(30000);
    return kelpo::Utf8FromCp932(kelpo::Cp932FromUtf16(text));
  }();
  return phrase;
}

const std::string& LongCp932Phrase() {
  static const std::string phrase = kelpo::Cp932FromUtf8(LongUtf8Phrase());
  return phrase;
}

// Converting as kelpo-dive did before it had its own table: one iconv
// converter per text.
std::string Iconv(const char* to, const char* from, const std::string& in) {
  iconv_t cd = iconv_open(to, from);
  std::string out(in.size() * 3, '\0');
  std::string input = in;
  char* src = input.data();
  char* dst = out.data();
  std::size_t srcLeft = input.size(), dstLeft = out.size();
  iconv(cd, &src, &srcLeft, &dst, &dstLeft);
  iconv_close(cd);
  out.resize(out.size() - dstLeft);
  return out;
}

void ToCp932(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(kelpo::Cp932FromUtf8(LongUtf8Phrase()).data());
}
BENCHMARK(ToCp932)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(7)
    ->ComputeStatistics("min", Fastest);

void ToCp932Iconv(benchmark::State& state) {
  if (Iconv("CP932", "UTF-8", LongUtf8Phrase()) != LongCp932Phrase())
    state.SkipWithError("iconv differs");
  for (auto _ : state) benchmark::DoNotOptimize(Iconv("CP932", "UTF-8", LongUtf8Phrase()).data());
}
BENCHMARK(ToCp932Iconv)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(7)
    ->ComputeStatistics("min", Fastest);

void FromCp932(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(kelpo::Utf8FromCp932(LongCp932Phrase()).data());
}
BENCHMARK(FromCp932)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(7)
    ->ComputeStatistics("min", Fastest);

void FromCp932Iconv(benchmark::State& state) {
  if (Iconv("UTF-8", "CP932", LongCp932Phrase()) != LongUtf8Phrase())
    state.SkipWithError("iconv differs");
  for (auto _ : state) benchmark::DoNotOptimize(Iconv("UTF-8", "CP932", LongCp932Phrase()).data());
}
BENCHMARK(FromCp932Iconv)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(7)
    ->ComputeStatistics("min", Fastest);

// Keeps each benchmark's time per iteration for the closing ratio.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      // With repetitions, the fastest of them stands for the benchmark.
      const bool fastest = run.run_type == Run::RT_Aggregate && run.aggregate_name == "min";
      if (fastest || (run.run_type == Run::RT_Iteration && !seconds_.count(Name(run)))) {
        seconds_[Name(run)] = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  static std::string Name(const Run& run) { return run.run_name.function_name; }
  double Seconds(const std::string& name) const {
    const auto it = seconds_.find(name);
    return it == seconds_.end() ? 0.0 : it->second;
  }

 private:
  std::map<std::string, double> seconds_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double bare = reporter.Seconds("BareDraws");
  const double worst = reporter.Seconds("WorstCaseRun");
  if (bare > 0 && worst > 0) std::printf("worst-case run / bare draws: %.2f\n", worst / bare);
  for (const char* direction : {"ToCp932", "FromCp932"}) {
    const double ours = reporter.Seconds(direction);
    const double iconv = reporter.Seconds(std::string(direction) + "Iconv");
    if (ours > 0 && iconv > 0) std::printf("%s, iconv / engine: %.2f\n", direction, iconv / ours);
  }
  benchmark::Shutdown();
  return 0;
}
