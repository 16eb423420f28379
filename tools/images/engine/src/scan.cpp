/*
 * Evens out the lighting of a photographed page and straightens its lines, with prepare running
 * the steps in order. removeShadows estimates the paper's brightness from a small blurred copy and
 * divides each pixel by it. detectSkew tries a fixed set of angles on a reduced copy, moving just
 * the dark pixels, and the winning angle is then applied to the full picture by rotateOnWhite. The
 * two must agree on direction: rowScore turns points forwards, while rotateOnWhite looks pixels up
 * through the inverse rotation.
 */
#include "orvane/images/scan.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace orvane::images {
namespace {

double luminance(const uint8_t* p) { return 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]; }

// A plane of values, rows top to bottom.
struct Plane {
  uint32_t width, height;
  std::vector<double> values;
  double at(uint32_t x, uint32_t y) const { return values[uint64_t(y) * width + x]; }
};

// The luminance of the picture reduced to width × height.
Plane reducedLuminance(const Raster& picture, uint32_t width, uint32_t height) {
  const Raster small = reduceTo(picture, width, height);
  Plane out{small.width, small.height, std::vector<double>(uint64_t(small.width) * small.height)};
  for (uint64_t i = 0; i < out.values.size(); ++i) out.values[i] = luminance(&small.rgba[i * 4]);
  return out;
}

// A Gaussian blur of standard deviation 2 (radius 6), separable, edges repeated.
Plane blurred(const Plane& plane) {
  constexpr int kRadius = 6;
  std::array<double, 2 * kRadius + 1> kernel{};
  double total = 0;
  // exp(−i² / (2 · 2²)), the Gaussian of deviation 2. Dividing by the total afterwards keeps an
  // evenly lit plane at its own brightness.
  for (int i = -kRadius; i <= kRadius; ++i) total += kernel[i + kRadius] = std::exp(-(i * i) / 8.0);
  for (double& k : kernel) k /= total;
  const int64_t w = plane.width, h = plane.height;
  const auto pass = [&](const Plane& in, bool across) {
    Plane out{in.width, in.height, std::vector<double>(in.values.size())};
    for (int64_t y = 0; y < h; ++y) {
      for (int64_t x = 0; x < w; ++x) {
        double sum = 0;
        for (int i = -kRadius; i <= kRadius; ++i) {
          // Positions past an edge read the edge value: at x = 1, offsets −6 to −1 all take column
          // 0.
          const int64_t sx = across ? std::clamp<int64_t>(x + i, 0, w - 1) : x;
          const int64_t sy = across ? y : std::clamp<int64_t>(y + i, 0, h - 1);
          sum += kernel[i + kRadius] * in.at(uint32_t(sx), uint32_t(sy));
        }
        out.values[uint64_t(y) * w + x] = sum;
      }
    }
    return out;
  };
  // Across, then down: 26 reads per value instead of the 169 of a full 13 × 13 window.
  return pass(pass(plane, true), false);
}

// The plane sampled bilinearly at a position given in its own pixels (centres at +0.5).
double sample(const Plane& plane, double x, double y) {
  // The caller has already taken off 0.5, so a whole number here is a pixel's centre. Positions
  // beyond the outer centres take the edge value.
  x = std::clamp(x, 0.0, double(plane.width - 1));
  y = std::clamp(y, 0.0, double(plane.height - 1));
  const uint32_t x0 = uint32_t(x), y0 = uint32_t(y);
  const uint32_t x1 = std::min(x0 + 1, plane.width - 1), y1 = std::min(y0 + 1, plane.height - 1);
  const double ax = x - x0, ay = y - y0;
  const double top = plane.at(x0, y0) * (1 - ax) + plane.at(x1, y0) * ax;
  const double bottom = plane.at(x0, y1) * (1 - ax) + plane.at(x1, y1) * ax;
  return top * (1 - ay) + bottom * ay;
}

