#include "dive_model.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "stroke_kinds.h"

namespace kelpo::model {

State state;

namespace {

// The warnings in code page 932, written out again here rather than taken
// from the engine, so that a changed byte there shows.
// 横サイズが間違っとるんじゃｺﾞﾙｧ!!
const char kBadWidth[] =
    "\x89\xA1\x83\x54\x83\x43\x83\x59\x82\xAA\x8A\xD4\x88\xE1\x82\xC1\x82\xC6\x82\xE9\x82\xF1"
    "\x82\xB6\x82\xE1\xBA\xDE\xD9\xA7\x21\x21";
// 縦サイズが間違っとるんじゃｺﾞﾙｧ!!
const char kBadHeight[] =
    "\x8F\x63\x83\x54\x83\x43\x83\x59\x82\xAA\x8A\xD4\x88\xE1\x82\xC1\x82\xC6\x82\xE9\x82\xF1"
    "\x82\xB6\x82\xE1\xBA\xDE\xD9\xA7\x21\x21";
// おのれが壊れとるんじゃｺﾞﾙｧ!!
const char kBadBreakage[] =
    "\x82\xA8\x82\xCC\x82\xEA\x82\xAA\x89\xF3\x82\xEA\x82\xC6\x82\xE9\x82\xF1\x82\xB6\x82\xE1"
    "\xBA\xDE\xD9\xA7\x21\x21";
// なんか入れろやｺﾞﾙｧ!!
const char kNoPhrases[] =
    "\x82\xC8\x82\xF1\x82\xA9\x93\xFC\x82\xEA\x82\xEB\x82\xE2\xBA\xDE\xD9\xA7\x21\x21";
// 文章が長いんじゃｺﾞﾙｧ!!
const char kTooLong[] =
    "\x95\xB6\x8F\xCD\x82\xAA\x92\xB7\x82\xA2\x82\xF1\x82\xB6\x82\xE1\xBA\xDE\xD9\xA7\x21\x21";
// 入れすぎなんじゃｺﾞﾙｧ!! (more phrases than the table has slots)
const char kTooMany[] =
    "\x93\xFC\x82\xEA\x82\xB7\x82\xAC\x82\xC8\x82\xF1\x82\xB6\x82\xE1\xBA\xDE\xD9\xA7\x21\x21";

// Signed 32-bit results that wrap modulo 2^32.
std::int32_t Wrap(std::int64_t value) {
  std::uint32_t low = static_cast<std::uint32_t>(static_cast<std::uint64_t>(value));
  std::int32_t result;
  std::memcpy(&result, &low, sizeof result);
  return result;
}

std::int32_t Length(const unsigned char* text) {
  return static_cast<std::int32_t>(std::strlen(reinterpret_cast<const char*>(text)));
}

std::int32_t FlatIndex(std::int32_t column, std::int32_t row) {
  return Wrap(static_cast<std::int64_t>(row) * 256 + column);
}

void Store(std::int32_t column, std::int32_t row, unsigned char byte) {
  state.grid[FlatIndex(column, row)] = byte;
}

void Record(std::int32_t i, std::int32_t column, std::int32_t row) {
  state.columns[i] = column;
  state.rows[i] = row;
}

// The walks end at an occupied cell long before this; reading further
// would leave the slot, so the model stops loudly instead.
void CheckWalk(std::int32_t i) {
  if (i > 254) {
    std::fprintf(stderr, "model: a walk reached byte %d of its slot\n", i);
    std::abort();
  }
}

Result Refuse(const char* message) { return Result{false, message}; }

}  // namespace

void ZeroState() {
  std::memset(state.grid, 0, sizeof state.grid);
  std::memset(state.table, 0, sizeof state.table);
  std::memset(state.columns, 0, sizeof state.columns);
  std::memset(state.rows, 0, sizeof state.rows);
  state.width = state.height = state.breakage = 0;
  state.runCounter = 0;
  state.phraseCount = 0;
  state.generator = 0;
  state.outputText.clear();
}

void Srand(std::uint32_t seed) { state.generator = seed; }

std::int32_t Rand() {
  state.generator = state.generator * 214013u + 2531011u;
  return static_cast<std::int32_t>((state.generator >> 16) & 0x7FFF);
}

std::int32_t Pick(std::int32_t a) {
  const std::int32_t r = Rand();
  return Wrap(static_cast<std::int64_t>(r) * a) / 32767;
}

std::int32_t ConvertSetting(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b == 0x20 || (b >= 0x09 && b <= 0x0D)) {
      ++i;
    } else {
      break;
    }
  }
  bool minus = false;
  if (i < text.size() && text[i] == '+') {
    ++i;
  } else if (i < text.size() && text[i] == '-') {
    minus = true;
    ++i;
  }
  std::uint32_t value = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    value = value * 10u + static_cast<std::uint32_t>(text[i] - '0');
    ++i;
  }
  if (minus) value = 0u - value;
  return Wrap(value);
}

