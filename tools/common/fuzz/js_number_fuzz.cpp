// Any double's text must read back as the same double, and toFixed must never
// fail or print something that is not a number.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "orvane/common/js_number.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < sizeof(double) + 1) return 0;
  double value;
  std::memcpy(&value, data, sizeof value);
  int digits = data[sizeof(double)] % 101;

  std::string text = orvane::numberToString(value);
  double back = std::strtod(text.c_str(), nullptr);
  if (!(back == value || (std::isnan(back) && std::isnan(value)))) std::abort();

  std::string fixed = orvane::toFixed(value, digits);
  if (std::isfinite(value) && std::fabs(value) < 1e21) {
    double read = std::strtod(fixed.c_str(), nullptr);
    // The fixed text is within half a unit of its last digit of the value.
    if (std::fabs(read - value) > 0.5 * std::pow(10.0, -digits) + std::fabs(value) * 1e-15) std::abort();
  }
  double rounded = orvane::jsRound(value);
  if (std::isfinite(value) && (rounded != std::floor(rounded) || std::fabs(rounded - value) > 0.5)) std::abort();
  return 0;
}
