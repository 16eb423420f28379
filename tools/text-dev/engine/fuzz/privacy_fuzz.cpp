// The privacy tools' readers of outside text and bytes: JWT decoding, Base64
// and percent-decoding, and the proof dossier's verification of an archive.
// Refusals are EngineError; anything else thrown or any crash is a fault.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "orvane/common/engine_error.h"
#include "orvane/textdev/codec.h"
#include "orvane/textdev/dossier.h"
#include "orvane/textdev/jwt.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    orvane::textdev::jwtDecodeJson(text);
  } catch (const orvane::EngineError&) {
  }
  orvane::textdev::base64Decode(text);
  orvane::textdev::percentDecodeComponent(text);
  try {
    orvane::textdev::verifyDossier(std::span<const uint8_t>(data, size));
  } catch (const orvane::EngineError&) {
  }
  return 0;
}
