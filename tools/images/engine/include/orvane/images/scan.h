// Making a phone photo of a paper page look like a scan: shadow removal and
// straightening. Both are deterministic (no clock, no random source, plain
// double arithmetic), so the native and the wasm builds give the same pixels.
#pragma once

#include "orvane/images/raster.h"

namespace orvane::images {

// Every pixel becomes grey: its luminance (0.299 R + 0.587 G + 0.114 B)
// divided by the background's luminance at the same relative position (at
// least 32), times 255, rounded and clamped to 0–255. The background is the
// picture reduced to 1/24 of its size (at least 1 pixel each way), blurred
// by a Gaussian of 2 pixels, and sampled bilinearly.
void removeShadows(Raster& picture);

// The angle, in degrees (positive clockwise), that straightens the text
// lines of the picture: 0, then −4 to +4 in steps of 0.5, each scored on the
// picture reduced to at most 700 pixels a side and rotated about its centre
// by the sum of squared deviations of the per-row counts of dark pixels
// (mean of R, G, B below 165) from their mean; the first best score wins.
double detectSkew(const Raster& picture);

// Below this magnitude a detected angle changes nothing.
inline constexpr double kMinStraightening = 0.25;

struct Preparation {
  bool removeShadows = false;
  bool straighten = false;
  int orientation = 1;  // EXIF orientation still to apply (1: none)
};

struct Prepared {
  Raster picture;
  double angle = 0;  // the rotation applied, 0 when none
};

// The page's preparation of one picture: orientation, then shadow removal,
// then straightening when the detected angle is at least kMinStraightening.
Prepared prepare(Raster picture, const Preparation& how);

}  // namespace orvane::images
