/*
 * Checks, repairs, decodes and encodes UTF-8, and converts percent escapes and hexadecimal.
 * utf8SequenceAt classifies the bytes at one position; isUtf8 and toWellFormedUtf8 walk a text by
 * the lengths it returns, and codePointAt decodes what it found. Both percent decoders rely on
 * escapedByte and differ only in how they treat a malformed escape.
 */
#include "orvane/common/text_codec.h"

namespace orvane {

// Needs at < text.size(). The length is at least 1 even for invalid input, so callers that step by
// it always progress.
Utf8Sequence utf8SequenceAt(std::string_view text, size_t at) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  const uint8_t lead = byte(at);
  if (lead < 0x80) return {1, true};
  // C0 and C1 could only begin overlong forms and F5 and above would pass U+10FFFF, so they get 0,
  // like a stray continuation byte.
  const size_t needed = lead >= 0xC2 && lead <= 0xDF ? 1 : lead >= 0xE0 && lead <= 0xEF ? 2 : lead >= 0xF0 && lead <= 0xF4 ? 3 : 0;
  if (needed == 0) return {1, false};
  size_t k = 1;
  for (; k <= needed && at + k < text.size(); ++k) {
    // The second byte's range excludes overlong forms, surrogates and code points above U+10FFFF.
    uint8_t low = 0x80, high = 0xBF;
    if (k == 1) {
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    }
    if (byte(at + k) < low || byte(at + k) > high) break;
  }
  // k counts the lead and the continuation bytes accepted. E2 82 41 stops at k = 2 and gives {2,
  // false}, so 41 is then read as a character of its own.
  return k == needed + 1 ? Utf8Sequence{k, true} : Utf8Sequence{k, false};
}

// The sequence must come from utf8SequenceAt for the same text and position: the bytes are masked
// here without another check.
char32_t codePointAt(std::string_view text, size_t at, Utf8Sequence sequence) {
  if (!sequence.valid) return 0xFFFD;
  const auto byte = [&](size_t i) { return static_cast<char32_t>(static_cast<uint8_t>(text[at + i])); };
  switch (sequence.length) {
    case 1: return byte(0);
    case 2: return ((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F);
    case 3: return ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
    default: return ((byte(0) & 0x07) << 18) | ((byte(1) & 0x3F) << 12) | ((byte(2) & 0x3F) << 6) | (byte(3) & 0x3F);
  }
}

// Does not filter surrogates or values above U+10FFFF; the caller has to. U+20AC takes the
// three-byte branch and becomes E2 82 AC.
void appendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

bool isUtf8(std::string_view text) {
  for (size_t at = 0; at < text.size();) {
    const Utf8Sequence sequence = utf8SequenceAt(text, at);
    if (!sequence.valid) return false;
    at += sequence.length;
  }
  return true;
}

std::string toWellFormedUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (size_t at = 0; at < bytes.size();) {
    const Utf8Sequence sequence = utf8SequenceAt(bytes, at);
    if (sequence.valid) out.append(bytes, at, sequence.length);
    else out += "\xEF\xBF\xBD";
    // An invalid run is skipped whole, so it yields one U+FFFD, not one per byte.
    at += sequence.length;
  }
  return out;
}

namespace {

// The byte of the escape at text[at] ('%'), or -1 when it is malformed.
int escapedByte(std::string_view text, size_t at) {
  if (text.size() - at < 3) return -1;
  const int high = hexDigitValue(text[at + 1]), low = hexDigitValue(text[at + 2]);
  return high < 0 || low < 0 ? -1 : high * 16 + low;
}

}  // namespace

std::optional<std::string> percentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    const int value = escapedByte(text, i);
    if (value < 0) return std::nullopt;
    out.push_back(static_cast<char>(value));
    // With the loop's own increment this passes all three characters of the escape.
    i += 2;
  }
  return out;
}

std::string percentDecodeLenient(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const int value = text[i] == '%' ? escapedByte(text, i) : -1;
    // A malformed '%' stays as an ordinary character: "100%" and "%zz" come out unchanged.
    if (value < 0) {
      out.push_back(text[i]);
      continue;
    }
    out.push_back(static_cast<char>(value));
    i += 2;
  }
  return out;
}

int hexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string toHex(std::span<const uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out(bytes.size() * 2, '0');
  for (size_t i = 0; i < bytes.size(); ++i) {
    // The high half of the byte comes first: 0xAF gives "af".
    out[2 * i] = kDigits[bytes[i] >> 4];
    out[2 * i + 1] = kDigits[bytes[i] & 15];
  }
  return out;
}

std::string toHex(std::string_view bytes) {
  return toHex(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

}  // namespace orvane
