// A second, deliberately plain rendering of the dive run, kept beside the
// engine to hold its fast path to: one function per operation, written the
// way the operations are described, with its own generator and its own
// copy of the run state. Slow on purpose; nothing here is shared with
// engine/ but the count of stroke kinds.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kelpo::model {

struct State {
  unsigned char grid[256 * 256];  // byte y * 256 + x is the cell (x, y)
  unsigned char table[256][256];  // phrase slots
  std::int32_t columns[256];      // the planned path
  std::int32_t rows[256];
  std::int32_t width, height, breakage;
  std::int32_t runCounter;
  std::int32_t phraseCount;
  std::uint32_t generator;  // srand / rand state
  std::string outputText;
};

// The model's run state, process-global like the engine's.
extern State state;

// Everything zero, as at process start.
void ZeroState();

void ResetDiveState();

struct Result {
  bool producedText;
  std::string text;  // the dive text, or the warning
};

// Each setting's text under its name: "width", "height", "breakage". A
// name missing or one the model does not know throws, so that a setting
// added to the engine cannot pass the model by unread.
using SettingTexts = std::map<std::string, std::string>;

// A phrase is its bytes up to its first NUL.
Result RunDive(const SettingTexts& settingTexts, const std::vector<std::string>& phrases,
               std::uint32_t calendarTime);

// A setting's value in the state, by its name; an unknown name throws.
std::int32_t Setting(const std::string& name);

// The operations themselves, for tests that look at one of them.
void Srand(std::uint32_t seed);
std::int32_t Rand();
std::int32_t Pick(std::int32_t a);
std::int32_t ConvertSetting(const std::string& text);
bool IsLeadByte(unsigned char b);
int UnitLength(const unsigned char* text, std::int32_t i);
bool IsCellFree(std::int32_t column, std::int32_t row);
void ResetGrid(std::int32_t width, std::int32_t height);
std::string RenderGrid(std::int32_t height);
std::int32_t WobbleStep(std::int32_t value, std::int32_t limit);
int PlanAcross(const unsigned char* phrase);
int PlanDown(const unsigned char* phrase);
int PlanDownRight(const unsigned char* phrase);
int PlanDownLeft(const unsigned char* phrase);
void WritePlain(const unsigned char* phrase);
void WriteTurned(const unsigned char* phrase);
int PlaceAcross(const unsigned char* phrase);
int PlaceDown(const unsigned char* phrase);
int PlaceDownRight(const unsigned char* phrase);
int PlaceDownLeft(const unsigned char* phrase);

}  // namespace kelpo::model
