// Helpers for the builder's HTML and JSON output. Every catalogue text goes
// through xmlEsc (orvane/common/xml.h) or jsonForScript: texts are data,
// never markup.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace orvane::site {

// A JSON document placed inside a <script> element: "</" and "<!--" cannot
// appear, so the element cannot be closed or commented out by the data.
std::string jsonForScript(const std::string& json);

// Replaces every "{name}" in `pattern` with `value`.
std::string substitute(std::string pattern, std::string_view name, std::string_view value);

// The template with each "{{name}}" replaced by slots.at(name), in one pass:
// a value is never searched for slots itself. Throws std::runtime_error for a
// slot that has no value.
std::string fillTemplate(std::string_view pattern, const std::map<std::string, std::string>& slots);

}  // namespace orvane::site
