/*
 * Checks depreciation schedules against plans worked out by hand. buildDepreciation returns an
 * optional plan whose rows carry the annuity, rate and net book value, and the tests compare whole
 * series of annuities before looking at single rows. The JSON call is tested last, for its null
 * plan, its method names and its refusals. Dates travel as day numbers, and the first month of the
 * fiscal year counts from 0.
 */
#include "orvane/finance/depreciation.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "orvane/common/civil_date.h"
#include "orvane/common/engine_error.h"

namespace orvane::finance {
namespace {

int64_t day(int64_t y, int m, int d) { return daysFromCivil({y, m, d}); }

// Pulls out the annuity column so that a plan can be compared in one exact vector comparison,
// which also checks the number of rows.
std::vector<double> annuities(const DepreciationPlan& plan) {
  std::vector<double> out;
  for (const auto& row : plan.rows) out.push_back(row.annuity);
  return out;
}

TEST(DepreciationPlan, WorkedPlansOfEachMethod) {
  // firstMonth is 0 for January and 6 for July; firstLabel is the calendar year in which the first
  // fiscal year opens, which may precede the service date.
  struct Case { const char* name; DepreciationMode mode; double coefficient; int64_t service; int firstMonth; std::vector<double> annuities; int firstLabel; };
  const std::vector<Case> cases{
      {"straight-line from 1 April, calendar year", DepreciationMode::straightLine, 1, day(2026, 4, 1), 0, {1808.22, 2400, 2400, 2400, 2400, 591.78}, 2026},
      {"declining 1.75 from 1 January, switch at 50 %", DepreciationMode::decliningBalance, 1.75, day(2026, 1, 1), 0, {4200, 2730, 1774.50, 1647.75, 1647.75}, 2026},
      {"straight-line from 1 January: five full years", DepreciationMode::straightLine, 1, day(2026, 1, 1), 0, {2400, 2400, 2400, 2400, 2400}, 2026},
      // Fiscal year from July: a service in March 2026 belongs to the one opened in July 2025; 4 whole months left,
      // then the switch once 1 ÷ 2.67 remaining years beats 35 %, the last exercise on the 8 months left.
      {"declining, fiscal year from July", DepreciationMode::decliningBalance, 1.75, day(2026, 3, 15), 6, {1400, 3710, 2411.50, 1679.44, 1679.44, 1119.62}, 2025},
  };
  // Straight-line is prorated by days: 1 April to 31 December is 275 days, so 2400 × 275 ÷ 365 =
  // 1808.22, and the sixth row takes the remaining 591.78. Declining uses 20 % × 1.75 = 35 % of
  // the book value, prorated by months: 12 000 × 35 % × 4 ÷ 12 = 1400 in the July case.
  for (const Case& c : cases) {
    const auto plan = buildDepreciation(12000, 0, 5, c.mode, c.coefficient, c.service, c.firstMonth);
    ASSERT_TRUE(plan) << c.name;
    EXPECT_EQ(annuities(*plan), c.annuities) << c.name;
    EXPECT_EQ(plan->rows.front().label, c.firstLabel) << c.name;
    EXPECT_DOUBLE_EQ(plan->total, 12000) << c.name;
    // Annuities are rounded to the cent, so the last row has to absorb the difference: in the July
    // case 4478.50 × 8 ÷ 32 is 1119.625, and 1119.62 is what closes the plan.
    EXPECT_TRUE(plan->totalMatches && plan->closesAtResidual) << c.name;
  }
}

TEST(DepreciationPlan, TheSwitchRowAndTheYearsDigits) {
  const auto declining = buildDepreciation(12000, 0, 5, DepreciationMode::decliningBalance, 1.75, day(2026, 1, 1), 0);
  ASSERT_TRUE(declining);
  // With three years left, 1 ÷ 3 is still below 35 %, so the third row stays declining. With two
  // left, 50 % wins: 3295.50 ÷ 2 = 1647.75.
  EXPECT_FALSE(declining->rows[2].switched);
  EXPECT_TRUE(declining->rows[3].switched);
  EXPECT_EQ(declining->rows[3].method, RowMethod::switched);
  EXPECT_DOUBLE_EQ(declining->rows[3].methodRate, 50);
  // The flag marks just the row where the change happens, not the rows that follow it.
  EXPECT_FALSE(declining->rows[4].switched);
  const auto digits = buildDepreciation(10000, 0, 4, DepreciationMode::yearsDigits, 1, day(2026, 6, 1), 0);
  ASSERT_TRUE(digits);
  ASSERT_EQ(digits->rows.size(), 4u);
  // Four years give 4 + 3 + 2 + 1 = 10 as denominator. The June service date does not prorate
  // anything: there are four rows, with no fifth for the missing months.
  const double rates[] = {40, 30, 20, 10};
  for (int k = 0; k < 4; ++k) {
    EXPECT_DOUBLE_EQ(digits->rows[k].rate, rates[k]);
    EXPECT_EQ(digits->rows[k].denominator, 10);
  }
  // A residual value: the last net book value is exactly it, and the base is value − residual.
  const auto residual = buildDepreciation(1000, 100.1, 3, DepreciationMode::yearsDigits, 1, day(2026, 1, 1), 0);
  ASSERT_TRUE(residual);
  EXPECT_DOUBLE_EQ(residual->base, 899.9);
  EXPECT_DOUBLE_EQ(residual->rows.back().nbv, 100.1);
  EXPECT_TRUE(residual->totalMatches && residual->closesAtResidual);
}

TEST(DepreciationPlan, NoPlanWithoutBaseOrDurationAndBadRequestsRefused) {
  // A residual equal to the value leaves a base of 0; that and a duration of 0 yield an empty
  // optional, not an error.
  EXPECT_FALSE(buildDepreciation(1000, 1000, 5, DepreciationMode::straightLine, 1, day(2026, 1, 1), 0));
  EXPECT_FALSE(buildDepreciation(1000, 0, 0, DepreciationMode::straightLine, 1, day(2026, 1, 1), 0));
  // A residual above the value is treated as a plan that does not exist, so the caller receives
  // null and no exception.
  EXPECT_EQ(depreciationJson(R"({"valeur":1000,"residuel":2000,"annees":5,"miseEnService":"2026-01-01"})"), R"({"plan":null})");
  const auto answer = nlohmann::json::parse(depreciationJson(R"({"valeur":12000,"annees":5,"mode":"degressif","coefficient":1.75,"miseEnService":"2026-01-01"})"));
  EXPECT_EQ(answer["plan"]["rows"][3]["method"], "bascule");
  // 30 February has the right format but is no calendar day, and premierMois 12 is past December
  // because months count from 0.
  for (const char* bad : {R"({"valeur":1000,"annees":5,"miseEnService":"2026-02-30"})", R"({"valeur":1000,"annees":5,"mode":"autre","miseEnService":"2026-01-01"})",
                          R"({"valeur":1000,"annees":5,"premierMois":12,"miseEnService":"2026-01-01"})"})
    EXPECT_THROW(depreciationJson(bad), EngineError) << bad;
}

}  // namespace
}  // namespace orvane::finance
