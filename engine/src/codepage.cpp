#include "kelpo/codepage.h"

#include <cstdint>
#include <memory>
#include <vector>

#include "grid.h"

namespace kelpo {
namespace {

#include "cp932_pairs.inc"

// Byte pairs: a lead byte (0x81..0x9F, 0xE0..0xFC) and a trail byte
// (0x40..0x7E, 0x80..0xFC), counted in byte order.
constexpr int kLeads = 60;
constexpr int kTrails = 188;
constexpr int kPairs = kLeads * kTrails;

constexpr int PairIndex(unsigned char lead, unsigned char trail) {
  return (lead < 0xE0 ? lead - 0x81 : lead - 0xE0 + 31) * kTrails +
         (trail < 0x7F ? trail - 0x40 : trail - 0x41);
}

// How many pairs the stream describes; its form is explained in
// tools/cp932_table.cpp.
constexpr int CountPairs() {
  int pairs = 0;
  for (std::size_t i = 0; i < sizeof kCp932Pairs;) {
    const unsigned char token = kCp932Pairs[i];
    if (token < 0x52) {
      pairs += 1, i += 2;
    } else if (token < 0x72) {
      pairs += token - 0x51, i += 1;
    } else if (token < 0x82) {
      pairs += token - 0x71, i += 1;
    } else if (token < 0xFE) {
      pairs += 1, i += 1;
    } else if (token == 0xFE) {
      pairs += 1, i += 3;
    } else {
      pairs += kCp932Pairs[i + 3], i += 4;
    }
  }
  return pairs;
}
static_assert(CountPairs() == kPairs, "the pair stream must cover every lead and trail byte");

// Characters that text from other systems carries where the code page has a
// look-alike of its own: encoded to the code page's form, never decoded.
struct OneWay {
  char16_t character;
  std::uint16_t bytes;
};
constexpr OneWay kOneWay[] = {
    {u'\u00A2', 0x8191},  // ¢ for ￠
    {u'\u00A3', 0x8192},  // £ for ￡
    {u'\u00A5', 0x005C},  // ¥, the yen key, for the code page's 5C
    {u'\u00AC', 0x81CA},  // ¬ for ￢
    {u'\u2014', 0x815C},  // — for ―
    {u'\u2016', 0x8161},  // ‖ for ∥
    {u'\u203E', 0x007E},  // ‾ for the code page's 7E
    {u'\u2212', 0x817C},  // − for －
    {u'\u301C', 0x8160},  // 〜 for ～
};

constexpr char16_t kHalfWidthKatakana = 0xFF61;  // bytes A1..DF

// Filled at first use; zero means no character, so the module carries only
// the pair stream. Encoded values below 0x100 are single bytes.
struct Tables {
  char16_t decoded[kPairs];
  std::uint16_t encoded[0x10000];
};
Tables tables;
bool tablesBuilt = false;

bool IsNecSelected(std::uint16_t bytes) { return bytes >> 8 == 0xED || bytes >> 8 == 0xEE; }

void BuildTables() {
  char16_t* cell = tables.decoded;
  char16_t last = 0;
  for (std::size_t i = 0; i < sizeof kCp932Pairs;) {
    const unsigned char token = kCp932Pairs[i++];
    if (token < 0x52) {
      *cell++ = last = static_cast<char16_t>(0x4E00 + (token << 8 | kCp932Pairs[i++]));
    } else if (token < 0x72) {
      for (int n = token - 0x51; n > 0; --n) *cell++ = ++last;
    } else if (token < 0x82) {
      cell += token - 0x71;
    } else if (token < 0xFE) {
      *cell++ = last = static_cast<char16_t>(last + token - 0xB2);
    } else {
      const int index = kCp932Pairs[i] << 8 | kCp932Pairs[i + 1];
      i += 2;
      if (token == 0xFE) {
        *cell++ = last = static_cast<char16_t>(index);
      } else {
        for (int n = 0, count = kCp932Pairs[i++]; n < count; ++n)
          *cell++ = last = tables.decoded[index + n];
      }
    }
  }
  // In byte order the first sequence of a character wins, but lead bytes ED
  // and EE (NEC's copy of IBM's rows) give way to any other.
  const char16_t* next = tables.decoded;
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    if (!IsLeadByte(static_cast<unsigned char>(lead))) continue;
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      if (!IsTrailByte(static_cast<unsigned char>(trail))) continue;
      std::uint16_t& slot = tables.encoded[*next++];
      const auto bytes = static_cast<std::uint16_t>(lead << 8 | trail);
      if (slot == 0 || (IsNecSelected(slot) && !IsNecSelected(bytes))) slot = bytes;
    }
  }
  tables.encoded[0] = 0;  // the cells with no character
  tables.encoded[0x80] = 0x80;
  for (int b = 0xA1; b <= 0xDF; ++b)
    tables.encoded[kHalfWidthKatakana + b - 0xA1] = static_cast<std::uint16_t>(b);
  for (const OneWay& form : kOneWay) tables.encoded[form.character] = form.bytes;
  tablesBuilt = true;
}

