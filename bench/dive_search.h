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

// One dive made repeatable: it starts from the state a zeroed engine is in
// after the same dive has run once (rows and slot bytes left behind), with
// the run counter reset, so every run makes the same draws.
class TimedDive {
 public:
  explicit TimedDive(const DiveCase& c);
  ~TimedDive();
  TimedDive(const TimedDive&) = delete;
  TimedDive& operator=(const TimedDive&) = delete;

  // Seconds of one run from the saved state; the state is put back untimed.
  double Time();
  // The draws one run makes, counted by replaying its seed.
  std::int64_t Draws() const { return draws_; }

 private:
  struct Saved;
  void Start();
  std::unique_ptr<Saved> saved_;
  std::int64_t draws_ = 0;
};

// Seconds of a bare loop making `draws` plain draws one by one.
double TimeBareDraws(std::int64_t draws);

}  // namespace kelpo::bench
