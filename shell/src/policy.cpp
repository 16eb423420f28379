/*
 * Builds the content security policy as text and fills nonces into pages. shellPolicy gives the
 * directives as data, renderPolicy joins them and adds nonces and hashes, and fillPage puts the
 * nonces into the markup. A browser accepts a tag by nonce only when both places carry the same
 * value, so one makeNonce result has to serve both.
 */
#include "orvane/shell/policy.h"

#include "orvane/common/base64.h"
#include "orvane/site/page_contract.h"

#include <sys/random.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <stdexcept>
#include <utility>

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
    // Secrets extend only a directive the policy already has; none is created for them, and page
    // and file hashes go to scripts alone.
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

std::string makeNonce() {
  std::array<char, 16> random{};
  size_t got = 0;
  // getrandom may return fewer bytes than asked for, so each round continues behind the bytes
  // already there.
  while (got < random.size()) {
    ssize_t n = getrandom(random.data() + got, random.size() - got, 0);
    if (n < 0) throw std::runtime_error("no random source");
    got += static_cast<size_t>(n);
  }
  return base64(std::string_view(random.data(), random.size()));
}

std::string fillPage(std::string_view page, std::string_view scriptNonce, std::string_view styleNonce,
                     std::string_view accountOrigin) {
  const std::pair<std::string_view, std::string_view> fills[] = {{site::kStyleNoncePlaceholder, styleNonce},
                                                                 {site::kScriptNoncePlaceholder, scriptNonce},
                                                                 {site::kAccountOriginPlaceholder, accountOrigin}};
  std::string out;
  out.reserve(page.size());
  size_t i = 0;
  while (true) {
    size_t next = std::string_view::npos;
    const std::pair<std::string_view, std::string_view>* found = nullptr;
    for (const auto& fill : fills) {
      const size_t at = page.find(fill.first, i);
      // The strict comparison keeps the placeholder nearest to i, and npos from a failed search
      // never wins.
      if (at < next) next = at, found = &fill;
    }
    if (found == nullptr) break;
    out.append(page, i, next - i);
    out += found->second;
    // Searching goes on in page behind the placeholder, not in out, so placeholder text inside a
    // filled value is left alone.
    i = next + found->first.size();
  }
  out.append(page.substr(i));
  return out;
}

}  // namespace orvane::shell
