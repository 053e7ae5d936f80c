/*
 * Decodes a PE executable held in memory, and then the formats of the resources inside it, into
 * plain structs. ReadImage follows the headers to the section table, uses that to turn image
 * addresses into file offsets, and copies out the resources' data and the names of the imported
 * DLLs. The other public readers take the bytes of one such resource and need nothing of the file
 * around it. Reading goes mostly through Reader, whose cursor moves with each read, so the order
 * of the calls has to mirror the order of the fields.
 */
#include "pe.h"

#include <algorithm>
#include <functional>

namespace pe {

namespace {

// Little-endian reads with bounds checks; `what` names the structure read.
class Reader {
 public:
  // Keeps a reference, so the bytes must outlive the Reader. A start past the end is refused by
  // the first read, not here.
  Reader(const Bytes& data, size_t at, const char* what) : d_(data), at_(at), what_(what) {}

  size_t At() const { return at_; }
  void Seek(size_t at) { at_ = at; }
  // Rounds up to a multiple of 4 counted from the start of the data, not from where this Reader
  // began: 5, 6 and 7 become 8, and 8 stays.
  void Align4() { at_ = (at_ + 3) & ~size_t(3); }
  bool Done() const { return at_ >= d_.size(); }

  uint8_t U8() {
    Need(1);
    return d_[at_++];
  }
  uint16_t U16() {
    Need(2);
    uint16_t v = uint16_t(d_[at_] | d_[at_ + 1] << 8);
    at_ += 2;
    return v;
  }
  uint32_t U32() {
    // The low half has a statement of its own because the operands of | may be evaluated in either
    // order, and both calls move the cursor.
    uint32_t lo = U16();
    return lo | uint32_t(U16()) << 16;
  }
  int16_t I16() { return int16_t(U16()); }
  int32_t I32() { return int32_t(U32()); }

  std::u16string Sz() {
    std::u16string s;
    for (uint16_t c; (c = U16()) != 0;) s += char16_t(c);
    return s;
  }
  // The sz_Or_Ord of dialog templates: 0 none, 0xFFFF then a number, else a string.
  NameOrId SzOrOrd() {
    NameOrId n;
    uint16_t first = U16();
    if (first == 0xFFFF) {
      n.isId = true;
      n.id = U16();
    } else if (first != 0) {
      n.name = char16_t(first) + Sz();
    }
    return n;
  }
  Bytes ReadBytes(size_t n) {
    Need(n);
    Bytes b(d_.begin() + at_, d_.begin() + at_ + n);
    at_ += n;
    return b;
  }

 private:
  // The second comparison catches an n so large that at_ + n wraps round to a small number, which
  // would pass the first.
  void Need(size_t n) const {
    if (at_ + n > d_.size() || at_ + n < at_)
      throw Error(std::string(what_) + ": truncated at offset " + std::to_string(at_));
  }

