/*
 * Converts between bytes and base64url text, checks JSON input before it is used, and wraps
 * libsodium for random bytes, SHA-256 and Ed25519 verification. The JSON checks go through
 * parseJson, which bounds the nesting before it builds a tree; their base64url fields are then
 * decoded with base64urlDecode and tested by byte length. Refused input comes back as an empty
 * optional or false, not as an exception. Random bytes, hashing and verification run ensureSodium
 * first, and that throws when the library cannot start.
 */
#include "orvane/account/codec.h"

#include <sodium.h>

#include <array>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace orvane::account {

namespace {

// The position is the six-bit value: 0 is 'A', 62 is '-', 63 is '_'. sextet must stay the exact
// inverse, or text encoded here would no longer decode.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Gives -1 outside the alphabet, '=', '+' and '/' included; base64urlDecode and isIdentifier
// refuse the text on it.
int sextet(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '-') return 62;
  if (c == '_') return 63;
  return -1;
}

// The local static runs sodium_init once, even when several threads arrive together. If it throws,
// the static stays unset and the next call tries again.
void ensureSodium() {
  static const bool ready = [] {
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not start");
    return true;
  }();
  (void)ready;
}

}  // namespace

std::string base64urlEncode(std::string_view bytes) {
  std::string out;
  // Rounded up to whole groups of four: 4 bytes reserve 8 characters though only 6 are written, as
  // no '=' is added.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // The step through uint8_t keeps a byte of 0x80 or more from being sign-extended over its
    // neighbours. "Man" gives "TWFu".
    const std::uint32_t v = (std::uint32_t(std::uint8_t(bytes[i])) << 16) |
                            (std::uint32_t(std::uint8_t(bytes[i + 1])) << 8) | std::uint8_t(bytes[i + 2]);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  // One byte left gives two characters, two bytes give three. The unused low bits of the last
  // character are zero, which base64urlDecode insists on.
  const std::size_t rest = bytes.size() - i;
  if (rest == 1) {
    const std::uint32_t v = std::uint32_t(std::uint8_t(bytes[i])) << 16;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
  } else if (rest == 2) {
    const std::uint32_t v = (std::uint32_t(std::uint8_t(bytes[i])) << 16) | (std::uint32_t(std::uint8_t(bytes[i + 1])) << 8);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
  }
  return out;
}

std::optional<std::string> base64urlDecode(std::string_view text) {
  // Padding only to complete the last group of four.
  std::size_t pad = 0;
  while (pad < text.size() && pad < 2 && text[text.size() - 1 - pad] == '=') ++pad;
  // "QQ==" has four characters and passes; "QQ=" has three and is refused. Text without padding is
  // accepted too.
  if (pad > 0 && text.size() % 4 != 0) return std::nullopt;
  text.remove_suffix(pad);
  // A lone last character carries six bits, less than a byte, so "QUJDQ" cannot be the encoding of
  // anything.
  if (text.size() % 4 == 1) return std::nullopt;
  std::string out;
  out.reserve(text.size() * 3 / 4);
  std::uint32_t acc = 0;
  int bits = 0;
  for (char c : text) {
    const int s = sextet(c);
    if (s < 0) return std::nullopt;
    // At most 12 bits are pending at a time, so older bits may fall off the top of the 32-bit
    // word.
    acc = (acc << 6) | std::uint32_t(s);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((acc >> bits) & 0xff);
    }
  }
  // "QQ" leaves four zero bits and decodes to "A"; "QR" leaves 0001 and is refused, so two
  // different unpadded texts cannot decode to the same bytes.
  if (bits > 0 && (acc & ((1u << bits) - 1)) != 0) return std::nullopt;  // non-canonical tail
  return out;
}

// Tests the form only: 3 characters of prefix, '_' and 16 of the alphabet make 20. A prefix of
// another length gives false.
bool isIdentifier(std::string_view text, std::string_view prefix) {
  if (prefix.size() != 3 || text.size() != 20 || !text.starts_with(prefix) || text[3] != '_') return false;
  const auto body = text.substr(4);
  for (char c : body)
    if (sextet(c) < 0) return false;
  return true;  // 16 characters are exactly 12 bytes: no leftover bits
}

std::string randomBytes(std::size_t n) {
  ensureSodium();
  std::string out(n, '\0');
  randombytes_buf(out.data(), n);
  return out;
}

// 12 random bytes encode to exactly 16 characters, so a three-character prefix gives the form
// isIdentifier accepts.
std::string makeIdentifier(std::string_view prefix) {
  return std::string(prefix) + "_" + base64urlEncode(randomBytes(12));
}

