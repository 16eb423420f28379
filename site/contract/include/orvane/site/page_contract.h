// What the built pages and the programs serving them agree on.
#pragma once

#include <string_view>

namespace orvane::site {

// Every style element carries nonce="<this token>"; whoever serves a page
// replaces each occurrence with a fresh nonce for that response.
inline constexpr char kStyleNoncePlaceholder[] = "__ORVANE_STYLE_NONCE__";
// The same for script elements that need a nonce (none of the built pages do:
// their inline blocks are allowed by hash).
inline constexpr char kScriptNoncePlaceholder[] = "__ORVANE_SCRIPT_NONCE__";

// The account page's root element carries data-account-origin="<this token>";
// whoever serves the page replaces it with the account API's origin (or with
// nothing, for an API beside the site). The token needs no escaping in an
// attribute, and neither may what replaces it.
inline constexpr char kAccountOriginPlaceholder[] = "__ORVANE_ACCOUNT_ORIGIN__";

// Whether `text` is an origin as the build setting takes it: http or https,
// a host of letters, digits, dots and hyphens, an optional port, nothing else
// (so that it can stand in a policy and in an HTML attribute as it is).
constexpr bool isAccountOrigin(std::string_view text) {
  std::string_view rest;
  if (text.starts_with("https://")) rest = text.substr(8);
  else if (text.starts_with("http://")) rest = text.substr(7);
  else return false;
  const size_t colon = rest.find(':');
  const std::string_view host = rest.substr(0, colon);
  if (host.empty()) return false;
  for (char c : host) {
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-')) return false;
  }
  if (colon == std::string_view::npos) return true;
  const std::string_view port = rest.substr(colon + 1);
  if (port.empty()) return false;
  for (char c : port) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace orvane::site
