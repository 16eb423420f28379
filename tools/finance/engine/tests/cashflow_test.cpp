/*
 * Checks a twelve-month cash plan from its input to its spreadsheet. A small builder gives a base
 * input, which the tests adjust and pass to buildPlan, comparing the monthly arrays it returns.
 * The JSON and workbook entry points are then fed one request text, so that the numbers stored in
 * the sheet can be matched with those of the JSON answer. Arrays count months from 0, while input
 * months and reported short months count from 1.
 */
#include "orvane/finance/cashflow.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "orvane/common/engine_error.h"
#include "orvane/office/office.h"

namespace orvane::finance {
namespace {

// Base case with no customer delay and no VAT, so an amount reaches the cash columns unchanged.
// Both lines start in month 1 with 0 growth; the leading flag marks a sale (true) or an expense
// (false), and the last one says whether VAT applies. Other fields keep their defaults, on which
// several expected figures depend.
PlanInput flat(double income, double expense) {
  PlanInput in;
  in.opening = 1000;
  in.customerDelayDays = 0;
  in.vatRate = 0;
  in.recurring = {{true, "Ventes", income, 1, 0, false}, {false, "Loyer", expense, 1, 0, false}};
  return in;
}

TEST(CashflowPlan, DelaysInWholeMonthsAndSalesBeyondTheHorizon) {
  EXPECT_EQ(delayMonths(0), 0);
  // 30 days make a month: 45 days are 1.5 months and give 2, 105 days are 3.5 and give 4. Both
  // fractions are halves, so these cases fit rounding half up as well as rounding up.
  EXPECT_EQ(delayMonths(30), 1);
  EXPECT_EQ(delayMonths(45), 2);
  EXPECT_EQ(delayMonths(105), 4);
  PlanInput in = flat(500, 200);
  in.customerDelayDays = 30;
  const Plan p = buildPlan(in);
  EXPECT_DOUBLE_EQ(p.cashIn[0], 0);  // month 1 collects nothing from sales
  EXPECT_DOUBLE_EQ(p.cashIn[1], 500);
  EXPECT_DOUBLE_EQ(p.sales12, 6000);  // invoiced over the year
  EXPECT_DOUBLE_EQ(p.closing[11], 1000 + 11 * 500 - 12 * 200);  // December's sales are never collected
  // 1000 − 200: the expense is paid in month 1 even though the sale of that month is still to be
  // collected.
  EXPECT_DOUBLE_EQ(p.closing[0], 800);
  // Starts at 1 because opening[0] has no previous month; it comes from the input's opening
  // balance.
  for (int k = 1; k < kPlanMonths; ++k) EXPECT_DOUBLE_EQ(p.opening[k], p.closing[k - 1]);
  in.customerDelayDays = 45;
  EXPECT_DOUBLE_EQ(buildPlan(in).cashIn[1], 0);
  EXPECT_DOUBLE_EQ(buildPlan(in).cashIn[2], 500);
}

TEST(CashflowPlan, GrowthOneOffsAndTheLoan) {
  PlanInput in = flat(0, 0);
  in.recurring = {{true, "Ventes", 1000, 3, 10, false}};
  // The sign of a one-off picks its side: +5000 joins the sales of month 5, −2400 becomes a
  // purchase of 2400 in month 2.
  in.oneOff = {{"Subvention", 5000, 5, false}, {"Machine", -2400, 2, true}};
  in.vatRate = 20;
  // The rate and duration are not set here, so the instalment expected below also pins their
  // defaults.
  in.loanAmount = 10000;
  const Plan p = buildPlan(in);
  EXPECT_DOUBLE_EQ(p.sales[1], 0);  // before its starting month
  EXPECT_DOUBLE_EQ(p.sales[2], 1000);
  EXPECT_DOUBLE_EQ(p.sales[4], 1210 + 5000);  // (1 + 10 %)² and the positive one-off
  EXPECT_DOUBLE_EQ(p.purchases[1], 2400);
  // 2400 × 1.20. The loan instalment is held in its own array and is not part of this figure.
  EXPECT_DOUBLE_EQ(p.cashOut[1], 2880);  // with its VAT
  EXPECT_DOUBLE_EQ(p.instalment, 186.43);  // 10 000 at 4.5 % over 60 months
  EXPECT_DOUBLE_EQ(p.loan[0], 186.43);
  in.loanRate = 0;
  // The annuity formula would divide by zero at rate 0; the expected value is simply 10 000 ÷ 60,
  // rounded to the cent.
  EXPECT_DOUBLE_EQ(buildPlan(in).instalment, 166.67);
}

TEST(CashflowPlan, VatPaidAfterEachPeriodWithCreditsCarriedForward) {
  // Sales of 1000 at 20 % produce 200 of VAT a month. The period is left at its default, which
  // pays monthly, one month in arrears.
  PlanInput in = flat(1000, 0);
  in.recurring[0].vat = true;
  in.vatRate = 20;
  const Plan monthly = buildPlan(in);
  EXPECT_DOUBLE_EQ(monthly.vatPaid[0], 0);
  EXPECT_DOUBLE_EQ(monthly.vatPaid[1], 200);
  // Month 12 would normally be settled in month 13, outside the plan, so its VAT is brought back
  // into the last month.
  EXPECT_DOUBLE_EQ(monthly.vatPaid[11], 400);  // months 11 and 12 both paid in month 12
  // Quarterly, with a purchase in the first quarter larger than its sales: the
  // credit of 300 reduces the second quarter's payment.
  in.period = VatPeriod::quarterly;
  // VAT on the machine is 900 against 600 on the first quarter's sales, hence the credit of 300.
  // Quarters are settled in months 4, 7 and 10, and the last one in month 12.
  in.oneOff = {{"Machine", -4500, 2, true}};
  const Plan quarterly = buildPlan(in);
  EXPECT_DOUBLE_EQ(quarterly.vatPaid[3], 0);
  EXPECT_DOUBLE_EQ(quarterly.vatPaid[6], 600 - 300);
  EXPECT_DOUBLE_EQ(quarterly.vatPaid[9], 600);
  EXPECT_DOUBLE_EQ(quarterly.vatPaid[11], 600);
  double paid = 0;
  for (const double v : quarterly.vatPaid) paid += v;
  // Nothing is lost or counted twice over the year: 2400 collected less 900 deductible leaves
  // 1500, which is 0 + 300 + 600 + 600.
  EXPECT_DOUBLE_EQ(paid, 12 * 200 - 900);
  in.period = VatPeriod::none;
  const Plan none = buildPlan(in);
  for (const double v : none.vatPaid) EXPECT_DOUBLE_EQ(v, 0);
  EXPECT_DOUBLE_EQ(none.cashIn[1], 1000);  // no VAT collected either
}

TEST(CashflowPlan, ShortMonthsAgainstTheAuthorisedOverdraft) {
  PlanInput in = flat(100, 400);  // −300 a month from 1000
  in.overdraft = 500;
  const Plan p = buildPlan(in);
  EXPECT_DOUBLE_EQ(p.threshold, -500);
  ASSERT_FALSE(p.shortMonths.empty());
  // The comparison is strict: a month that closes exactly on the threshold is not short.
  EXPECT_EQ(p.shortMonths.front(), 6);  // 1000 − 6 × 300 = −800 < −500; month 5 is exactly −500
  EXPECT_EQ(p.lowestMonth, 12);
  EXPECT_DOUBLE_EQ(p.lowest, -2600);
  // Distance from the lowest closing balance to the threshold: −500 − (−2600) = 2100.
  EXPECT_DOUBLE_EQ(p.missing, 2100);
  EXPECT_TRUE(buildPlan(flat(400, 100)).shortMonths.empty());
  EXPECT_DOUBLE_EQ(buildPlan(flat(400, 100)).missing, 0);
}

// A fragment of a JSON object, not a whole one: it has no outer braces, so a request has to put
// its own fields and a comma before it and a closing brace after it.
const char* kLabels = R"("libelles":{"titre":"Plan","feuille":"Plan","mois":["m1","m2","m3","m4","m5","m6","m7","m8","m9","m10","m11","m12"],
  "lignes":["o","f","e","d","t","p","v","c"],"jours":"jours","oui":"oui","non":"non",
  "hypotheses":{"titre":"H","solde":"s","delaiClients":"dc","delaiFournisseurs":"df","tva":"t","declaration":"d","echeance":"e","periode":"Mensuelle"},
  "recurrentes":{"titre":"R","colonnes":["a","b","c","d","e","f"],"recette":"Recette","depense":"Dépense"},
  "ponctuelles":{"titre":"P","colonnes":["a","b","c","d"]}},"cree":"2026-01-02T10:00:00Z")";

