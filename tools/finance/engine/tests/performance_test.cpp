/*
 * Checks payroll, break-even, working capital, balance sheet ratios and selling prices, mostly
 * with one worked example for each calculation followed by its limits. The calculations take plain
 * structs, in which omitted fields keep their defaults, and return optionals where a denominator
 * may be 0, so that a missing figure is never shown as 0 or infinity. The JSON calls turn those
 * empty optionals into null and report unreadable requests with one common code.
 */
#include "orvane/finance/performance.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "orvane/common/engine_error.h"

namespace orvane::finance {
namespace {

TEST(Payroll, WorkedReferenceAndNoLine) {
  PayrollInput in;
  in.gross = 3000;
  // The first flag marks an employer contribution, the second a fixed amount instead of a
  // percentage of the gross. Here that is 22 % for the employee and 42 % for the employer.
  in.lines = {{false, false, 22}, {true, false, 42}};
  in.taxRate = 10;
  const Payroll r = payroll(in);
  EXPECT_DOUBLE_EQ(r.employee, 660);
  EXPECT_DOUBLE_EQ(r.netBeforeTax, 2340);
  // By default the tax applies to what remains after employee contributions: 10 % of 2340.
  EXPECT_DOUBLE_EQ(r.tax, 234);
  EXPECT_DOUBLE_EQ(r.net, 2106);
  EXPECT_DOUBLE_EQ(r.employer, 1260);
  EXPECT_DOUBLE_EQ(r.cost, 4260);
  EXPECT_NEAR(*r.employerRate, 42, 1e-12);
  EXPECT_NEAR(*r.totalRate, 64, 1e-12);
  // 4260 over the default monthly hours, about 151.67.
  EXPECT_NEAR(*r.hourlyCost, 28.0873, 1e-4);  // shown 28.09
  EXPECT_DOUBLE_EQ(r.annualCost, 51120);
  EXPECT_DOUBLE_EQ(r.annualNet, 25272);
  // On the gross, with a fixed amount and additions.
  in.taxOnGross = true;
  in.lines.push_back({false, true, 12.5});
  in.additions = 100;
  const Payroll onGross = payroll(in);
  EXPECT_DOUBLE_EQ(onGross.tax, 300);
  EXPECT_DOUBLE_EQ(onGross.net, 3000 - 672.5 - 300 + 100);

  const Payroll none = payroll({.gross = 3000});
  EXPECT_DOUBLE_EQ(none.net, 3000);
  // With a gross but no contributions the rate is a real 0, unlike the case below, where it cannot
  // be computed.
  EXPECT_DOUBLE_EQ(*none.employerRate, 0);
  // No gross and no hours: no rate and no hourly cost, never an infinity.
  const Payroll empty = payroll({.gross = 0, .hours = 0});
  EXPECT_FALSE(empty.employerRate);
  EXPECT_FALSE(empty.hourlyCost);
  EXPECT_FALSE(empty.netShare);
}

TEST(BreakEven, WorkedReferenceSensitivityAndZeroResult) {
  // Designated initialisers must follow the declaration order of the struct, so reordering its
  // fields breaks these calls.
  const auto r = breakEven({.revenue = 500000, .variable = 300000, .fixed = 150000});
  ASSERT_TRUE(r);
  EXPECT_DOUBLE_EQ(r->margin, 200000);
  EXPECT_DOUBLE_EQ(r->marginRate, 40);
  // Fixed costs over the margin rate: 150 000 ÷ 40 %.
  EXPECT_DOUBLE_EQ(*r->breakEvenRevenue, 375000);
  EXPECT_DOUBLE_EQ(r->result, 50000);
  // Days are counted on a 360-day year: 375 000 ÷ 500 000 × 360.
  EXPECT_DOUBLE_EQ(*r->breakEvenDay, 270);
  EXPECT_DOUBLE_EQ(*r->safetyMargin, 125000);
  EXPECT_DOUBLE_EQ(*r->safetyIndex, 25);
  // Margin over result, 200 000 ÷ 50 000. The sensitivity rows confirm it: a change in revenue
  // moves the result four times as much, as fixed costs stay put.
  EXPECT_DOUBLE_EQ(*r->leverage, 4);
  ASSERT_EQ(r->sensitivity.size(), 7u);
  EXPECT_EQ(r->sensitivity[2].change, -10);
  // Variable costs follow revenue: 450 000 × 40 % − 150 000 = 30 000, down from 50 000.
  EXPECT_NEAR(r->sensitivity[2].result, 30000, 1e-6);
  EXPECT_NEAR(*r->sensitivity[2].resultChange, -40, 1e-9);  // −10 % of revenue removes 40 % of the result
  EXPECT_NEAR(*r->sensitivity[6].resultChange, 120, 1e-9);
  // Variable costs as a rate, and per unit.
  const auto rated = breakEven({.revenue = 500000, .variable = 60, .variableIsRate = true, .fixed = 150000, .price = 50, .unitCost = 30});
  // variable now holds 60 %, and the result gives it back as an amount. The unit figures are
  // independent of revenue: 150 000 ÷ (50 − 30) = 7500 units.
  EXPECT_DOUBLE_EQ(rated->variable, 300000);
  EXPECT_DOUBLE_EQ(*rated->unitMargin, 20);
  EXPECT_DOUBLE_EQ(*rated->breakEvenUnits, 7500);
  // A result of exactly 0: leverage undefined, safety margin 0.
  const auto even = breakEven({.revenue = 500000, .variable = 300000, .fixed = 200000});
  EXPECT_FALSE(even->leverage);
  EXPECT_DOUBLE_EQ(*even->safetyMargin, 0);
  // A relative change from a result of 0 would divide by it, so the column is empty for the same
  // reason as the leverage.
  EXPECT_FALSE(even->sensitivity[0].resultChange);
  // No margin: no break-even at all; no revenue: nothing.
  const auto loss = breakEven({.revenue = 100, .variable = 120, .fixed = 10});
  EXPECT_FALSE(loss->breakEvenRevenue);
  EXPECT_FALSE(loss->breakEvenDay);
  EXPECT_FALSE(breakEven({.revenue = 0, .variable = 1, .fixed = 1}));
}

TEST(WorkingCapital, WorkedReferenceAndTheCashIdentity) {
  const WorkingCapital r = workingCapital({.stocks = 80000, .receivables = 150000, .otherReceivables = 10000, .payables = 90000,
                                           .taxSocial = 30000, .permanentCapital = 350000, .fixedAssets = 260000, .overdrafts = 30000,
                                           .revenue = 1000000});
  // Stocks and receivables less payables and tax and social debts: 240 000 − 120 000.
  EXPECT_DOUBLE_EQ(r.operatingNeed, 120000);
  EXPECT_NEAR(*r.operatingDays, 43.2, 1e-9);
  EXPECT_DOUBLE_EQ(r.workingCapital, 90000);
  // Net cash is reached by two routes: working capital less need, 90 000 − 120 000, and cash less
  // overdrafts, 0 − 30 000. gap is their difference, so it reveals inputs that do not balance.
  EXPECT_DOUBLE_EQ(r.netCash, -30000);
  EXPECT_DOUBLE_EQ(r.observedCash, -30000);
  EXPECT_DOUBLE_EQ(r.gap, 0);
  // 150 000 ÷ 1 000 000 × 360, on revenue as entered, with no VAT added.
  EXPECT_NEAR(*r.receivableDays, 54, 1e-9);
  EXPECT_FALSE(workingCapital({.stocks = 1}).stockDays);  // no revenue: no days
}

TEST(BalanceRatios, TotalsRatiosAndZeroDenominators) {
  const Balance r = analyse({.fixedAssets = 500, .stocks = 100, .receivables = 200, .otherReceivables = 50, .cash = 150,
                             .equity = 400, .provisions = 50, .longDebt = 250, .shortDebt = 50, .payables = 180, .taxSocial = 60,
                             .otherDebts = 10, .revenue = 2000, .ebitda = 200, .operatingResult = 120, .netResult = 60,
                             .interest = 15, .costOfSales = 900});
  EXPECT_DOUBLE_EQ(r.assets, 1000);
  // Adds bank debt to operating debts: 50 + 180 + 60 + 10.
  EXPECT_DOUBLE_EQ(r.shortTermDebt, 300);
  EXPECT_DOUBLE_EQ(r.liabilities, 1000);
  EXPECT_DOUBLE_EQ(r.gap, 0);
  EXPECT_DOUBLE_EQ(r.workingCapital, 200);
  // Bank debt is left out of the need: 350 of stocks and receivables less 250 of operating debts.
  // The 50 counts in observed cash instead, 150 − 50.
  EXPECT_DOUBLE_EQ(r.need, 100);
  EXPECT_DOUBLE_EQ(r.netCash, 100);
  EXPECT_DOUBLE_EQ(r.observedCash, 100);  // the identity holds on a balanced sheet
  // Long and short financial debt less cash: 250 + 50 − 150.
  EXPECT_DOUBLE_EQ(r.netDebt, 150);
  EXPECT_DOUBLE_EQ(r.capitalEmployed, 600);
  // Order matters, since the loop compares by position. Units are mixed: some ratios are
  // multiples, such as gearing at 150 ÷ 400 = 0.375, others percentages, such as equityRatio at
  // 40.
  const std::vector<std::pair<const char*, double>> expected = {
      {"currentRatio", 500.0 / 300}, {"quickRatio", 400.0 / 300}, {"cashRatio", 0.5}, {"equityRatio", 40},
      {"gearing", 0.375}, {"solvency", 1000.0 / 550}, {"fixedAssetCover", 1.4}, {"repaymentCapacity", 0.75},
      {"interestCover", 8}, {"operatingMargin", 6}, {"ebitdaMargin", 10}, {"returnOnEquity", 15},
      {"returnOnCapital", 20}, {"assetTurnover", 2}, {"stockTurnover", 9}, {"needWeight", 5}};
  ASSERT_EQ(r.ratios.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    // The codes are C strings, so the text has to be compared; plain equality would compare
    // addresses.
    EXPECT_STREQ(r.ratios[i].code, expected[i].first);
    EXPECT_NEAR(*r.ratios[i].value, expected[i].second, 1e-12) << expected[i].first;
  }
  // An empty balance sheet: every ratio absent, none infinite.
  for (const Ratio& ratio : analyse({}).ratios) EXPECT_FALSE(ratio.value) << ratio.code;
  // Assets without any liabilities: the imbalance is reported in full as assets less liabilities,
  // and not refused.
  EXPECT_DOUBLE_EQ(analyse({.fixedAssets = 10}).gap, 10);
}

TEST(MarginPrice, MarginRateAndMarkupKeptApart) {
  const MarginPrice fromPrice = marginPrice({.cost = 40, .from = PriceFrom::price, .value = 100, .vatRate = 20, .fixedCosts = 12000});
  EXPECT_DOUBLE_EQ(*fromPrice.margin, 60);
  // The same margin of 60 on two bases: 60 % of the price of 100, but 150 % of the cost of 40.
  EXPECT_DOUBLE_EQ(*fromPrice.marginRate, 60);
  EXPECT_DOUBLE_EQ(*fromPrice.markup, 150);
  EXPECT_DOUBLE_EQ(*fromPrice.coefficient, 2.5);
  EXPECT_DOUBLE_EQ(*fromPrice.priceWithVat, 120);
  // Fixed costs over the unit margin before VAT, 12 000 ÷ 60.
  EXPECT_DOUBLE_EQ(*fromPrice.breakEvenUnits, 200);
  EXPECT_FALSE(fromPrice.wrongPrice);
  // Aiming at a 60 % margin rate gives 100; the common 40 × 1.60 = 64 yields only 37.50 %.
  const MarginPrice target = marginPrice({.cost = 40, .from = PriceFrom::marginRate, .value = 60});
  // The price is 40 ÷ (1 − 0.60). The mistaken figure treats the rate as a markup: (64 − 40) ÷ 64
  // = 37.5 %. It is given when the price is sought from a margin rate, and absent when the price
  // is the input.
  EXPECT_NEAR(*target.price, 100, 1e-12);
  EXPECT_NEAR(*target.wrongPrice, 64, 1e-12);
  EXPECT_NEAR(*target.wrongMarginRate, 37.5, 1e-12);
  EXPECT_NEAR(*marginPrice({.cost = 40, .from = PriceFrom::markup, .value = 150}).price, 100, 1e-12);
  EXPECT_DOUBLE_EQ(*marginPrice({.cost = 40, .from = PriceFrom::coefficient, .value = 2.5}).price, 100);
  // A margin rate of 100 % or more has no price; a cost of 0 has no markup.
  EXPECT_FALSE(marginPrice({.cost = 40, .from = PriceFrom::marginRate, .value = 100}).price);
  const MarginPrice free = marginPrice({.cost = 0, .from = PriceFrom::price, .value = 10});
  EXPECT_FALSE(free.markup);
  EXPECT_FALSE(free.coefficient);
}

TEST(PerformanceJson, AnswersWithNullsAndRefusesOtherShapes) {
  const auto payrollAnswer = nlohmann::json::parse(payrollJson(
      R"({"brut":3000,"lignes":[{"cote":"sal","base":"brut","valeur":22},{"cote":"pat","base":"brut","valeur":42}],"impot":10})"));
  // Amounts come back in the order of the request's lines, employee and employer mixed.
  EXPECT_EQ(payrollAnswer["lignes"], nlohmann::json::parse("[660,1260]"));
  EXPECT_EQ(payrollAnswer["coutAnnuel"], 51120);
  EXPECT_EQ(breakEvenJson(R"({"ca":0,"variables":0,"fixes":0})"), "null");
  const auto even = nlohmann::json::parse(breakEvenJson(R"({"ca":500000,"variables":300000,"fixes":200000})"));
  EXPECT_TRUE(even["levier"].is_null());
  // The columns are change, revenue, margin, result and change in result. 450 000 × 40 % = 180
  // 000, less 200 000 gives −20 000; the last is null because the starting result is 0.
  EXPECT_EQ(even["sensibilite"][2], nlohmann::json::parse("[-10,450000,180000,-20000,null]"));
  EXPECT_TRUE(nlohmann::json::parse(balanceRatiosJson("{}"))["ratios"]["currentRatio"].is_null());
  EXPECT_EQ(nlohmann::json::parse(marginPriceJson(R"({"cout":40,"depuis":"marque","valeur":60})"))["tauxMarqueErrone"], 37.5);
  // Pairs a function pointer with a request, so that calls sharing one signature can be run
  // through the same check of the error code.
  for (const auto& [call, request] : std::vector<std::pair<std::string (*)(std::string_view), const char*>>{
           {payrollJson, "[]"},
           {payrollJson, R"({"brut":"3000"})"},
           {payrollJson, R"({"brut":3000,"lignes":[{"cote":"x","base":"brut","valeur":1}]})"},
           {payrollJson, R"({"brut":1e13})"},
           {breakEvenJson, R"({"ca":1,"modeVariables":"pourcent"})"},
           {workingCapitalJson, "not json"},
           {marginPriceJson, R"({"cout":40,"depuis":"autre","valeur":1})"}}) {
    try {
      call(request);
      ADD_FAILURE() << request;
    } catch (const EngineError& error) {
      EXPECT_EQ(error.code(), "companyRequestUnreadable") << request;
    }
  }
}

}  // namespace
}  // namespace orvane::finance