bool IsLeadByte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

int UnitLength(const unsigned char* text, std::int32_t i) {
  if (IsLeadByte(text[i])) return 2;
  if (text[i + 1] == 0xDE || text[i + 1] == 0xDF) return 2;
  return 1;
}

bool IsCellFree(std::int32_t column, std::int32_t row) {
  const std::int32_t p = FlatIndex(column, row);
  if (p < 0) return false;
  if (p + 1 > 65535) return false;
  return state.grid[p] == 0x20 && state.grid[p + 1] == 0x20;
}

void ResetGrid(std::int32_t width, std::int32_t height) {
  for (std::int32_t y = 0; y < height; ++y) {
    unsigned char* row = &state.grid[y * 256];
    row[0] = 0x00;
    for (std::int32_t k = 0; k < 2 * width; ++k) {
      const std::int32_t end = Length(row);
      row[end] = 0x20;
      row[end + 1] = 0x00;
    }
    row[width] = 0x00;
  }
}

std::string RenderGrid(std::int32_t height) {
  state.outputText.clear();
  for (std::int32_t y = 0; y < height; ++y) {
    unsigned char* row = &state.grid[y * 256];
    for (;;) {
      const std::int32_t length = Length(row);
      std::int32_t found = -1;
      for (std::int32_t i = 0; i + 1 < length; ++i) {
        if (row[i] == 0x20 && row[i + 1] == 0x20) {
          found = i;
          break;
        }
      }
      if (found < 0) break;
      row[found] = 0x81;
      row[found + 1] = 0x40;
      // and search again from the row's first byte
    }
    state.outputText.append(reinterpret_cast<const char*>(row),
                            std::strlen(reinterpret_cast<const char*>(row)));
    state.outputText += "\r\n";
  }
  return state.outputText;
}

std::int32_t WobbleStep(std::int32_t value, std::int32_t limit) {
  if (Pick(10) >= state.breakage) return value;
  if (Pick(2) == 0) {
    value = value + 1;
  } else {
    value = value - 1;
  }
  if (value < 0) value = 0;
  if (value == limit) value = limit - 1;
  return value;
}

int PlanAcross(const unsigned char* phrase) {
  const std::int32_t n = Length(phrase);
  std::int32_t x = Pick(state.width) - n;
  std::int32_t y = Pick(state.height);
  std::int32_t i = 0;
  std::int32_t r = n;
  for (;;) {
    CheckWalk(i);
    y = WobbleStep(y, state.height);
    if (!IsCellFree(x, y)) return 1;
    Record(i, x, y);
    i = i + 1;
    x = x + 1;
    r = r - 1;
    if (r == 0) return 0;
    if (UnitLength(phrase, i - 1) == 2) {
      Record(i, x, y);
      i = i + 1;
      x = x + 1;
      r = r - 1;
      if (r == 0) return 0;
    }
  }
}

int PlanDown(const unsigned char* phrase) {
  const std::int32_t n = Length(phrase);
  std::int32_t x = Pick(state.width);
  std::int32_t y = Pick(state.height - n);
  std::int32_t i = 0;
  std::int32_t r = n;
  for (;;) {
    CheckWalk(i);
    x = WobbleStep(x, state.width);
    if (!IsCellFree(x, y)) return 1;
    Record(i, x, y);
    i = i + 1;
    r = r - 1;
    if (r == 0) return 0;
    if (UnitLength(phrase, i - 1) == 2) {
      Record(i, x + 1, y);
      i = i + 1;
      r = r - 1;
      if (r == 0) return 0;
    }
    y = y + 1;
  }
}

int PlanDownRight(const unsigned char* phrase) {
  const std::int32_t n = Length(phrase);
  const std::int32_t a = Pick(state.width - n);
  std::int32_t y = Pick(state.height - n);
  std::int32_t x = a & 0xFE;
  std::int32_t i = 0;
  std::int32_t r = n;
  for (;;) {
    CheckWalk(i);
    x = WobbleStep(x, state.width);
    if (!IsCellFree(x, y)) return 1;
    Record(i, x, y);
    i = i + 1;
    r = r - 1;
    if (r == 0) return 0;
    std::int32_t L = 1;
    if (UnitLength(phrase, i - 1) == 2) {
      Record(i, x + 1, y);
      i = i + 1;
      r = r - 1;
      if (r == 0) return 0;
      L = 2;
    }
    x = x + L;
    y = y + 1;
  }
}

