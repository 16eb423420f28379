/*
 * Escapes JSON for script elements and fills placeholders in text, either {name} for one name at a
 * time or {{name}} from a map in a single pass.
 */
#include "orvane/site/html.h"

#include <stdexcept>

namespace orvane::site {

std::string jsonForScript(const std::string& json) {
  std::string out;
  out.reserve(json.size());
  for (char c : json) {
    if (c == '<') {
      // JSON holds this character only inside strings, where the escape means the same, so no
      // value can close the script element.
      out += "\\u003c";
    } else {
      out += c;
    }
  }
  return out;
}

std::string substitute(std::string pattern, std::string_view name, std::string_view value) {
  const std::string token = "{" + std::string(name) + "}";
  // The search resumes behind the inserted value, so a value containing its own token can't loop.
  for (size_t at = pattern.find(token); at != std::string::npos; at = pattern.find(token, at + value.size())) {
    pattern.replace(at, token.size(), value);
  }
  return pattern;
}

std::string fillTemplate(std::string_view pattern, const std::map<std::string, std::string>& slots) {
  std::string out;
  size_t copied = 0;
  for (size_t open = pattern.find("{{"); open != std::string_view::npos; open = pattern.find("{{", copied)) {
    size_t close = pattern.find("}}", open + 2);
    // Opening braces without closing ones are copied as text.
    if (close == std::string_view::npos) break;
    std::string name(pattern.substr(open + 2, close - open - 2));
    auto slot = slots.find(name);
    if (slot == slots.end()) throw std::runtime_error("the template's slot {{" + name + "}} has no value");
    out.append(pattern.substr(copied, open - copied));
    out.append(slot->second);
    copied = close + 2;
  }
  out.append(pattern.substr(copied));
  return out;
}

}  // namespace orvane::site
