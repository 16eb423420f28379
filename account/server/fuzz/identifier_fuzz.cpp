// Identifiers and Base64url as they arrive in paths and bodies.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "orvane/account/codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  using namespace orvane::account;
  if (const auto bytes = base64urlDecode(text)) {
    // Decoding is strict: encoding gives the input back, without its padding.
    auto bare = text;
    while (!bare.empty() && bare.back() == '=') bare.remove_suffix(1);
    if (base64urlEncode(*bytes) != bare) std::abort();
  }
  for (const char* prefix : {"dev", "key", "acc", "spc", "doc", "chl"}) {
    if (isIdentifier(text, prefix)) {
      const auto body = base64urlDecode(text.substr(4));
      if (!body || body->size() != 12) std::abort();
      for (char c : text)
        if (c == '/' || c == '.' || c == '%' || c == '\0' || c == '"' || c == '\'') std::abort();
    }
  }
  return 0;
}