int PlanDownLeft(const unsigned char* phrase) {
  const std::int32_t n = Length(phrase);
  const std::int32_t a = Pick(state.width - n);
  std::int32_t y = Pick(state.height - n);
  std::int32_t x = (a + n) & 0xFE;
  std::int32_t i = 0;
  std::int32_t r = n;
  for (;;) {
    CheckWalk(i);
    x = WobbleStep(x, state.width);
    if (!IsCellFree(x, y)) return 1;
    Record(i, x, y);
    i = i + 1;
    r = r - 1;
    if (r == 0) return 0;
    std::int32_t L = 1;
    if (UnitLength(phrase, i - 1) == 2) {
      Record(i, x + 1, y);
      i = i + 1;
      r = r - 1;
      if (r == 0) return 0;
      L = 2;
    }
    x = x - L;
    y = y + 1;
  }
}

void WritePlain(const unsigned char* phrase) {
  const std::int32_t n = Length(phrase);
  for (std::int32_t k = 0; k < n; ++k) Store(state.columns[k], state.rows[k], phrase[k]);
}

void WriteTurned(const unsigned char* phrase) {
  const std::int32_t n = Length(phrase);
  std::int32_t k = 0;
  while (k < n) {
    if (IsLeadByte(phrase[k]) && k + 1 < n) {
      const unsigned char first = phrase[k];
      unsigned char second = phrase[k + 1];
      if (first == 0x81 && second == 0x5B) second = 0x62;  // "ー" becomes "｜"
      Store(state.columns[k], state.rows[k], first);
      Store(state.columns[k] + 1, state.rows[k], second);
      k = k + 2;
    } else if (IsLeadByte(phrase[k])) {
      // A lead byte that ends the phrase is stored alone, in its planned cell.
      Store(state.columns[k], state.rows[k], phrase[k]);
      k = k + 1;
    } else {
      unsigned char byte = phrase[k];
      if (byte == 0xB0) byte = 0x7C;  // "ｰ" becomes "|"
      Store(state.columns[k], state.rows[k], byte);
      k = k + 1;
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

void ResetDiveState() {
  state.runCounter = 0;
  state.width = 60;
  state.height = 14;
  state.breakage = 3;
}

std::int32_t* SettingField(const std::string& name) {
  if (name == "width") return &state.width;
  if (name == "height") return &state.height;
  if (name == "breakage") return &state.breakage;
  throw std::invalid_argument("the model has no setting " + name);
}

std::int32_t Setting(const std::string& name) { return *SettingField(name); }

Result RunDive(const SettingTexts& settingTexts, const std::vector<std::string>& phrases,
               std::uint32_t calendarTime) {
  for (const auto& named : settingTexts) SettingField(named.first);
  if (settingTexts.size() != 3) {
    throw std::invalid_argument("the model takes width, height and breakage");
  }
  // 1. Convert the three texts.
  state.width = ConvertSetting(settingTexts.at("width"));
  state.height = ConvertSetting(settingTexts.at("height"));
  state.breakage = ConvertSetting(settingTexts.at("breakage"));
  // 2 to 4. Check them in order.
  if (state.width < 30 || state.width > 100) return Refuse(kBadWidth);
  if (state.height < 10 || state.height > 30) return Refuse(kBadHeight);
  if (state.breakage < 0 || state.breakage > 9) return Refuse(kBadBreakage);
  // 5. The phrase list; more than the table holds is refused before anything is copied.
  state.phraseCount = Wrap(static_cast<std::int64_t>(phrases.size()));
  if (state.phraseCount == 0) return Refuse(kNoPhrases);
  if (phrases.size() > 256) return Refuse(kTooMany);
  // 6. Check and copy each phrase.
  for (std::int32_t i = 0; i < state.phraseCount; ++i) {
    const char* phrase = phrases[static_cast<std::size_t>(i)].c_str();
    const std::size_t length = std::strlen(phrase);
    if (length > static_cast<std::size_t>(state.width)) return Refuse(kTooLong);
    std::memcpy(state.table[i], phrase, length);
    state.table[i][length] = 0x00;
  }
  // 7. Clear the canvas.
  ResetGrid(state.width, state.height);
  // 8. Seed, then count the run.
  Srand(calendarTime + static_cast<std::uint32_t>(state.runCounter));
  state.runCounter = Wrap(static_cast<std::int64_t>(state.runCounter) + 1);
  // 9. Up to 257 attempts per phrase.
  for (std::int32_t i = 0; i < state.phraseCount; ++i) {
    for (int attempt = 0; attempt <= 256; ++attempt) {
      const std::int32_t kind =
          Wrap(static_cast<std::int64_t>(Pick(kStrokeKindCount)) + state.runCounter) &
          (kStrokeKindCount - 1);
      int result = 1;
      if (kind == 0) result = PlaceAcross(state.table[i]);
      if (kind == 1) result = PlaceDown(state.table[i]);
      if (kind == 2) result = PlaceDownRight(state.table[i]);
      if (kind == 3) result = PlaceDownLeft(state.table[i]);
      if (result == 0) break;
    }
  }
  // 10. Render.
  return Result{true, RenderGrid(state.height)};
}

}  // namespace kelpo::model
