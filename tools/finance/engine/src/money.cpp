#include "orvane/finance/money.h"

#include <limits>

#include "orvane/common/js_number.h"

namespace orvane::finance {

double cents(double value) {
  return jsRound((value + std::numeric_limits<double>::epsilon()) * 100) / 100;
}

}  // namespace orvane::finance
