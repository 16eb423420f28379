#pragma once
// The web deployment's header rules (`/_headers`): path patterns, each followed
// by indented header lines `Name: value` or removals `! Name`.
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvane::server {

using Fields = std::vector<std::pair<std::string, std::string>>;

struct HeaderRulesError : std::runtime_error {
  HeaderRulesError(std::size_t line, const std::string& message);
  std::size_t line;
};

struct HeaderRule {
  struct Entry {
    bool remove = false;  // "! Name": drop what earlier rules set
    std::string name;
    std::string value;
  };
  std::string pattern;  // starts with "/"; "*" matches any run of characters, "/" included
  std::vector<Entry> entries;
};

// True when `path` matches `pattern` as a whole ("*" matches any characters, none included).
bool patternMatches(std::string_view pattern, std::string_view path);

// Case-insensitive comparison of header names.
bool sameFieldName(std::string_view a, std::string_view b);

class HeaderRules {
 public:
  // Throws HeaderRulesError (with the 1-based line) on anything malformed:
  // a header before any pattern, a pattern not starting with "/", a bad name,
  // a line without ":", an empty value, a control character.
  static HeaderRules parse(std::string_view text);

  // The headers of every rule matching `path`, in file order: a removal drops
  // what earlier rules set under that name; a name set again is joined to its
  // earlier value with ", " (the meaning of a repeated header field).
  Fields headersFor(std::string_view path) const;

  const std::vector<HeaderRule>& rules() const { return rules_; }

 private:
  std::vector<HeaderRule> rules_;
};

}  // namespace orvane::server
