#include "strokes.h"

#include <cstring>

#include "grid.h"
#include "random.h"
#include "run_state.h"
#include "wrapping.h"

#if defined(__GNUC__)
#define KELPO_ALWAYS_INLINE __attribute__((always_inline))
#else
#define KELPO_ALWAYS_INLINE
#endif

namespace kelpo {
namespace {

std::int32_t PhraseLength(const unsigned char* phrase) {
  return static_cast<std::int32_t>(std::strlen(reinterpret_cast<const char*>(phrase)));
}

void Record(std::int32_t i, std::int32_t column, std::int32_t row) {
  StrokePath.columns[i] = column;
  StrokePath.rows[i] = row;
}

void Store(std::int32_t column, std::int32_t row, unsigned char byte) {
  DiveGrid.bytes[WrapAdd(WrapMultiply(row, kGridColumns), column)] = byte;
}

// The wobble's two draws are compared as raw generator states, which saves
// the scaling: Pick(10) >= breakage exactly when the draw is at least
// ceil(breakage * 32767 / 10), and Pick(2) == 0 exactly when the draw is
// below 16384, that is when bit 30 of the state is clear. The first is
// compared doubled: state * 2 drops bit 31 and keeps the draw on top, and
// the threshold's low bits are clear, so the bits below the draw never
// decide.
std::uint32_t DoubledStatesThatStayFrom(std::int32_t breakage) {
  if (breakage <= 0) return 0;
  if (breakage > 10) return 0xFFFFFFFFu;  // above every doubled state, which is even
  return static_cast<std::uint32_t>((breakage * 32767 + 9) / 10) << 17;
}

constexpr Jump kOneDraw = JumpOf(1);
constexpr Jump kTwoDraws = JumpOf(2);

// A walk at breakage 0, whose draws never move anything, takes them in
// one jump at its end: at most 255, by sixteens and ones.
struct JumpTable {
  Jump ones[16];
  Jump sixteens[16];
  constexpr JumpTable() : ones(), sixteens() {
    for (int k = 0; k < 16; ++k) {
      ones[k] = JumpOf(k);
      sixteens[k] = JumpOf(16 * k);
    }
  }
  std::uint32_t From(std::uint32_t state, std::int32_t steps) const {
    return ones[steps & 15].From(sixteens[(steps >> 4) & 15].From(state));
  }
};
constexpr JumpTable kJumps;

// Pick(a) from a draw already made: the product of a draw and a start
// cell's bound is never negative but where a phrase is longer than the
// height, and division by a constant is shorter unsigned.
std::int32_t Scaled(std::int32_t draw, std::int32_t a) {
  // Unsigned only where no product leaves 0..2^31-1: 32767 * 65537 stays in.
  if (static_cast<std::uint32_t>(a) > 65537u) return detail::Scale(draw, a);
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(draw) *
                                   static_cast<std::uint32_t>(a) / 32767u);
}

// Pick(4) from a draw already made: the draw's top two bits, but 4 for 32767.
std::int32_t PickOfFour(std::int32_t draw) { return (draw >> 13) + (draw == 32767 ? 1 : 0); }
static_assert(kStrokeKindCount == 4, "a kind is Pick(4)");

#if defined(__GNUC__) && defined(__x86_64__)
#define KELPO_CMOV
// a < b ? x : y by a conditional move, which GCC may otherwise make a jump
// of (Wobbles says where).
KELPO_ALWAYS_INLINE inline std::uint32_t SelectBelow(std::uint32_t a, std::uint32_t b,
                                                     std::uint32_t x, std::uint32_t y) {
  asm("cmpl %[b], %[a]\n\tcmovb %[x], %[y]"
      : [y] "+r"(y)
      : [x] "r"(x), [a] "r"(a), [b] "r"(b)
      : "cc");
  return y;
}
#endif

// The move as the rule reads it: +1 or -1, or 0 for none; below 0 gives 0
// and the limit gives limit - 1.
std::int32_t MoveByTheRule(std::int32_t value, std::int32_t move, std::int32_t limit) {
  if (move == 0) return value;
  std::int32_t moved = WrapAdd(value, move);
  if (moved < 0) moved = 0;
  if (moved == limit) moved = limit - 1;
  return moved;
}

// The wobble steps of one walk. Whether and where a step moves are chances
// the processor cannot predict, so neither is a branch: the steps carry the
// state after the next one's first draw, whose test runs beside the jumps
// to both states the next step can start from, and the one taken is kept by
// arithmetic, not by a select that a compiler could turn into a jump.
//
// On a clear canvas (the long walks of empty phrases) the steps keep it by
// a conditional move instead, which waits one cycle on the jumps where the
// arithmetic waits two: there nothing but the generator's chain of
// multiplies is waited on. Elsewhere it measured slower (up to 10 % for
// phrases among taken cells, whose short walks hide the wait).
class Wobbles {
 public:
  // From the generator's `state`; `stayFrom` is DoubledStatesThatStayFrom,
  // `limit` the value's, as WobbleStep takes it.
  Wobbles(std::uint32_t state, std::uint32_t stayFrom, std::int32_t limit)
      : first_(kOneDraw.From(state)),
        stayFrom_(stayFrom),
        limit_(limit),
        inside_(limit > 0 ? static_cast<std::uint32_t>(limit) : 0u) {}