const Tables& GetTables() {
  if (!tablesBuilt) BuildTables();
  return tables;
}

// Writes the bytes of c at out and returns the end.
inline char* PutCp932(char* out, const Tables& t, char32_t c) {
  const std::uint16_t bytes = c < 0x80      ? static_cast<std::uint16_t>(c)
                              : c < 0x10000 ? t.encoded[c]
                                            : 0;
  if (bytes > 0xFF) *out++ = static_cast<char>(bytes >> 8);
  *out++ = bytes == 0 && c != 0 ? '?' : static_cast<char>(bytes);
  return out;
}

constexpr char32_t kIllFormed = 0xFFFFFFFF;

// The character at p, advancing p past it; kIllFormed for one maximal part
// of an ill-formed sequence.
inline char32_t NextUtf8(const unsigned char*& p, const unsigned char* end) {
  const unsigned char lead = *p++;
  if (lead < 0x80) return lead;
  int more;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  char32_t c;
  if (lead >= 0xC2 && lead <= 0xDF) {
    more = 1, c = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    more = 2, c = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    more = 3, c = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return kIllFormed;
  }
  for (; more > 0; --more) {
    if (p == end || *p < low || *p > high) return kIllFormed;
    c = c << 6 | (*p++ & 0x3F);
    low = 0x80, high = 0xBF;
  }
  return c;
}

// The character at p, advancing p past it; "?" for a sequence the table lacks.
inline char16_t NextCp932(const unsigned char*& p, const unsigned char* end, const Tables& t) {
  const unsigned char b = *p++;
  if (b <= 0x80) return b;  // 0x80 reads as U+0080, as on Windows
  if (b >= 0xA1 && b <= 0xDF) return static_cast<char16_t>(kHalfWidthKatakana + b - 0xA1);
  // A0, FD..FF, and a lead byte cut off or before a byte that cannot trail.
  if (!IsLeadByte(b) || p == end || !IsTrailByte(*p)) return u'?';
  const char16_t c = t.decoded[PairIndex(b, *p++)];
  return c != 0 ? c : u'?';
}

const unsigned char* Bytes(std::string_view text) {
  return reinterpret_cast<const unsigned char*>(text.data());
}

}  // namespace

// Each writes into a string of the largest size the input can need and cuts
// it to what it wrote.

std::string Cp932FromUtf8(std::string_view utf8) {
  const Tables& t = GetTables();
  std::string out;
  out.resize(utf8.size());  // never more bytes than UTF-8 takes
  char* o = &out[0];
  for (const unsigned char *p = Bytes(utf8), *end = p + utf8.size(); p != end;) {
    const char32_t c = NextUtf8(p, end);
    o = PutCp932(o, t, c == kIllFormed ? '?' : c);
  }
  out.resize(static_cast<std::size_t>(o - out.data()));
  return out;
}

std::string Cp932FromUtf16(std::u16string_view utf16) {
  const Tables& t = GetTables();
  std::string out;
  out.resize(utf16.size() * 2);
  char* o = &out[0];
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    char32_t c = utf16[i];
    if (c >= 0xD800 && c <= 0xDFFF) {
      // Nothing outside the basic plane is in the table: a pair is one "?",
      // like a lone surrogate.
      if (c < 0xDC00 && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF)
        ++i;
      c = '?';
    }
    o = PutCp932(o, t, c);
  }
  out.resize(static_cast<std::size_t>(o - out.data()));
  return out;
}

