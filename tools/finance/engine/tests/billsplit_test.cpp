#include "orvane/finance/billsplit.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "orvane/common/engine_error.h"

namespace orvane::finance {
namespace {

TEST(BillSplit, EqualSharesOfTheRestaurantBill) {
  // 87.50 with a 10 % tip for 4: the tip is on the bill, the share to the cent is 24.0625.
  const BillSplit exact = splitEqually(87.5, 4, 10, false);
  EXPECT_DOUBLE_EQ(exact.tip, 8.75);
  EXPECT_DOUBLE_EQ(exact.total, 96.25);
  EXPECT_DOUBLE_EQ(exact.rawShare, 24.0625);
  EXPECT_DOUBLE_EQ(exact.shares.at(0), 24.0625);
  EXPECT_DOUBLE_EQ(exact.collected, 96.25);
  EXPECT_DOUBLE_EQ(exact.extra, 0);
  // Rounded up: 25 each, 100 collected, 3.75 beyond the total (the tip stays 8.75).
  const BillSplit rounded = splitEqually(87.5, 4, 10, true);
  EXPECT_DOUBLE_EQ(rounded.tip, 8.75);
  EXPECT_DOUBLE_EQ(rounded.shares.at(0), 25);
  EXPECT_DOUBLE_EQ(rounded.collected, 100);
  EXPECT_DOUBLE_EQ(rounded.extra, 3.75);
  // A whole share is not raised by rounding.
  EXPECT_DOUBLE_EQ(splitEqually(100, 4, 0, true).extra, 0);
}

TEST(BillSplit, ByConsumptionShowsWhatRoundingCollectsBeyondTheTotal) {
  const BillSplit plain = splitByConsumption({24.5, 18, 32.9}, 0, false);
  EXPECT_NEAR(plain.total, 75.4, 1e-12);
  EXPECT_NEAR(plain.rawShare, 25.1333333333, 1e-9);
  EXPECT_DOUBLE_EQ(plain.extra, 0);
  // With 10 % and rounding: 26.95 → 27, 19.80 → 20, 36.19 → 37, so 84 collected
  // for a total of 82.94: the sum of the rounded shares is above the total shown.
  const BillSplit rounded = splitByConsumption({24.5, 18, 32.9}, 10, true);
  EXPECT_EQ(rounded.shares, (std::vector<double>{27, 20, 37}));
  EXPECT_NEAR(rounded.total, 82.94, 1e-9);
  EXPECT_DOUBLE_EQ(rounded.collected, 84);
  EXPECT_NEAR(rounded.extra, 1.06, 1e-9);
  // The totals are those of the consumptions, not of the rounded shares.
  EXPECT_NEAR(rounded.tip, 7.54, 1e-9);
}

TEST(BillSplitJson, AnswersBothModesAndRefusesOtherShapes) {
  const auto equal = nlohmann::json::parse(billSplitJson(R"({"mode":"egal","addition":87.5,"personnes":4,"taux":10,"arrondi":true})"));
  EXPECT_EQ(equal["parts"], nlohmann::json::parse("[25]"));
  EXPECT_EQ(equal["collecte"], 100);
  EXPECT_EQ(equal["supplement"], 3.75);
  const auto detail = nlohmann::json::parse(billSplitJson(R"({"mode":"detail","montants":[45],"taux":0})"));
  EXPECT_EQ(detail["total"], 45);
  EXPECT_EQ(detail["personnes"], 1);
  for (const char* request : {
           "not json", R"({"mode":"tiers","taux":0})", R"({"mode":"egal","addition":-1,"personnes":2,"taux":0})",
           R"({"mode":"egal","addition":10,"personnes":0,"taux":0})", R"({"mode":"egal","addition":10,"personnes":2.5,"taux":0})",
           R"({"mode":"egal","addition":1e13,"personnes":2,"taux":0})", R"({"mode":"egal","addition":10,"personnes":2,"taux":101})",
           R"({"mode":"detail","montants":[],"taux":0})", R"({"mode":"detail","montants":["12"],"taux":0})",
           R"({"mode":"detail","montants":[12],"taux":0,"arrondi":"oui"})"}) {
    try {
      billSplitJson(request);
      ADD_FAILURE() << "no error for " << request;
    } catch (const EngineError& error) {
      EXPECT_EQ(error.code(), "billSplitRequestUnreadable") << request;
    }
  }
}

}  // namespace
}  // namespace orvane::finance
