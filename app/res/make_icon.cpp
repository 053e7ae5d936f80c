// Build-time tool: turns the text pixel map (kelpo_icon.txt) into a .ico file
// with 4-bit images in the standard 16-colour palette and AND masks.
// Usage: make_icon <pixel map> <output .ico>
//
// Outside an image, blank lines and lines starting with '#' are comments;
// after "image <size>" the next <size> lines are pixel rows, read as they are.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The standard 16-colour palette, as {red, green, blue}.
constexpr std::uint8_t kPalette[16][3] = {
    {0x00, 0x00, 0x00}, {0x80, 0x00, 0x00}, {0x00, 0x80, 0x00}, {0x80, 0x80, 0x00},
    {0x00, 0x00, 0x80}, {0x80, 0x00, 0x80}, {0x00, 0x80, 0x80}, {0xC0, 0xC0, 0xC0},
    {0x80, 0x80, 0x80}, {0xFF, 0x00, 0x00}, {0x00, 0xFF, 0x00}, {0xFF, 0xFF, 0x00},
    {0x00, 0x00, 0xFF}, {0xFF, 0x00, 0xFF}, {0x00, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF},
};

struct Pixel {
  char symbol;
  int colour;  // palette index; -1 transparent
};
constexpr Pixel kLegend[] = {{'.', -1}, {'#', 0}, {'w', 15}, {'r', 9}};

struct Image {
  int size = 0;
  std::vector<int> colours;  // row-major from the top; -1 transparent
};

bool Colour(char symbol, int& colour) {
  for (const Pixel& pixel : kLegend) {
    if (pixel.symbol == symbol) {
      colour = pixel.colour;
      return true;
    }
  }
  return false;
}

bool ReadImages(std::istream& in, std::vector<Image>& images, std::string& error) {
  std::string line;
  int lineNumber = 0;
  while (std::getline(in, line)) {
    ++lineNumber;
    if (line.empty() || line[0] == '#') continue;
    std::istringstream header(line);
    std::string word;
    Image image;
    if (!(header >> word >> image.size) || word != "image" || image.size <= 0 || image.size > 256 ||
        image.size % 8 != 0) {
      error = "line " + std::to_string(lineNumber) +
              ": expected \"image <size>\", size a multiple of 8";
      return false;
    }
    for (int row = 0; row < image.size; ++row) {
      ++lineNumber;
      if (!std::getline(in, line) || static_cast<int>(line.size()) != image.size) {
        error = "line " + std::to_string(lineNumber) + ": expected a row of " +
                std::to_string(image.size) + " pixels";
        return false;
      }
      for (char symbol : line) {
        int colour;
        if (!Colour(symbol, colour)) {
          error = "line " + std::to_string(lineNumber) + ": unknown pixel '" + symbol + "'";
          return false;
        }
        image.colours.push_back(colour);
      }
    }
    images.push_back(image);
  }
  if (images.empty()) error = "no image";
  return !images.empty();
}

void Put16(std::vector<std::uint8_t>& out, unsigned value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

// BITMAPINFOHEADER, palette, 4-bit colour rows, then the 1-bit AND mask rows,
// both bottom row first and padded to 4 bytes.
std::vector<std::uint8_t> EncodeImage(const Image& image) {
  const int size = image.size;
  const int colourStride = (size / 2 + 3) / 4 * 4;
  const int maskStride = (size / 8 + 3) / 4 * 4;
  std::vector<std::uint8_t> out;
  Put32(out, 40);
  Put32(out, static_cast<std::uint32_t>(size));
  Put32(out, static_cast<std::uint32_t>(size * 2));  // colour and mask stacked
  Put16(out, 1);
  Put16(out, 4);
  Put32(out, 0);
  Put32(out, static_cast<std::uint32_t>((colourStride + maskStride) * size));
  for (int i = 0; i < 4; ++i) Put32(out, 0);
  for (const auto& rgb : kPalette) {
    out.push_back(rgb[2]);
    out.push_back(rgb[1]);
    out.push_back(rgb[0]);
    out.push_back(0);
  }
  for (int y = size - 1; y >= 0; --y) {
    std::vector<std::uint8_t> row(static_cast<std::size_t>(colourStride), 0);
    for (int x = 0; x < size; ++x) {
      const int colour = image.colours[static_cast<std::size_t>(y * size + x)];
      const auto nibble = static_cast<std::uint8_t>(colour < 0 ? 0 : colour);
      row[static_cast<std::size_t>(x / 2)] |=
          x % 2 ? nibble : static_cast<std::uint8_t>(nibble << 4);
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  for (int y = size - 1; y >= 0; --y) {
    std::vector<std::uint8_t> row(static_cast<std::size_t>(maskStride), 0);
    for (int x = 0; x < size; ++x) {
      if (image.colours[static_cast<std::size_t>(y * size + x)] < 0) {
        row[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
      }
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

std::vector<std::uint8_t> EncodeIcon(const std::vector<Image>& images) {
  std::vector<std::vector<std::uint8_t>> encoded;
  for (const Image& image : images) encoded.push_back(EncodeImage(image));
  std::vector<std::uint8_t> out;
  Put16(out, 0);
  Put16(out, 1);  // icon
  Put16(out, static_cast<unsigned>(images.size()));
  std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * images.size());
  for (std::size_t i = 0; i < images.size(); ++i) {
    out.push_back(static_cast<std::uint8_t>(images[i].size == 256 ? 0 : images[i].size));
    out.push_back(static_cast<std::uint8_t>(images[i].size == 256 ? 0 : images[i].size));
    out.push_back(16);  // colours
    out.push_back(0);
    Put16(out, 1);  // planes
    Put16(out, 4);  // bits per pixel
    Put32(out, static_cast<std::uint32_t>(encoded[i].size()));
    Put32(out, offset);
    offset += static_cast<std::uint32_t>(encoded[i].size());
  }
  for (const auto& bytes : encoded) out.insert(out.end(), bytes.begin(), bytes.end());
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make_icon <pixel map> <output .ico>\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::cerr << "make_icon: cannot read " << argv[1] << "\n";
    return 1;
  }
  std::vector<Image> images;
  std::string error;
  if (!ReadImages(in, images, error)) {
    std::cerr << argv[1] << ": " << error << "\n";
    return 1;
  }
  const std::vector<std::uint8_t> icon = EncodeIcon(images);
  std::ofstream out(argv[2], std::ios::binary);
  out.write(reinterpret_cast<const char*>(icon.data()), static_cast<std::streamsize>(icon.size()));
  if (!out) {
    std::cerr << "make_icon: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
