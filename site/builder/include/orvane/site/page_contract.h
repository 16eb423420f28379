// What the built pages and the programs serving them agree on.
#pragma once

namespace orvane::site {

// Every style element carries nonce="<this token>"; whoever serves a page
// replaces each occurrence with a fresh nonce for that response.
inline constexpr char kStyleNoncePlaceholder[] = "__ORVANE_STYLE_NONCE__";
// The same for script elements that need a nonce (none of the built pages do:
// their inline blocks are allowed by hash).
inline constexpr char kScriptNoncePlaceholder[] = "__ORVANE_SCRIPT_NONCE__";

}  // namespace orvane::site
