// What the engine reads from a JPEG file without decoding it: the frame
// header's size and component count, and the EXIF orientation (APP1).
#pragma once

#include <cstdint>
#include <span>

namespace orvane::images {

struct JpegInfo {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t components = 0;  // 1 grey, 3 YCbCr/RGB, 4 CMYK
  int orientation = 1;      // EXIF tag 0x0112, 1 to 8; 1 when absent or invalid
};

// Walks the marker segments up to the frame header (SOFn), every length
// checked against the file; EngineError imagesJpegUnreadable when the bytes
// are not a JPEG or end before a frame header.
JpegInfo readJpegInfo(std::span<const uint8_t> bytes);

// The orientation of an EXIF block (the APP1 payload after "Exif\0\0"):
// 1 to 8, or 1 when the block is malformed or holds none.
int exifOrientation(std::span<const uint8_t> tiff);

}  // namespace orvane::images
