#include "pe.h"

#include <algorithm>
#include <functional>

namespace pe {

namespace {

// Little-endian reads with bounds checks; `what` names the structure read.
class Reader {
 public:
  Reader(const Bytes &data, size_t at, const char *what) : d_(data), at_(at), what_(what) {}

  size_t at() const { return at_; }
  void seek(size_t at) { at_ = at; }
  void align4() { at_ = (at_ + 3) & ~size_t(3); }
  bool done() const { return at_ >= d_.size(); }

  uint8_t u8() {
    need(1);
    return d_[at_++];
  }
  uint16_t u16() {
    need(2);
    uint16_t v = uint16_t(d_[at_] | d_[at_ + 1] << 8);
    at_ += 2;
    return v;
  }
  uint32_t u32() {
    uint32_t lo = u16();
    return lo | uint32_t(u16()) << 16;
  }
  int16_t i16() { return int16_t(u16()); }
  int32_t i32() { return int32_t(u32()); }

  std::u16string sz() {
    std::u16string s;
    for (uint16_t c; (c = u16()) != 0;) s += char16_t(c);
    return s;
  }
  // The sz_Or_Ord of dialog templates: 0 none, 0xFFFF then a number, else a string.
  NameOrId sz_or_ord() {
    NameOrId n;
    uint16_t first = u16();
    if (first == 0xFFFF) {
      n.is_id = true;
      n.id = u16();
    } else if (first != 0) {
      n.name = char16_t(first) + sz();
    }
    return n;
  }
  Bytes bytes(size_t n) {
    need(n);
    Bytes b(d_.begin() + at_, d_.begin() + at_ + n);
    at_ += n;
    return b;
  }

 private:
  void need(size_t n) const {
    if (at_ + n > d_.size() || at_ + n < at_)
      throw Error(std::string(what_) + ": truncated at offset " + std::to_string(at_));
  }

