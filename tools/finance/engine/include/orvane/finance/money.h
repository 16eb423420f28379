// Money arithmetic shared by the finance tools, on top of the common core's
// rounding to the cent (orvane/common/money.h). Reading what users type is
// the page's work: the engine receives numbers.
#pragma once

#include <string>
#include <vector>

#include "orvane/common/money.h"

namespace orvane::finance {

using orvane::cents;

// Settles rounded values against their exact total: the gap
// cents(exact − sum of the values) goes onto the last value (itself
// rounded again) and is returned, so that the tool shows the adjustment.
// An empty list is left as it is and still returns the gap.
double settle(std::vector<double>& rounded, double exactTotal);

// An amount as JavaScript's String(x) writes it, quickly for the amounts of
// a schedule: a value that is a whole number of cents below 10^13 in size is
// written from its cents (at most 15 digits: the decimal is the shortest that
// reads back, as String(x) gives); any other value by numberToString.
std::string amountToString(double value);

}  // namespace orvane::finance