  // One step: the value moved or not, and on to the next step's first draw.
  // Always inline: a call a step, as a size-minded compiler makes, would
  // cost the walk more than the step itself.
  KELPO_ALWAYS_INLINE std::int32_t Step(std::int32_t value) {
    const std::int32_t move = Move();
    // Inside 0..limit-1 a move that would leave the range is the rule's clamp
    // giving the value back; outside (a start at the far edge, a slanted walk
    // past the side) the rule itself.
    if (static_cast<std::uint32_t>(value) >= inside_) return MoveByTheRule(value, move, limit_);
    return Kept(value, move);
  }

  // Step by conditional moves, for a clear canvas.
  KELPO_ALWAYS_INLINE std::int32_t StepWithoutJumps(std::int32_t value) {
    const std::int32_t move = Move<true>();
    if (static_cast<std::uint32_t>(value) >= inside_) return MoveByTheRule(value, move, limit_);
    return KeptWithoutJump(value, move);
  }

  // That for a value known to lie inside 0..limit-1, which it never leaves.
  KELPO_ALWAYS_INLINE std::int32_t StepInside(std::int32_t value) {
    return KeptWithoutJump(value, Move<true>());
  }

  // The state after the last step's draws.
  std::uint32_t State() const { return last_ + ((kOneDraw.From(last_) - last_) & moves_); }

 private:
  // This step's draws: +1 or -1, or 0 unmoved.
  template <bool kWithoutJumps = false>
  KELPO_ALWAYS_INLINE std::int32_t Move() {
    const std::uint32_t second = kOneDraw.From(first_);
    // The next first draw is one further when this step takes its second.
    moves_ = 0u - static_cast<std::uint32_t>(first_ * 2u < stayFrom_);
    last_ = first_;
    first_ = kWithoutJumps ? NextFirstWithoutJump(first_, second) : NextFirst(first_, second);
    // +1 when bit 30 of the second state is clear, -1 when it is set.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(ToSigned(second << 1) >> 31 | 1) &
                                     moves_);
  }

  std::int32_t Kept(std::int32_t value, std::int32_t move) const {
    const std::int32_t moved = value + move;
    return static_cast<std::uint32_t>(moved) < inside_ ? moved : value;
  }

  // The compiler may make Kept's choice a jump, learnt where walks are short.
  std::int32_t KeptWithoutJump(std::int32_t value, std::int32_t move) const {
#if defined(KELPO_CMOV)
    const auto moved = static_cast<std::uint32_t>(value + move);
    return ToSigned(SelectBelow(moved, inside_, moved, static_cast<std::uint32_t>(value)));
#else
    return Kept(value, move);
#endif
  }

