#include "codepage.h"

#include <iconv.h>

#include <cerrno>
#include <stdexcept>

namespace kelpo::cli {
namespace {

// Bytes that make up the character at the front of `in` that the converter
// refused: the whole character when it is well formed, else one byte.
std::size_t Utf8Refused(const char* in, std::size_t left) {
  const auto lead = static_cast<unsigned char>(in[0]);
  std::size_t length = 1;
  if (lead >= 0xC2 && lead <= 0xDF) length = 2;
  if (lead >= 0xE0 && lead <= 0xEF) length = 3;
  if (lead >= 0xF0 && lead <= 0xF4) length = 4;
  if (length > left) length = left;  // cut off at the end: one character still
  for (std::size_t i = 1; i < length; ++i) {
    if ((static_cast<unsigned char>(in[i]) & 0xC0) != 0x80) return 1;
  }
  return length;
}

std::size_t Cp932Refused(const char* in, std::size_t left) {
  const auto lead = static_cast<unsigned char>(in[0]);
  const bool isLead = (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC);
  if (!isLead || left < 2) return 1;
  const auto trail = static_cast<unsigned char>(in[1]);
  const bool isTrail = (trail >= 0x40 && trail <= 0x7E) || (trail >= 0x80 && trail <= 0xFC);
  return isTrail ? 2 : 1;
}

// Converts with iconv, putting "?" for each character it refuses.
std::string Convert(const char* to, const char* from, std::string_view in,
                    std::size_t (*refused)(const char*, std::size_t)) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    throw std::runtime_error(std::string("no converter from ") + from + " to " + to);
  }
  std::string out;
  out.reserve(in.size() * 2);
  std::string input(in);
  char* src = input.data();
  std::size_t srcLeft = input.size();
  char buffer[4096];
  while (srcLeft > 0) {
    char* dst = buffer;
    std::size_t dstLeft = sizeof buffer;
    const std::size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    out.append(buffer, static_cast<std::size_t>(dst - buffer));
    if (rc != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
    const std::size_t skip = refused(src, srcLeft);
    out.push_back('?');
    src += skip;
    srcLeft -= skip;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  iconv_close(cd);
  return out;
}

}  // namespace

std::string Utf8ToCp932(std::string_view utf8) {
  return Convert("CP932", "UTF-8", utf8, Utf8Refused);
}

std::string Cp932ToUtf8(std::string_view cp932) {
  return Convert("UTF-8", "CP932", cp932, Cp932Refused);
}

}  // namespace kelpo::cli