  const Bytes &d_;
  size_t at_;
  const char *what_;
};

struct Section {
  uint32_t rva, size, raw, raw_size;
};

size_t file_offset(const std::vector<Section> &sections, uint32_t rva, const char *what) {
  for (const auto &s : sections)
    if (rva >= s.rva && rva < s.rva + std::max(s.size, s.raw_size)) return s.raw + (rva - s.rva);
  throw Error(std::string(what) + ": address 0x" + std::to_string(rva) + " lies in no section");
}

}  // namespace

Image read_image(const Bytes &file) {
  Reader r(file, 0x3C, "PE headers");
  uint32_t pe_at = r.u32();
  r.seek(pe_at);
  if (r.u32() != 0x00004550) throw Error("no PE signature");
  r.u16();  // machine
  uint16_t section_count = r.u16();
  r.seek(pe_at + 20);
  uint16_t optional_size = r.u16();
  size_t optional_at = pe_at + 24;
  r.seek(optional_at);
  uint16_t magic = r.u16();
  size_t dirs_at;
  if (magic == 0x20B)
    dirs_at = optional_at + 112;
  else if (magic == 0x10B)
    dirs_at = optional_at + 96;
  else
    throw Error("unknown optional header magic");
  r.seek(dirs_at - 4);
  uint32_t dir_count = r.u32();
  auto directory = [&](uint32_t index) -> std::pair<uint32_t, uint32_t> {
    if (index >= dir_count) return {0, 0};
    r.seek(dirs_at + 8 * index);
    uint32_t rva = r.u32();
    return {rva, r.u32()};
  };

  std::vector<Section> sections;
  r.seek(optional_at + optional_size);
  for (uint16_t i = 0; i < section_count; ++i) {
    size_t at = r.at();
    r.seek(at + 8);
    Section s;
    s.size = r.u32();
    s.rva = r.u32();
    s.raw_size = r.u32();
    s.raw = r.u32();
    sections.push_back(s);
    r.seek(at + 40);
  }

  Image image;

  // Resources: a three-level tree, type / name / language.
  auto [res_rva, res_size] = directory(2);
  if (res_rva != 0) {
    size_t base = file_offset(sections, res_rva, "resource directory");
    Reader t(file, base, "resource tree");
    auto name_at = [&](uint32_t entry_name) {
      NameOrId n;
      if (entry_name & 0x80000000u) {
        Reader s(file, base + (entry_name & 0x7FFFFFFFu), "resource name");
        uint16_t len = s.u16();
        for (uint16_t i = 0; i < len; ++i) n.name += char16_t(s.u16());
      } else {
        n.is_id = true;
        n.id = uint16_t(entry_name);
      }
      return n;
    };
    std::function<void(uint32_t, int, Resource)> walk = [&](uint32_t dir, int level, Resource res) {
      if (level > 2) throw Error("resource tree deeper than three levels");
      t.seek(base + dir + 12);
      uint16_t count = t.u16();
      count = uint16_t(count + t.u16());
      for (uint16_t i = 0; i < count; ++i) {
        t.seek(base + dir + 16 + 8 * i);
        uint32_t entry_name = t.u32();
        uint32_t target = t.u32();
        Resource sub = res;
        if (level == 0)
          sub.type = name_at(entry_name);
        else if (level == 1)
          sub.name = name_at(entry_name);
        else
          sub.language = uint16_t(entry_name);
        if (target & 0x80000000u) {
          walk(target & 0x7FFFFFFFu, level + 1, sub);
        } else {
          if (level != 2) throw Error("resource data above the language level");
          Reader e(file, base + target, "resource data entry");
          uint32_t rva = e.u32(), size = e.u32();
          Reader d(file, file_offset(sections, rva, "resource data"), "resource data");
          sub.data = d.bytes(size);
          image.resources.push_back(sub);
        }
      }
    };
    walk(0, 0, Resource{});
  }
  (void)res_size;

  // Imports: descriptors of 20 bytes up to one of zeros.
  auto [imp_rva, imp_size] = directory(1);
  (void)imp_size;
  if (imp_rva != 0) {
    size_t at = file_offset(sections, imp_rva, "import directory");
    for (;; at += 20) {
      Reader d(file, at, "import descriptor");
      uint32_t lookup = d.u32();
      d.u32();
      d.u32();
      uint32_t name_rva = d.u32();
      uint32_t thunks = d.u32();
      if (lookup == 0 && name_rva == 0 && thunks == 0) break;
      size_t p = file_offset(sections, name_rva, "import name");
      std::string name;
      while (p < file.size() && file[p]) name += char(file[p++]);
      image.imports.push_back(name);
    }
  }
  return image;
}

namespace {

// A template's header and each of its items begin alike: DIALOGEX with the
// help ID, extended style and style, DIALOG with style and extended style.
template <class Part>
void read_styles(Reader &r, bool extended, Part &part) {
  if (extended) {
    part.help_id = r.u32();
    part.ex_style = r.u32();
    part.style = r.u32();
  } else {
    part.style = r.u32();
    part.ex_style = r.u32();
  }
}

template <class Part>
void read_rectangle(Reader &r, Part &part) {
  part.x = r.i16();
  part.y = r.i16();
  part.cx = r.i16();
  part.cy = r.i16();
}

}  // namespace

Dialog read_dialog(const Bytes &data) {
  Reader r(data, 0, "dialog template");
  Dialog d;
  d.extended =
      data.size() >= 4 && data[0] == 1 && data[1] == 0 && data[2] == 0xFF && data[3] == 0xFF;
  if (d.extended) r.seek(4);
  read_styles(r, d.extended, d);
  uint16_t count = r.u16();
  read_rectangle(r, d);
  d.menu = r.sz_or_ord();
  d.window_class = r.sz_or_ord();
  d.caption = r.sz();
  const uint32_t ds_setfont = 0x40, ds_shellfont = 0x48;
  if ((d.style & ds_setfont) || (d.style & ds_shellfont) == ds_shellfont) {
    d.has_font = true;
    d.point_size = r.u16();
    if (d.extended) {
      d.weight = r.u16();
      d.italic = r.u8();
      d.charset = r.u8();
    }
    d.face = r.sz();
  }
  for (uint16_t i = 0; i < count; ++i) {
    r.align4();
    DialogItem item;
    read_styles(r, d.extended, item);
    read_rectangle(r, item);
    item.id = d.extended ? r.u32() : uint32_t(int32_t(r.i16()));
    item.window_class = r.sz_or_ord();
    item.text = r.sz_or_ord();
    item.extra_bytes = r.u16();
    r.bytes(item.extra_bytes);
    d.items.push_back(item);
  }
  return d;
}

const VersionNode *VersionNode::child(const std::u16string &k) const {
  for (const auto &c : children)
    if (c.key == k) return &c;
  return nullptr;
}

namespace {
VersionNode read_version_node(const Bytes &data, size_t at) {
  Reader r(data, at, "version node");
  VersionNode n;
  uint16_t length = r.u16();
  uint16_t value_length = r.u16();
  n.type = r.u16();
  size_t end = at + length;
  if (length < 6 || end > data.size()) throw Error("version node with a bad length");
  n.key = r.sz();
  r.align4();
  // Text lengths count characters; how the NUL counts differs between
  // compilers, so the text is read up to its NUL within the node.
  size_t value_bytes = n.type == 1 ? size_t(value_length) * 2 : value_length;
  if (r.at() + value_bytes > end) value_bytes = end - r.at();
  n.value = r.bytes(value_bytes);
  if (n.type == 1)
    for (size_t i = 0; i + 1 < n.value.size(); i += 2) {
      char16_t c = char16_t(n.value[i] | n.value[i + 1] << 8);
      if (c == 0) break;
      n.text += c;
    }
  r.align4();
  while (r.at() < end) {
    VersionNode child = read_version_node(data, r.at());
    size_t child_length = data[r.at()] | data[r.at() + 1] << 8;
    n.children.push_back(child);
    r.seek(r.at() + child_length);
    r.align4();
  }
  return n;
}
}  // namespace

VersionNode read_version(const Bytes &data) { return read_version_node(data, 0); }

std::vector<std::u16string> read_string_block(const Bytes &data) {
  Reader r(data, 0, "string block");
  std::vector<std::u16string> strings;
  for (int i = 0; i < 16; ++i) {
    uint16_t len = r.u16();
    std::u16string s;
    for (uint16_t k = 0; k < len; ++k) s += char16_t(r.u16());
    strings.push_back(s);
  }
  return strings;
}

std::vector<IconEntry> read_icon_group(const Bytes &data) {
  Reader r(data, 0, "icon group");
  if (r.u16() != 0 || r.u16() != 1) throw Error("icon group: not an icon directory");
  uint16_t count = r.u16();
  std::vector<IconEntry> entries;
  for (uint16_t i = 0; i < count; ++i) {
    IconEntry e;
    e.width = r.u8();
    e.height = r.u8();
    e.colour_count = r.u8();
    r.u8();
    e.planes = r.u16();
    e.bit_count = r.u16();
    e.bytes = r.u32();
    e.icon_id = r.u16();
    entries.push_back(e);
  }
  return entries;
}

IconImage read_icon_image(const Bytes &data) {
  Reader r(data, 0, "icon image");
  IconImage img;
  uint32_t header = r.u32();
  if (header != 40) throw Error("icon image: not a bitmap (PNG or another header)");
  img.width = r.i32();
  int32_t both = r.i32();
  img.height = both / 2;
  img.planes = r.u16();
  img.bit_count = r.u16();
  img.compression = r.u32();
  r.seek(32);
  uint32_t used = r.u32();
  r.seek(40);
  if (img.bit_count > 8) throw Error("icon image: more than 256 colours");
  uint32_t colours = used ? used : 1u << img.bit_count;
  for (uint32_t i = 0; i < colours; ++i) {
    uint8_t b = r.u8(), g = r.u8(), rd = r.u8();
    r.u8();
    img.palette.push_back(uint32_t(rd) << 16 | uint32_t(g) << 8 | b);
  }
  if (img.width <= 0 || img.height <= 0 || img.width > 256 || img.height > 256)
    throw Error("icon image: bad size");
  size_t xor_stride = ((size_t(img.width) * img.bit_count + 31) / 32) * 4;
  size_t and_stride = ((size_t(img.width) + 31) / 32) * 4;
  Bytes xor_bits = r.bytes(xor_stride * img.height);
  Bytes and_bits = r.bytes(and_stride * img.height);
  // Rows are stored bottom-up.
  for (int32_t y = img.height - 1; y >= 0; --y) {
    std::vector<uint8_t> row;
    std::vector<bool> mask;
    for (int32_t x = 0; x < img.width; ++x) {
      size_t bit = size_t(x) * img.bit_count;
      uint8_t byte = xor_bits[y * xor_stride + bit / 8];
      int shift = 8 - img.bit_count - int(bit % 8);
      row.push_back(uint8_t((byte >> shift) & ((1 << img.bit_count) - 1)));
      uint8_t and_byte = and_bits[y * and_stride + x / 8];
      mask.push_back(((and_byte >> (7 - x % 8)) & 1) == 0);
    }
    img.pixels.push_back(row);
    img.opaque.push_back(mask);
  }
  return img;
}

}  // namespace pe
