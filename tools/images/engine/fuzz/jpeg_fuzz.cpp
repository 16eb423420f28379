// Any bytes as a picture file: the JPEG marker walk and its EXIF block, then
// the same bytes as the PDF writer's only picture.
#include <cstddef>
#include <cstdint>
#include <span>

#include "orvane/common/engine_error.h"
#include "orvane/images/jpeg.h"
#include "orvane/images/pdf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orvane::images;
  const std::span<const uint8_t> bytes(data, size);
  exifOrientation(bytes);
  try {
    const JpegInfo info = readJpegInfo(bytes);
    const PdfPicture picture{bytes, layoutPage(info.width, info.height, PageOrientation::automatic, 36)};
    writeImagesPdf(std::span<const PdfPicture>(&picture, 1));
  } catch (const orvane::EngineError&) {
  }
  return 0;
}
