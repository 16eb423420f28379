#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "run_cli.h"

namespace {

using orvane::cli::testing::runCli;

nlohmann::json json(const std::vector<std::string>& args) {
  auto outcome = runCli(args);
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  return nlohmann::json::parse(outcome.out);
}

TEST(FinanceCommand, ScheduleGivesEveryRowTotalsAndChecks) {
  const auto s = json({"finance", "schedule", "--capital", "200000", "--rate", "3", "--periods", "240"});
  ASSERT_EQ(s["rows"].size(), 240u);
  EXPECT_EQ(s["rows"][0], nlohmann::json::parse("[1,500,609.2,0,1109.2,1109.2,199390.8]"));
  EXPECT_EQ(s["totals"]["interest"], 66206.43);
  EXPECT_EQ(s["checks"]["lastGap"], -1.57);
  EXPECT_EQ(s["checks"]["passed"], true);
  const auto insured = json({"finance", "schedule", "--capital", "10000", "--rate", "5", "--periods", "12", "--mode", "capital", "--insurance",
                             "0.36", "--insurance-base", "restant"});
  EXPECT_EQ(insured["rows"][11][2], 833.37);
  EXPECT_EQ(insured["rows"][0][3], 3);
  EXPECT_LT(insured["rows"][11][3].get<double>(), 0.3);

  const auto csv = runCli({"finance", "schedule", "--capital", "1000", "--rate", "0", "--periods", "3", "--format", "csv"});
  EXPECT_EQ(csv.out, "\xEF\xBB\xBFk;interest;principal;insurance;due;total;rest\r\n1;0;333.33;0;333.33;333.33;666.67\r\n"
                     "2;0;333.33;0;333.33;333.33;333.34\r\n3;0;333.34;0;333.34;333.34;0\r\ntotal;0;1000;0;1000;1000;0\r\n");
}

TEST(FinanceCommand, PaymentCapacityAndAprAreThePagesFigures) {
  const auto payment = json({"finance", "payment", "--capital", "200000", "--rate", "3", "--periods", "240"});
  EXPECT_EQ(payment["payment"], 1109.2);
  EXPECT_EQ(payment["totalInterest"], 66206.43);
  const auto capacity = json({"finance", "capacity", "--income", "3000", "--ratio", "35", "--rate", "3.5", "--years", "25"});
  EXPECT_NEAR(capacity["capital"].get<double>(), 209738.43, 0.005);
  const auto apr = json({"finance", "apr", "--capital", "10000", "--rate", "10", "--periods", "12", "--upfront", "200"});
  EXPECT_NEAR(apr["actuarial"].get<double>(), 0.14748, 5e-6);
  EXPECT_EQ(json({"finance", "apr", "--capital", "10000", "--rate", "10", "--periods", "12", "--upfront", "10000"})["sol"], nullptr);
  EXPECT_NE(runCli({"--help"}).out.find("finance schedule --capital C --rate R --periods N"), std::string::npos);
}

TEST(FinanceCommand, WrongCommandLinesAndRefusedLoans) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string inErr;
  };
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
    EXPECT_EQ(outcome.out, "") << c.inErr;
    EXPECT_NE(outcome.err.find(c.inErr), std::string::npos) << outcome.err;
  }
}

}  // namespace
