// The regular-expression explainer: a left-to-right reading of an ECMAScript
// pattern as a list of plain phrases (codes of the regex-test messages, with
// their parameters). Matching itself stays in the page's own engine.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::textdev {

struct Phrase {
  std::string_view code;  // a key of kRegexPhrases
  nlohmann::json params = nlohmann::json::object();
  bool lazy = false;  // followed by the "shortest" suffix (a lazy quantifier)
};

// `unicode`: the pattern is read with the u flag, where \u{…} and \p{…} are
// escapes; without it they are the letters u and p, as the engine reads them.
std::vector<Phrase> explainPattern(std::string_view pattern, bool unicode);

// The page's call: {"pattern", "unicode"} → [{"code", "params", "lazy",
// "text", "suffix"}…]: the French phrase, and the lazy suffix when lazy.
std::string explainJson(std::string_view request);

}  // namespace orvane::textdev
