// Text forms decoded and encoded byte by byte, once for every program: UTF-8
// well-formedness as TextDecoder judges it, percent escapes, hexadecimal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace orvane {

// The bytes at text[at] (at < text.size()): a well-formed UTF-8 sequence
// (valid, 1 to 4 bytes), or the ill-formed part TextDecoder replaces by one
// U+FFFD (1 to 3 bytes): a stray continuation or a lead byte that starts
// nothing (C0, C1, F5–FF) is one byte; a lead byte followed by fewer
// continuation bytes than it needs, or by one outside its range (overlong
// forms, surrogates, code points above U+10FFFF), is the lead and the
// continuation bytes that were still possible.
struct Utf8Sequence {
  size_t length;
  bool valid;
};
Utf8Sequence utf8SequenceAt(std::string_view text, size_t at);

bool isUtf8(std::string_view text);

// The code point of the sequence utf8SequenceAt found at text[at]: its value
// when valid, U+FFFD when not.
char32_t codePointAt(std::string_view text, size_t at, Utf8Sequence sequence);

// Calls visit(char32_t) for each code point of the text as TextDecoder reads
// it (each ill-formed part one U+FFFD).
template <class Visit>
void forEachCodePoint(std::string_view text, Visit visit) {
  for (size_t at = 0; at < text.size();) {
    const Utf8Sequence sequence = utf8SequenceAt(text, at);
    visit(codePointAt(text, at, sequence));
    at += sequence.length;
  }
}

// Appends the UTF-8 form of one code point (at most U+10FFFF; a surrogate
// gets its three-byte form, as a JavaScript string's lone surrogate does).
void appendUtf8(std::string& out, char32_t code);

// The text as TextDecoder("utf-8") reads it: each ill-formed part becomes U+FFFD.
std::string toWellFormedUtf8(std::string_view bytes);

// "%XX" escapes (either case) decoded to their bytes; nothing when an escape
// is malformed ("%", "%4", "%zz"). Every other byte is kept as it is.
std::optional<std::string> percentDecode(std::string_view text);
// The same, a malformed escape kept as written.
std::string percentDecodeLenient(std::string_view text);

// The value of one hexadecimal digit (either case), or -1.
int hexDigitValue(char c);

// Lower-case hexadecimal of any bytes.
std::string toHex(std::span<const uint8_t> bytes);
std::string toHex(std::string_view bytes);

}  // namespace orvane
