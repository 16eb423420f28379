// Version-4 UUIDs (RFC 9562) from random bytes the page draws; the engine
// reads no random source.
#pragma once

#include <span>
#include <string>
#include <vector>
#include <cstdint>

namespace orvane::textdev {

// One UUID per 16 bytes (a trailing partial group is ignored): the version
// nibble set to 4, the variant bits to 10, written 8-4-4-4-12 in lower case.
std::vector<std::string> uuidsFromRandom(std::span<const uint8_t> random);

}  // namespace orvane::textdev