  const Bytes& d_;
  size_t at_;
  const char* what_;
};

struct Section {
  uint32_t rva, size, raw, rawSize;
};

// Turns an address in the loaded image into a position in the file. With a section at rva 0x2000
// whose raw data starts at 0x600, address 0x2010 becomes 0x610. The result is not compared with
// the file's length; whoever reads there has to do that.
size_t FileOffset(const std::vector<Section>& sections, uint32_t rva, const char* what) {
  for (const auto& s : sections)
    if (rva >= s.rva && rva < s.rva + std::max(s.size, s.rawSize)) return s.raw + (rva - s.rva);
  throw Error(std::string(what) + ": address 0x" + std::to_string(rva) + " lies in no section");
}

}  // namespace

Image ReadImage(const Bytes& file) {
  Reader r(file, 0x3C, "PE headers");
  uint32_t peAt = r.U32();
  r.Seek(peAt);
  if (r.U32() != 0x00004550) throw Error("no PE signature");
  r.U16();  // machine
  uint16_t sectionCount = r.U16();
  // The signature takes 4 bytes and the file header 20. The optional header's size is at offset 16
  // of the latter, so at 4 + 16 = 20, and the optional header itself starts at 24.
  r.Seek(peAt + 20);
  uint16_t optionalSize = r.U16();
  size_t optionalAt = peAt + 24;
  r.Seek(optionalAt);
  uint16_t magic = r.U16();
  size_t dirsAt;
  if (magic == 0x20B)
    dirsAt = optionalAt + 112;
  else if (magic == 0x10B)
    dirsAt = optionalAt + 96;
  else
    throw Error("unknown optional header magic");
  r.Seek(dirsAt - 4);
  uint32_t dirCount = r.U32();
  auto directory = [&](uint32_t index) -> std::pair<uint32_t, uint32_t> {
    if (index >= dirCount) return {0, 0};
    r.Seek(dirsAt + 8 * index);
    uint32_t rva = r.U32();
    return {rva, r.U32()};
  };

  std::vector<Section> sections;
  r.Seek(optionalAt + optionalSize);
  for (uint16_t i = 0; i < sectionCount; ++i) {
    size_t at = r.At();
    r.Seek(at + 8);
    Section s;
    s.size = r.U32();
    s.rva = r.U32();
    s.rawSize = r.U32();
    s.raw = r.U32();
    sections.push_back(s);
    r.Seek(at + 40);
  }

  Image image;

  // Resources: a three-level tree, type / name / language.
  auto [resRva, resSize] = directory(2);
  if (resRva != 0) {
    size_t base = FileOffset(sections, resRva, "resource directory");
    Reader t(file, base, "resource tree");
    // With the top bit set, the other bits are an offset from the tree's base to a counted string
    // without a NUL; otherwise the low 16 bits are the number.
    auto nameAt = [&](uint32_t entryName) {
      NameOrId n;
      if (entryName & 0x80000000u) {
        Reader s(file, base + (entryName & 0x7FFFFFFFu), "resource name");
        uint16_t len = s.U16();
        for (uint16_t i = 0; i < len; ++i) n.name += char16_t(s.U16());
      } else {
        n.isId = true;
        n.id = uint16_t(entryName);
      }
      return n;
    };
    // Hands the Resource down by value, so type, name and language fill in level by level and
    // siblings do not see each other's fields.
    std::function<void(uint32_t, int, Resource)> walk = [&](uint32_t dir, int level, Resource res) {
      // This also ends the recursion when a malformed entry points back at one of its ancestors.
      if (level > 2) throw Error("resource tree deeper than three levels");
      t.Seek(base + dir + 12);
      uint16_t count = t.U16();
      count = uint16_t(count + t.U16());
      for (uint16_t i = 0; i < count; ++i) {
        // Sought afresh on each pass because the recursive call below moves the same t.
        t.Seek(base + dir + 16 + 8 * i);
        uint32_t entryName = t.U32();
        uint32_t target = t.U32();
        Resource sub = res;
        if (level == 0)
          sub.type = nameAt(entryName);
        else if (level == 1)
          sub.name = nameAt(entryName);
        else
          sub.language = uint16_t(entryName);
        if (target & 0x80000000u) {
          walk(target & 0x7FFFFFFFu, level + 1, sub);
        } else {
          if (level != 2) throw Error("resource data above the language level");
          Reader e(file, base + target, "resource data entry");
          uint32_t rva = e.U32(), size = e.U32();
          // Offsets within the tree count from base, but a data entry holds an image address and
          // has to go through the section table.
          Reader d(file, FileOffset(sections, rva, "resource data"), "resource data");
          sub.data = d.ReadBytes(size);
          image.resources.push_back(sub);
        }
      }
    };
    walk(0, 0, Resource{});
  }
  (void)resSize;

  // Imports: descriptors of 20 bytes up to one of zeros.
  auto [impRva, impSize] = directory(1);
  (void)impSize;
  if (impRva != 0) {
    size_t at = FileOffset(sections, impRva, "import directory");
    for (;; at += 20) {
      Reader d(file, at, "import descriptor");
      uint32_t lookup = d.U32();
      d.U32();
      d.U32();
      uint32_t nameRva = d.U32();
      uint32_t thunks = d.U32();
      if (lookup == 0 && nameRva == 0 && thunks == 0) break;
      size_t p = FileOffset(sections, nameRva, "import name");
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
void ReadStyles(Reader& r, bool extended, Part& part) {
  if (extended) {
    part.helpId = r.U32();
    part.exStyle = r.U32();
    part.style = r.U32();
  } else {
    part.style = r.U32();
    part.exStyle = r.U32();
  }
}

template <class Part>
void ReadRectangle(Reader& r, Part& part) {
  part.x = r.I16();
  part.y = r.I16();
  part.cx = r.I16();
  part.cy = r.I16();
}

}  // namespace

Dialog ReadDialog(const Bytes& data) {
  Reader r(data, 0, "dialog template");
  Dialog d;
  // A DIALOGEX template opens with the words 1 and 0xFFFF where a DIALOG has its style.
  d.extended =
      data.size() >= 4 && data[0] == 1 && data[1] == 0 && data[2] == 0xFF && data[3] == 0xFF;
  if (d.extended) r.Seek(4);
  ReadStyles(r, d.extended, d);
  uint16_t count = r.U16();
  ReadRectangle(r, d);
  d.menu = r.SzOrOrd();
  d.windowClass = r.SzOrOrd();
  d.caption = r.Sz();
  const uint32_t dsSetfont = 0x40, dsShellfont = 0x48;
  if ((d.style & dsSetfont) || (d.style & dsShellfont) == dsShellfont) {
    d.hasFont = true;
    d.pointSize = r.U16();
    if (d.extended) {
      d.weight = r.U16();
      d.italic = r.U8();
      d.charset = r.U8();
    }
    d.face = r.Sz();
  }
  for (uint16_t i = 0; i < count; ++i) {
    // Items start on a 4-byte boundary, while the strings before them may end on any even offset.
    r.Align4();
    DialogItem item;
    ReadStyles(r, d.extended, item);
    ReadRectangle(r, item);
    // A DIALOG's 0xFFFF is read as -1 and becomes 0xFFFFFFFF, the value a DIALOGEX stores in full,
    // so callers compare both forms alike.
    item.id = d.extended ? r.U32() : uint32_t(int32_t(r.I16()));
    item.windowClass = r.SzOrOrd();
    item.text = r.SzOrOrd();
    item.extraBytes = r.U16();
    r.ReadBytes(item.extraBytes);
    d.items.push_back(item);
  }
  return d;
}

const VersionNode* VersionNode::Child(const std::u16string& k) const {
  for (const auto& c : children)
    if (c.key == k) return &c;
  return nullptr;
}

namespace {
VersionNode ReadVersionNode(const Bytes& data, size_t at) {
  Reader r(data, at, "version node");
  VersionNode n;
  uint16_t length = r.U16();
  uint16_t valueLength = r.U16();
  n.type = r.U16();
  size_t end = at + length;
  // The three header words alone take 6 bytes. The lower bound also guarantees that the loop over
  // the children moves forward.
  if (length < 6 || end > data.size()) throw Error("version node with a bad length");
  n.key = r.Sz();
  r.Align4();
  // Text lengths count characters; how the NUL counts differs between
  // compilers, so the text is read up to its NUL within the node.
  size_t valueBytes = n.type == 1 ? size_t(valueLength) * 2 : valueLength;
  if (r.At() + valueBytes > end) valueBytes = end - r.At();
  n.value = r.ReadBytes(valueBytes);
  if (n.type == 1)
    for (size_t i = 0; i + 1 < n.value.size(); i += 2) {
      char16_t c = char16_t(n.value[i] | n.value[i + 1] << 8);
      if (c == 0) break;
      n.text += c;
    }
  r.Align4();
  while (r.At() < end) {
    VersionNode child = ReadVersionNode(data, r.At());
    // The child was read through a Reader of its own, so r still stands at its start and can take
    // the length word again to step over it.
    size_t childLength = data[r.At()] | data[r.At() + 1] << 8;
    n.children.push_back(child);
    r.Seek(r.At() + childLength);
    r.Align4();
  }
  return n;
}
}  // namespace

VersionNode ReadVersion(const Bytes& data) { return ReadVersionNode(data, 0); }

// Each string is a length word and that many units, without a NUL. An unused ID has length zero
// and gives an empty string, so the result has 16 entries and an index is the ID's place in the
// block.
std::vector<std::u16string> ReadStringBlock(const Bytes& data) {
  Reader r(data, 0, "string block");
  std::vector<std::u16string> strings;
  for (int i = 0; i < 16; ++i) {
    uint16_t len = r.U16();
    std::u16string s;
    for (uint16_t k = 0; k < len; ++k) s += char16_t(r.U16());
    strings.push_back(s);
  }
  return strings;
}

std::vector<IconEntry> ReadIconGroup(const Bytes& data) {
  Reader r(data, 0, "icon group");
  if (r.U16() != 0 || r.U16() != 1) throw Error("icon group: not an icon directory");
  uint16_t count = r.U16();
  std::vector<IconEntry> entries;
  for (uint16_t i = 0; i < count; ++i) {
    IconEntry e;
    e.width = r.U8();
    e.height = r.U8();
    e.colourCount = r.U8();
    r.U8();
    e.planes = r.U16();
    e.bitCount = r.U16();
    e.bytes = r.U32();
    e.iconId = r.U16();
    entries.push_back(e);
  }
  return entries;
}

IconImage ReadIconImage(const Bytes& data) {
  Reader r(data, 0, "icon image");
  IconImage img;
  uint32_t header = r.U32();
  if (header != 40) throw Error("icon image: not a bitmap (PNG or another header)");
  img.width = r.I32();
  int32_t both = r.I32();
  // The stored height covers the colour and mask bitmaps together: a 32-pixel icon says 64.
  img.height = both / 2;
  img.planes = r.U16();
  img.bitCount = r.U16();
  img.compression = r.U32();
  r.Seek(32);
  uint32_t used = r.U32();
  r.Seek(40);
  if (img.bitCount > 8) throw Error("icon image: more than 256 colours");
  uint32_t colours = used ? used : 1u << img.bitCount;
  for (uint32_t i = 0; i < colours; ++i) {
    uint8_t b = r.U8(), g = r.U8(), rd = r.U8();
    r.U8();
    img.palette.push_back(uint32_t(rd) << 16 | uint32_t(g) << 8 | b);
  }
  if (img.width <= 0 || img.height <= 0 || img.width > 256 || img.height > 256)
    throw Error("icon image: bad size");
  // Rows are padded to 4 bytes. At 32 pixels and 4 bits, colour takes (128 + 31) / 32 * 4 = 16
  // bytes and the mask (32 + 31) / 32 * 4 = 4.
  size_t xorStride = ((size_t(img.width) * img.bitCount + 31) / 32) * 4;
  size_t andStride = ((size_t(img.width) + 31) / 32) * 4;
  Bytes xorBits = r.ReadBytes(xorStride * img.height);
  Bytes andBits = r.ReadBytes(andStride * img.height);
  // Rows are stored bottom-up.
  for (int32_t y = img.height - 1; y >= 0; --y) {
    std::vector<uint8_t> row;
    std::vector<bool> mask;
    for (int32_t x = 0; x < img.width; ++x) {
      size_t bit = size_t(x) * img.bitCount;
      uint8_t byte = xorBits[y * xorStride + bit / 8];
      // The leftmost pixel has the highest bits. At 4 bits, x = 5 starts at bit 20: byte 2, shift
      // 8 - 4 - 4 = 0, the low nibble; x = 4 gets shift 4, the high one.
      int shift = 8 - img.bitCount - int(bit % 8);
      row.push_back(uint8_t((byte >> shift) & ((1 << img.bitCount) - 1)));
      uint8_t andByte = andBits[y * andStride + x / 8];
      mask.push_back(((andByte >> (7 - x % 8)) & 1) == 0);
    }
    img.pixels.push_back(row);
    img.opaque.push_back(mask);
  }
  return img;
}

}  // namespace pe
