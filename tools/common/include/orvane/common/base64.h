// Base64 (RFC 4648, standard alphabet, padded), for policy hash sources and
// any text-safe form of bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orvane {

std::string base64(const uint8_t* bytes, size_t length);
inline std::string base64(std::string_view bytes) {
  return base64(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace orvane
