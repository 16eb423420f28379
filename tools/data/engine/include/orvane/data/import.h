// The text decoder of imported files (CSV, text exports): the encoding from a
// byte-order mark, else UTF-8 when every byte above 0x7F belongs to a
// well-formed sequence, else Windows-1252 (most accounting exports).
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace orvane::data {

struct DecodedText {
  std::string text;       // UTF-8, without the byte-order mark
  std::string encoding;   // "utf-8", "utf-16le", "utf-16be", "windows-1252"
};

DecodedText decodeText(std::span<const uint8_t> bytes);

}  // namespace orvane::data