  // The next step's first draw: two on from `first` when this step moves,
  // else `second`.
  std::uint32_t NextFirst(std::uint32_t first, std::uint32_t second) const {
    return second + (kGap.From(first) & moves_);
  }
  std::uint32_t NextFirstWithoutJump(std::uint32_t first, std::uint32_t second) const {
#if defined(KELPO_CMOV)
    return SelectBelow(first * 2u, stayFrom_, kTwoDraws.From(first), second);
#else
    return NextFirst(first, second);
#endif
  }

  // J(2) - J(1) from the same state, itself a jump.
  static constexpr Jump kGap{kTwoDraws.multiplier - kOneDraw.multiplier,
                             kTwoDraws.increment - kOneDraw.increment};
  std::uint32_t first_;
  std::uint32_t stayFrom_;
  std::int32_t limit_;
  std::uint32_t inside_;  // values 0..inside_-1 take the short way: none for a limit below 1
  std::uint32_t last_ = 0;
  std::uint32_t moves_ = 0;
};

// A phrase's units as its attempts walk them: where a walk ends, and once
// a first attempt has failed, the length of the unit at each byte a unit
// starts at, worked out once for all the others.
struct PhraseUnits {
  const unsigned char* phrase;
  std::int32_t n;
  // The walk ends once it has recorded `stop` bytes: with n bytes recorded it
  // has placed the phrase. The empty phrase (n = 0) has recorded one before
  // its first test, so it walks on until a cell is taken, or the slot ends.
  std::int32_t stop;
  // 1 or 2 when every unit has that length, else 0.
  int uniform;
  unsigned char length[kPhraseSlotBytes];
};

// A walk never gets this far. A space reaches the grid only from a reset (at
// most column 199 of row 29) or over a space, so free cells lie in columns
// 0..198 of rows 0..29, and a walk's column c outside 0..255 names column
// c mod 256 of another row. An across walk records consecutive columns, so at
// most 200 bytes; a downward one lands at least a row lower at each unit, so
// at most 30 units. The bound keeps a broken invariant from leaving the slot.
constexpr std::int32_t kWalkStop = kPhraseSlotBytes - 1;

void StartUnits(const unsigned char* phrase, PhraseUnits& units) {
  units.phrase = phrase;
  units.n = PhraseLength(phrase);
  units.stop = units.n >= 1 && units.n <= kWalkStop ? units.n : kWalkStop;
}

// The unit at byte i, by the phrase's own bytes. The last byte is a unit of
// its own, a lead byte too.
std::int32_t UnitAt(const PhraseUnits& units, std::int32_t i) {
  return i + 1 == units.n ? 1 : UnitLength(units.phrase, i);
}

// Built for size, the walks find every unit from the phrase's bytes.
#if !defined(__OPTIMIZE_SIZE__)
void FindUnits(PhraseUnits& units) {
  units.uniform = -1;
  for (std::int32_t i = 0; i < units.stop;) {
    const std::int32_t length = UnitAt(units, i);
    units.length[i] = static_cast<unsigned char>(length);
    units.uniform = units.uniform < 0 || units.uniform == length ? length : 0;
    i += length;
  }
}
#endif

// The unit at byte i recorded on cell (x, y), a two-byte unit's second
// byte beside it; its length. kLength as Walk takes it.
template <int kLength>
KELPO_ALWAYS_INLINE inline std::int32_t RecordUnit(const PhraseUnits& units, std::int32_t i,
                                                   std::int32_t x, std::int32_t y) {
  const std::int32_t length = kLength > 0    ? kLength
                              : kLength == 0 ? units.length[i]
                                             : UnitAt(units, i);
  Record(i, x, y);
  if (length == 2) Record(i + 1, x + 1, y);
  return length;
}

