// The two checksums of the DEFLATE containers: CRC-32 (ZIP, gzip, PNG) and
// Adler-32 (zlib streams). Both can be continued over pieces:
//   uint32_t c = crc32(first); c = crc32(second, c);
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace orvane {

// The standard ZIP checksum: reflected polynomial 0xEDB88320, initial value
// and final complement 0xFFFFFFFF. `previous` is the CRC of the bytes before.
uint32_t crc32(std::span<const uint8_t> bytes, uint32_t previous = 0);
inline uint32_t crc32(std::string_view text, uint32_t previous = 0) {
  return crc32(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), previous);
}

// Adler-32 as zlib streams carry it (initial value 1).
uint32_t adler32(std::span<const uint8_t> bytes, uint32_t previous = 1);

}  // namespace orvane
