// JSON Web Tokens (RFC 7519) decoded for reading: the three base64url parts,
// the header and payload as JSON in their written key order, the algorithm,
// and the HMAC check of the command line (pages check through Web Crypto).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace orvane::textdev {

struct DecodedJwt {
  nlohmann::ordered_json header;
  nlohmann::ordered_json payload;
  std::string signingInput;  // the header part, a point, the payload part, as pasted
  std::optional<std::vector<uint8_t>> signature;  // nullopt when the third part is not base64url
  std::string alg;       // as written; empty when absent or not a string
  std::string algUpper;  // upper-cased: what is verified
};

// The token trimmed, a leading "Bearer " (any case, then white space) removed.
std::string_view normaliseToken(std::string_view token);

// Throws EngineError jwtParts (not three parts) or jwtUnreadable (a header or
// payload that is not base64url JSON of an object).
DecodedJwt decodeJwt(std::string_view token);

// "SHA-256", "SHA-384" or "SHA-512" for HS256, HS384 and HS512 (upper-cased); else empty.
std::string hmacHashOf(std::string_view algUpper);

enum class JwtVerdict { valid, invalid, unsigned_, publicKey };

// The HMAC check with `secret` (its bytes as given); a `none` token is
// unsigned, any other algorithm one that needs a public key.
JwtVerdict verifyJwtHmac(const DecodedJwt& token, std::string_view secret);

// The page's call: the token text in, JSON out: header and payload indented
// by two spaces, alg, algUpper, algStrict (false when alg is not upper-case),
// hmac, signingInput, signature (hexadecimal or null), and the claims, one
// per payload entry: key, text (a string as it is, anything else as compact
// JSON) and number (for a numeric value).
std::string jwtDecodeJson(std::string_view token);

}  // namespace orvane::textdev
