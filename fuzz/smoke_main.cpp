// Smoke replay of the engine fuzz target for builds without libFuzzer:
// every file of the corpus, then a fixed number of inputs from a fixed-seed
// generator, so the same runs are checked on every build.
//
//   kelpo-fuzz-smoke CORPUS_DIR [GENERATED_INPUTS]
//   kelpo-fuzz-smoke FILE...      replays the given files only
#include <algorithm>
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
    for (int field = 0; field < 3; ++field) Setting(g, in);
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

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s CORPUS_DIR [GENERATED_INPUTS] | FILE...\n", argv[0]);
    return 2;
  }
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
    for (const auto& file : corpus) {
      if (!Replay(file)) return 1;
      ++files;
    }
    generated = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 2000;
    Generator g(0x6B656C706F);
    for (unsigned long i = 0; i < generated; ++i) {
      const std::vector<std::uint8_t> input = MakeInput(g);
      LLVMFuzzerTestOneInput(input.data(), input.size());
    }
  } else {
    for (int i = 1; i < argc; ++i) {
      if (!Replay(argv[i])) return 1;
      ++files;
    }
  }
  std::fprintf(stderr, "smoke: %zu corpus files, %lu generated inputs\n", files, generated);
  kelpo::fuzz::PrintCounts();
  return 0;
}
