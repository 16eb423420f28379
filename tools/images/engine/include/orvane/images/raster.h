// An RGBA picture in memory (8 bits a channel, rows top to bottom, as a
// canvas's ImageData holds it) and the geometric operations on it.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace orvane::images {

struct Raster {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rgba;  // width × height × 4

  // A white picture; EngineError imagesPictureTooLarge past the bounds.
  static Raster white(uint32_t width, uint32_t height);
  // A copy of caller's pixels, checked against the size (std::invalid_argument
  // when the length differs) and the bounds.
  static Raster of(uint32_t width, uint32_t height, std::span<const uint8_t> rgba);
};

// Throws imagesPictureTooLarge unless 1 ≤ sides ≤ kMaxRasterSide and the
// pixel count ≤ kMaxRasterPixels.
void checkRasterSize(uint64_t width, uint64_t height);

// The picture as the EXIF orientation (1 to 8) says it should be shown:
// 6 turns it a quarter clockwise, 8 counter-clockwise, 3 a half turn, 2, 4,
// 5 and 7 mirror. 1 (or any other value) returns it unchanged.
Raster orient(Raster picture, int orientation);

// Reduced to width × height (each at most the picture's), each output pixel
// the rounded mean of the source pixels it covers (area average).
Raster reduceTo(const Raster& picture, uint32_t width, uint32_t height);

// Reduced so that neither side exceeds `maxSide` (never enlarged), by reduceTo.
Raster reduceToFit(const Raster& picture, uint32_t maxSide);

// Rotated by `degrees` (positive: clockwise as shown, rows top to bottom)
// about its centre into a white picture of the rotated bounding box
// (ceil(w·|cos| + h·|sin|) × ceil(w·|sin| + h·|cos|)), bilinear sampling.
Raster rotateOnWhite(const Raster& picture, double degrees);

}  // namespace orvane::images