namespace {

// Writes the UTF-8 form of code point `c` at `o`; the end of what it wrote.
char* PutUtf8(char* o, char32_t c) {
  if (c < 0x80) {
    *o++ = static_cast<char>(c);
  } else if (c < 0x800) {
    *o++ = static_cast<char>(0xC0 | c >> 6);
    *o++ = static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *o++ = static_cast<char>(0xE0 | c >> 12);
    *o++ = static_cast<char>(0x80 | (c >> 6 & 0x3F));
    *o++ = static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *o++ = static_cast<char>(0xF0 | c >> 18);
    *o++ = static_cast<char>(0x80 | (c >> 12 & 0x3F));
    *o++ = static_cast<char>(0x80 | (c >> 6 & 0x3F));
    *o++ = static_cast<char>(0x80 | (c & 0x3F));
  }
  return o;
}

}  // namespace

std::string Utf8FromCp932(std::string_view cp932) {
  const Tables& t = GetTables();
  std::string out;
  out.resize(cp932.size() * 3);  // a half-width katakana byte takes three
  char* o = &out[0];
  for (const unsigned char *p = Bytes(cp932), *end = p + cp932.size(); p != end;) {
    o = PutUtf8(o, NextCp932(p, end, t));
  }
  out.resize(static_cast<std::size_t>(o - out.data()));
  return out;
}

std::u16string Utf16FromCp932(std::string_view cp932) {
  const Tables& t = GetTables();
  std::u16string out;
  out.resize(cp932.size());
  char16_t* o = &out[0];
  for (const unsigned char *p = Bytes(cp932), *end = p + cp932.size(); p != end;)
    *o++ = NextCp932(p, end, t);
  out.resize(static_cast<std::size_t>(o - out.data()));
  return out;
}

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool LacksCharacter(const Tables& t, char32_t c) {
  return c >= 0x80 && (c >= 0x10000 || t.encoded[c] == 0);
}

// Characters, each kept once in the order they first come. A text of many
// different lost characters is looked up in a table of every code point, a
// short list by a walk over it.
class LostCharacters {
 public:
  void Add(char32_t c) {
    if (!seen_) {
      for (char32_t known : list_) {
        if (known == c) return;
      }
      if (list_.size() == kWalkedAtMost) {
        seen_.reset(new std::uint64_t[kWords]());
        for (char32_t known : list_) Mark(known);
      }
    }
    if (seen_ && !Mark(c)) return;
    list_ += c;
  }
  std::u32string Take() { return std::move(list_); }

 private:
  static constexpr std::size_t kWalkedAtMost = 64;
  // Plain words rather than a vector<bool>, whose bit iterators cost the
  // page's module two kilobytes.
  static constexpr std::size_t kWords = 0x110000 / 64;
  // False if c was marked before.
  bool Mark(char32_t c) {
    std::uint64_t& word = seen_[c / 64];
    const std::uint64_t bit = std::uint64_t{1} << (c % 64);
    const bool fresh = (word & bit) == 0;
    word |= bit;
    return fresh;
  }
  std::u32string list_;
  std::unique_ptr<std::uint64_t[]> seen_;
};

}  // namespace

std::u32string Cp932Lacks(std::string_view utf8) {
  const Tables& t = GetTables();
  LostCharacters lost;
  for (const unsigned char *p = Bytes(utf8), *end = p + utf8.size(); p != end;) {
    const char32_t c = NextUtf8(p, end);
    if (c == kIllFormed) {
      lost.Add(kReplacement);
    } else if (LacksCharacter(t, c)) {
      lost.Add(c);
    }
  }
  return lost.Take();
}

std::u32string Cp932Lacks(std::u16string_view utf16) {
  const Tables& t = GetTables();
  LostCharacters lost;
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    char32_t c = utf16[i];
    if (c >= 0xD800 && c <= 0xDFFF) {
      if (c < 0xDC00 && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10 | (utf16[++i] - 0xDC00));
      } else {
        c = kReplacement;
      }
    }
    if (LacksCharacter(t, c)) lost.Add(c);
  }
  return lost.Take();
}

std::string Utf8FromCodePoints(std::u32string_view characters) {
  std::string out(characters.size() * 4, '\0');
  char* o = &out[0];
  for (char32_t c : characters) {
    o = PutUtf8(o, (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF ? kReplacement : c);
  }
  out.resize(static_cast<std::size_t>(o - out.data()));
  return out;
}

std::size_t FindInvalidUtf8(std::string_view text) {
  for (const unsigned char *p = Bytes(text), *end = p + text.size(); p != end;) {
    const unsigned char* start = p;
    if (NextUtf8(p, end) == kIllFormed) return static_cast<std::size_t>(start - Bytes(text));
  }
  return std::string_view::npos;
}

}  // namespace kelpo
