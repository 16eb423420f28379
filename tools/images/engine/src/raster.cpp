/*
 * Checks, creates and transforms RGBA pictures. The transforms work backwards: for each output
 * pixel they work out which source pixels it comes from, so no output pixel is missed, and they
 * write into a new buffer. They index rgba as (y × width + x) × 4 without checking it, relying on
 * a buffer of width × height × 4 bytes, as Raster::white and Raster::of make it.
 */
#include "orvane/images/raster.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "orvane/images/bounds.h"
#include "orvane/images/messages.h"

namespace orvane::images {

// The sides are tested first, so the product is formed only from sides already within their limit.
void checkRasterSize(uint64_t width, uint64_t height) {
  if (width < 1 || height < 1 || width > kMaxRasterSide || height > kMaxRasterSide ||
      width * height > kMaxRasterPixels) {
    throw tableError(kImagesMessages, "imagesPictureTooLarge", {{"width", width}, {"height", height}});
  }
}

Raster Raster::white(uint32_t width, uint32_t height) {
  checkRasterSize(width, height);
  return Raster{width, height, std::vector<uint8_t>(uint64_t(width) * height * 4, 255)};
}

Raster Raster::of(uint32_t width, uint32_t height, std::span<const uint8_t> rgba) {
  checkRasterSize(width, height);
  if (rgba.size() != uint64_t(width) * height * 4) throw std::invalid_argument("pixels do not match the size");
  return Raster{width, height, std::vector<uint8_t>(rgba.begin(), rgba.end())};
}

Raster orient(Raster picture, int orientation) {
  if (orientation < 2 || orientation > 8) return picture;
  const uint32_t w = picture.width, h = picture.height;
  const bool turned = orientation >= 5;
  // Orientations 5 to 8 exchange rows and columns, so the sides swap while the number of bytes
  // stays the same.
  Raster out{turned ? h : w, turned ? w : h, std::vector<uint8_t>(picture.rgba.size())};
  for (uint32_t y = 0; y < out.height; ++y) {
    for (uint32_t x = 0; x < out.width; ++x) {
      // The cases map an output position to its source. For 6 on a picture 3 wide and 2 high, the
      // output is 2 × 3 and its top left pixel reads sx 0, sy 1, the source's bottom left.
      uint32_t sx = x, sy = y;
      switch (orientation) {
        case 2: sx = w - 1 - x; break;                    // mirrored left to right
        case 3: sx = w - 1 - x; sy = h - 1 - y; break;    // half turn
        case 4: sy = h - 1 - y; break;                    // mirrored top to bottom
        case 5: sx = y; sy = x; break;                    // transposed
        case 6: sx = y; sy = h - 1 - x; break;            // a quarter turn clockwise
        case 7: sx = w - 1 - y; sy = h - 1 - x; break;    // transversed
        default: sx = w - 1 - y; sy = x; break;           // 8: a quarter turn counter-clockwise
      }
      std::copy_n(&picture.rgba[(uint64_t(sy) * w + sx) * 4], 4, &out.rgba[(uint64_t(y) * out.width + x) * 4]);
    }
  }
  return out;
}

Raster reduceToFit(const Raster& picture, uint32_t maxSide) {
  const uint32_t longest = std::max(picture.width, picture.height);
  // A maxSide of 0 means no limit.
  if (maxSide == 0 || longest <= maxSide) return picture;
  const double scale = double(maxSide) / longest;
  // 2100 × 1400 with a limit of 700 becomes 700 × 467. The lower bound of 1 matters for strips:
  // 5000 × 2 would otherwise round to a height of 0.
  return reduceTo(picture, std::max<uint32_t>(1, uint32_t(std::lround(picture.width * scale))),
                  std::max<uint32_t>(1, uint32_t(std::lround(picture.height * scale))));
}

Raster reduceTo(const Raster& picture, uint32_t ow, uint32_t oh) {
  const uint32_t w = picture.width, h = picture.height;
  // Clamping rules out enlarging and empty output. It needs a picture of at least 1 × 1, since a
  // clamp whose upper bound is below its lower is undefined.
  ow = std::clamp<uint32_t>(ow, 1, w);
  oh = std::clamp<uint32_t>(oh, 1, h);
  Raster out{ow, oh, std::vector<uint8_t>(uint64_t(ow) * oh * 4)};
  for (uint32_t y = 0; y < oh; ++y) {
    // Each band ends where the next begins, so every source row counts once: 10 rows reduced to 3
    // give rows 0–2, 3–5 and 6–9.
    const uint64_t y0 = uint64_t(y) * h / oh;
    const uint64_t y1 = std::max(y0 + 1, uint64_t(y + 1) * h / oh);
    for (uint32_t x = 0; x < ow; ++x) {
      const uint64_t x0 = uint64_t(x) * w / ow;
      const uint64_t x1 = std::max(x0 + 1, uint64_t(x + 1) * w / ow);
      uint64_t sum[4] = {0, 0, 0, 0};
      for (uint64_t sy = y0; sy < y1; ++sy) {
        const uint8_t* p = &picture.rgba[(sy * w + x0) * 4];
        for (uint64_t sx = x0; sx < x1; ++sx, p += 4) {
          for (int c = 0; c < 4; ++c) sum[c] += p[c];
        }
      }
      const uint64_t count = (y1 - y0) * (x1 - x0);
      uint8_t* o = &out.rgba[(uint64_t(y) * ow + x) * 4];
      // Adding half the count before dividing rounds to nearest: a sum of 10 over 4 pixels gives
      // 3. Alpha is averaged like the colours.
      for (int c = 0; c < 4; ++c) o[c] = uint8_t((sum[c] + count / 2) / count);
    }
  }
  return out;
}

Raster rotateOnWhite(const Raster& picture, double degrees) {
  const double radians = degrees * std::numbers::pi / 180;
  const double c = std::cos(radians), s = std::sin(radians);
  const double w = picture.width, h = picture.height;
  // Rounded up; the small allowance keeps an exact side (0°) from growing by rounding noise.
  const auto side = [](double v) { return uint32_t(std::max(1.0, std::ceil(v - 1e-9))); };
  // The allowance also serves quarter turns: 100 × 50 at 90° gives a width a hair above 50, which
  // would round up to 51. Raster::white throws if the rotated box exceeds the size limits.
  Raster out = Raster::white(side(w * std::abs(c) + h * std::abs(s)), side(w * std::abs(s) + h * std::abs(c)));
  const double ocx = out.width / 2.0, ocy = out.height / 2.0;
  const int64_t iw = picture.width, ih = picture.height;
  // A source pixel, white outside the picture.
  const auto at = [&](int64_t x, int64_t y, int channel) -> double {
    if (x < 0 || y < 0 || x >= iw || y >= ih) return 255;
    return picture.rgba[(uint64_t(y) * iw + x) * 4 + channel];
  };
  for (uint32_t y = 0; y < out.height; ++y) {
    // Offsets are measured between pixel centres, hence the 0.5 here and its removal in sx and sy.
    // At 0° this makes sx equal x exactly in principle.
    const double dy = y + 0.5 - ocy;
    for (uint32_t x = 0; x < out.width; ++x) {
      const double dx = x + 0.5 - ocx;
      // The inverse rotation gives the source position of this pixel's centre.
      const double sx = c * dx + s * dy + w / 2 - 0.5;
      const double sy = -s * dx + c * dy + h / 2 - 0.5;
      // From here outwards none of the four neighbours adds picture colour, so the pixel stays
      // white.
      if (sx <= -1 || sy <= -1 || sx >= w || sy >= h) continue;
      // floor, not a cast, because positions may be negative: sx −0.25 gives column −1 and ax
      // 0.75, a quarter white and three quarters column 0, which softens the edge.
      const double fx = std::floor(sx), fy = std::floor(sy);
      const double ax = sx - fx, ay = sy - fy;
      const int64_t x0 = int64_t(fx), y0 = int64_t(fy);
      uint8_t* o = &out.rgba[(uint64_t(y) * out.width + x) * 4];
      // Only the colours are written; alpha keeps the 255 from Raster::white.
      for (int channel = 0; channel < 3; ++channel) {
        const double top = at(x0, y0, channel) * (1 - ax) + at(x0 + 1, y0, channel) * ax;
        const double bottom = at(x0, y0 + 1, channel) * (1 - ax) + at(x0 + 1, y0 + 1, channel) * ax;
        o[channel] = uint8_t(std::clamp(std::floor(top * (1 - ay) + bottom * ay + 0.5), 0.0, 255.0));
      }
    }
  }
  return out;
}

}  // namespace orvane::images
