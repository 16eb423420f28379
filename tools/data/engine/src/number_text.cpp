#include "orvane/data/number_text.h"

#include <cstdlib>
#include <string>

namespace orvane::data {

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

}  // namespace orvane::data
