/*
 * Checks late penalties, bill discounting, the aged balance and payment days against figures small
 * enough to redo by hand. The C++ functions are called with typed values, and the JSON calls with
 * French-keyed requests, to check totals, nulls and refusals. Dates are day numbers, so a delay is
 * a plain subtraction. A rate or ratio that cannot be computed comes back as an empty optional, or
 * as null in the JSON.
 */
#include "orvane/finance/receivables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "orvane/common/civil_date.h"
#include "orvane/common/engine_error.h"

namespace orvane::finance {
namespace {

int64_t day(int64_t y, int m, int d) { return daysFromCivil({y, m, d}); }

TEST(LatePenalty, WorkedInvoiceAndTheStartOfLateness) {
  const int64_t asOf = day(2026, 2, 15);
  // 12000 at 12 % over 45 of 365 days is 177.534, rounded to 177.53; the fee of 40 makes 12217.53.
  // dailyCost is not rounded to the cent, hence the tolerance.
  const LateInvoice civil = lateInvoice(12000, asOf - 45, asOf, 12, 365, 40);
  EXPECT_EQ(civil.days, 45);
  EXPECT_DOUBLE_EQ(civil.penalty, 177.53);
  EXPECT_DOUBLE_EQ(civil.total, 12217.53);
  EXPECT_NEAR(civil.dailyCost, 12000 * 0.12 / 365, 1e-12);
  EXPECT_DOUBLE_EQ(lateInvoice(12000, asOf - 45, asOf, 12, 360, 40).penalty, 180.00);
  struct Case { int64_t due; bool nextDay; int64_t days; };
  // With nextDay the count is asOf minus the due date; without it the due day counts too, so an
  // invoice due today is already 1 day late. A due date still ahead gives 0, not a negative count.
  for (const Case& c : std::vector<Case>{{asOf - 1, true, 1}, {asOf - 1, false, 2}, {asOf, true, 0}, {asOf, false, 1}, {asOf + 10, false, 0}})
    EXPECT_EQ(lateInvoice(100, c.due, asOf, 10, 365, 0, c.nextDay).days, c.days) << c.due - asOf << (c.nextDay ? " next day" : " due day");
  // Not yet due: no penalty, no fee, no daily cost.
  const LateInvoice notDue = lateInvoice(12000, asOf + 3, asOf, 12, 365, 40);
  EXPECT_EQ(notDue.days, 0);
  EXPECT_DOUBLE_EQ(notDue.penalty + notDue.fee + notDue.dailyCost, 0);
  EXPECT_DOUBLE_EQ(notDue.total, 12000);
}

TEST(LatePenalty, TheCallSumsToTheCentAndCountsLateInvoices) {
  // Only the first invoice is late, so the fee is charged once: 12500.05 + 177.53 + 40 = 12717.58.
  const auto answer = nlohmann::json::parse(latePenaltyJson(
      R"({"arrete":"2026-02-15","taux":12,"indemnite":40,"factures":[{"montant":12000,"echeance":"2026-01-01"},{"montant":500.05,"echeance":"2026-03-01"}]})"));
  const auto& t = answer["totals"];
  EXPECT_DOUBLE_EQ(t["amount"].get<double>(), 12500.05);
  EXPECT_DOUBLE_EQ(t["penalty"].get<double>(), 177.53);
  EXPECT_DOUBLE_EQ(t["fee"].get<double>(), 40);
  EXPECT_DOUBLE_EQ(t["total"].get<double>(), 12717.58);
  EXPECT_EQ(t["late"], 1);
  for (const char* bad : {R"({"arrete":"2026-02-15","factures":[{"montant":1,"echeance":"bad"}]})", R"({"arrete":"2026-02-15","base":300,"factures":[]})"})
    EXPECT_THROW(latePenaltyJson(bad), EngineError) << bad;
}

TEST(Discounting, WorkedBillMinimumInterestAndEarlyPaymentDiscount) {
  // Interest runs over 60 + 2 bank days: 10000 × 6 % × 62 / 360 = 103.33. VAT applies to the
  // commission alone, 20 % of 15. The real rate uses the 60 days to maturity, not the billed 62:
  // 121.33 / 9878.67 × 360 / 60 = 7.37 %.
  const DiscountedBill bill = discountEffect(10000, 60, 2, 6, 360, 15, 20);
  EXPECT_DOUBLE_EQ(bill.billedDays, 62);
  EXPECT_DOUBLE_EQ(bill.interest, 103.33);
  EXPECT_DOUBLE_EQ(bill.vat, 3.00);
  EXPECT_DOUBLE_EQ(bill.agios, 121.33);
  EXPECT_DOUBLE_EQ(bill.net, 9878.67);
  EXPECT_NEAR(*bill.realRate * 100, 7.37, 0.005);
  // 750 over 100 days at 6 % earns 12.50 of interest: a minimum of 20 charges 20.
  EXPECT_DOUBLE_EQ(discountEffect(750, 100, 0, 6, 360, 0, 0, 20).interest, 20);
  EXPECT_DOUBLE_EQ(discountEffect(750, 100, 0, 6, 360, 0, 0, 0).interest, 12.5);
  EXPECT_NEAR(settlementDiscount(2, 10, 30)->annual * 100, 36.73, 0.005);
  // No rate when no days are gained, when nothing is deducted, or at 100 %, where the amount paid,
  // the divisor, would be zero.
  EXPECT_FALSE(settlementDiscount(2, 30, 30));
  EXPECT_FALSE(settlementDiscount(0, 10, 30));
  EXPECT_FALSE(settlementDiscount(100, 10, 30));
}

TEST(Discounting, BillsAllDueTodayGiveNoRealCostRatherThanAnInfinity) {
  const auto today = nlohmann::json::parse(discountJson(R"({"taux":6,"joursBanque":2,"commission":15,"tva":20,"effets":[{"nominal":1000,"jours":0},{"nominal":500,"jours":0}]})"));
  EXPECT_DOUBLE_EQ(today["totals"]["duration"].get<double>(), 0);
  EXPECT_TRUE(today["totals"]["realRate"].is_null());
  EXPECT_TRUE(today["rows"][0]["realRate"].is_null());
  const auto two = nlohmann::json::parse(discountJson(
      R"({"taux":6,"joursBanque":2,"commission":15,"tva":20,"effets":[{"nominal":10000,"jours":60},{"nominal":5000,"jours":30}],"escompte":{"remise":2,"jourEscompte":10,"jourNormal":30}})"));
  // Weighted by nominal: (10000 × 60 + 5000 × 30) / 15000 = 50.
  EXPECT_DOUBLE_EQ(two["totals"]["duration"].get<double>(), 50);
  const double agios = two["totals"]["agios"].get<double>(), net = two["totals"]["net"].get<double>();
  EXPECT_DOUBLE_EQ(two["totals"]["realRate"].get<double>(), agios / net * 360 / 50);
  EXPECT_NEAR(two["escompte"]["annual"].get<double>(), 0.3673, 0.00005);
}

TEST(AgedBalance, WorkedBalanceBracketsAndConcentration) {
  const int64_t asOf = day(2026, 2, 15);
  const double zero[5] = {0, 0, 0, 0, 0};
  const Aging a = buildAging({{"A", 12000, day(2026, 1, 1)}, {"B", 5000, day(2026, 1, 20)}, {"C", 30000, day(2025, 11, 1)}, {"C", 8000, day(2026, 3, 1)}}, asOf, 30, zero);
  EXPECT_DOUBLE_EQ(a.total, 55000);
  EXPECT_DOUBLE_EQ(a.overdue, 47000);
  // Weighted by overdue amount: (12000 × 45 + 5000 × 26 + 30000 × 106) / 47000. C's invoice not
  // yet due is left out here but counts in its share, 38000 / 55000.
  EXPECT_NEAR(*a.avgAge, 81.91, 0.005);
  EXPECT_NEAR(*a.top1 * 100, 69.09, 0.005);
  EXPECT_EQ(a.clients.front().client, "C");
  // The detail keeps the input order; bracket 0 holds what is not yet due.
  const int expected[] = {2, 1, 4, 0};
  const int64_t days[] = {45, 26, 106, 0};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(a.detail[i].bucket, expected[i]);
    EXPECT_EQ(a.detail[i].days, days[i]);
  }
  EXPECT_TRUE(a.bucketsClose && a.clientsClose);
  EXPECT_DOUBLE_EQ(a.provision, 0);
  // Thirty days late is still in "1 to 30", thirty-one in the next bracket.
  EXPECT_EQ(bucketOf(30, 30), 1);
  EXPECT_EQ(bucketOf(31, 30), 2);
  EXPECT_EQ(bucketOf(91, 30), 4);
  const double rates[5] = {0, 10, 25, 50, 100};
  EXPECT_DOUBLE_EQ(buildAging({{"A", 12000, day(2026, 1, 1)}, {"C", 30000, day(2025, 11, 1)}}, asOf, 30, rates).provision, 3000 + 30000);
}

TEST(PaymentDays, CountBackAgainstTheBalanceSheetRatio) {
  // The first month is used up whole, 31 days; the 50000 left take 50000 / 80000 of the next,
  // 18.75 days.
  const CountBack done = countBack(150000, {{100000, 31}, {80000, 30}});
  EXPECT_DOUBLE_EQ(done.days, 49.75);
  EXPECT_TRUE(done.complete);
  EXPECT_DOUBLE_EQ(*ratioDays(150000, 1000000), 54.75);
  EXPECT_FALSE(ratioDays(1, 0));
  // A month without sales is listed and skipped; sales that do not absorb the receivables leave it incomplete.
  const CountBack short_ = countBack(150000, {{0, 31}, {100000, 30}});
  EXPECT_EQ(short_.steps.size(), 2u);
  EXPECT_DOUBLE_EQ(short_.steps[0].consumed, 0);
  EXPECT_FALSE(short_.complete);
  EXPECT_DOUBLE_EQ(short_.unabsorbed, 50000);
  const auto answer = nlohmann::json::parse(paymentDaysJson(
      R"({"creances":150000,"dettes":90000,"stock":80000,"ventes":1000000,"achats":600000,"cmv":550000,"mois":[{"annee":2025,"mois":12,"ventes":100000},{"annee":2025,"mois":11,"ventes":80000}]})"));
  EXPECT_DOUBLE_EQ(answer["countBack"]["days"].get<double>(), 49.75);
  // Count-back days plus stock days minus supplier days, about 48.09.
  EXPECT_NEAR(answer["cycleCountBack"].get<double>(), 49.75 + 80000.0 / 550000 * 365 - 90000.0 / 600000 * 365, 1e-9);
  // The days of a month come from its year, so February 2024 has 29. Sales of 1000 leave the count
  // incomplete, which makes the cycle null.
  const auto incomplete = nlohmann::json::parse(paymentDaysJson(R"({"creances":150000,"ventes":1000000,"mois":[{"annee":2024,"mois":2,"ventes":1000}]})"));
  EXPECT_EQ(incomplete["countBack"]["steps"][0]["days"], 29);
  EXPECT_TRUE(incomplete["cycleCountBack"].is_null());
}

}  // namespace
}  // namespace orvane::finance