// With maxDepth 2, "[[1]]" passes and "[[[1]]]" stops at the third bracket. Malformed text also
// gives an empty optional, because the parser runs with exceptions off.
std::optional<nlohmann::json> parseJson(std::string_view text, unsigned maxDepth) {
  // The nesting is measured on the text first (outside strings), so that
  // the parser never builds a deeper tree.
  unsigned depth = 0;
  bool inString = false, escaped = false;
  for (const char c : text) {
    if (inString) {
      // The character after a backslash is skipped, so an escaped quote does not end the string
      // and brackets behind it stay uncounted.
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > maxDepth) return std::nullopt;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  auto parsed = nlohmann::json::parse(text, nullptr, false);
  if (parsed.is_discarded()) return std::nullopt;
  return parsed;
}

std::optional<std::string> ed25519PublicKeyFromJwk(std::string_view jwkJson) {
  const auto parsed = parseJson(jwkJson);
  if (!parsed) return std::nullopt;
  const auto& jwk = *parsed;
  // In a JWK of this type "d" is the private key, so a key sent with its private half is refused.
  if (!jwk.is_object() || jwk.contains("d")) return std::nullopt;
  const auto kty = jwk.find("kty"), crv = jwk.find("crv"), x = jwk.find("x");
  if (kty == jwk.end() || crv == jwk.end() || x == jwk.end() || !kty->is_string() || !crv->is_string() ||
      !x->is_string() || kty->get<std::string>() != "OKP" || crv->get<std::string>() != "Ed25519")
    return std::nullopt;
  auto raw = base64urlDecode(x->get<std::string>());
  if (!raw || raw->size() != crypto_sign_PUBLICKEYBYTES) return std::nullopt;
  return raw;
}

std::optional<std::int64_t> checkEnvelope(std::string_view envelopeJson, const EnvelopeLimits& limits) {
  const auto env = parseJson(envelopeJson);
  return env ? checkParsedEnvelope(*env, limits) : std::nullopt;
}

std::optional<std::int64_t> checkParsedEnvelope(const nlohmann::json& env, const EnvelopeLimits& limits) {
  // Exactly five members, together with the five names looked up below, leaves no room for an
  // extra one.
  if (!env.is_object() || env.size() != 5) return std::nullopt;
  for (const auto& [name, value] : env.items())
    if (value.is_structured()) return std::nullopt;
  for (const char* name : {"version", "algorithm", "keyId", "nonce", "ciphertext"})
    if (!env.contains(name)) return std::nullopt;
  const auto& version = env["version"];
  // 1.0 is parsed as a floating-point number and refused, although its value is whole.
  if (!version.is_number_integer()) return std::nullopt;
  const auto v = version.get<std::int64_t>();
  // The upper bound is 2^53 - 1, up to which a double holds integers exactly. An unsigned number
  // beyond int64 turns negative in the conversion and fails the lower bound.
  if (v < 1 || v > (std::int64_t(1) << 53) - 1) return std::nullopt;
  if (!env["algorithm"].is_string() || env["algorithm"].get<std::string>() != "A256GCM") return std::nullopt;
  if (!env["keyId"].is_string() || !isIdentifier(env["keyId"].get<std::string>(), "key")) return std::nullopt;
  if (!env["nonce"].is_string() || !env["ciphertext"].is_string()) return std::nullopt;
  const auto nonce = base64urlDecode(env["nonce"].get<std::string>());
  if (!nonce || nonce->size() != 12) return std::nullopt;
  const auto& ct = env["ciphertext"].get_ref<const std::string&>();
  // Bounds the text before it is decoded: for a limit of 10 bytes, 10 / 3 * 4 + 4 = 16 characters,
  // the padded length of 10 bytes. The exact limit is tested on the decoded bytes.
  if (ct.size() > limits.maxCiphertextBytes / 3 * 4 + 4) return std::nullopt;
  const auto bytes = base64urlDecode(ct);
  if (!bytes || bytes->size() < 16 || bytes->size() > limits.maxCiphertextBytes) return std::nullopt;
  return v;
}

bool checkEncryptedFileHeader(std::string_view payload) {
  return payload.size() >= 40 && payload.substr(0, 8) == "ORVNF001";
}

// The signer must produce the same bytes: this field order, as compact JSON without spaces. The
// array's quoting keeps the fields apart, so "a","bc" and "ab","c" give different texts. dump
// throws on invalid UTF-8.
std::string recoveryProofText(std::string_view accountId, std::string_view challengeId, std::string_view value,
                              std::string_view deviceId, std::string_view publicKeyX) {
  nlohmann::json proof = nlohmann::json::array(
      {"orvane-recovery-v1", accountId, challengeId, value, deviceId, publicKeyX});
  return proof.dump();
}

bool verifyEd25519(std::string_view publicKey, std::string_view message, std::string_view signature) {
  ensureSodium();
  // libsodium reads fixed lengths through the bare pointers, so a shorter key or signature would
  // be read past its end.
  if (publicKey.size() != crypto_sign_PUBLICKEYBYTES || signature.size() != crypto_sign_BYTES) return false;
  return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.data()),
                                     reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                                     reinterpret_cast<const unsigned char*>(publicKey.data())) == 0;
}

std::string sha256(std::string_view bytes) {
  Sha256 hash;
  hash.update(bytes);
  return hash.finish();
}

// libsodium's state lives in state_ through a cast; the build stops if that struct outgrows the
// size or alignment assumed here.
static_assert(sizeof(crypto_hash_sha256_state) <= 128 && alignof(crypto_hash_sha256_state) <= 8);

Sha256::Sha256() {
  ensureSodium();
  crypto_hash_sha256_init(reinterpret_cast<crypto_hash_sha256_state*>(state_));
}

void Sha256::update(std::string_view bytes) {
  crypto_hash_sha256_update(reinterpret_cast<crypto_hash_sha256_state*>(state_),
                            reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

// Gives 32 raw bytes, not hex. The state is used up afterwards, so this is called once, after the
// last update.
std::string Sha256::finish() {
  std::string out(crypto_hash_sha256_BYTES, '\0');
  crypto_hash_sha256_final(reinterpret_cast<crypto_hash_sha256_state*>(state_),
                           reinterpret_cast<unsigned char*>(out.data()));
  return out;
}

}  // namespace orvane::account
