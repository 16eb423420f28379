// Money arithmetic shared by the finance tools, on top of the common core's
// rounding to the cent (orvane/common/money.h). Reading what users type is
// the page's work: the engine receives numbers.
#pragma once

#include <vector>

#include "orvane/common/money.h"

namespace orvane::finance {

using orvane::cents;

// Settles rounded values against their exact total: the gap
// cents(exact − sum of the values) goes onto the last value (itself
// rounded again) and is returned, so that the tool shows the adjustment.
// An empty list is left as it is and still returns the gap.
double settle(std::vector<double>& rounded, double exactTotal);

}  // namespace orvane::finance
