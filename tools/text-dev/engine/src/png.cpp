#include "orvane/textdev/png.h"

#include <stdexcept>
#include <string_view>

#include "orvane/common/checksum.h"
#include "orvane/common/deflate.h"

namespace orvane::textdev {
namespace {

void put32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

void chunk(std::vector<uint8_t>& out, std::string_view type, std::span<const uint8_t> data) {
  put32(out, static_cast<uint32_t>(data.size()));
  size_t start = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data.begin(), data.end());
  put32(out, crc32(std::span<const uint8_t>(out.data() + start, out.size() - start)));
}

}  // namespace

std::vector<uint8_t> greyPng(uint32_t width, uint32_t height, int bitDepth, std::span<const uint8_t> rows) {
  if (bitDepth != 1 && bitDepth != 8) throw std::invalid_argument("PNG bit depth");
  const size_t stride = (static_cast<size_t>(width) * bitDepth + 7) / 8;
  if (rows.size() != stride * height) throw std::invalid_argument("PNG rows");
  // Filter type 0 (none) before each scanline.
  std::vector<uint8_t> raw;
  raw.reserve((stride + 1) * height);
  for (uint32_t y = 0; y < height; ++y) {
    raw.push_back(0);
    raw.insert(raw.end(), rows.begin() + y * stride, rows.begin() + (y + 1) * stride);
  }
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::vector<uint8_t> header;
  put32(header, width);
  put32(header, height);
  header.insert(header.end(), {static_cast<uint8_t>(bitDepth), 0 /* greyscale */, 0, 0, 0 /* no interlace */});
  chunk(png, "IHDR", header);
  chunk(png, "IDAT", deflateZlib(raw));
  chunk(png, "IEND", {});
  return png;
}

}  // namespace orvane::textdev
