/*
 * Turns a text of path patterns and indented header lines into an ordered rule list, then works
 * out the response headers for a path. HeaderRules::parse walks the text once and throws
 * HeaderRulesError with the line number at the first bad line, so a caller gets a complete rule
 * set or none. HeaderRules::headersFor applies the matching rules in text order to one growing
 * list, so a later rule can extend or remove what an earlier one set.
 */
#include "orvane/server/header_rules.h"

#include <algorithm>

namespace orvane::server {

HeaderRulesError::HeaderRulesError(std::size_t lineNumber, const std::string& message)
    : std::runtime_error("header rules, line " + std::to_string(lineNumber) + ": " + message),
      line(lineNumber) {}

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
  return s;
}

bool isTokenChar(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool isFieldName(std::string_view s) { return !s.empty() && std::all_of(s.begin(), s.end(), isTokenChar); }

bool hasControl(std::string_view s) {
  return std::any_of(s.begin(), s.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u < 0x20 && c != '\t') || u == 0x7f;
  });
}

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool sameFieldName(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

bool patternMatches(std::string_view pattern, std::string_view path) {
  // Greedy matching with one backtrack point per star: linear in practice,
  // and at worst pattern length times path length (both bounded).
  std::size_t p = 0, s = 0;
  std::size_t starP = std::string_view::npos, starS = 0;
  while (s < path.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starS = s;
    } else if (p < pattern.size() && pattern[p] == path[s]) {
      ++p;
      ++s;
    } else if (starP != std::string_view::npos) {
      // The last star takes one more character and the rest of the pattern is tried again. For
      // "*ab" against "aab", 'b' first fails on the second 'a'; the star then takes one 'a' and
      // "ab" matches.
      p = starP + 1;
      s = ++starS;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

HeaderRules HeaderRules::parse(std::string_view text) {
  HeaderRules out;
  std::size_t lineNumber = 0;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::string_view content = trim(line);
    if (content.empty() || content.front() == '#') continue;
    if (hasControl(content)) throw HeaderRulesError(lineNumber, "control character");

    // Indentation decides the kind of line, so this looks at the untrimmed line; content has
    // already lost its leading blanks.
    if (!isSpace(line.front())) {  // a pattern line
      if (content.front() != '/') throw HeaderRulesError(lineNumber, "a pattern must be a path starting with \"/\"");
      if (content.find_first_of(" \t") != std::string_view::npos)
        throw HeaderRulesError(lineNumber, "a pattern cannot hold spaces");
      out.rules_.push_back(HeaderRule{std::string(content), {}});
      continue;
    }
    if (out.rules_.empty()) throw HeaderRulesError(lineNumber, "a header line before any pattern");
    HeaderRule::Entry entry;
    if (content.front() == '!') {
      entry.remove = true;
      entry.name = std::string(trim(content.substr(1)));
      if (!isFieldName(entry.name)) throw HeaderRulesError(lineNumber, "bad header name after \"!\"");
    } else {
      // The first colon splits, so a value may hold colons itself.
      const auto colon = content.find(':');
      if (colon == std::string_view::npos) throw HeaderRulesError(lineNumber, "expected \"Name: value\"");
      entry.name = std::string(content.substr(0, colon));
      entry.value = std::string(trim(content.substr(colon + 1)));
      // The name is not trimmed before this check, so "Name : value" is refused: a space is no
      // token character.
      if (!isFieldName(entry.name)) throw HeaderRulesError(lineNumber, "bad header name");
      if (entry.value.empty()) throw HeaderRulesError(lineNumber, "empty header value");
    }
    out.rules_.back().entries.push_back(std::move(entry));
  }
  return out;
}

Fields HeaderRules::headersFor(std::string_view path) const {
  Fields fields;
  for (const auto& rule : rules_) {
    if (!patternMatches(rule.pattern, path)) continue;
    for (const auto& entry : rule.entries) {
      auto same = [&](const auto& f) { return sameFieldName(f.first, entry.name); };
      if (entry.remove) {
        // Removal reaches only what earlier entries added; an entry further down can set the same
        // name again.
        std::erase_if(fields, same);
      } else if (auto it = std::find_if(fields.begin(), fields.end(), same); it != fields.end()) {
        // A repeated name joins its values in rule order: "a" followed by "b" gives "a, b".
        it->second += ", " + entry.value;
      } else {
        fields.emplace_back(entry.name, entry.value);
      }
    }
  }
  return fields;
}

}  // namespace orvane::server
