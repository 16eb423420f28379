// DEFLATE (RFC 1951) and its zlib wrapper (RFC 1950), written for this
// project: no outside library, the same code natively and in WebAssembly.
//
// Every decompression has an output cap (`InflateLimits`): a stream that would
// produce more stops with `InflateStatus::tooLarge` instead of exhausting
// memory, and the caller fails with its own message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace orvane {

using Bytes = std::vector<uint8_t>;

inline std::span<const uint8_t> asBytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

struct InflateLimits {
  // Never more output than this, whatever the input.
  uint64_t maxOutput = 512ull << 20;
  // Above `ratioFloor` bytes of output, at most `maxRatio` output bytes per
  // input byte: DEFLATE can reach 1032:1, real documents stay far below.
  uint64_t maxRatio = 250;
  uint64_t ratioFloor = 64ull << 20;

  // The cap for an input of `inputSize` bytes.
  uint64_t capFor(uint64_t inputSize) const {
    uint64_t byRatio = inputSize > UINT64_MAX / (maxRatio ? maxRatio : 1) ? UINT64_MAX : inputSize * maxRatio;
    uint64_t cap = byRatio > ratioFloor ? byRatio : ratioFloor;
    return cap < maxOutput ? cap : maxOutput;
  }
};

enum class InflateStatus {
  ok,         // a complete stream (and, for zlib, a matching Adler-32)
  truncated,  // the input ended inside the stream
  corrupt,    // invalid codes, a bad header or a wrong checksum
  tooLarge,   // the output would pass the cap
};

struct InflateResult {
  Bytes data;  // what was decoded, also when the stream broke afterwards
  InflateStatus status = InflateStatus::ok;
  size_t consumed = 0;  // input bytes used by the stream (trailer included)
  bool ok() const { return status == InflateStatus::ok; }
};

// A raw DEFLATE stream. `sizeHint` (the expected output size, when known)
// only avoids reallocations; it is never trusted beyond the cap.
InflateResult inflateRaw(std::span<const uint8_t> input, const InflateLimits& limits = {}, size_t sizeHint = 0);

// A zlib stream: header, DEFLATE data, Adler-32 of the output.
InflateResult inflateZlib(std::span<const uint8_t> input, const InflateLimits& limits = {}, size_t sizeHint = 0);

// The lenient order used for streams found in documents: zlib, then raw
// DEFLATE from byte 0, 1 and 2; the first attempt that yields output (even if
// its stream then breaks) wins. Empty input gives empty output. A result that
// is neither ok nor carries data means every attempt failed; `tooLarge` is
// returned as soon as an attempt reaches the cap.
InflateResult inflateAny(std::span<const uint8_t> input, const InflateLimits& limits = {});

// Compression levels as zlib counts them: 0 stores, 1 is fastest, 9 smallest.
inline constexpr int kDefaultLevel = 6;

Bytes deflateRaw(std::span<const uint8_t> input, int level = kDefaultLevel);
Bytes deflateZlib(std::span<const uint8_t> input, int level = kDefaultLevel);

}  // namespace orvane
