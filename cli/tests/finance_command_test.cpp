/*
 * Runs the loan, investment, depreciation, late-penalty and receivables subcommands through runCli
 * and compares their output with figures that can be worked out by hand. Most results are parsed
 * from the default JSON output, with CSV checked as exact text or by fragments. The tables of bad
 * command lines fix the exit status: 2 when the arguments are wrong, 1 when they parse but the
 * calculation refuses them. Amounts rounded to the cent are compared exactly, computed rates
 * within a tolerance.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "run_cli.h"

namespace {

using orvane::cli::testing::runCli;

// Uses EXPECT because ASSERT cannot return from a function that yields a value. After a failed
// command the parse still runs, and throws if the output is not JSON, which gtest also reports as
// a failure.
nlohmann::json json(const std::vector<std::string>& args) {
  auto outcome = runCli(args);
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  return nlohmann::json::parse(outcome.out);
}

TEST(FinanceCommand, ScheduleGivesEveryRowTotalsAndChecks) {
  const auto s = json({"finance", "schedule", "--capital", "200000", "--rate", "3", "--periods", "240"});
  ASSERT_EQ(s["rows"].size(), 240u);
  // The columns follow the CSV header below: number, interest, principal, insurance, due, total,
  // rest. Interest is 200000 × 3 % / 12 = 500, so the principal is 1109.2 − 500 = 609.2.
  EXPECT_EQ(s["rows"][0], nlohmann::json::parse("[1,500,609.2,0,1109.2,1109.2,199390.8]"));
  // 240 payments of 1109.2 make 266208, which is 66208 of interest. The last payment is 1.57 lower
  // to absorb the rounding, which gives 66206.43 and explains lastGap.
  EXPECT_EQ(s["totals"]["interest"], 66206.43);
  EXPECT_EQ(s["checks"]["lastGap"], -1.57);
  EXPECT_EQ(s["checks"]["passed"], true);
  const auto insured = json({"finance", "schedule", "--capital", "10000", "--rate", "5", "--periods", "12", "--mode", "capital", "--insurance",
                             "0.36", "--insurance-base", "restant"});
  // Constant principal is 10000 / 12 = 833.33. Eleven of those leave 833.37 for the last row, so
  // the loan ends at exactly zero.
  EXPECT_EQ(insured["rows"][11][2], 833.37);
  // Insurance on the remaining capital starts at 10000 × 0.36 % / 12 = 3 and shrinks with it: on
  // the last 833.37 it is about 0.25.
  EXPECT_EQ(insured["rows"][0][3], 3);
  EXPECT_LT(insured["rows"][11][3].get<double>(), 0.3);

  // At a zero rate the principal is split evenly, and the last row takes the spare cent: 333.34.
  const auto csv = runCli({"finance", "schedule", "--capital", "1000", "--rate", "0", "--periods", "3", "--format", "csv"});
  EXPECT_EQ(csv.out, "\xEF\xBB\xBFk;interest;principal;insurance;due;total;rest\r\n1;0;333.33;0;333.33;333.33;666.67\r\n"
                     "2;0;333.33;0;333.33;333.33;333.34\r\n3;0;333.34;0;333.34;333.34;0\r\ntotal;0;1000;0;1000;1000;0\r\n");
}

TEST(FinanceCommand, PaymentCapacityAndAprAreThePagesFigures) {
  const auto payment = json({"finance", "payment", "--capital", "200000", "--rate", "3", "--periods", "240"});
  EXPECT_EQ(payment["payment"], 1109.2);
  // Equal to the schedule's interest total, so the corrected last payment is counted here too.
  EXPECT_EQ(payment["totalInterest"], 66206.43);
  // 35 % of 3000 allows 1050 a month, over 25 × 12 = 300 payments.
  const auto capacity = json({"finance", "capacity", "--income", "3000", "--ratio", "35", "--rate", "3.5", "--years", "25"});
  EXPECT_NEAR(capacity["capital"].get<double>(), 209738.43, 0.005);
  const auto apr = json({"finance", "apr", "--capital", "10000", "--rate", "10", "--periods", "12", "--upfront", "200"});
  EXPECT_NEAR(apr["actuarial"].get<double>(), 0.14748, 5e-6);
  // Fees equal to the capital leave the borrower with nothing, so no rate solves the equation and
  // the field is null.
  EXPECT_EQ(json({"finance", "apr", "--capital", "10000", "--rate", "10", "--periods", "12", "--upfront", "10000"})["sol"], nullptr);
  EXPECT_NE(runCli({"--help"}).out.find("finance schedule --capital C --rate R --periods N"), std::string::npos);
}

TEST(FinanceCommand, WrongCommandLinesAndRefusedLoans) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string inErr;
  };
  // Every case but one is stopped while reading the arguments. The 300 % rate is a valid number,
  // so it reaches the calculation, which answers with its own French sentence and status 1.
  for (const auto& c : std::vector<Case>{
           {{"finance"}, 2, "give a subcommand"},
           {{"finance", "lease"}, 2, "unknown subcommand 'lease'"},
           {{"finance", "schedule", "--capital", "1000", "--rate", "3"}, 2, "--periods is required"},
           {{"finance", "schedule", "--capital", "1,5", "--rate", "3", "--periods", "12"}, 2, "'1,5' is not a number"},
           {{"finance", "schedule", "--capital", "1000", "--rate", "3", "--periods", "12", "--colour", "red"}, 2, "unknown option '--colour'"},
           {{"finance", "schedule", "--capital", "1000", "--rate", "3", "--periods"}, 2, "--periods needs a value"},
           {{"finance", "schedule", "--capital", "1000", "--rate", "3", "--periods", "12", "--format", "xml"}, 2, "json or csv"},
           {{"finance", "payment", "--capital", "1000", "--rate", "3", "--periods", "12", "--per-year", "4"}, 2, "use schedule"},
           {{"finance", "schedule", "--capital", "1000", "--rate", "300", "--periods", "12"}, 1, "Saisissez un taux annuel compris entre 0 et 100 %."},
           {{"finance", "capacity", "--income", "3000", "--ratio", "35", "--rate", "3"}, 2, "--years is required"},
       }) {
    auto outcome = runCli(c.args);
    EXPECT_EQ(outcome.status, c.status) << c.inErr;
    // A refusal leaves standard output empty, so a script never reads an error as data.
    EXPECT_EQ(outcome.out, "") << c.inErr;
    EXPECT_NE(outcome.err.find(c.inErr), std::string::npos) << outcome.err;
  }
}

TEST(FinanceCommand, AppraisalListsEveryRateAndThePlansAndPenaltiesAreThePagesFigures) {
  const auto npv = json({"finance", "npv", "--flows", "-10000,3000,3000,3000,3000", "--rate", "8"});
  // Four discounted flows of 3000 are worth 9936.38 at 8 %, 63.62 short of the outlay. The
  // negative value agrees with an internal rate below 8 %.
  EXPECT_NEAR(npv["npv"].get<double>(), -63.62, 0.005);
  EXPECT_NEAR(npv["irr"].get<double>(), 0.07714, 5e-6);
  struct Rates { std::string flows; std::vector<double> roots; };
  // Flows that change sign twice can have two rates: −100 + 230/1.1 − 132/1.21 = 0, and 1.2 works
  // as well. Rates above 100 % (15 is 1500 %) and below zero must be found too, and flows without
  // a negative one give an empty list.
  for (const Rates& c : std::vector<Rates>{{"-100,230,-132", {0.1, 0.2}}, {"-100,1600", {15}}, {"-100,5", {-0.95}}, {"0,3000,3000", {}}}) {
    const auto irr = json({"finance", "irr", "--flows", c.flows});
    // ASSERT, because the loop below indexes roots by the expected count.
    ASSERT_EQ(irr["roots"].size(), c.roots.size()) << c.flows;
    for (size_t i = 0; i < c.roots.size(); ++i) EXPECT_NEAR(irr["roots"][i].get<double>(), c.roots[i], 1e-9) << c.flows;
  }
  // CSV: one rate a line, in percent.
  std::istringstream lines(runCli({"finance", "irr", "--flows", "-100,230,-132", "--format", "csv"}).out);
  std::vector<double> percents;
  // Each line goes straight to stod, so a header line would throw.
  for (std::string line; std::getline(lines, line);) percents.push_back(std::stod(line));
  ASSERT_EQ(percents.size(), 2u);
  EXPECT_NEAR(percents[0], 10, 1e-9);
  EXPECT_NEAR(percents[1], 20, 1e-9);
  // A full year is 12000 / 5 = 2400. From 1 April, 2026 has 275 days out of 365, hence 1808.22;
  // the missing part falls in a sixth year, 2031.
  const auto plan = runCli({"finance", "depreciation", "--value", "12000", "--years", "5", "--service", "2026-04-01", "--format", "csv"});
  EXPECT_NE(plan.out.find("\r\n2026;12000;"), std::string::npos);
  EXPECT_NE(plan.out.find(";1808.22;1808.22;10191.78;lineaire\r\n"), std::string::npos);
  EXPECT_NE(plan.out.find("\r\n2031;12000;"), std::string::npos);
  EXPECT_NE(plan.out.find("\r\ntotal;;;12000;12000;;\r\n"), std::string::npos);
  const auto declining = json({"finance", "depreciation", "--value", "12000", "--years", "5", "--service", "2026-01-01", "--method", "degressif",
                               "--coefficient", "1.75"});
  // The declining rate is 1.75 / 5 = 35 %, which leaves 3295.5 after three years. In the fourth,
  // 35 % gives only 1153.43, less than an even split over the two years left, so the plan switches
  // to 3295.5 / 2 = 1647.75.
  EXPECT_EQ(declining["plan"]["rows"][3]["annuity"], 1647.75);
  const auto penalty = json({"finance", "late-penalty", "--as-of", "2026-02-15", "--invoices", "12000@2026-01-01", "--rate", "12", "--fee", "40"});
  // 1 January to 15 February is 45 days: 12000 × 12 % × 45 / 365 = 177.53. The total adds the
  // invoice and the fee of 40. On a 360-day base the same delay costs 180.
  EXPECT_EQ(penalty["totals"]["penalty"], 177.53);
  EXPECT_EQ(penalty["totals"]["total"], 12217.53);
  EXPECT_EQ(json({"finance", "late-penalty", "--as-of", "2026-02-15", "--invoices", "12000@2026-01-01", "--rate", "12", "--base", "360"})["totals"]["penalty"], 180);
  // A negative flow in the CSV stays a number: the formula guard is for texts only.
  EXPECT_NE(runCli({"finance", "npv", "--flows", "-100,110", "--rate", "10", "--format", "csv"}).out.find("\r\n0;-100;1;-100;-100;-100\r\n"), std::string::npos);
}

TEST(FinanceCommand, AgingReadsTheReceivablesTableOnStandardInput) {
  const std::string receivables =
      "customer;invoice;amount;due\nA;F-1;12000;2026-01-01\nB;F-2;5000;2026-01-20\nC;F-3;30000;2025-11-01\nC;F-4;8000;2026-03-01\n"
      "D;F-5;abc;2026-01-01\n";
  const auto outcome = runCli({"finance", "aging", "--as-of", "2026-02-15"}, receivables);
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const auto aging = nlohmann::json::parse(outcome.out);
  EXPECT_EQ(aging["total"], 55000);
  // The mean is weighted by amount over overdue invoices only: 45, 26 and 106 days on 12000, 5000
  // and 30000 give 3850000 / 47000 = 81.91. F-4 is not due yet; it counts in the total but not
  // here.
  EXPECT_NEAR(aging["avgAge"].get<double>(), 81.91, 0.005);
  // Customer C's two invoices are added together: 38000 / 55000.
  EXPECT_NEAR(aging["top1"].get<double>(), 0.6909, 0.00005);
  EXPECT_NE(outcome.err.find("2 line(s)"), std::string::npos);  // the header and the unreadable amount
  // The header is optional and the separator may be a comma. At 45 days late the amount falls in
  // the third of five age bands.
  const auto csv = runCli({"finance", "aging", "--as-of", "2026-02-15", "--format", "csv"}, "A,F-1,12000,2026-01-01\n");
  EXPECT_NE(csv.out.find("\r\nA;0;0;12000;0;0;12000;45\r\n"), std::string::npos);
  EXPECT_NE(runCli({"finance", "aging", "--help"}).out.find("customer;invoice;amount;due"), std::string::npos);
}

TEST(FinanceCommand, WrongAppraisalAndReceivablesCommandLines) {
  struct Case { std::vector<std::string> args; std::string inErr; };
  for (const auto& c : std::vector<Case>{
           {{"finance", "npv", "--flows", "-100,110"}, "--rate is required"},
           {{"finance", "irr", "--flows", "-100"}, "at least two flows"},
           {{"finance", "irr", "--flows", "-100,x"}, "'x' is not a number"},
           {{"finance", "depreciation", "--value", "1000", "--years", "5", "--service", "2026-02-30"}, "is not a date"},
           {{"finance", "depreciation", "--value", "1000", "--years", "5", "--service", "2026-01-01", "--method", "rapide"}, "--method is"},
           {{"finance", "late-penalty", "--as-of", "2026-02-15", "--invoices", "12000"}, "is not AMOUNT@YYYY-MM-DD"},
           {{"finance", "late-penalty", "--as-of", "2026-02-15", "--invoices", "1@2026-01-01", "--base", "300"}, "--base is 365 or 360"},
           {{"finance", "aging", "--as-of", "2026-02-15", "--provisions", "1,2"}, "five rates"},
       }) {
    const auto outcome = runCli(c.args);
    EXPECT_EQ(outcome.status, 2) << c.inErr;
    EXPECT_NE(outcome.err.find(c.inErr), std::string::npos) << outcome.err;
  }
  // A residual equal to the value leaves nothing to depreciate. The arguments are well formed, so
  // this is status 1 and not 2.
  const auto nothing = runCli({"finance", "depreciation", "--value", "1000", "--residual", "1000", "--years", "5", "--service", "2026-01-01"});
  EXPECT_EQ(nothing.status, 1);
}

}  // namespace
