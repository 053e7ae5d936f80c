// A reader of the parts of a PE executable that the program's build puts
// there: the resource tree, the formats of the resources it holds, and the
// names of the imported DLLs.  Plain C++ over bytes, no platform headers.
// Every reader throws pe::Error naming what is malformed.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace pe {

struct Error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

using Bytes = std::vector<uint8_t>;

// A resource type or name, a dialog's class, menu or control text: either a
// number (an "ordinal") or a string.
struct NameOrId {
  bool isId = false;
  uint16_t id = 0;
  std::u16string name;

  bool operator==(uint16_t n) const { return isId && id == n; }
};

struct Resource {
  NameOrId type;
  NameOrId name;
  uint16_t language = 0;
  Bytes data;
};

struct Image {
  std::vector<Resource> resources;
  std::vector<std::string> imports;  // DLL names as the import table spells them
};

Image ReadImage(const Bytes& file);

struct DialogItem {
  uint32_t helpId = 0, exStyle = 0, style = 0;
  int16_t x = 0, y = 0, cx = 0, cy = 0;
  uint32_t id = 0;  // a DIALOG's 16-bit ID is widened with its sign (-1 stays -1)
  NameOrId windowClass, text;
  uint16_t extraBytes = 0;
};

struct Dialog {
  bool extended = false;  // DIALOGEX
  uint32_t helpId = 0, exStyle = 0, style = 0;
  int16_t x = 0, y = 0, cx = 0, cy = 0;
  NameOrId menu, windowClass;
  std::u16string caption;
  bool hasFont = false;
  uint16_t pointSize = 0, weight = 0;  // weight, italic, charset: DIALOGEX only
  uint8_t italic = 0, charset = 0;
  std::u16string face;
  std::vector<DialogItem> items;
};

Dialog ReadDialog(const Bytes& data);

// A node of a version resource (VS_VERSIONINFO, StringFileInfo, a string
// table, a string, VarFileInfo, Var).
struct VersionNode {
  std::u16string key;
  uint16_t type = 0;  // 1: the value is text
  Bytes value;
  std::u16string text;  // the value up to its NUL, when type is 1
  std::vector<VersionNode> children;

  const VersionNode* Child(const std::u16string& k) const;
};

VersionNode ReadVersion(const Bytes& data);

// The 16 strings of a string-table block (block n holds IDs 16(n-1) to 16n-1).
std::vector<std::u16string> ReadStringBlock(const Bytes& data);

struct IconEntry {
  uint8_t width = 0, height = 0, colourCount = 0;
  uint16_t planes = 0, bitCount = 0;
  uint32_t bytes = 0;
  uint16_t iconId = 0;
};

std::vector<IconEntry> ReadIconGroup(const Bytes& data);

// One image of an RT_ICON resource in the bitmap form.
struct IconImage {
  int32_t width = 0, height = 0;  // height of the image, not of the XOR+AND pair
  uint16_t planes = 0, bitCount = 0;
  uint32_t compression = 0;
  std::vector<uint32_t> palette;  // 0x00RRGGBB
  // Palette index per pixel and whether it is opaque (AND bit 0), top row first.
  std::vector<std::vector<uint8_t>> pixels;
  std::vector<std::vector<bool>> opaque;
};

IconImage ReadIconImage(const Bytes& data);

}  // namespace pe
