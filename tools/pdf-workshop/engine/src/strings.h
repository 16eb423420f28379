// Text helpers of the workshop's sources (internal).
#pragma once
#include <string>

namespace orvane::pdfworkshop::detail {

// The text without the ASCII whitespace around it, as JavaScript's trim does for these.
inline std::string trimmed(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r\n\f\v"), b = s.find_last_not_of(" \t\r\n\f\v");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

}  // namespace orvane::pdfworkshop::detail
