// The images of a page and their samples as RGBA.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "orvane/pdf/doc.h"

namespace orvane::pdf {

struct PageImageRef {
  std::string name;
  StreamP stream;
  std::optional<uint32_t> refNum;
};
// The resources' Image XObjects, Form XObjects' own resources included (8
// levels); images used as another image's SMask or Mask are left out.
std::vector<PageImageRef> collectImages(PdfDoc& doc, const PageRec& page);

struct Rgba {
  int width, height;
  Bytes data;  // 4 bytes a pixel
};
// Decoded samples (`data`) of an image stream as RGBA, or nothing when the
// colour space or depth is not supported.
std::optional<Rgba> samplesToRgba(PdfDoc& doc, const PStream& image, const Bytes& data);

// A PNG file (RGBA, 8 bits) of the pixels.
Bytes encodePng(const Rgba& image);

}  // namespace orvane::pdf
