// Smoke replay of the engine fuzz target for builds without libFuzzer:
// every file of the corpus, then a fixed number of inputs from a fixed-seed
// generator, so the same runs are checked on every build; KELPO_FUZZ_SEED
// (a decimal or 0x number) seeds it otherwise, for long runs on unseen
// inputs: a failure prints the seed and keeps its input. A slice K/N
// replays every Nth of those inputs from the Kth: the N slices of one count
// check exactly the inputs of the whole, each slice the same ones on every
// run, so a build's tests can share the work out over its cores.
//
//   [KELPO_FUZZ_SEED=n] kelpo-fuzz-smoke [--slice K/N] CORPUS_DIR [GENERATED_INPUTS]
//   kelpo-fuzz-smoke FILE...      replays the given files only
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dive_fuzzer.h"

namespace {

namespace fs = std::filesystem;

// splitmix64: the same sequence with every compiler and library.
class Generator {
 public:
  explicit Generator(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  unsigned Below(unsigned n) { return static_cast<unsigned>(Next() % n); }
  std::uint8_t Byte() { return static_cast<std::uint8_t>(Next()); }

 private:
  std::uint64_t state_;
};

// One phrase body in the record format: mostly code page 932 as typed,
// with the marks the strokes treat specially, sometimes any bytes.
std::string PhraseBytes(Generator& g, unsigned maxLength) {
  std::string p;
  const unsigned length = g.Below(maxLength + 1);
  const bool raw = g.Below(5) == 0;
  while (p.size() < length) {
    if (raw) {
      p += static_cast<char>(g.Byte());
      continue;
    }
    switch (g.Below(9)) {
      case 0:
        p += static_cast<char>('a' + g.Below(26));
        break;
      case 1:
        p += ' ';
        break;
      case 2:
        p += "\x81\x5B";
        break;  // full-width long vowel
      case 3:
        p += '\xB0';
        break;  // half-width long vowel
      case 4:
        p += static_cast<char>(0xB6 + g.Below(10));
        p += '\xDE';
        break;  // kana + mark
      case 5:
        p += "\x81\x40";
        break;  // full-width space
      case 6:
        p += static_cast<char>(0xA6 + g.Below(56));
        break;  // half-width kana
      default:
        p += static_cast<char>(0x82 + g.Below(3));
        p += static_cast<char>(0x40 + g.Below(0xBC));
        break;
    }
  }
  if (p.size() > 103) p.resize(103);
  return p;
}

void Setting(Generator& g, std::string& out) {
  const unsigned mode = g.Below(20);
  if (mode == 0) {  // raw text
    out += '\0';
    const unsigned n = g.Below(12);
    out += static_cast<char>(n);
    for (unsigned i = 0; i < n; ++i) out += static_cast<char>(" +-0123456789x\t"[g.Below(15)]);
  } else if (mode == 1) {  // any 32-bit number
    out += '\x05';
    for (int i = 0; i < 4; ++i) out += static_cast<char>(g.Byte());
  } else if (mode < 5) {  // the default
    out += '\x06';
  } else {  // near or inside the valid range, sometimes decorated
    out += static_cast<char>(1 + g.Below(4) + (g.Below(4) == 0 ? (g.Byte() & 0xF8) : 0));
    out += static_cast<char>(g.Byte());
  }
}

std::vector<std::uint8_t> MakeInput(Generator& g) {
  std::string in;
  const unsigned runs = 1 + g.Below(6);
  for (unsigned r = 0; r < runs; ++r) {
    in += static_cast<char>(g.Below(8) == 0 ? 1 : 0);
    for (int field = 0; field < kelpo::kSettingCount; ++field) Setting(g, in);
    const unsigned distinct = g.Below(12) == 0 ? 0 : 1 + g.Below(15);
    in += static_cast<char>(distinct);
    in += static_cast<char>(g.Below(6) == 0 ? 200 + g.Below(8) : 0);
    const unsigned maxLength = g.Below(3) == 0 ? 101 : 24;
    for (unsigned i = 0; i < distinct; ++i) {
      const std::string body = PhraseBytes(g, maxLength);
      const bool loneLead = g.Below(6) == 0;
      const std::size_t n = body.size();
      in += static_cast<char>((n < 64 ? n : 0x40 | (n - 40)) | (loneLead ? 0x80 : 0));
      in += body;
      if (loneLead) in += static_cast<char>(g.Byte());
    }
    for (int i = 0; i < 4; ++i) in += static_cast<char>(g.Byte());
  }
  return std::vector<std::uint8_t>(in.begin(), in.end());
}

bool Replay(const fs::path& file) {
  std::ifstream f(file, std::ios::binary);
  if (!f) {
    std::fprintf(stderr, "cannot read %s\n", file.string().c_str());
    return false;
  }
  const std::vector<std::uint8_t> data{std::istreambuf_iterator<char>(f),
                                       std::istreambuf_iterator<char>()};
  LLVMFuzzerTestOneInput(data.data(), data.size());
  return true;
}

// The generator's seed: KELPO_FUZZ_SEED, or the fixed one.
bool SeedFromEnvironment(std::uint64_t& seed) {
  seed = 0x6B656C706F;
  const char* text = std::getenv("KELPO_FUZZ_SEED");
  if (text == nullptr || *text == '\0') return true;
  char* end = nullptr;
  errno = 0;
  seed = std::strtoull(text, &end, 0);
  return errno == 0 && *end == '\0' && *text != '-';
}

// "K/N" with 1 <= K <= N.
bool ParseSlice(const char* text, unsigned long& slice, unsigned long& slices) {
  char* end = nullptr;
  slice = std::strtoul(text, &end, 10);
  if (end == text || *end != '/') return false;
  const char* rest = end + 1;
  slices = std::strtoul(rest, &end, 10);
  return end != rest && *end == '\0' && slice >= 1 && slice <= slices;
}

}  // namespace

int main(int argc, char** argv) {
  unsigned long slice = 1, slices = 1;
  const char* program = argv[0];
  if (argc >= 3 && std::string(argv[1]) == "--slice") {
    if (!ParseSlice(argv[2], slice, slices)) {
      std::fprintf(stderr, "%s: --slice takes K/N with 1 <= K <= N, not %s\n", program, argv[2]);
      return 2;
    }
    argc -= 2;
    argv += 2;
  }
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s [--slice K/N] CORPUS_DIR [GENERATED_INPUTS] | FILE...\n",
                 program);
    return 2;
  }
  std::uint64_t seed = 0;
  if (!SeedFromEnvironment(seed)) {
    std::fprintf(stderr, "%s: KELPO_FUZZ_SEED takes a number, not %s\n", program,
                 std::getenv("KELPO_FUZZ_SEED"));
    return 2;
  }
  // Input number i (the corpus's files first, in name order, then the
  // generated ones) is this slice's when i % N == K - 1.
  const auto mine = [&](unsigned long i) { return i % slices == slice - 1; };
  std::size_t files = 0;
  unsigned long generated = 0;
  if (fs::is_directory(argv[1])) {
    std::vector<fs::path> corpus;
    for (const auto& entry : fs::directory_iterator(argv[1])) {
      if (entry.is_regular_file()) corpus.push_back(entry.path());
    }
    std::sort(corpus.begin(), corpus.end());
    if (corpus.empty()) {
      std::fprintf(stderr, "empty corpus %s\n", argv[1]);
      return 1;
    }
    for (std::size_t i = 0; i < corpus.size(); ++i) {
      if (!mine(i)) continue;
      if (!Replay(corpus[i])) return 1;
      ++files;
    }
    const unsigned long count = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 2000;
    // Every input is made, so each slice's are the same as in the whole.
    std::fprintf(stderr, "smoke: seed %llu\n", static_cast<unsigned long long>(seed));
    Generator g(seed);
    for (unsigned long i = 0; i < count; ++i) {
      const std::vector<std::uint8_t> input = MakeInput(g);
      if (!mine(corpus.size() + i)) continue;
      LLVMFuzzerTestOneInput(input.data(), input.size());
      ++generated;
    }
  } else {
    for (int i = 1; i < argc; ++i) {
      if (!mine(i - 1)) continue;
      if (!Replay(argv[i])) return 1;
      ++files;
    }
  }
  if (slices > 1)
    std::fprintf(stderr, "smoke: slice %lu/%lu: ", slice, slices);
  else
    std::fprintf(stderr, "smoke: ");
  std::fprintf(stderr, "%zu corpus files, %lu generated inputs\n", files, generated);
  kelpo::fuzz::PrintCounts();
  return 0;
}
