// The images engine's exports (/engines/images.mjs): coarse calls on frames
// (see orvane/images/calls.h); errors are EngineError records with their
// French sentence.
#include "orvane/common/wasm_boundary.h"
#include "orvane/images/calls.h"

using orvane::engine::guarded;
using orvane::engine::span;

// A JPEG's size, components and EXIF orientation, without decoding it.
ORVANE_EXPORT OrvaneResult* orvane_images_jpeg_info(const uint8_t* bytes, uint32_t length) {
  return guarded([&] { return orvane::images::jpegInfoJson(span(bytes, length)); });
}

// One picture prepared like a scan: orientation, shadow removal, straightening.
ORVANE_EXPORT OrvaneResult* orvane_images_prepare(const uint8_t* request, uint32_t length) {
  return guarded([&] { return orvane::images::prepareFrame(span(request, length)); });
}

// The A4 document of one JPEG per page.
ORVANE_EXPORT OrvaneResult* orvane_images_pdf(const uint8_t* request, uint32_t length) {
  return guarded([&] { return orvane::images::pdfFrame(span(request, length)); });
}
