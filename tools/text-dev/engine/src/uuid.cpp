/*
 * Formats caller-supplied random bytes as version 4 UUIDs, sixteen bytes each; a shorter remainder
 * is ignored, so 40 bytes give two.
 */
#include "orvane/textdev/uuid.h"

namespace orvane::textdev {

std::vector<std::string> uuidsFromRandom(std::span<const uint8_t> random) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::vector<std::string> result;
  for (size_t at = 0; at + 16 <= random.size(); at += 16) {
    uint8_t b[16];
    for (int i = 0; i < 16; ++i) b[i] = random[at + i];
    // Keeps the low bits and sets the version and variant: 0xFF becomes 0x4F here and 0xBF in byte
    // 8.
    b[6] = static_cast<uint8_t>((b[6] & 0x0F) | 0x40);
    b[8] = static_cast<uint8_t>((b[8] & 0x3F) | 0x80);
    std::string text;
    for (int i = 0; i < 16; ++i) {
      if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
      text += kHex[b[i] >> 4];
      text += kHex[b[i] & 15];
    }
    result.push_back(std::move(text));
  }
  return result;
}

}  // namespace orvane::textdev
