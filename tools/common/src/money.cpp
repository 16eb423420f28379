#include "orvane/common/money.h"

#include <limits>

#include "orvane/common/js_number.h"

namespace orvane {

double cents(double value) {
  // + 0.0 turns a negative zero into +0 (IEEE: −0 + +0 = +0).
  return jsRound((value + std::numeric_limits<double>::epsilon()) * 100) / 100 + 0.0;
}

}  // namespace orvane
