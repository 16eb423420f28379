#include "orvane/textdev/jwt.h"

#include "orvane/common/text_codec.h"
#include "orvane/textdev/codec.h"
#include "orvane/textdev/hash.h"
#include "orvane/textdev/privacy_messages.h"

namespace orvane::textdev {
namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trim(std::string_view text) {
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return text;
}

nlohmann::ordered_json partObject(std::string_view part) {
  std::optional<std::string> bytes = base64UrlDecode(part);
  if (!bytes) throw privacyError("jwtUnreadable");
  nlohmann::ordered_json value = nlohmann::ordered_json::parse(toWellFormedUtf8(*bytes), nullptr, false);
  if (!value.is_object()) throw privacyError("jwtUnreadable");
  return value;
}

std::string dumpJson(const nlohmann::ordered_json& value, int indent) {
  return value.dump(indent, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace

std::string_view normaliseToken(std::string_view token) {
  token = trim(token);
  if (token.size() > 7) {
    std::string start(token.substr(0, 6));
    for (char& c : start) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (start == "bearer" && isSpace(token[6])) token = trim(token.substr(7));
  }
  return token;
}

DecodedJwt decodeJwt(std::string_view text) {
  const std::string_view token = normaliseToken(text);
  const size_t first = token.find('.');
  const size_t second = first == std::string_view::npos ? first : token.find('.', first + 1);
  if (second == std::string_view::npos || token.find('.', second + 1) != std::string_view::npos)
    throw privacyError("jwtParts");
  DecodedJwt jwt;
  jwt.header = partObject(token.substr(0, first));
  jwt.payload = partObject(token.substr(first + 1, second - first - 1));
  jwt.signingInput = std::string(token.substr(0, second));
  if (std::optional<std::string> signature = base64UrlDecode(token.substr(second + 1)))
    jwt.signature = std::vector<uint8_t>(signature->begin(), signature->end());
  if (auto alg = jwt.header.find("alg"); alg != jwt.header.end() && alg->is_string()) {
    jwt.alg = alg->get<std::string>();
    jwt.algUpper = jwt.alg;
    for (char& c : jwt.algUpper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  }
  return jwt;
}

std::string hmacHashOf(std::string_view algUpper) {
  if (algUpper == "HS256") return "SHA-256";
  if (algUpper == "HS384") return "SHA-384";
  if (algUpper == "HS512") return "SHA-512";
  return "";
}

JwtVerdict verifyJwtHmac(const DecodedJwt& token, std::string_view secret) {
  if (token.algUpper == "NONE") return JwtVerdict::unsigned_;
  const std::string hash = hmacHashOf(token.algUpper);
  if (hash.empty()) return JwtVerdict::publicKey;
  if (!token.signature) return JwtVerdict::invalid;
  std::vector<uint8_t> expected = hmac(*hashAlgorithmFromName(hash), secret, token.signingInput);
  // Compared in full whatever the first difference, like the platform's verify.
  bool same = expected.size() == token.signature->size();
  uint8_t difference = 0;
  for (size_t i = 0; same && i < expected.size(); ++i) difference |= expected[i] ^ (*token.signature)[i];
  return same && difference == 0 ? JwtVerdict::valid : JwtVerdict::invalid;
}

std::string jwtDecodeJson(std::string_view token) {
  const DecodedJwt jwt = decodeJwt(token);
  nlohmann::ordered_json claims = nlohmann::ordered_json::array();
  for (const auto& [key, value] : jwt.payload.items()) {
    nlohmann::ordered_json claim = {{"key", key}, {"text", value.is_string() ? value.get<std::string>() : dumpJson(value, -1)}};
    if (value.is_number()) claim["number"] = value;
    claims.push_back(std::move(claim));
  }
  nlohmann::ordered_json result = {
      {"header", dumpJson(jwt.header, 2)},
      {"payload", dumpJson(jwt.payload, 2)},
      {"alg", jwt.alg.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(jwt.alg)},
      {"algUpper", jwt.algUpper},
      {"algStrict", jwt.alg == jwt.algUpper},
      {"hmac", hmacHashOf(jwt.algUpper)},
      {"signingInput", jwt.signingInput},
      {"signature", jwt.signature ? nlohmann::ordered_json(toHex(std::span<const uint8_t>(*jwt.signature)))
                                  : nlohmann::ordered_json()},
      {"claims", claims},
  };
  return dumpJson(result, -1);
}

}  // namespace orvane::textdev
