#pragma once
// The account API's wire formats, checked before anything is stored: Base64url,
// identifiers, device public keys (Ed25519 JWK), record envelopes, the header
// of an encrypted file, the recovery proof text.
#include <cstdint>
#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "orvane/common/text_codec.h"  // toHex, for the digests

namespace orvane::account {

// Base64url without padding on output; input may carry the padding "=" (only
// where it belongs). Any other character, or leftover bits not zero, is refused.
std::string base64urlEncode(std::string_view bytes);
std::optional<std::string> base64urlDecode(std::string_view text);

// An identifier: a three-letter prefix, "_", and 12 bytes in Base64url (16
// characters). Device ("dev") and key ("key") identifiers are made by devices;
// the server makes "acc", "spc", "doc" and "chl".
bool isIdentifier(std::string_view text, std::string_view prefix);
// A new server-made identifier with this prefix (12 random bytes).
std::string makeIdentifier(std::string_view prefix);
// n random bytes from the system's strong source.
std::string randomBytes(std::size_t n);

// JSON text parsed, when it nests arrays and objects at most `maxDepth` deep;
// nothing for text that is not JSON or nests deeper. Every request body goes
// through here: a parsed tree is walked recursively afterwards (serialised,
// compared), so a body of a few kilobytes nested thousands deep would
// exhaust the stack.
constexpr unsigned kMaxJsonDepth = 16;
std::optional<nlohmann::json> parseJson(std::string_view text, unsigned maxDepth = kMaxJsonDepth);

// An Ed25519 public JWK as JSON text: {"kty":"OKP","crv":"Ed25519","x":…}
// (other members such as "key_ops" or "ext" are allowed; "d" is refused: a
// private key never reaches the server). Gives the 32 raw key bytes.
std::optional<std::string> ed25519PublicKeyFromJwk(std::string_view jwkJson);

// A record envelope (JSON text): exactly version (integer 1…2^53-1),
// algorithm "A256GCM", keyId (a "key" identifier), nonce (12 bytes) and
// ciphertext (at least the 16-byte tag), both Base64url. Gives the version.
struct EnvelopeLimits {
  std::size_t maxCiphertextBytes = 4 * 1024 * 1024;
};
std::optional<std::int64_t> checkEnvelope(std::string_view envelopeJson, const EnvelopeLimits& limits = {});
// The same on a parsed value: its shape (an object of five members, none of
// them an array or an object) is checked before any member is looked at.
std::optional<std::int64_t> checkParsedEnvelope(const nlohmann::json& envelope, const EnvelopeLimits& limits = {});

// An encrypted file: "ORVNF001", a 12-byte nonce, then at least 20 bytes
// (length field and tag): 40 bytes at the least.
bool checkEncryptedFileHeader(std::string_view payload);

// The text a recovery key signs: the JSON array of the six strings.
std::string recoveryProofText(std::string_view accountId, std::string_view challengeId, std::string_view value,
                              std::string_view deviceId, std::string_view publicKeyX);

// Ed25519 verification (libsodium); false for any malformed input.
bool verifyEd25519(std::string_view publicKey, std::string_view message, std::string_view signature);

// SHA-256 of bytes, raw (32 bytes) and as lowercase hex.
std::string sha256(std::string_view bytes);
// The same over bytes given in pieces.
class Sha256 {
 public:
  Sha256();
  void update(std::string_view bytes);
  std::string finish();  // raw 32 bytes; no update after it

 private:
  alignas(8) unsigned char state_[128];  // libsodium's crypto_hash_sha256_state
};

}  // namespace orvane::account
