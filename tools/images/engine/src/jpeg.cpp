/*
 * Finds a JPEG's size, component count and EXIF orientation by walking its marker segments,
 * without decoding a pixel. readJpegInfo stops at the first frame header, so the opening bytes of
 * a file are enough if they reach it; on the way it hands Exif segments to exifOrientation. A
 * broken segment structure throws, whereas broken EXIF data just gives orientation 1.
 */
#include "orvane/images/jpeg.h"

#include "orvane/images/bounds.h"
#include "orvane/images/messages.h"

namespace orvane::images {
namespace {

[[noreturn]] void unreadable() { throw tableError(kImagesMessages, "imagesJpegUnreadable"); }

uint32_t big16(const uint8_t* p) { return (uint32_t(p[0]) << 8) | p[1]; }

// Start-of-frame markers: C0–CF except DHT (C4), JPG (C8) and DAC (CC).
bool isFrameHeader(uint8_t marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Markers that stand alone, without a length.
bool standsAlone(uint8_t marker) { return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8); }

}  // namespace

int exifOrientation(std::span<const uint8_t> tiff) {
  const uint64_t size = tiff.size();
  if (size < 8) return 1;
  const bool little = tiff[0] == 'I' && tiff[1] == 'I';
  if (!little && !(tiff[0] == 'M' && tiff[1] == 'M')) return 1;
  // Neither this reader nor u32 checks bounds: the bytes must be known to lie within size before
  // the call.
  auto u16 = [&](uint64_t at) -> uint32_t {
    return little ? tiff[at] | (uint32_t(tiff[at + 1]) << 8) : (uint32_t(tiff[at]) << 8) | tiff[at + 1];
  };
  auto u32 = [&](uint64_t at) -> uint64_t {
    return little ? (uint64_t(u16(at + 2)) << 16) | u16(at) : (uint64_t(u16(at)) << 16) | u16(at + 2);
  };
  if (u16(2) != 42) return 1;
  const uint64_t directory = u32(4);
  if (directory + 2 > size) return 1;
  const uint32_t entries = u16(directory);
  if (entries > kMaxExifEntries) return 1;
  for (uint32_t i = 0; i < entries; ++i) {
    // Entries of 12 bytes follow a 2-byte count: with the directory at 8, the first starts at 10
    // and the second at 22.
    const uint64_t entry = directory + 2 + uint64_t(i) * 12;
    if (entry + 12 > size) return 1;
    if (u16(entry) != 0x0112) continue;
    // SHORT, one value, held in the entry itself.
    if (u16(entry + 2) != 3 || u32(entry + 4) != 1) return 1;
    // A SHORT fills the first two bytes of the value field in either byte order, so entry + 8
    // suits both.
    const uint32_t value = u16(entry + 8);
    return value >= 1 && value <= 8 ? int(value) : 1;
  }
  return 1;
}

JpegInfo readJpegInfo(std::span<const uint8_t> bytes) {
  const uint64_t size = bytes.size();
  const uint8_t* data = bytes.data();
  if (size < 4 || data[0] != 0xFF || data[1] != 0xD8) unreadable();
  JpegInfo info;
  uint64_t at = 2;
  for (uint32_t segment = 0; segment < kMaxJpegSegments; ++segment) {
    if (at >= size || data[at] != 0xFF) unreadable();
    // Fill bytes: any number of 0xFF before the marker, bounded by the file.
    while (at < size && data[at] == 0xFF) ++at;
    if (at >= size) unreadable();
    const uint8_t marker = data[at++];
    if (standsAlone(marker)) continue;
    if (marker == 0xD9 || marker == 0xDA) unreadable();  // end of image or scan data before any frame header
    if (at + 2 > size) unreadable();
    // The length counts its own two bytes: 16 means 14 bytes of payload.
    const uint32_t length = big16(data + at);
    if (length < 2 || at + length > size) unreadable();
    const uint8_t* payload = data + at + 2;
    const uint32_t payloadLength = length - 2;
    // Once an orientation other than 1 is found, later Exif segments are ignored.
    if (marker == 0xE1 && payloadLength >= 6 && payload[0] == 'E' && payload[1] == 'x' && payload[2] == 'i' &&
        payload[3] == 'f' && payload[4] == 0 && payload[5] == 0 && info.orientation == 1) {
      info.orientation = exifOrientation({payload + 6, payloadLength - 6u});
    }
    if (isFrameHeader(marker)) {
      // The payload opens with precision (1 byte), height (2), width (2) and components (1): 08 04
      // 38 07 80 03 gives 1080 high, 1920 wide, 3 components.
      if (payloadLength < 6) unreadable();
      info.height = big16(payload + 1);
      info.width = big16(payload + 3);
      info.components = payload[5];
      if (info.width == 0 || info.height == 0 || info.components == 0) unreadable();
      return info;
    }
    at += length;
  }
  // Reached when kMaxJpegSegments markers have passed without a frame header.
  unreadable();
}

}  // namespace orvane::images
