/*
 * Puts a rounding difference back into a list of rounded amounts, and prints whole hundredths
 * without trailing zeros.
 */
#include "orvane/finance/money.h"

#include <cmath>
#include <cstdint>

#include "orvane/common/js_number.h"

namespace orvane::finance {

double settle(std::vector<double>& rounded, double exactTotal) {
  double sum = 0;
  for (double value : rounded) sum += value;
  // {33.33, 33.33, 33.33} against 100 leaves 0.01, so the last value becomes 33.34. An empty list
  // stays empty but still reports its gap.
  const double gap = cents(exactTotal - sum);
  if (!rounded.empty() && gap != 0) rounded.back() = cents(rounded.back() + gap);
  return gap;
}

std::string amountToString(double value) {
  // Written as a negation so that NaN also takes this exit, before the integer cast.
  if (!(std::fabs(value) < 1e13)) return numberToString(value);
  const double hundredths = std::round(value * 100);
  if (hundredths / 100 != value) return numberToString(value);
  const int64_t whole = static_cast<int64_t>(hundredths);
  if (whole == 0) return "0";
  const uint64_t magnitude = static_cast<uint64_t>(whole < 0 ? -whole : whole);
  std::string out = whole < 0 ? "-" : "";
  out += std::to_string(magnitude / 100);
  const int fraction = static_cast<int>(magnitude % 100);
  if (fraction != 0) {
    out += '.';
    out += static_cast<char>('0' + fraction / 10);
    if (fraction % 10 != 0) out += static_cast<char>('0' + fraction % 10);
  }
  return out;
}

}  // namespace orvane::finance
