#include "orvane/finance/money.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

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

TEST(ReadTypedNumber, ReadsWhatUsersTypeInEveryPageLanguage) {
  const struct {
    const char* text;
    double expected;
  } cases[] = {
      {"1234.56", 1234.56},
      {"1 234,56", 1234.56},
      {"1\u00a0234,56", 1234.56},        // no-break space
      {"1\u202f234,56", 1234.56},        // narrow no-break space (French grouping)
      {"1\u2009234\u2007567", 1234567},  // thin and figure spaces
      {"\t12\n", 12},
      {".5", 0.5},
      {"5.", 5},
      {"+5", 5},
      {"-0,5", -0.5},
      {"\u2212" "7", -7},                  // minus sign
      {"\u200e-1234,50", -1234.5},         // left-to-right mark copied from an Arabic page
      {"1e3", 1000},
      {"2,5E-1", 0.25},
      {"\u0661\u066c\u0662\u0663\u0664\u066b\u0665", 1234.5},  // Arabic-Indic digits and separators
      {"\u06f2\u06f0", 20},                                    // extended Arabic-Indic digits
  };
  for (const auto& c : cases) {
    const TypedNumber n = readTypedNumber(c.text);
    EXPECT_EQ(n.state, TypedNumber::State::number) << c.text;
    EXPECT_EQ(n.value, c.expected) << c.text;
  }
}

TEST(ReadTypedNumber, TellsEmptyFromUnreadable) {
  for (const char* text : {"", "   ", "\u00a0\u202f", "\u200f"}) {
    EXPECT_EQ(readTypedNumber(text).state, TypedNumber::State::empty) << text;
  }
  // Only the first comma is a decimal point; no hex, no words, no units,
  // nothing non-finite, no malformed UTF-8.
  for (const char* text : {"1,234,56", "1.234,56", ",", "-", "+", "e5", "1e", "1e+", "0x1A", "Infinity", "NaN",
                           "12 €", "12%", "1e309", "--1", "\xc3", "\xff" "1", "\xe2\x82"}) {
    EXPECT_EQ(readTypedNumber(text).state, TypedNumber::State::unreadable) << text;
  }
}

}  // namespace
}  // namespace orvane::finance
