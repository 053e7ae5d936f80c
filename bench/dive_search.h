// Every setting a dive can be timed at against the plain draws of its own
// count: each breakage, the widths and heights at their ends and middle,
// empty, short and long phrases, 1 to 256 of them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kelpo::bench {

enum class PhraseKind { Empty, Short, Long, Full };

struct DiveCase {
  int width;
  int height;
  int breakage;
  PhraseKind kind;
  int count;
};

// "256 empty, 100 x 30, breakage 9" and the like.
std::string Describe(const DiveCase& c);

// The settings searched, in one fixed order.
std::vector<DiveCase> SearchedCases();

// One setting's dive at several seeds, each made repeatable: it starts from
// the state a zeroed engine is in after the same dive has run once (rows and
// slot bytes left behind), with the run counter reset, so every run at a
// seed makes the same draws. The seeds take turns, as a user's runs would
// bring new ones: a processor that saw the same short run again and again
// would learn its branches by heart.
class TimedDive {
 public:
  TimedDive(const DiveCase& c, int seeds);
  ~TimedDive();
  TimedDive(const TimedDive&) = delete;
  TimedDive& operator=(const TimedDive&) = delete;

  int Seeds() const { return static_cast<int>(draws_.size()); }
  // Seconds of one run at seed `seed` from its saved state, put back untimed.
  double Time(int seed);
  // The draws one run at that seed makes, counted by replaying it.
  std::int64_t Draws(int seed) const { return draws_[static_cast<std::size_t>(seed)]; }

 private:
  struct Saved;
  void Start(int seed);
  std::unique_ptr<Saved> saved_;
  std::vector<std::int64_t> draws_;
};

// Seconds of a bare loop making `draws` plain draws one by one.
double TimeBareDraws(std::int64_t draws);

}  // namespace kelpo::bench
