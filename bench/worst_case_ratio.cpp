// The worst-case dive run against a bare loop making the same draws, timed
// with the standard clock alone, so that the same measurement builds and
// runs for Windows (under Wine) as natively. The two are timed alternately,
// one run at a time, and the fastest of each stands for it: on a shared
// machine other work only ever adds time.
//
// Then it searches every setting for the dive that costs the most against
// the plain draws of its own count, each at several seeds (dive_search.h):
// every setting a few times, then the slowest again, ROUNDS runs in all.
// --all prints every setting's figures.
//
//   kelpo-worst-case-ratio [ROUNDS] [--all]
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dive_search.h"
#include "kelpo/dive.h"
#include "random.h"
#include "worst_case.h"

namespace {

using kelpo::bench::kTime;
using kelpo::bench::RunWorstCase;
using kelpo::bench::StartWorstCase;
using kelpo::bench::WorstCaseDraws;

volatile std::int32_t sink;

double Seconds(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

double TimeWorstCase() {
  StartWorstCase();
  const auto start = std::chrono::steady_clock::now();
  const std::string_view text = RunWorstCase();
  const double seconds = Seconds(start);
  sink = static_cast<std::int32_t>(text.size());
  return seconds;
}

double TimeBareDraws(std::int64_t draws) {
  kelpo::SeedRandom(kTime);
  const auto start = std::chrono::steady_clock::now();
  std::int32_t sum = 0;
  for (std::int64_t i = 0; i < draws; ++i) sum += kelpo::Pick(10);
  const double seconds = Seconds(start);
  sink = sum;
  return seconds;
}

// Below this many draws a run takes some microseconds, and its own fixed
// work (reading the settings, clearing and rendering the grid) is what the
// ratio measures, not the draws and the walks around them.
constexpr std::int64_t kFewestDraws = 10000;
// Each setting at a few seeds first, then the slowest at more seeds, the
// seeds taking turns, each seed's fastest run standing for it.
constexpr int kCoarseSeeds = 4;
constexpr int kRefinedSeeds = 8;
constexpr std::size_t kRefined = 8;

struct Timed {
  kelpo::bench::DiveCase dive;
  int seeds;
  std::int64_t draws;  // of all its seeds
  double run;          // the seeds' fastest runs, added up
  double bare;         // and the fastest bare loops of their draws
  double Ratio() const { return run / bare; }
};

Timed TimeCase(const kelpo::bench::DiveCase& c, int seeds, int passes) {
  kelpo::bench::TimedDive dive(c, seeds);
  std::vector<double> run(static_cast<std::size_t>(seeds), 1e30);
  std::vector<double> bare(run);
  for (int pass = 0; pass < passes; ++pass) {
    for (int seed = 0; seed < seeds; ++seed) {
      const auto i = static_cast<std::size_t>(seed);
      run[i] = std::min(run[i], dive.Time(seed));
      bare[i] = std::min(bare[i], kelpo::bench::TimeBareDraws(dive.Draws(seed)));
    }
  }
  Timed t{c, seeds, 0, 0, 0};
  for (int seed = 0; seed < seeds; ++seed) {
    const auto i = static_cast<std::size_t>(seed);
    t.draws += dive.Draws(seed);
    t.run += run[i];
    t.bare += bare[i];
  }
  return t;
}

void PrintCase(const char* what, const Timed& t) {
  std::printf("%s: %s, %lld draws a run: runs %.4f ms, bare draws %.4f ms (%d seeds), ratio %.2f\n",
              what, kelpo::bench::Describe(t.dive).c_str(),
              static_cast<long long>(t.draws / t.seeds), t.run * 1e3, t.bare * 1e3, t.seeds,
              t.Ratio());
}

void Search(int rounds, bool all) {
  std::vector<Timed> many, few;
  for (const kelpo::bench::DiveCase& c : kelpo::bench::SearchedCases()) {
    const Timed t = TimeCase(c, kCoarseSeeds, 2);
    if (all) PrintCase("setting", t);
    (t.draws / t.seeds >= kFewestDraws ? many : few).push_back(t);
  }
  const auto slower = [](const Timed& a, const Timed& b) { return a.Ratio() > b.Ratio(); };
  std::sort(many.begin(), many.end(), slower);
  std::sort(few.begin(), few.end(), slower);
  many.resize(std::min(many.size(), kRefined));
  const int passes = (rounds + kRefinedSeeds - 1) / kRefinedSeeds;
  for (Timed& t : many) t = TimeCase(t.dive, kRefinedSeeds, passes);
  std::sort(many.begin(), many.end(), slower);
  for (std::size_t i = 1; i < many.size(); ++i) PrintCase("next slowest", many[i]);
  if (!few.empty()) {
    PrintCase("slowest of fewer than 10000 draws", TimeCase(few[0].dive, kRefinedSeeds, passes));
  }
  if (!many.empty()) PrintCase("slowest dive", many[0]);
}

}  // namespace

int main(int argc, char** argv) {
  const bool all = argc > 1 && std::strcmp(argv[argc - 1], "--all") == 0;
  if (all) --argc;
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 30;
  if (rounds < 1 || argc > 2) {
    std::fprintf(stderr, "usage: kelpo-worst-case-ratio [ROUNDS] [--all]\n");
    return 2;
  }
  const std::int64_t draws = WorstCaseDraws();
  double worst = 1e30;
  double bare = 1e30;
  TimeWorstCase();  // warm caches and the output text's capacity
  TimeBareDraws(draws);
  for (int round = 0; round < rounds; ++round) {
    worst = std::min(worst, TimeWorstCase());
    bare = std::min(bare, TimeBareDraws(draws));
  }
  std::printf("worst case %lld draws: run %.2f ms, bare draws %.2f ms, fastest of %d each\n",
              static_cast<long long>(draws), worst * 1e3, bare * 1e3, rounds);
  std::printf("worst-case run / bare draws: %.2f\n", worst / bare);
  std::fflush(stdout);
  Search(rounds, all);
  return 0;
}