TEST(CashflowWorkbook, LiveFormulasCarryTheirValues) {
  const std::string request = std::string(R"({"solde":1000,"delaiClients":0,"tva":20,"recurrentes":[{"sens":"recette","nom":"V","montant":500,"debut":1,"croissance":0,"tva":true},{"sens":"depense","nom":"L","montant":200,"debut":1,"croissance":2,"tva":false}],"ponctuelles":[{"nom":"M","montant":-1200,"mois":3,"tva":true}],)") + kLabels + "}";
  const auto plan = nlohmann::json::parse(planJson(request));
  const auto bytes = planWorkbook(request);
  const office::Workbook book = office::readXlsx(bytes);
  ASSERT_EQ(book.sheets.size(), 1u);
  // Takes row and column counted from 1, as in spreadsheet references, and converts them to the
  // 0-based positions of the reader. Column 2 is B and month 1; column 13 is M and month 12.
  const auto cell = [&](uint32_t r, uint32_t c) -> const office::Cell& {
    for (const auto& at : book.sheets[0].cells) {
      if (at.r == r - 1 && at.c == c - 1) return at.cell;
    }
    // A fatal assertion cannot be used in a lambda that returns a value, so a missing cell is
    // recorded as a failure and a static empty cell keeps the returned reference valid.
    ADD_FAILURE() << r << "," << c;
    static const office::Cell none;
    return none;
  };
  // B4 holds the opening balance as a plain number; from C4 on, the opening is the previous
  // month's closing in row 11.
  EXPECT_FALSE(cell(4, 2).hasFormula);
  EXPECT_EQ(cell(4, 3).formula, "B11");
  EXPECT_EQ(cell(10, 13).formula, "SUM(M6:M9)");
  EXPECT_EQ(cell(11, 13).formula, "M4+M10");
  for (int k = 0; k < kPlanMonths; ++k) {
    EXPECT_DOUBLE_EQ(cell(11, 2 + k).number, plan["cloture"][k].get<double>()) << k;
    // Row 7 stores payments as negatives, which lets row 10 obtain the net movement with a plain
    // SUM.
    EXPECT_DOUBLE_EQ(cell(7, 2 + k).number, -plan["decaissements"][k].get<double>()) << k;
  }
  EXPECT_EQ(cell(3, 2).text, "m1");
  EXPECT_EQ(cell(17, 2).number, 0.2);  // the VAT rate as a percentage
}

TEST(CashflowJson, RefusesOtherShapes) {
  // Covers a root that is not an object, values just past a limit (121 days, 31 %, month 13),
  // unknown words, an amount given as text and a loan of zero duration.
  for (const char* request :
       {"[]", R"({"delaiClients":121})", R"({"tva":31})", R"({"declaration":"annuelle"})",
        R"({"recurrentes":[{"sens":"recette","montant":1,"debut":13}]})", R"({"recurrentes":[{"sens":"x","montant":1}]})",
        R"({"ponctuelles":[{"montant":"1","mois":1}]})", R"({"pret":{"montant":1000,"duree":0}})"}) {
    try {
      planJson(request);
      ADD_FAILURE() << request;
    } catch (const EngineError& error) {
      EXPECT_EQ(error.code(), "companyRequestUnreadable") << request;
    }
  }
  // The workbook needs the page's texts.
  EXPECT_THROW(planWorkbook("{}"), EngineError);
}

}  // namespace
}  // namespace orvane::finance
