#include "orvane/finance/money.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orvane::finance {
namespace {

TEST(Cents, RoundsHalfTowardPositiveInfinityAfterTheEpsilon) {
  // Expected values are what Math.round((v + Number.EPSILON) * 100) / 100 gives in node.
  const struct {
    double value, expected;
  } cases[] = {{1.005, 1.01},  {2.675, 2.68},   {0.125, 0.13},   {0.015, 0.02},
               {-1.005, -1},   {-2.675, -2.67}, {123456789.125, 123456789.13}, {19.994999, 19.99}};
  for (const auto& c : cases) EXPECT_EQ(cents(c.value), c.expected) << c.value;
  // −0.005 rounds to zero (a negative zero, written "0").
  EXPECT_EQ(cents(-0.005), 0);
  EXPECT_TRUE(std::signbit(cents(-0.005)));
}

}  // namespace
}  // namespace orvane::finance
