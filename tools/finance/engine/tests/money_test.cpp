#include "orvane/finance/money.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "orvane/common/js_number.h"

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

TEST(AmountToString, WritesWhatNumberToStringWrites) {
  // Amounts to the cent over the whole range of loans, with their edges, and values that are not cents.
  std::vector<double> values{0, -0.0, 0.01, -0.01, 0.1, 0.3, 1.005, 609.2, 1109.2, -1.57, 199390.8, 66206.43, 999999999999.99,
                             9999999999999.99, 1e13, 1.5e-7, 1.0 / 3, 123.456, 1e21};
  uint64_t seed = 42;
  for (int i = 0; i < 200000; ++i) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    const int64_t k = static_cast<int64_t>(seed >> 20) % 100000000000000LL - 50000000000000LL;
    values.push_back(cents(static_cast<double>(k) / 100));
  }
  for (double value : values) ASSERT_EQ(amountToString(value), numberToString(value)) << value;
}

}  // namespace
}  // namespace orvane::finance
