#include "orvane/shell/policy.h"

#include <sys/random.h>

#include <array>
#include <cstdint>
#include <stdexcept>

namespace orvane::shell {

Policy shellPolicy(std::string_view accountOrigin) {
  return {
      {"default-src", {"'self'"}},
      {"script-src", {"'self'", "'wasm-unsafe-eval'"}},
      {"style-src", {"'self'", "'unsafe-inline'"}},
      {"img-src", {"'self'", "data:", "blob:"}},
      {"font-src", {"'self'"}},
      {"media-src", {"'self'", "blob:"}},
      {"connect-src", {"'self'", std::string(accountOrigin)}},
      {"worker-src", {"'self'", "blob:"}},
      {"object-src", {"'none'"}},
      {"base-uri", {"'none'"}},
      {"frame-ancestors", {"'none'"}},
  };
}

std::string renderPolicy(const Policy& policy, const PageSecrets& secrets) {
  std::string out;
  for (const Directive& directive : policy) {
    if (!out.empty()) out += "; ";
    out += directive.name;
    for (const std::string& source : directive.sources) out += ' ' + source;
    if (directive.name == "script-src") {
      if (!secrets.scriptNonce.empty()) out += " 'nonce-" + std::string(secrets.scriptNonce) + "'";
      for (std::string_view hash : secrets.pageHashes) out += ' ' + std::string(hash);
      for (std::string_view hash : secrets.scriptFileHashes) out += ' ' + std::string(hash);
    } else if (directive.name == "style-src" && !secrets.styleNonce.empty()) {
      out += " 'nonce-" + std::string(secrets.styleNonce) + "'";
    }
  }
  return out;
}

std::string base64(std::string_view bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  auto at = [&](size_t k) { return static_cast<uint32_t>(static_cast<unsigned char>(bytes[k])); };
  for (; i + 3 <= bytes.size(); i += 3) {
    uint32_t v = at(i) << 16 | at(i + 1) << 8 | at(i + 2);
    for (int s = 18; s >= 0; s -= 6) out += kAlphabet[(v >> s) & 63];
  }
  if (size_t rest = bytes.size() - i; rest > 0) {
    uint32_t v = at(i) << 16 | (rest == 2 ? at(i + 1) << 8 : 0);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::string makeNonce() {
  std::array<char, 16> random{};
  size_t got = 0;
  while (got < random.size()) {
    ssize_t n = getrandom(random.data() + got, random.size() - got, 0);
    if (n < 0) throw std::runtime_error("no random source");
    got += static_cast<size_t>(n);
  }
  return base64(std::string_view(random.data(), random.size()));
}

std::string applyNonces(std::string_view page, std::string_view scriptNonce, std::string_view styleNonce) {
  std::string out;
  out.reserve(page.size());
  size_t i = 0;
  while (i < page.size()) {
    size_t next = page.find("__ORVANE_", i);
    if (next == std::string_view::npos) break;
    out.append(page, i, next - i);
    std::string_view rest = page.substr(next);
    if (rest.starts_with(kStyleNoncePlaceholder)) {
      out += styleNonce;
      i = next + kStyleNoncePlaceholder.size();
    } else if (rest.starts_with(kScriptNoncePlaceholder)) {
      out += scriptNonce;
      i = next + kScriptNoncePlaceholder.size();
    } else {
      out += page[next];
      i = next + 1;
    }
  }
  out.append(page.substr(std::min(i, page.size())));
  return out;
}

}  // namespace orvane::shell
