// SHA-256 (FIPS 180-4), for fingerprints computed from bytes alone: asset
// versions at build time, file fingerprints in engines.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "orvane/common/text_codec.h"  // toHex, for the digests

namespace orvane {

class Sha256 {
 public:
  Sha256();
  void update(std::string_view bytes);
  // The digest of everything given so far; the object is then spent.
  std::array<uint8_t, 32> finish();

 private:
  void compress(const uint8_t* block);
  std::array<uint32_t, 8> state_;
  std::array<uint8_t, 64> buffer_{};
  uint64_t length_ = 0;  // bytes given so far
};

std::array<uint8_t, 32> sha256(std::string_view bytes);

}  // namespace orvane
