#include "orvane/common/money.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orvane {
namespace {

TEST(Cents, RoundsHalfTowardPositiveInfinityAfterTheEpsilon) {
  // Expected values are what Math.round((v + Number.EPSILON) * 100) / 100 gives in node.
  const struct {
    double value, expected;
  } cases[] = {{1.005, 1.01},  {2.675, 2.68},   {0.125, 0.13},   {0.015, 0.02},
               {-1.005, -1},   {-2.675, -2.67}, {123456789.125, 123456789.13}, {19.994999, 19.99}};
  for (const auto& c : cases) EXPECT_EQ(cents(c.value), c.expected) << c.value;
}

TEST(Cents, ZeroIsNeverNegative) {
  // Math.round gives −0 for −0.005 and for −0 itself; a shown amount must not read "-0".
  for (double value : {-0.005, -0.0, -0.001, 0.0}) {
    EXPECT_EQ(cents(value), 0) << value;
    EXPECT_FALSE(std::signbit(cents(value))) << value;
  }
}

}  // namespace
}  // namespace orvane
