// Text encodings of the developer tools: Base64 both ways (standard and URL
// alphabets) and percent-encoding with the ECMAScript encodeURI,
// encodeURIComponent and decodeURIComponent rules, on UTF-8 text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvane::textdev {

// Standard Base64 with padding, as coreutils' base64 writes it (unwrapped).
std::string base64Encode(std::string_view bytes);

// Standard Base64 as coreutils' `base64 -d` reads it: line feeds and carriage
// returns between groups ignored, padding required, nothing after it.
// nullopt for anything else.
std::optional<std::string> base64Decode(std::string_view text);

// The URL alphabet ("-" and "_"), padding optional, as JWT parts are written.
std::optional<std::string> base64UrlDecode(std::string_view text);

enum class UrlPart { wholeAddress, componentValue };

// UTF-8 percent-escapes (upper-case hexadecimal) of every byte outside the
// set the ECMAScript function leaves as it is.
std::string percentEncode(std::string_view utf8, UrlPart part);

// decodeURIComponent: every escape decoded; nullopt when an escape is
// malformed or the decoded bytes are not UTF-8 (where JavaScript throws URIError).
std::optional<std::string> percentDecodeComponent(std::string_view text);

}  // namespace orvane::textdev