// The walk: before each unit's cell test the wobble moves the row (across)
// or the column (downward); then the walk goes on by the unit, and downward
// slants by `drift` columns a byte. 0 when every unit found a free cell.
// kLength is the length of every unit, 0 when they differ (from the table
// FindUnits made), -1 when found from the phrase's bytes unit by unit.
// kClear: the cells in columns 0..freeColumns-1 of rows 0..freeRows-1 are
// known to be free (a clear canvas: each row's but its last).
template <bool kAcross, bool kWobbles, int kLength, bool kClear = false>
int Walk(const PhraseUnits& units, std::uint32_t& state, std::int32_t x, std::int32_t y,
         std::int32_t limit, std::uint32_t stayFrom, std::int32_t drift,
         std::int32_t freeColumns = 0, std::int32_t freeRows = 0) {
  std::int32_t i = 0;
  Wobbles wobbles(state, stayFrom, limit);
  std::int32_t steps = 0;
  int result = 1;
  if constexpr (kClear && kAcross && kWobbles) {
    // A row inside stays inside, so the walk's first bytes up to the known
    // cells' end need no look at a cell: the longest walks, an empty
    // phrase's to the row's end, wait on nothing but the generator.
    const bool inside =
        x >= 0 && static_cast<std::uint32_t>(y) < static_cast<std::uint32_t>(freeRows);
    const std::int32_t freeRun =
        inside ? (units.stop < freeColumns - x ? units.stop : freeColumns - x) : 0;
    while (i < freeRun) {
      y = wobbles.StepInside(y);
      const std::int32_t length = RecordUnit<kLength>(units, i, x, y);
      i += length;
      x += length;
    }
    if (i >= units.stop) {
      state = wobbles.State();
      return i == units.n ? 0 : 1;
    }
  }
  for (;;) {
    if constexpr (kWobbles) {
      std::int32_t& wobbled = kAcross ? y : x;
      wobbled = kClear ? wobbles.StepWithoutJumps(wobbled) : wobbles.Step(wobbled);
    } else {
      ++steps;
    }
    if constexpr (kClear) {
      const bool known = static_cast<std::uint32_t>(x) < static_cast<std::uint32_t>(freeColumns) &&
                         static_cast<std::uint32_t>(y) < static_cast<std::uint32_t>(freeRows);
      if (!known && !IsCellFree(x, y)) break;
    } else {
      if (!IsCellFree(x, y)) break;
    }
    const std::int32_t length = RecordUnit<kLength>(units, i, x, y);
    i += length;
    if constexpr (kAcross) {
      x += length;
    } else {
      x += drift * length;
      ++y;
    }
    if (i >= units.stop) {
      result = i == units.n ? 0 : 1;
      break;
    }
  }
  if constexpr (kWobbles) {
    state = wobbles.State();
  } else if (steps == 1) {
    state = kOneDraw.From(state);  // most failed attempts: without the tables' two loads
  } else {
    state = kJumps.From(state, steps);
  }
  return result;
}

// How each downward kind starts and slants: its start column is
// Pick(width - (n AND narrower)) + (n AND shifted), AND columns.
struct Slant {
  std::int32_t narrower;
  std::int32_t shifted;
  std::uint32_t columns;
  std::int32_t drift;  // columns a byte
};
constexpr Slant kSlants[kStrokeKindCount] = {
    {0, 0, ~0u, 0},       // Across: not downward
    {0, 0, ~0u, 0},       // Down
    {-1, 0, 0xFEu, 1},    // DownRight: an even column
    {-1, -1, 0xFEu, -1},  // DownLeft: an even column n further, its first unit the rightmost
};

// An attempt's start cell and walk, its draws from `state` on.
// kClear: the canvas is as a reset leaves it (IsCanvasClear).
template <bool kWobbles, int kLength, bool kClear = false>
int Plan(StrokeKind kind, const PhraseUnits& units, std::uint32_t& state, const Settings& s,
         std::uint32_t stayFrom) {
  const std::int32_t n = units.n;
  const std::int32_t first = detail::Output(kOneDraw.From(state));
  state = kTwoDraws.From(state);
  const std::int32_t second = detail::Output(state);
  if (kind == Across) {
    const std::int32_t x = Scaled(first, s.width) - n;
    const std::int32_t y = Scaled(second, s.height);
    return Walk<true, kWobbles, kLength, kClear>(units, state, x, y, s.height, stayFrom, 0,
                                                 s.width - 1, s.height);
  }
  // The three downward kinds differ only in numbers, looked up rather than
  // branched on: which kind comes is a chance too.
  const Slant& slant = kSlants[kind];
  const std::int32_t a = Scaled(first, s.width - (n & slant.narrower));
  const std::int32_t y = Scaled(second, s.height - n);
  const auto x = static_cast<std::int32_t>(
      static_cast<std::uint32_t>(WrapAdd(a, n & slant.shifted)) & slant.columns);
  const std::int32_t drift = slant.drift;
  return Walk<false, kWobbles, kLength, kClear>(units, state, x, y, s.width, stayFrom, drift,
                                                s.width - 1, s.height);
}

