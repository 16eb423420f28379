// readDocx on arbitrary bytes, and on arbitrary bytes as the parts of a document.
#include "orvane/common/zip.h"
#include "orvane/office/office.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  orvane::InflateLimits limits;
  limits.maxOutput = 64 << 20;
  try {
    orvane::office::readDocx({data, size}, limits);
  } catch (const orvane::EngineError&) {
  }
  std::span<const uint8_t> part(data, size);
  std::vector<orvane::ZipInput> entries = {{"word/document.xml", part}, {"word/styles.xml", part},
                                           {"word/numbering.xml", part}};
  auto zip = orvane::storedZip(entries);
  try {
    orvane::office::readDocx(zip, limits);
  } catch (const orvane::EngineError&) {
  }
  return 0;
}
