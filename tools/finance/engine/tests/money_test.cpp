#include "orvane/finance/money.h"

#include <gtest/gtest.h>

namespace orvane::finance {
namespace {

TEST(Settle, PutsTheRoundingGapOnTheLastValue) {
  std::vector<double> thirds{33.33, 33.33, 33.33};
  EXPECT_EQ(settle(thirds, 100), 0.01);
  EXPECT_EQ(thirds, (std::vector<double>{33.33, 33.33, 33.34}));
  std::vector<double> exact{10.5, 20.25};
  EXPECT_EQ(settle(exact, 30.75), 0);
  EXPECT_EQ(exact, (std::vector<double>{10.5, 20.25}));
  std::vector<double> over{0.34, 0.34, 0.34};
  EXPECT_EQ(settle(over, 1), -0.02);
  EXPECT_EQ(over.back(), 0.32);
  // An empty list returns the gap and changes nothing.
  std::vector<double> empty;
  EXPECT_EQ(settle(empty, 12.5), 12.5);
  EXPECT_TRUE(empty.empty());
}

}  // namespace
}  // namespace orvane::finance
