// Walking UTF-8 text by code point, with the positions the pages count in
// (UTF-16 units), and JavaScript's white space. Private to the text engine.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "orvane/common/text_codec.h"

namespace orvane::textdev::detail {

struct CodePoint {
  char32_t value;  // U+FFFD for an ill-formed part
  size_t length;   // bytes it takes in the text
};

inline CodePoint codePointAt(std::string_view text, size_t at) {
  Utf8Sequence seq = utf8SequenceAt(text, at);
  if (!seq.valid) return {U'\uFFFD', seq.length};
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[at + i]); };
  switch (seq.length) {
    case 1: return {byte(0), 1};
    case 2: return {static_cast<char32_t>(((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F)), 2};
    case 3: return {static_cast<char32_t>(((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F)), 3};
    default:
      return {static_cast<char32_t>(((byte(0) & 0x07) << 18) | ((byte(1) & 0x3F) << 12) | ((byte(2) & 0x3F) << 6) |
                                    (byte(3) & 0x3F)),
              4};
  }
}

// UTF-16 units of a code point, as the pages count positions and lengths.
inline size_t utf16Units(char32_t c) { return c >= 0x10000 ? 2 : 1; }

inline void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// What JavaScript's \s matches (white space and line terminators).
inline bool isJsSpace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
         c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

// "U+00E9": upper-case hexadecimal on at least four digits.
inline std::string codePointName(char32_t c) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  for (char32_t v = c; v != 0 || hex.size() < 4; v >>= 4) hex.insert(hex.begin(), kDigits[v & 0xF]);
  return "U+" + hex;
}

}  // namespace orvane::textdev::detail
