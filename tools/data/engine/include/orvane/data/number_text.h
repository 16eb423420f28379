// Numbers written in cells, read so that nothing a double cannot hold is
// ever taken for a number: beyond 15 significant digits two different texts
// ("12345678901234567", "12345678901234568") would read as the same double.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvane::data {

// The significant digits every decimal text of that many digits keeps
// through a double (DBL_DIG).
inline constexpr int kExactDigits = 15;

struct PlainDecimal {
  double value = 0;
  int digits = 0;       // every digit written
  int significant = 0;  // digits from the first non-zero one to the last non-zero one
  bool integer = true;  // no decimal mark
};

// "-12", "3.5", "3,5", "+0.25": an optional sign, digits, and optionally one
// point or comma followed by digits. Nothing else (no spaces, exponents,
// groups): those are for the callers that know the column's writing.
std::optional<PlainDecimal> readPlainDecimal(std::string_view text);

// The number of a plain decimal of at most 15 significant digits written as
// JavaScript writes it (String(Number(…))), from its digits: no leading or
// trailing zeros, "0" for zero, "." as the mark. Much cheaper than finding
// the shortest digits of the double, which these digits already are.
std::string plainNumberText(std::string_view text, const PlainDecimal& d);

}  // namespace orvane::data
