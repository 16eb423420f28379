#include "orvane/textdev/codec.h"

#include <cstdint>

#include "orvane/common/base64.h"
#include "orvane/common/text_codec.h"

namespace orvane::textdev {
namespace {

int base64Value(char c, bool urlAlphabet) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == (urlAlphabet ? '-' : '+')) return 62;
  if (c == (urlAlphabet ? '_' : '/')) return 63;
  return -1;
}

// Decodes groups of four symbols; `padded`: the last group must be padded to four.
std::optional<std::string> decodeSymbols(std::string_view symbols, bool urlAlphabet, bool padded) {
  size_t length = symbols.size();
  size_t padding = 0;
  while (padding < 2 && length > 0 && symbols[length - 1] == '=') --length, ++padding;
  if (padded ? (symbols.size() % 4 != 0) : (padding != 0 && symbols.size() % 4 != 0)) return std::nullopt;
  if (length % 4 == 1) return std::nullopt;
  std::string out;
  out.reserve(length / 4 * 3 + 2);
  uint32_t buffer = 0;
  int bits = 0;
  for (size_t i = 0; i < length; ++i) {
    int value = base64Value(symbols[i], urlAlphabet);
    if (value < 0) return std::nullopt;
    buffer = buffer << 6 | static_cast<uint32_t>(value);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((buffer >> bits) & 0xFF);
    }
  }
  return out;
}

bool unreservedIn(unsigned char c, UrlPart part) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  for (char mark : std::string_view("-_.!~*'()"))
    if (c == static_cast<unsigned char>(mark)) return true;
  if (part == UrlPart::wholeAddress)
    for (char reserved : std::string_view(";,/?:@&=+$#"))
      if (c == static_cast<unsigned char>(reserved)) return true;
  return false;
}

}  // namespace

std::string base64Encode(std::string_view bytes) { return orvane::base64(bytes); }

std::optional<std::string> base64Decode(std::string_view text) {
  std::string symbols;
  symbols.reserve(text.size());
  for (char c : text)
    if (c != '\n' && c != '\r') symbols += c;
  return decodeSymbols(symbols, false, true);
}

std::optional<std::string> base64UrlDecode(std::string_view text) { return decodeSymbols(text, true, false); }

std::string percentEncode(std::string_view utf8, UrlPart part) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(utf8.size());
  for (unsigned char c : utf8) {
    if (unreservedIn(c, part)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::optional<std::string> percentDecodeComponent(std::string_view text) {
  std::optional<std::string> bytes = orvane::percentDecode(text);
  if (!bytes || !orvane::isUtf8(*bytes)) return std::nullopt;
  return bytes;
}

}  // namespace orvane::textdev
