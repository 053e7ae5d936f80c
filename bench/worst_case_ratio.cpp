// The worst-case dive run against a bare loop making the same draws, timed
// with the standard clock alone, so that the same measurement builds and
// runs for Windows (under Wine) as natively. The two are timed alternately,
// one run at a time, and the fastest of each stands for it: on a shared
// machine other work only ever adds time.
//
//   kelpo-worst-case-ratio [ROUNDS]
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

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

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 30;
  if (rounds < 1) {
    std::fprintf(stderr, "usage: kelpo-worst-case-ratio [ROUNDS]\n");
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
  return 0;
}
