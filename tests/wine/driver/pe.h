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
  bool is_id = false;
  uint16_t id = 0;
  std::u16string name;

  bool operator==(uint16_t n) const { return is_id && id == n; }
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

Image read_image(const Bytes &file);

struct DialogItem {
  uint32_t help_id = 0, ex_style = 0, style = 0;
  int16_t x = 0, y = 0, cx = 0, cy = 0;
  uint32_t id = 0;  // a DIALOG's 16-bit ID is widened with its sign (-1 stays -1)
  NameOrId window_class, text;
  uint16_t extra_bytes = 0;
};

struct Dialog {
  bool extended = false;  // DIALOGEX
  uint32_t help_id = 0, ex_style = 0, style = 0;
  int16_t x = 0, y = 0, cx = 0, cy = 0;
  NameOrId menu, window_class;
  std::u16string caption;
  bool has_font = false;
  uint16_t point_size = 0, weight = 0;  // weight, italic, charset: DIALOGEX only
  uint8_t italic = 0, charset = 0;
  std::u16string face;
  std::vector<DialogItem> items;
};

Dialog read_dialog(const Bytes &data);

// A node of a version resource (VS_VERSIONINFO, StringFileInfo, a string
// table, a string, VarFileInfo, Var).
struct VersionNode {
  std::u16string key;
  uint16_t type = 0;  // 1: the value is text
  Bytes value;
  std::u16string text;  // the value up to its NUL, when type is 1
  std::vector<VersionNode> children;

  const VersionNode *child(const std::u16string &k) const;
};

VersionNode read_version(const Bytes &data);

// The 16 strings of a string-table block (block n holds IDs 16(n-1) to 16n-1).
std::vector<std::u16string> read_string_block(const Bytes &data);

struct IconEntry {
  uint8_t width = 0, height = 0, colour_count = 0;
  uint16_t planes = 0, bit_count = 0;
  uint32_t bytes = 0;
  uint16_t icon_id = 0;
};

std::vector<IconEntry> read_icon_group(const Bytes &data);

// One image of an RT_ICON resource in the bitmap form.
struct IconImage {
  int32_t width = 0, height = 0;  // height of the image, not of the XOR+AND pair
  uint16_t planes = 0, bit_count = 0;
  uint32_t compression = 0;
  std::vector<uint32_t> palette;  // 0x00RRGGBB
  // Palette index per pixel and whether it is opaque (AND bit 0), top row first.
  std::vector<std::vector<uint8_t>> pixels;
  std::vector<std::vector<bool>> opaque;
};

IconImage read_icon_image(const Bytes &data);

}  // namespace pe
