// Numbers exactly as the pages' JavaScript computes and writes them, so that an
// engine's result never differs from what the same arithmetic gives in a page.
#pragma once

#include <string>

namespace orvane {

// Math.round: the nearest integer, halves toward +infinity; keeps -0 and
// returns -0 for values in [-0.5, 0).
double jsRound(double value);

// String(value) / Number.prototype.toString(): the shortest digits that read
// back as the same double, laid out as JavaScript does ("1e+21", "1e-7",
// "0.000001", "-0" written "0", "NaN", "Infinity").
std::string numberToString(double value);

// Number.prototype.toFixed(digits): the exact value of the double rounded
// half away from zero; values of magnitude >= 1e21 are written as by
// numberToString. Throws std::invalid_argument when digits is outside 0…100.
std::string toFixed(double value, int digits);

}  // namespace orvane
