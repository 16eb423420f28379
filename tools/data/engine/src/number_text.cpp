/*
 * Reads simple decimal numbers and writes them back in normal form without losing digits.
 * readPlainDecimal accepts digits with an optional sign and one decimal mark, and plainNumberText
 * then edits that same text where possible instead of formatting the double.
 */
#include "orvane/data/number_text.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "orvane/common/js_number.h"

namespace orvane::data {

// `digits` counts all digits, `significant` those from the first non-zero to the last: "0120.50"
// has 6 and 4, and the value 120.5.
std::optional<PlainDecimal> readPlainDecimal(std::string_view text) {
  PlainDecimal d;
  size_t i = 0;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  std::string ascii(text.substr(0, i));
  int firstNonZero = -1, lastNonZero = -1, position = 0;
  bool before = true, digitAfterMark = false;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c >= '0' && c <= '9') {
      if (c != '0') {
        if (firstNonZero < 0) firstNonZero = position;
        lastNonZero = position;
      }
      ++position;
      d.digits++;
      if (!before) digitAfterMark = true;
      ascii += c;
    } else if ((c == '.' || c == ',') && before && d.digits > 0) {
      before = false;
      d.integer = false;
      ascii += '.';
    } else {
      return std::nullopt;
    }
  }
  if (d.digits == 0 || (!before && !digitAfterMark)) return std::nullopt;
  d.significant = firstNonZero < 0 ? 0 : lastNonZero - firstNonZero + 1;
  d.value = std::strtod(ascii.c_str(), nullptr);
  return d;
}

// `d` must come from the same `text`. "+007,50" gives "7.5": the sign goes, then leading and
// trailing zeros.
std::string plainNumberText(std::string_view text, const PlainDecimal& d) {
  // Below 1e-6 JavaScript writes an exponent; those few go the long way.
  if (d.value == 0) return "0";
  if (std::abs(d.value) < 1e-6 || d.significant > kExactDigits) return numberToString(d.value);
  std::string out = d.value < 0 ? "-" : "";
  size_t i = text[0] == '-' || text[0] == '+' ? 1 : 0;
  size_t mark = text.find_first_of(".,", i);
  std::string_view whole = text.substr(i, mark == std::string_view::npos ? std::string_view::npos : mark - i);
  std::string_view fraction = mark == std::string_view::npos ? std::string_view() : text.substr(mark + 1);
  while (whole.size() > 1 && whole[0] == '0') whole.remove_prefix(1);
  while (!fraction.empty() && fraction.back() == '0') fraction.remove_suffix(1);
  out += whole;
  if (!fraction.empty()) out += "." + std::string(fraction);
  return out;
}

}  // namespace orvane::data
