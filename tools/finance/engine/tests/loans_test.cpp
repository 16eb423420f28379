/*
 * Checks loan schedules, the payment summary, effective rates and borrowing capacity.
 * buildSchedule rounds every amount to the cent and lets the last row close the balance, so the
 * tests compare its rows exactly; groupByYear and the payment summary have to agree with those
 * rows. Effective rates work on unrounded flows instead, solved by Newton's method with bisection
 * as fallback, and are compared within tolerances. Refusals are checked by their error code.
 */
#include "orvane/finance/loans.h"

#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "orvane/common/engine_error.h"
#include "orvane/finance/money.h"

namespace orvane::finance {
namespace {

// Shortens the cases to what varies; insurance and deferral stay at their defaults until a test
// sets them. The rate is in percent a year and periods counts payments, not years.
LoanRequest loan(double capital, double ratePercent, int periods, int perYear = 12, LoanMode mode = LoanMode::annuity) {
  LoanRequest q;
  q.capital = capital;
  q.annualRatePercent = ratePercent;
  q.periods = periods;
  q.perYear = perYear;
  q.mode = mode;
  return q;
}

// Exact equality is intended: amounts already rounded to the cent must be the same doubles as the
// literals, so a leftover of unrounded arithmetic shows up as a failure.
void expectRow(const ScheduleRow& row, double interest, double principal, double due, double rest) {
  EXPECT_EQ(row.interest, interest) << "row " << row.k;
  EXPECT_EQ(row.principal, principal) << "row " << row.k;
  EXPECT_EQ(row.due, due) << "row " << row.k;
  EXPECT_EQ(row.rest, rest) << "row " << row.k;
}

TEST(Schedule, ReferenceLoanClosesToTheCent) {
  // 200 000 at 3 % over 20 years, monthly.
  const Schedule s = buildSchedule(loan(200000, 3, 240));
  EXPECT_EQ(s.rate, 0.0025);
  EXPECT_NEAR(s.theoretical, 1109.1952, 5e-5);
  // The payment is rounded once, then used for the rows. Interest is rounded on the balance before
  // payment: 199 390.80 × 0.0025 = 498.477 gives 498.48 in the second row, and the principal is
  // the rest of 1109.20.
  EXPECT_EQ(s.nominal, 1109.20);
  ASSERT_EQ(s.rows.size(), 240u);
  expectRow(s.rows[0], 500.00, 609.20, 1109.20, 199390.80);
  expectRow(s.rows[1], 498.48, 610.72, 1109.20, 198780.08);
  expectRow(s.rows[239], 2.76, 1104.87, 1107.63, 0);
  EXPECT_EQ(s.totals.interest, 66206.43);
  EXPECT_EQ(s.totals.due, 266206.43);
  EXPECT_EQ(s.totals.principal, 200000);
  // Last payment less the nominal one: 1107.63 − 1109.20. Rounding the payment up by about half a
  // cent 240 times repays slightly too much, which the final row gives back.
  EXPECT_EQ(s.checks.lastGap, -1.57);
  EXPECT_TRUE(s.passed());
}

TEST(Schedule, ModesDeferralAndRateZero) {
  // Rate 0: the payment is capital ÷ periods rounded once; the last row absorbs the rounding.
  const Schedule zero = buildSchedule(loan(1000, 0, 3));
  EXPECT_EQ(zero.nominal, 333.33);
  for (const auto& row : zero.rows) EXPECT_EQ(row.interest, 0);
  // Two payments of 333.33 leave 333.34 to repay.
  expectRow(zero.rows[2], 0, 333.34, 333.34, 0);
  EXPECT_EQ(zero.checks.lastGap, 0.01);
  EXPECT_TRUE(zero.passed());

  // Interest only: interest every period, the whole capital at the last.
  const Schedule bullet = buildSchedule(loan(10000, 6, 4, 4, LoanMode::interestOnly));
  // A quarter's interest is 10 000 × 6 % ÷ 4 = 150; the balance does not move before the last row.
  for (int k = 0; k < 3; ++k) expectRow(bullet.rows[k], 150, 0, 150, 10000);
  expectRow(bullet.rows[3], 150, 10000, 10150, 0);
  EXPECT_TRUE(bullet.passed());

  // Constant principal, 10 000 at 5 % over 12 months: 833.33 a month, 833.37 at the end.
  const Schedule flat = buildSchedule(loan(10000, 5, 12, 12, LoanMode::constantPrincipal));
  expectRow(flat.rows[0], 41.67, 833.33, 875.00, 9166.67);
  // 10 000 − 11 × 833.33 = 833.37. Its interest is 3.47, which makes the 836.84 due.
  EXPECT_EQ(flat.rows[11].principal, 833.37);
  EXPECT_EQ(flat.rows[11].due, 836.84);
  // Payments fall from row to row in this mode, so there is no single nominal payment to report.
  EXPECT_EQ(flat.nominal, 0);
  EXPECT_TRUE(flat.passed());

  // A deferral of the whole term is clamped to periods − 1: the last period repays everything.
  LoanRequest deferredAll = loan(12000, 4, 6);
  // Fractional and beyond the term of 6 periods at once; the result has to be a whole number that
  // leaves one period for repayment.
  deferredAll.deferred = 9.7;
  const Schedule d = buildSchedule(deferredAll);
  EXPECT_EQ(d.deferred, 5);
  for (int k = 0; k < 5; ++k) EXPECT_EQ(d.rows[k].principal, 0);
  // Deferred periods still pay their interest, 12 000 × 4 % ÷ 12 = 40, so nothing is added to the
  // capital.
  expectRow(d.rows[5], 40, 12000, 12040, 0);
  EXPECT_TRUE(d.passed());
}

TEST(Schedule, InsuranceOnTheRemainingBalanceDeclines) {
  LoanRequest q = loan(100000, 2.4, 12);
  q.insurancePercent = 0.36;
  const Schedule initial = buildSchedule(q);
  // The default base is the initial capital, hence a constant 100 000 × 0.36 % ÷ 12 = 30.
  for (const auto& row : initial.rows) EXPECT_EQ(row.insurance, 30);
  q.insuranceBase = InsuranceBase::remaining;
  const Schedule remaining = buildSchedule(q);
  // On the balance before the period's repayment: 100 000 × 0.36 % ÷ 12 for the first row.
  EXPECT_EQ(remaining.rows[0].insurance, 30);
  // The balance left by one row is the base for the next, so the premium must be computed before
  // that row's principal is deducted.
  EXPECT_EQ(remaining.rows[1].insurance, cents(remaining.rows[0].rest * 0.0036 / 12));
  for (size_t k = 1; k < remaining.rows.size(); ++k) EXPECT_LT(remaining.rows[k].insurance, remaining.rows[k - 1].insurance);
  // Insurance is its own column: interest and principal do not change.
  EXPECT_EQ(remaining.totals.interest, initial.totals.interest);
  EXPECT_EQ(remaining.rows[3].total, cents(remaining.rows[3].due + remaining.rows[3].insurance));
}

TEST(Schedule, YearsAreRunningSumsOfTheRows) {
  const Schedule s = buildSchedule(loan(200000, 3, 240));
  const auto years = groupByYear(s.rows, 12);
  ASSERT_EQ(years.size(), 20u);
  double interest = 0;
  // Rounding at each addition keeps binary error from building up, which is what allows the exact
  // comparison with the schedule's total.
  for (const auto& year : years) interest = cents(interest + year.interest);
  EXPECT_EQ(interest, s.totals.interest);
  EXPECT_EQ(years[0].count, 12);
  // Amounts are summed over the year but the balance is not: it is the one left by the year's
  // twelfth row.
  EXPECT_EQ(years[0].rest, s.rows[11].rest);
  EXPECT_EQ(years.back().rest, 0);
}

TEST(Schedule, OutOfBoundsRequestsAreRefusedByCode) {
  // The limits are approached from both sides where it matters. NAN compares false with every
  // bound, so a check that just looks for values below or above the range would let it through.
  // Five payments a year is refused as an unreadable request, not as a range error.
  const struct {
    LoanRequest request;
    const char* code;
  } cases[] = {{loan(0, 3, 12), "loanCapitalOutOfRange"},    {loan(2e12, 3, 12), "loanCapitalOutOfRange"},
               {loan(1000, -1, 12), "loanRateOutOfRange"},    {loan(1000, NAN, 12), "loanRateOutOfRange"},
               {loan(1000, 3, 0), "loanPeriodsOutOfRange"},   {loan(1000, 3, kLoanMaxPeriods + 1), "loanPeriodsOutOfRange"},
               {loan(1000, 3, 12, 5), "loanRequestUnreadable"}};
  for (const auto& c : cases) {
    try {
      buildSchedule(c.request);
      ADD_FAILURE() << c.code;
    } catch (const EngineError& error) {
      EXPECT_EQ(error.code(), c.code);
    }
  }
}

TEST(Payment, TotalsAreTheSchedulesOwn) {
  // The two calls describe the same loan in different units: 20 years here, 240 periods for the
  // schedule.
  const auto payment = nlohmann::json::parse(paymentJson(R"({"capital":200000,"taux":3,"annees":20,"assurance":0.3})"));
  const auto schedule = nlohmann::json::parse(scheduleJson(R"({"capital":200000,"taux":3,"periodes":240})"));
  EXPECT_EQ(payment["payment"], 1109.2);
  EXPECT_EQ(payment["totalInterest"], 66206.43);  // never payment × months − capital (66 206.85)
  EXPECT_EQ(payment["totalInterest"], schedule["totals"]["interest"]);
  EXPECT_DOUBLE_EQ(payment["insurance"].get<double>(), 50);
  EXPECT_DOUBLE_EQ(payment["allIn"].get<double>(), 1159.2);
  // Insurance is 200 000 × 0.3 % ÷ 12 = 50 a month, added to the schedule's own total and not to a
  // multiple of the rounded payment.
  EXPECT_DOUBLE_EQ(payment["totalRepaid"].get<double>(), 266206.43 + 50 * 240);
  ASSERT_EQ(payment["years"].size(), 20u);
  EXPECT_NEAR(payment["years"][19][3].get<double>(), 0, 1e-6);
}

TEST(Rates, EffectiveRateReferences) {
  const EffectiveRates plain = effectiveRates(10000, 10, 12, 12);
  EXPECT_NEAR(plain.payment, 879.1589, 5e-5);
  ASSERT_TRUE(plain.sol);
  EXPECT_NEAR(plain.sol->rate, 0.1 / 12, 1e-12);
  EXPECT_FALSE(plain.sol->bisection);
  // The actuarial rate compounds the period rate, (1 + 0.1 ÷ 12)^12 − 1, while the proportional
  // one multiplies it by 12 and so returns the contract's 10 %.
  EXPECT_NEAR(*plain.actuarial, 0.104713, 5e-7);
  EXPECT_NEAR(*plain.proportional, 0.1, 1e-12);

  const EffectiveRates fees = effectiveRates(10000, 10, 12, 12, 200);
  // Fees of 200 cut the sum received to 9800 while the payments stay the same, which raises the
  // rate that balances the flows.
  EXPECT_NEAR(fees.sol->rate, 0.011530, 5e-6);
  EXPECT_NEAR(*fees.actuarial, 0.14748, 5e-6);
  EXPECT_NEAR(*fees.proportional, 0.13836, 5e-6);
  EXPECT_NEAR(fees.totalCost, 879.1589 * 12 + 200 - 10000, 1e-3);

  const EffectiveRates twelve = effectiveRates(10000, 12, 24, 12);
  EXPECT_NEAR((*twelve.actuarial - *twelve.proportional) * 100, 0.68, 0.005);

  // Upfront fees equal to the capital: nothing is received, no rate cancels the flows.
  const EffectiveRates none = effectiveRates(10000, 10, 12, 12, 10000);
  // The optional results must stay empty here: a first flow of 0 followed by payments of one sign
  // has no root.
  EXPECT_FALSE(none.sol);
  EXPECT_FALSE(none.actuarial);

  // A balloon lowers the payment by its sinking part and is paid with the last flow.
  const EffectiveRates balloon = effectiveRates(10000, 6, 12, 12, 0, 0, 4000);
  EXPECT_NEAR(balloon.flows.back(), -balloon.payment - 4000, 1e-9);
  // Without fees, a balloon changes the timing of repayment but not its cost: the rate is still
  // 0.5 % a month, compounded.
  EXPECT_NEAR(*balloon.actuarial, std::pow(1.005, 12) - 1, 1e-10);
}

TEST(Rates, BisectionTakesOverWhenNewtonStops) {
  // From a guess of 9 the first Newton step leaves the domain (next ≤ −0.999999).
  const std::vector<double> flows{1000, -300, -300, -300, -300};
  // At a rate of 9 the value is about 966.7 and the slope about 3.7, so the step lands near −252,
  // where discounting has no meaning. The normal guess of 0.01 must reach the same root.
  const auto solved = solveRate(flows, 9);
  ASSERT_TRUE(solved);
  EXPECT_TRUE(solved->bisection);
  EXPECT_NEAR(npvFlows(flows, solved->rate), 0, 1e-9);
  EXPECT_NEAR(solved->rate, solveRate(flows, 0.01)->rate, 1e-10);

  // Here Newton wanders for its 80 iterations without converging; a root is bracketed all the same.
  const std::vector<double> wandering{0, -4.7, -0.1, 1.2};
  // With x = 1 + rate, −4.7x² − 0.1x + 1.2 = 0 gives x ≈ 0.4948: the root is near −50.5 %, far
  // from the guess and on the negative side.
  const auto found = solveRate(wandering, 0.01);
  ASSERT_TRUE(found);
  EXPECT_TRUE(found->bisection);
  EXPECT_LT(std::fabs(npvFlows(wandering, found->rate)), 1e-9);
}

TEST(Capacity, TheFormulasOwnFigures) {
  // 3000 a month, 35 %, 3.5 % over 25 years, no insurance: k = 0.0050062357, capital 209 738.43.
  const Capacity c = borrowCapacity(3000, 0, 35, 3.5, 25, 0, 0);
  // 35 % of 3000. The capital follows by division: 1050 ÷ 0.0050062357.
  EXPECT_DOUBLE_EQ(c.maxPayment, 1050);
  EXPECT_NEAR(c.k, 0.0050062357, 5e-11);
  EXPECT_NEAR(c.capital, 209738.43, 0.005);
  const Capacity insured = borrowCapacity(3000, 0, 35, 3.5, 25, 0.34, 20000);
  EXPECT_NEAR(insured.insurance + insured.creditPayment, 1050, 1e-9);
  // Insurance depends on the capital being sought, so it cannot be deducted beforehand: its
  // monthly rate joins k in the divisor, and both parts together use up the 1050.
  EXPECT_NEAR(insured.capital * (insured.k + 0.0034 / 12), 1050, 1e-9);
  EXPECT_NEAR(insured.budget, insured.capital + 20000, 1e-9);
  const Capacity none = borrowCapacity(3000, 1200, 35, 3.5, 25, 0, 0);
  // Existing charges of 1200 exceed the 1050 allowed; the capital is held at 0 and does not turn
  // negative.
  EXPECT_FALSE(none.possible);
  EXPECT_EQ(none.capital, 0);
}

}  // namespace
}  // namespace orvane::finance
