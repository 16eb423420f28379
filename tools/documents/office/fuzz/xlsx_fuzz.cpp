// readXlsx on arbitrary bytes, and on arbitrary bytes as the parts of a workbook.
#include "orvane/common/zip.h"
#include "orvane/office/office.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  orvane::InflateLimits limits;
  limits.maxOutput = 64 << 20;
  try {
    orvane::office::readXlsx({data, size}, limits);
  } catch (const orvane::EngineError&) {
  }
  // The same bytes as every part of a workbook, so that the XML paths are reached.
  std::span<const uint8_t> part(data, size);
  std::vector<orvane::ZipInput> entries = {{"xl/workbook.xml", part}, {"xl/styles.xml", part},
                                           {"xl/sharedStrings.xml", part}, {"xl/worksheets/sheet1.xml", part}};
  auto zip = orvane::storedZip(entries);
  try {
    orvane::office::readXlsx(zip, limits);
  } catch (const orvane::EngineError&) {
  }
  return 0;
}
