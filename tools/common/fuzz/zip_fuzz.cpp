// The ZIP reader on arbitrary bytes: an archive error or entries, never a
// crash, never more output than the budget.
#include <cstdlib>

#include "orvane/common/zip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  orvane::InflateLimits limits;
  limits.maxOutput = 1u << 20;
  limits.ratioFloor = 1u << 16;
  try {
    size_t total = 0;
    for (const auto& file : orvane::readZip(std::span(data, size), limits)) total += file.data.size();
    if (total > limits.maxOutput) std::abort();
  } catch (const orvane::ZipError&) {
  }
  return 0;
}
