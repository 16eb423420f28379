#include "orvane/common/js_number.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace orvane {

double jsRound(double value) {
  if (!std::isfinite(value) || value == 0) return value;
  // floor(value + 0.5) is wrong for 0.49999999999999994 and for odd integers
  // above 2^52, where the addition itself rounds.
  double floor = std::floor(value);
  double rounded = (value - floor >= 0.5) ? floor + 1 : floor;
  return (rounded == 0 && value < 0) ? -0.0 : rounded;
}

namespace {

// The decimal digits of a positive finite double and its decimal exponent:
// value = 0.d1d2d3… × 10^point.
struct Digits {
  std::string digits;
  int point = 0;
};

// The value written with `precision` significant digits, correctly rounded
// (both glibc and musl print the exact binary value, then round).
Digits roundedDigits(double value, int precision) {
  std::array<char, 40> buffer{};
  std::snprintf(buffer.data(), buffer.size(), "%.*e", precision - 1, value);
  Digits out;
  const char* p = buffer.data();
  for (; *p != 'e'; ++p) {
    if (*p != '.') out.digits.push_back(*p);
  }
  out.point = std::atoi(p + 1) + 1;
  return out;
}

double readBack(const Digits& d) {
  std::string text = "0." + d.digits + "e" + std::to_string(d.point);
  return std::strtod(text.c_str(), nullptr);
}

// The next larger number with the same count of significant digits.
Digits stepUp(Digits d) {
  int i = static_cast<int>(d.digits.size()) - 1;
  while (i >= 0 && d.digits[static_cast<size_t>(i)] == '9') d.digits[static_cast<size_t>(i--)] = '0';
  if (i < 0) {
    d.digits.insert(d.digits.begin(), '1');
    d.digits.pop_back();
    ++d.point;
  } else {
    ++d.digits[static_cast<size_t>(i)];
  }
  return d;
}

// The shortest digits that read back as `value`; among several of that
// length, the one closest to it.
Digits shortestDigits(double value) {
  // With p digits, the correctly rounded p-digit number is the closest one.
  // It can miss the rounding interval just above a power of two, whose lower
  // half is narrower, while the next p-digit number above still reads back.
  auto attempt = [value](int precision, Digits* found) {
    Digits closest = roundedDigits(value, precision);
    if (readBack(closest) == value) {
      *found = closest;
      return true;
    }
    if (readBack(closest) < value) {
      Digits above = stepUp(closest);
      if (readBack(above) == value) {
        *found = above;
        return true;
      }
    }
    return false;
  };
  // Once some precision reads back, every larger one does too, and 17 always
  // does: bisect for the smallest.
  int low = 1, high = 17;
  Digits best;
  while (low < high) {
    int mid = (low + high) / 2;
    if (attempt(mid, &best)) {
      high = mid;
    } else {
      low = mid + 1;
    }
  }
  attempt(high, &best);
  while (best.digits.size() > 1 && best.digits.back() == '0') best.digits.pop_back();
  return best;
}

}  // namespace

std::string numberToString(double value) {
  if (std::isnan(value)) return "NaN";
  if (value == 0) return "0";
  if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
  std::string out = value < 0 ? "-" : "";
  Digits d = shortestDigits(std::fabs(value));
  const int k = static_cast<int>(d.digits.size());
  const int n = d.point;
  if (k <= n && n <= 21) {
    out += d.digits;
    out.append(static_cast<size_t>(n - k), '0');
  } else if (0 < n && n <= 21) {
    out += d.digits.substr(0, static_cast<size_t>(n));
    out += '.';
    out += d.digits.substr(static_cast<size_t>(n));
  } else if (-6 < n && n <= 0) {
    out += "0.";
    out.append(static_cast<size_t>(-n), '0');
    out += d.digits;
  } else {
    out += d.digits[0];
    if (k > 1) {
      out += '.';
      out += d.digits.substr(1);
    }
    out += 'e';
    out += n - 1 >= 0 ? '+' : '-';
    out += std::to_string(std::abs(n - 1));
  }
  return out;
}

std::string toFixed(double value, int digits) {
  if (digits < 0 || digits > 100) throw std::invalid_argument("toFixed() digits argument must be between 0 and 100");
  if (std::isnan(value)) return "NaN";
  if (std::fabs(value) >= 1e21) return numberToString(value);
  const bool negative = value < 0;
  value = std::fabs(value);
  // Enough fraction digits to print the double exactly: a binary fraction
  // with b bits after the point has exactly b decimal digits after it.
  int exponent = value == 0 ? 0 : std::ilogb(value);
  int exactDigits = std::max(0, std::min(1074, 52 - exponent));
  int printed = std::max(exactDigits, digits);
  std::string exact(static_cast<size_t>(printed) + 400, '\0');
  int length = std::snprintf(exact.data(), exact.size(), "%.*f", printed, value);
  exact.resize(static_cast<size_t>(length));

  // Keep `digits` fraction digits, rounding half up on the magnitude (the
  // larger n of two equally close ones).
  size_t dot = exact.find('.');
  std::string kept = dot == std::string::npos ? exact : exact.substr(0, dot) + exact.substr(dot + 1, static_cast<size_t>(digits));
  bool roundUp = dot != std::string::npos && dot + 1 + static_cast<size_t>(digits) < exact.size() &&
                 exact[dot + 1 + static_cast<size_t>(digits)] >= '5';
  if (roundUp) {
    int i = static_cast<int>(kept.size()) - 1;
    while (i >= 0 && kept[static_cast<size_t>(i)] == '9') kept[static_cast<size_t>(i--)] = '0';
    if (i < 0) {
      kept.insert(kept.begin(), '1');
    } else {
      ++kept[static_cast<size_t>(i)];
    }
  }
  std::string out;
  if (digits > 0) {
    size_t integerDigits = kept.size() - static_cast<size_t>(digits);
    out = kept.substr(0, integerDigits) + "." + kept.substr(integerDigits);
  } else {
    out = kept;
  }
  // JavaScript writes the sign of any negative number, even one shown as zero,
  // but not of -0.
  return negative ? "-" + out : out;
}

}  // namespace orvane
