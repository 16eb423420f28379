// Inflate on arbitrary bytes (zlib, raw, and the lenient order) under a small
// cap, and a DEFLATE round trip of the input at a level it chooses.
#include <cstdlib>

#include "orvane/common/deflate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> input(data, size);
  orvane::InflateLimits limits;
  limits.maxOutput = 1u << 20;
  limits.ratioFloor = 1u << 16;
  for (const auto& r : {orvane::inflateRaw(input, limits), orvane::inflateZlib(input, limits),
                        orvane::inflateAny(input, limits)}) {
    if (r.data.size() > limits.maxOutput) std::abort();
    if (r.consumed > size) std::abort();
  }
  if (size > 0) {
    int level = data[0] % 10;
    orvane::Bytes packed = (data[0] & 0x80) ? orvane::deflateZlib(input, level) : orvane::deflateRaw(input, level);
    orvane::InflateResult back = (data[0] & 0x80) ? orvane::inflateZlib(packed) : orvane::inflateRaw(packed);
    if (!back.ok() || back.data.size() != size || !std::equal(back.data.begin(), back.data.end(), data)) std::abort();
  }
  return 0;
}
