// A dive run allocates nothing but its output text: at most one heap
// allocation per run, none at all for a refused run. This executable
// replaces the global operator new (and, where the linker wraps them,
// malloc, calloc and realloc) to count.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#ifdef _WIN32
#include <malloc.h>
#endif
#include <new>
#include <string>
#include <vector>

#include "engine_state.h"
#include "grid.h"
#include "kelpo/dive.h"
#include "kelpo/messages.h"
#include "phrase_lists.h"
#include "random.h"
#include "setting_texts.h"

namespace {

bool counting = false;
long allocations = 0;

#if KELPO_WRAP_MALLOC
extern "C" void* __real_malloc(std::size_t);
extern "C" void* __real_calloc(std::size_t, std::size_t);
extern "C" void* __real_realloc(void*, std::size_t);
void* RawAllocate(std::size_t size) { return __real_malloc(size); }
#else
void* RawAllocate(std::size_t size) { return std::malloc(size); }
#endif

void* CountedNew(std::size_t size) {
  if (counting) ++allocations;
  if (void* p = RawAllocate(size ? size : 1)) return p;
  throw std::bad_alloc();
}

void* CountedAlignedNew(std::size_t size, std::align_val_t align) {
  if (counting) ++allocations;
  const auto a = static_cast<std::size_t>(align);
#ifdef _WIN32
  void* p = _aligned_malloc(size ? size : 1, a);  // Windows has no aligned_alloc
#else
  void* p = std::aligned_alloc(a, (size + a - 1) / a * a);
#endif
  if (!p) throw std::bad_alloc();
  return p;
}

}  // namespace

#if KELPO_WRAP_MALLOC
extern "C" void* __wrap_malloc(std::size_t size) {
  if (counting) ++allocations;
  return __real_malloc(size);
}
extern "C" void* __wrap_calloc(std::size_t n, std::size_t size) {
  if (counting) ++allocations;
  return __real_calloc(n, size);
}
extern "C" void* __wrap_realloc(void* p, std::size_t size) {
  if (counting) ++allocations;
  return __real_realloc(p, size);
}
#endif

void* operator new(std::size_t size) { return CountedNew(size); }
void* operator new[](std::size_t size) { return CountedNew(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return CountedNew(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
void* operator new(std::size_t size, std::align_val_t a) { return CountedAlignedNew(size, a); }
void* operator new[](std::size_t size, std::align_val_t a) { return CountedAlignedNew(size, a); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#ifdef _WIN32
static void FreeAligned(void* p) { _aligned_free(p); }
#else
static void FreeAligned(void* p) { std::free(p); }
#endif
void operator delete(void* p, std::align_val_t) noexcept { FreeAligned(p); }
void operator delete[](void* p, std::align_val_t) noexcept { FreeAligned(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { FreeAligned(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { FreeAligned(p); }

namespace {

struct Case {
  const char* name;
  const char* width;
  const char* height;
  const char* breakage;
  std::vector<std::string> phrases;
};

// Counts the allocations of one run; the result must have the given kind.
long AllocationsOfRun(const Case& c, bool expectText) {
  const kelpo::test::Texts texts(
      {{"width", c.width}, {"height", c.height}, {"breakage", c.breakage}});
  allocations = 0;
  counting = true;
  const kelpo::DiveResult result = kelpo::RunDiveOnTexts(texts, c.phrases, 1234);
  counting = false;
  EXPECT_EQ(result.producedText, expectText) << c.name;
  return allocations;
}

void ZeroEngine() {
  kelpo::test::ZeroEngineState();  // also no output capacity left from other tests
  kelpo::ResetDiveState();
}

std::vector<Case> TextCases() {
  return {
      {"default phrases", "60", "14", "3", kelpo::test::DefaultPhrases()},
      // Every attempt of an empty phrase walks until it meets an occupied cell.
      {"256 empty phrases", "100", "30", "9", std::vector<std::string>(256)},
      {"256 phrases of 100 bytes", "100", "30", "9",
       std::vector<std::string>(256, std::string(100, 'k'))},
      {"smallest grid", "30", "10", "0", kelpo::test::DefaultPhrases()},
  };
}

TEST(RunAllocation, AtMostOneFromAColdStartAndAfterWarmUp) {
  for (const Case& c : TextCases()) {
    ZeroEngine();
    EXPECT_LE(AllocationsOfRun(c, true), 1) << c.name << ", cold";
    EXPECT_LE(AllocationsOfRun(c, true), 1) << c.name << ", warm";
    EXPECT_LE(AllocationsOfRun(c, true), 1) << c.name << ", warm again";
  }
}

TEST(RunAllocation, GrowingGridNeedsAtMostOne) {
  ZeroEngine();
  const Case small{"10 rows", "30", "10", "3", kelpo::test::DefaultPhrases()};
  const Case large{"30 rows", "100", "30", "3", kelpo::test::DefaultPhrases()};
  EXPECT_LE(AllocationsOfRun(small, true), 1);
  EXPECT_LE(AllocationsOfRun(large, true), 1);
  EXPECT_LE(AllocationsOfRun(small, true), 1);
}

TEST(RunAllocation, RefusedRunAllocatesNothing) {
  const std::vector<Case> refused = {
      {"bad width", "29", "14", "3", kelpo::test::DefaultPhrases()},
      {"bad height", "60", "31", "3", kelpo::test::DefaultPhrases()},
      {"bad breakage", "60", "14", "-1", kelpo::test::DefaultPhrases()},
      {"no phrases", "60", "14", "3", {}},
      {"phrase too long", "30", "14", "3", {"a", std::string(31, 'b')}},
      {"257 phrases", "60", "14", "3", std::vector<std::string>(257, "a")},
  };
  for (const Case& c : refused) {
    ZeroEngine();
    EXPECT_EQ(AllocationsOfRun(c, false), 0) << c.name << ", cold";
    AllocationsOfRun(TextCases()[0], true);
    EXPECT_EQ(AllocationsOfRun(c, false), 0) << c.name << ", after a run";
  }
}

// The counters must see an allocation made inside a run's call tree, or the
// tests above prove nothing.
void* volatile sink;  // keeps the allocations below from being elided

TEST(RunAllocation, CounterSeesAllocations) {
  allocations = 0;
  counting = true;
  std::string grown(300, 'x');
  sink = std::malloc(16);
  counting = false;
  std::free(sink);
#if KELPO_WRAP_MALLOC
  EXPECT_EQ(allocations, 2);
#else
  EXPECT_EQ(allocations, 1);
#endif
  EXPECT_EQ(grown.size(), 300u);
}

}  // namespace
