/*
 * Checks project appraisal and compound interest against figures that can be recomputed by hand.
 * appraise takes dated flows, the first at period 0, and a rate as a fraction; it returns present
 * values, paybacks and the internal rates found. A single sign change gets a search over the whole
 * range, while several are scanned within bounds. The JSON call takes its rate in percent, as
 * compound does.
 */
#include "orvane/finance/investment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "orvane/common/engine_error.h"

namespace orvane::finance {
namespace {

// One outflow, then four equal inflows: a single sign change, so one internal rate.
const std::vector<double> kProject{-10000, 3000, 3000, 3000, 3000};

TEST(Appraisal, TheProjectAtEightPercentDestroysValue) {
  const Appraisal a = appraise(kProject, 0.08);
  // The inflows are worth 9936.38 at 8 %, short of 10 000 by 63.62. The profitability index is the
  // same comparison as a ratio, 0.9936.
  EXPECT_NEAR(a.npv, -63.62, 0.005);
  EXPECT_NEAR(*a.profitability, 0.9936, 0.00005);
  ASSERT_EQ(a.roots.size(), 1u);
  EXPECT_NEAR(*a.irr * 100, 7.714, 0.0005);
  EXPECT_NEAR(npv(kProject, *a.irr), 0, 1e-6);
  // Interpolated within the fourth period: 10 000 ÷ 3000 = 3.33. Discounted inflows never reach 10
  // 000, so the other payback is absent.
  EXPECT_NEAR(*a.paybackSimple, 3.3333333, 1e-6);
  EXPECT_FALSE(a.paybackDiscounted.has_value());
  EXPECT_NEAR(a.pvIn - a.pvOut, a.npv, 1e-9);
}

TEST(Appraisal, OneSignChangeAlwaysHasItsRateEvenOutsideTheScannedRange) {
  struct Case { std::vector<double> flows; double rate; };
  // The flows include a leading zero, which is not a sign change, and an inflow followed by an
  // outflow. For {0, −50, 0, 200}, 50 × (1 + r)² = 200 gives r = 1.
  for (const Case& c : std::vector<Case>{{{-100, 1600}, 15}, {{-100, 5}, -0.95}, {{-100, 0, 0, 133.1}, 0.1}, {{-100, 110}, 0.1},
                                         {{0, -50, 0, 200}, 1}, {{100, -300}, 2}, {{-1, 1e6}, 1e6 - 1}}) {
    const Appraisal a = appraise(c.flows, 0.05);
    EXPECT_TRUE(a.wholeRange);
    ASSERT_TRUE(a.irr.has_value()) << c.flows.back();
    // The tolerance grows with the rate, since a fixed 1e-9 would be too strict for a rate near
    // one million.
    EXPECT_NEAR(*a.irr, c.rate, 1e-9 * std::max(1.0, std::fabs(c.rate))) << c.flows.back();
  }
  // The scan over −90 % … +1 000 % alone finds neither.
  EXPECT_TRUE(allIrr({-100, 1600}).empty());
  EXPECT_TRUE(allIrr({-100, 5}).empty());
}

TEST(Appraisal, SeveralSignChangesAreScannedAndEveryRootListed) {
  const Appraisal two = appraise({-100, 230, -132}, 0.05);
  EXPECT_EQ(two.changes, 2);
  EXPECT_FALSE(two.wholeRange);
  // With x = 1 + r, 100x² − 230x + 132 = 0 has the solutions 1.1 and 1.2. Roots are listed in
  // ascending order, and irr stays empty because neither can be preferred.
  ASSERT_EQ(two.roots.size(), 2u);
  EXPECT_NEAR(two.roots[0], 0.10, 1e-10);
  EXPECT_NEAR(two.roots[1], 0.20, 1e-10);
  EXPECT_FALSE(two.irr.has_value());
  // Two changes and no real root at all: nothing found, and no rate claimed.
  const Appraisal none = appraise({-100, 150, -100}, 0.05);
  // 100x² − 150x + 100 has a negative discriminant, so no rate brings the value to 0.
  EXPECT_EQ(none.changes, 2);
  EXPECT_TRUE(none.roots.empty());
  // A single sign: no root, and no profitability index without outflows.
  const Appraisal positive = appraise({0, 3000, 3000}, 0.08);
  EXPECT_EQ(positive.changes, 0);
  EXPECT_TRUE(positive.roots.empty());
  EXPECT_FALSE(positive.profitability.has_value());
}

TEST(Appraisal, TheCallWritesTheTableAndRefusesBadRequests) {
  const auto answer = nlohmann::json::parse(appraisalJson(R"({"flux":[-10000,3000,3000,3000,3000],"taux":8})"));
  EXPECT_EQ(answer["rows"].size(), 5u);
  // Column 2 of a row is the discount factor and column 5 the running discounted total, which
  // therefore ends on the net present value.
  EXPECT_NEAR(answer["rows"][4][2].get<double>(), 1 / std::pow(1.08, 4), 1e-15);
  EXPECT_NEAR(answer["rows"][4][5].get<double>(), answer["npv"].get<double>(), 1e-9);
  EXPECT_DOUBLE_EQ(answer["sum"].get<double>(), 2000);
  EXPECT_TRUE(answer["paybackDiscounted"].is_null());
  EXPECT_LT(std::fabs(answer["residual"].get<double>()), 1e-6);
  // A lone flow is refused, and so is a rate of −100 %, where 1 + r is 0 and discounting would
  // divide by it.
  for (const char* bad : {R"({"flux":[-100],"taux":8})", R"({"flux":[-100,50],"taux":-100})", R"({"flux":[-100,"x"],"taux":8})", "[]"})
    EXPECT_THROW(appraisalJson(bad), EngineError) << bad;
}

TEST(CompoundInterest, CapitalAloneAndWithMonthlyDeposits) {
  const CompoundGrowth plain = compound(10000, 0, 4, 10);
  EXPECT_EQ(plain.months, 120);
  // Interest compounds monthly at 4 % ÷ 12, giving 10 000 × (1 + 0.04 ÷ 12)^120.
  EXPECT_NEAR(plain.final, 14908.33, 0.005);
  ASSERT_EQ(plain.lines.size(), 10u);
  EXPECT_NEAR(plain.lines.back().balance, plain.final, 1e-6);
  // Deposits at the end of each month: the closed form and the month-by-month listing agree.
  const CompoundGrowth deposits = compound(10000, 100, 4, 10);
  EXPECT_NEAR(deposits.fromDeposits, 100 * (std::pow(1 + 0.04 / 12, 120) - 1) / (0.04 / 12), 1e-9);
  EXPECT_NEAR(deposits.lines.back().balance, deposits.final, 1e-6);
  // Capital plus deposits without interest: 10 000 + 120 × 100.
  EXPECT_DOUBLE_EQ(deposits.contributed, 22000);
  // At 0 % the deposits add up; a partial last year gets its own line.
  const CompoundGrowth zero = compound(0, 50, 0, 1.5);
  // The closed form divides by the monthly rate and cannot serve at 0 %; 18 deposits of 50 make
  // 900. The lines stand at months 12 and 18.
  EXPECT_DOUBLE_EQ(zero.final, 900);
  ASSERT_EQ(zero.lines.size(), 2u);
  EXPECT_EQ(zero.lines[1].month, 18);
}

}  // namespace
}  // namespace orvane::finance
