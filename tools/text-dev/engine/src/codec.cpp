/*
 * Converts bytes to base64 or percent-encoded text and back. Both base64 decoders go through
 * decodeSymbols, which cuts the text into groups of four symbols and has decodeGroup append the
 * bytes of each. They differ in alphabet, in whether the last group may be short, and in line
 * breaks, which base64Decode removes beforehand. A decoder answers nullopt for malformed input,
 * without the part already decoded.
 */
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

// Each symbol adds six bits and each full eight leave as a byte: "QUI" is 16, 20, 8, so 18 bits
// give "AB" and the last two are dropped unchecked. On -1, `out` may already hold bytes of this
// group.
int decodeGroup(std::string_view group, bool urlAlphabet, std::string& out) {
  uint32_t buffer = 0;
  int bits = 0;
  for (char c : group) {
    int value = base64Value(c, urlAlphabet);
    if (value < 0) return -1;
    buffer = buffer << 6 | static_cast<uint32_t>(value);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((buffer >> bits) & 0xFF);
    }
  }
  return 0;
}

// Groups of four symbols, each possibly ended by one or two "=" (padded
// groups may follow one another, as coreutils reads them); `padded`: every
// group has four symbols, else only the last may be shorter.
std::optional<std::string> decodeSymbols(std::string_view symbols, bool urlAlphabet, bool padded) {
  if (padded && symbols.size() % 4 != 0) return std::nullopt;
  std::string out;
  out.reserve(symbols.size() / 4 * 3 + 2);
  for (size_t at = 0; at < symbols.size(); at += 4) {
    std::string_view group = symbols.substr(at, 4);
    // Two "=" at most are taken off, so "Q===" leaves "Q=", which decodeGroup then refuses.
    size_t padding = 0;
    while (padding < 2 && !group.empty() && group.back() == '=') group.remove_suffix(1), ++padding;
    // A lone symbol holds six bits, too few for a byte. Padding is optional in the unpadded form,
    // but once present it must complete the group: "QQ" and "QQ==" pass, "QQ=" does not.
    if (group.size() < 2 || (padding > 0 && group.size() + padding != 4)) return std::nullopt;
    if (decodeGroup(group, urlAlphabet, out) < 0) return std::nullopt;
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

// Works byte by byte, so "é" becomes "%C3%A9". "%" is unreserved in neither mode: text already
// encoded is encoded again, "%20" giving "%2520".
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
  // Escapes can be well formed and still not spell text: "%E9" alone is a single byte that is not
  // UTF-8.
  if (!bytes || !orvane::isUtf8(*bytes)) return std::nullopt;
  return bytes;
}

}  // namespace orvane::textdev
