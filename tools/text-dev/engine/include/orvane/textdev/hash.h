// Digests of the hash tool and the JWT signatures: SHA-1, SHA-384 and SHA-512
// (FIPS 180-4) beside the common core's SHA-256, all fed in pieces so that a
// file of any size is hashed in bounded memory; HMAC (RFC 2104) over them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "orvane/common/sha256.h"

namespace orvane::textdev {

enum class HashAlgorithm { sha1, sha256, sha384, sha512 };

// "SHA-1", "SHA-256", "SHA-384", "SHA-512" (also without the hyphen, any case).
std::optional<HashAlgorithm> hashAlgorithmFromName(std::string_view name);

class Sha1 {
 public:
  Sha1();
  void update(std::string_view bytes);
  std::array<uint8_t, 20> finish();

 private:
  void compress(const uint8_t* block);
  std::array<uint32_t, 5> state_;
  std::array<uint8_t, 64> buffer_{};
  uint64_t length_ = 0;
};

// SHA-512, and SHA-384 (other initial values, the digest cut to 48 bytes).
class Sha512 {
 public:
  explicit Sha512(bool as384 = false);
  void update(std::string_view bytes);
  std::vector<uint8_t> finish();

 private:
  void compress(const uint8_t* block);
  bool as384_;
  std::array<uint64_t, 8> state_;
  std::array<uint8_t, 128> buffer_{};
  uint64_t length_ = 0;
};

// One of the four, chosen at run time.
class Digest {
 public:
  explicit Digest(HashAlgorithm algorithm);
  void update(std::string_view bytes);
  // The digest; the object is then spent.
  std::vector<uint8_t> finish();
  size_t blockSize() const;

 private:
  std::variant<Sha1, Sha256, Sha512> state_;
  HashAlgorithm algorithm_;
};

std::vector<uint8_t> digest(HashAlgorithm algorithm, std::string_view bytes);
std::vector<uint8_t> hmac(HashAlgorithm algorithm, std::string_view key, std::string_view message);

}  // namespace orvane::textdev
