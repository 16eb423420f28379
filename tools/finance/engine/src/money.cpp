#include "orvane/finance/money.h"

namespace orvane::finance {

double settle(std::vector<double>& rounded, double exactTotal) {
  double sum = 0;
  for (double value : rounded) sum += value;
  const double gap = cents(exactTotal - sum);
  if (!rounded.empty() && gap != 0) rounded.back() = cents(rounded.back() + gap);
  return gap;
}

}  // namespace orvane::finance
