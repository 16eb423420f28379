/*
 * Checks the JPEG header reader, the EXIF orientation parser and the raster turn, first each alone
 * and then together. Hand-built bytes and a six-pixel picture pin the edge cases, while fixtures
 * are held to values from outside programs. The last test chains the parts: the orientation read
 * from a file's header drives `orient`, and the pixels must equal ImageMagick's own upright
 * version.
 */
#include "orvane/images/jpeg.h"

#include <gtest/gtest.h>

#include "orvane/common/engine_error.h"
#include "orvane/images/raster.h"
#include "outside.h"

namespace orvane::images {
namespace {

using testing::decode;
using testing::fixture;
using testing::readFile;

TEST(JpegInfo, ReadsTheFrameHeaderAndTheExifOrientation) {
  struct Case {
    const char* file;
    uint32_t width, height, components;
    int orientation;
  };
  // Sizes and components as `identify` gives them; the orientation as `exiftool -n` does.
  for (const Case& c : {Case{"page.jpg", 1240, 1754, 1, 1}, Case{"rotated6.jpg", 400, 600, 3, 6},
                        Case{"photo-4000x3000.jpg", 4000, 3000, 3, 1}}) {
    const JpegInfo info = readJpegInfo(readFile(fixture(c.file)));
    EXPECT_EQ(info.width, c.width) << c.file;
    EXPECT_EQ(info.height, c.height) << c.file;
    EXPECT_EQ(info.components, c.components) << c.file;
    EXPECT_EQ(info.orientation, c.orientation) << c.file;
  }
}

TEST(JpegInfo, RefusesBytesThatEndOrStrayBeforeAFrameHeader) {
  const std::vector<uint8_t> page = readFile(fixture("page.jpg"));
  const std::vector<std::vector<uint8_t>> cases = {
      {},
      {'%', 'P', 'D', 'F', '-', '1', '.', '4'},
      std::vector<uint8_t>(page.begin(), page.begin() + 20),         // a segment longer than what is left
      {0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x04, 0x00, 0x00},              // scan data before any frame header
      {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x01},                          // a length shorter than itself
      {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x08, 8, 0, 0, 0, 0, 3},        // a frame of 0 × 0 pixels
      {0xFF, 0xD8, 0x12, 0x34},                                      // no marker where one must be
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    try {
      readJpegInfo(cases[i]);
      // A non-fatal failure, so the remaining cases still run; the index tells which bytes were
      // accepted.
      ADD_FAILURE() << "case " << i << " was read";
    } catch (const EngineError& e) {
      EXPECT_EQ(e.code(), "imagesJpegUnreadable") << "case " << i;
    }
  }
}

// A TIFF block with one IFD entry, in either byte order.
std::vector<uint8_t> exifBlock(bool little, uint16_t tag, uint16_t type, uint32_t count, uint16_t value,
                               uint32_t directory = 8, uint16_t entries = 1) {
  // The result is 22 bytes: an 8-byte header, a 2-byte entry count and one 12-byte entry.
  // `directory` and `entries` change only the numbers written, never the layout, which is how a
  // block can announce an offset or a count that it does not hold.
  std::vector<uint8_t> b;
  auto u16 = [&](uint16_t v) {
    if (little) b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8)});
    else b.insert(b.end(), {uint8_t(v >> 8), uint8_t(v)});
  };
  auto u32 = [&](uint32_t v) {
    if (little) { u16(uint16_t(v)); u16(uint16_t(v >> 16)); }
    else { u16(uint16_t(v >> 16)); u16(uint16_t(v)); }
  };
  b.push_back(little ? 'I' : 'M');
  b.push_back(little ? 'I' : 'M');
  u16(42);
  u32(directory);
  u16(entries);
  // A SHORT sits in the first two bytes of the 4-byte value field in both byte orders. Big-endian
  // 8 is therefore 00 08 00 00; written as one 32-bit number it would be 00 00 00 08 and read back
  // as 0.
  u16(tag); u16(type); u32(count); u16(value); u16(0);
  return b;
}

TEST(ExifOrientation, ReadsTheTagInBothByteOrdersAndIgnoresWhatIsMalformed) {
  struct Case {
    const char* what;
    std::vector<uint8_t> block;
    int expected;
  };
  // The malformed blocks mostly carry 6, so a parser that overlooks the defect answers 6 instead
  // of the fallback 1. The 500-entry block holds a different tag, which makes the parser look past
  // its single entry, where the bytes end.
  const std::vector<Case> cases = {
      {"little-endian 6", exifBlock(true, 0x0112, 3, 1, 6), 6},
      {"big-endian 8", exifBlock(false, 0x0112, 3, 1, 8), 8},
      {"another tag only", exifBlock(true, 0x010F, 3, 1, 6), 1},
      {"value out of range", exifBlock(true, 0x0112, 3, 1, 9), 1},
      {"not a SHORT", exifBlock(true, 0x0112, 4, 1, 6), 1},
      {"directory past the end", exifBlock(true, 0x0112, 3, 1, 6, 4000), 1},
      {"more entries announced than held", exifBlock(true, 0x010F, 3, 1, 6, 8, 500), 1},
      {"too short", {'I', 'I', 42, 0}, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(exifOrientation(c.block), c.expected) << c.what;
}

TEST(Orient, TurnsAndMirrorsEachCornerWhereTheOrientationSays) {
  // 3 × 2 picture whose red channel numbers the pixels 0..5, row by row.
  Raster picture = Raster::white(3, 2);
  for (uint8_t i = 0; i < 6; ++i) picture.rgba[i * 4] = i;
  struct Case {
    int orientation;
    uint32_t width;
    std::vector<uint8_t> reds;  // the result's pixels, row by row
  };
  // Orientation 6 is a quarter turn clockwise: the left column 0, 3 read upwards becomes the top
  // row 3, 0. Orientations 5 to 8 swap the sides, hence width 2.
  const std::vector<Case> cases = {
      {1, 3, {0, 1, 2, 3, 4, 5}}, {2, 3, {2, 1, 0, 5, 4, 3}}, {3, 3, {5, 4, 3, 2, 1, 0}},
      {4, 3, {3, 4, 5, 0, 1, 2}}, {5, 2, {0, 3, 1, 4, 2, 5}}, {6, 2, {3, 0, 4, 1, 5, 2}},
      {7, 2, {5, 2, 4, 1, 3, 0}}, {8, 2, {2, 5, 1, 4, 0, 3}},
  };
  for (const Case& c : cases) {
    const Raster out = orient(picture, c.orientation);
    // The reds alone cannot tell a 3 × 2 result from a 2 × 3 one.
    ASSERT_EQ(out.width, c.width) << c.orientation;
    std::vector<uint8_t> reds;
    for (size_t i = 0; i < out.rgba.size(); i += 4) reds.push_back(out.rgba[i]);
    EXPECT_EQ(reds, c.reds) << c.orientation;
  }
}

TEST(Orient, ShowsThePhoneFixtureAsImageMagickAutoOrientsIt) {
  const std::string file = fixture("rotated6.jpg");
  // Without `-auto-orient` the pixels come as stored, 400 wide, so the turn is left to `orient`.
  const Raster upright = orient(decode(file), readJpegInfo(readFile(file)).orientation);
  const Raster reference = decode(file, "-auto-orient");
  ASSERT_EQ(upright.width, reference.width);
  ASSERT_EQ(upright.height, reference.height);
  EXPECT_EQ(upright.rgba, reference.rgba);
  EXPECT_EQ(upright.width, 600u);  // the landscape picture the phone saw
}

}  // namespace
}  // namespace orvane::images
