// The header of an uploaded encrypted file, and device public keys (JWK).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "orvane/account/codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  using namespace orvane::account;
  if (checkEncryptedFileHeader(bytes) && (size < 40 || bytes.substr(0, 8) != "ORVNF001")) std::abort();
  if (const auto key = ed25519PublicKeyFromJwk(bytes)) {
    if (key->size() != 32) std::abort();
    verifyEd25519(*key, bytes, std::string(64, '\0'));
  }
  return 0;
}
