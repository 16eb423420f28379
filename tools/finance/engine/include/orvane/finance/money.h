// Money arithmetic shared by the finance tools: rounding to the cent for
// display, and reading the amounts and rates users type.
#pragma once

#include <optional>
#include <string_view>

namespace orvane::finance {

// Rounding to the cent, as every finance page shows money: add the machine
// epsilon (2^-52), multiply by 100, round half toward +infinity (Math.round),
// divide by 100. 1.005 → 1.01, 2.675 → 2.68, −0.005 → 0.
double cents(double value);

// What the user typed in a number field.
struct TypedNumber {
  enum class State { empty, unreadable, number };
  State state = State::empty;
  double value = 0;
};

// Reads a typed number the way the finance fields do: every whitespace
// character (the no-break, narrow no-break, thin and figure spaces included)
// and direction mark is removed, Arabic-Indic digits and separators become
// Latin ones, U+2212 becomes "-", then the first comma becomes the decimal
// point. What remains must be a plain decimal number (optional sign, digits,
// optional fraction, optional exponent) whose value is finite.
// "1 234,56" → 1234.56; "1,234,56" → unreadable; "" or spaces → empty.
TypedNumber readTypedNumber(std::string_view text);

}  // namespace orvane::finance