// How well the rows line up with text lines once the dark pixels are turned
// by `degrees` about the centre, on a picture of the same size.
double rowScore(const Raster& small, const std::vector<std::pair<double, double>>& dark, double degrees) {
  const double radians = degrees * std::numbers::pi / 180;
  const double c = std::cos(radians), s = std::sin(radians);
  const double cx = small.width / 2.0, cy = small.height / 2.0;
  std::vector<uint32_t> rows(small.height, 0);
  for (const auto& [dx, dy] : dark) {
    const double x = c * dx - s * dy + cx;
    const double y = s * dx + c * dy + cy;
    // Points turned out of the picture are dropped, which also keeps the index into rows valid.
    if (x < 0 || y < 0 || x >= small.width || y >= small.height) continue;
    ++rows[uint32_t(y)];
  }
  double mean = 0;
  for (uint32_t count : rows) mean += count;
  mean /= rows.size();
  double score = 0;
  // Text lines lying along the rows alternate full and empty counts, which scores high: 4, 0, 4, 0
  // gives 16, while the same pixels spread as 2, 2, 2, 2 give 0.
  for (uint32_t count : rows) score += (count - mean) * (count - mean);
  return score;
}

}  // namespace

void removeShadows(Raster& picture) {
  const uint32_t w = picture.width, h = picture.height;
  // A width of 2400 gives 100 columns; below 12 pixels the division rounds to 0, so 1 is the
  // floor.
  const uint32_t bw = std::max<uint32_t>(1, uint32_t(std::lround(w / 24.0)));
  const uint32_t bh = std::max<uint32_t>(1, uint32_t(std::lround(h / 24.0)));
  // Must be complete before the loop, which overwrites the pixels it was computed from.
  const Plane background = blurred(reducedLuminance(picture, bw, bh));
  const double fx = double(background.width) / w, fy = double(background.height) / h;
  for (uint32_t y = 0; y < h; ++y) {
    const double by = (y + 0.5) * fy - 0.5;
    for (uint32_t x = 0; x < w; ++x) {
      uint8_t* p = &picture.rgba[(uint64_t(y) * w + x) * 4];
      // Paper and ink share the shade: where the background is 180, a pixel of 180 becomes 255 and
      // one of 40 becomes 57. The floor of 32 keeps dark areas dark: 10 on a background of 10
      // gives 80, not 255.
      const double base = std::max(32.0, sample(background, (x + 0.5) * fx - 0.5, by));
      const double grey = std::clamp(std::floor(luminance(p) / base * 255 + 0.5), 0.0, 255.0);
      p[0] = p[1] = p[2] = uint8_t(grey);
    }
  }
}

double detectSkew(const Raster& picture) {
  const Raster small = reduceToFit(picture, 700);
  // The dark pixels' centres, relative to the picture's centre.
  std::vector<std::pair<double, double>> dark;
  const double cx = small.width / 2.0, cy = small.height / 2.0;
  for (uint32_t y = 0; y < small.height; ++y) {
    for (uint32_t x = 0; x < small.width; ++x) {
      const uint8_t* p = &small.rgba[(uint64_t(y) * small.width + x) * 4];
      if ((p[0] + p[1] + p[2]) / 3.0 < 165) dark.emplace_back(x + 0.5 - cx, y + 0.5 - cy);
    }
  }
  double best = 0;
  // 0 is scored first and replaced only by a strictly higher score, so a page without dark pixels,
  // where every angle scores 0, is left unturned.
  double bestScore = rowScore(small, dark, 0);
  // Steps of half a degree; on a tie between tilted angles the more negative one stays.
  for (int step = -8; step <= 8; ++step) {
    const double angle = step * 0.5;
    if (step == 0) continue;
    const double score = rowScore(small, dark, angle);
    if (score > bestScore) {
      bestScore = score;
      best = angle;
    }
  }
  return best;
}

Prepared prepare(Raster picture, const Preparation& how) {
  // Orientation comes first because detectSkew looks for text lines along the rows and covers only
  // a few degrees.
  Prepared result{orient(std::move(picture), how.orientation), 0};
  // Runs before the skew search so that shaded paper, at 120 say, rises above the dark threshold
  // of 165, and before the rotation so that the white corners don't enter the background.
  if (how.removeShadows) removeShadows(result.picture);
  if (how.straighten) {
    const double angle = detectSkew(result.picture);
    // detectSkew returns multiples of 0.5, so in effect this skips just 0 and spares the picture a
    // needless resampling.
    if (std::abs(angle) >= kMinStraightening) {
      result.picture = rotateOnWhite(result.picture, angle);
      result.angle = angle;
    }
  }
  return result;
}

}  // namespace orvane::images