int PlanStroke(StrokeKind kind, const unsigned char* phrase) {
  PhraseUnits units;
  StartUnits(phrase, units);
  const Settings s = DiveSettings;
  const std::uint32_t stayFrom = DoubledStatesThatStayFrom(s.breakage);
  std::uint32_t state = RandomState();
  const int result = stayFrom != 0 ? Plan<true, -1>(kind, units, state, s, stayFrom)
                                   : Plan<false, -1>(kind, units, state, s, stayFrom);
  SeedRandom(state);
  return result;
}

template <bool kWobbles, int kLength, bool kClear = false>
int PlaceWithAttempts(const PhraseUnits& units, int attempts, std::int32_t runCounter) {
  const Settings s = DiveSettings;
  const std::uint32_t stayFrom = DoubledStatesThatStayFrom(s.breakage);
  // The generator's state stays in a register for all the phrase's attempts.
  std::uint32_t state = RandomState();
  int result = 1;
  // Pick(4) gives 0..4 and the run number shifts it, so 4 (one draw in
  // 32768) lands on the same kind as 0 and each run favours another kind.
  constexpr auto kKindMask = static_cast<std::uint32_t>(kStrokeKindCount - 1);
  for (int attempt = 0; attempt < attempts; ++attempt) {
    state = kOneDraw.From(state);
    const auto kind = static_cast<StrokeKind>(
        static_cast<std::uint32_t>(WrapAdd(PickOfFour(detail::Output(state)), runCounter)) &
        kKindMask);
    if (Plan<kWobbles, kLength, kClear>(kind, units, state, s, stayFrom) == 0) {
      if (kind == Across) {
        WritePlain(units.phrase);
      } else {
        WriteTurned(units.phrase);
      }
      result = 0;
      break;
    }
  }
  SeedRandom(state);
  return result;
}

#if !defined(__OPTIMIZE_SIZE__)
// Apart from PlacePhrase, whose own walks would otherwise be laid out and
// given registers anew, and measured up to 3 % slower.
#if defined(__GNUC__)
__attribute__((noinline))
#endif
int PlaceOnClearCanvas(PhraseUnits& units, int attempts, std::int32_t runCounter) {
  FindUnits(units);
  return units.uniform == 1 ? PlaceWithAttempts<true, 1, true>(units, attempts, runCounter)
                            : PlaceWithAttempts<true, 0, true>(units, attempts, runCounter);
}
#endif

}  // namespace

std::int32_t WobbleStep(std::int32_t value, std::int32_t limit) {
  Wobbles wobbles(RandomState(), DoubledStatesThatStayFrom(DiveSettings.breakage), limit);
  value = wobbles.Step(value);
  SeedRandom(wobbles.State());
  return value;
}

int PlanAcross(const unsigned char* phrase) { return PlanStroke(Across, phrase); }
int PlanDown(const unsigned char* phrase) { return PlanStroke(Down, phrase); }
int PlanDownRight(const unsigned char* phrase) { return PlanStroke(DownRight, phrase); }
int PlanDownLeft(const unsigned char* phrase) { return PlanStroke(DownLeft, phrase); }

