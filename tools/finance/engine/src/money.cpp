#include "orvane/finance/money.h"

#include <cmath>
#include <limits>
#include <locale>
#include <sstream>
#include <string>

#include "orvane/common/js_number.h"

namespace orvane::finance {
namespace {

// The next code point of UTF-8 text, or -1 for a malformed sequence.
long nextCodePoint(std::string_view text, size_t& at) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
  if (length == 0 || at + length > text.size()) return -1;
  long cp = length == 1 ? lead : lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return -1;
    cp = (cp << 6) | (byte(at + i) & 0x3F);
  }
  at += length;
  return cp;
}

// White space as JavaScript's \s knows it, and the invisible direction marks
// that a number copied from a right-to-left page carries.
bool isRemoved(long cp) {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0xA0 || cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A) ||
         cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F || cp == 0x3000 || cp == 0xFEFF ||
         cp == 0x200E || cp == 0x200F || cp == 0x061C || (cp >= 0x202A && cp <= 0x202E) ||
         (cp >= 0x2066 && cp <= 0x2069) || cp == 0x066C /* Arabic thousands separator */;
}

// Optional sign, digits with an optional fraction (".5" and "5." included),
// optional exponent: the decimal numbers JavaScript's Number() reads.
bool isPlainDecimal(const std::string& s) {
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  size_t digits = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t exponentDigits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++exponentDigits;
    if (exponentDigits == 0) return false;
  }
  return i == s.size();
}

}  // namespace

double cents(double value) {
  return jsRound((value + std::numeric_limits<double>::epsilon()) * 100) / 100;
}

TypedNumber readTypedNumber(std::string_view text) {
  std::string ascii;
  for (size_t at = 0; at < text.size();) {
    const long cp = nextCodePoint(text, at);
    if (cp < 0) return {TypedNumber::State::unreadable};
    if (isRemoved(cp)) continue;
    if (cp >= 0x0660 && cp <= 0x0669) {
      ascii += static_cast<char>('0' + (cp - 0x0660));
    } else if (cp >= 0x06F0 && cp <= 0x06F9) {
      ascii += static_cast<char>('0' + (cp - 0x06F0));
    } else if (cp == 0x066B) {  // Arabic decimal separator
      ascii += ',';
    } else if (cp == 0x2212) {  // minus sign
      ascii += '-';
    } else if (cp < 0x80) {
      ascii += static_cast<char>(cp);
    } else {
      return {TypedNumber::State::unreadable};
    }
  }
  if (ascii.empty()) return {TypedNumber::State::empty};
  if (size_t comma = ascii.find(','); comma != std::string::npos) ascii[comma] = '.';
  if (!isPlainDecimal(ascii)) return {TypedNumber::State::unreadable};
  // The classic locale whatever the process's: the decimal point is always ".".
  std::istringstream in(ascii);
  in.imbue(std::locale::classic());
  double value = 0;
  in >> value;
  if (in.fail() || !std::isfinite(value)) return {TypedNumber::State::unreadable};
  return {TypedNumber::State::number, value};
}

}  // namespace orvane::finance
