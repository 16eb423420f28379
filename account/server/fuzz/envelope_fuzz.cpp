// Record envelopes as the account API receives them: any bytes as JSON text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string_view>

#include "orvane/account/codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto version = orvane::account::checkEnvelope(text, orvane::account::EnvelopeLimits{1 << 16});
  if (version) {
    // An accepted envelope is stored as its canonical form: that form must be accepted alike.
    if (*version < 1) std::abort();
    const auto again = orvane::account::checkEnvelope(nlohmann::json::parse(text).dump(), orvane::account::EnvelopeLimits{1 << 16});
    if (again != version) std::abort();
  }
  return 0;
}