int PlacePhrase(const unsigned char* phrase, int attempts, std::int32_t runCounter) {
  PhraseUnits units;
  StartUnits(phrase, units);
  const bool wobbles = DoubledStatesThatStayFrom(DiveSettings.breakage) != 0;
#if !defined(__OPTIMIZE_SIZE__)
  // An empty phrase on a clear canvas walks to a row's end at each attempt:
  // the longest walks, which there look at no cell. Only such a phrase walks
  // far enough for the look to pay, and a phrase writes only once its last
  // attempt succeeds, so what the look finds holds for all of them.
  if (wobbles && units.n == 0 && IsCanvasClear(DiveSettings.width, DiveSettings.height)) {
    return PlaceOnClearCanvas(units, attempts, runCounter);
  }
#endif
  // The first attempt finds the units as it walks: a phrase laid at once
  // needs no table of them.
  const int first = attempts < 1 ? attempts : 1;
  if ((wobbles ? PlaceWithAttempts<true, -1>(units, first, runCounter)
               : PlaceWithAttempts<false, -1>(units, first, runCounter)) == 0) {
    return 0;
  }
  attempts -= first;
  if (attempts <= 0) return 1;
#if defined(__OPTIMIZE_SIZE__)
  // Built for size (the page's module), the others do as well.
  return wobbles ? PlaceWithAttempts<true, -1>(units, attempts, runCounter)
                 : PlaceWithAttempts<false, -1>(units, attempts, runCounter);
#else
  // Elsewhere they read a table, and a phrase of one unit length has walks
  // of its own, without a look-up and a branch a unit.
  FindUnits(units);
  switch (units.uniform) {
    case 1:
      return wobbles ? PlaceWithAttempts<true, 1>(units, attempts, runCounter)
                     : PlaceWithAttempts<false, 1>(units, attempts, runCounter);
    case 2:
      return wobbles ? PlaceWithAttempts<true, 2>(units, attempts, runCounter)
                     : PlaceWithAttempts<false, 2>(units, attempts, runCounter);
    default:
      return wobbles ? PlaceWithAttempts<true, 0>(units, attempts, runCounter)
                     : PlaceWithAttempts<false, 0>(units, attempts, runCounter);
  }
#endif
}

void WritePlain(const unsigned char* phrase) {
  const std::int32_t n = PhraseLength(phrase);
  for (std::int32_t k = 0; k < n; ++k) Store(StrokePath.columns[k], StrokePath.rows[k], phrase[k]);
}

void WriteTurned(const unsigned char* phrase) {
  const std::int32_t n = PhraseLength(phrase);
  for (std::int32_t k = 0; k < n;) {
    const std::int32_t column = StrokePath.columns[k];
    const std::int32_t row = StrokePath.rows[k];
    if (IsLeadByte(phrase[k]) && k + 1 < n) {
      unsigned char trail = phrase[k + 1];
      if (phrase[k] == 0x81 && trail == 0x5B) trail = 0x62;  // "ー" becomes "｜"
      Store(column, row, phrase[k]);
      Store(column + 1, row, trail);
      k += 2;
    } else {
      // A lead byte that ends the phrase has no trail: it is stored alone, as
      // the plain writer does, so its NUL never lands in the grid.
      Store(column, row, phrase[k] == 0xB0 ? 0x7C : phrase[k]);  // "ｰ" becomes "|"
      k += 1;
    }
  }
}

int PlaceAcross(const unsigned char* phrase) {
  if (PlanAcross(phrase) != 0) return 1;
  WritePlain(phrase);
  return 0;
}

int PlaceDown(const unsigned char* phrase) {
  if (PlanDown(phrase) != 0) return 1;
  WriteTurned(phrase);
  return 0;
}

int PlaceDownRight(const unsigned char* phrase) {
  if (PlanDownRight(phrase) != 0) return 1;
  WriteTurned(phrase);
  return 0;
}

int PlaceDownLeft(const unsigned char* phrase) {
  if (PlanDownLeft(phrase) != 0) return 1;
  WriteTurned(phrase);
  return 0;
}

int PlaceStroke(StrokeKind kind, const unsigned char* phrase) {
  switch (kind) {
    case Across:
      return PlaceAcross(phrase);
    case Down:
      return PlaceDown(phrase);
    case DownRight:
      return PlaceDownRight(phrase);
    case DownLeft:
      return PlaceDownLeft(phrase);
  }
  return 1;
}

}  // namespace kelpo
