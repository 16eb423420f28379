#include "orvane/finance/vat.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "orvane/common/engine_error.h"

namespace orvane::finance {
namespace {

nlohmann::json cases() {
  std::ifstream file(ORVANE_SOURCE_DIR "/tools/finance/engine/tests/vat-cases.json");
  return nlohmann::json::parse(file);
}

std::string requestText(const nlohmann::json& request) {
  return request.is_string() ? request.get<std::string>() : request.dump();
}

// The shared table: the same requests and answers are checked against the wasm build.
TEST(VatJson, AnswersTheSharedCases) {
  const nlohmann::json table = cases();
  ASSERT_FALSE(table["results"].empty());
  for (const auto& c : table["results"]) {
    const std::string answer = vatJson(requestText(c["request"]));
    // Exact doubles: the answer's text parses back to the very values JavaScript computes.
    EXPECT_EQ(nlohmann::json::parse(answer), c["answer"]) << c["name"].get<std::string>() << "\n" << answer;
  }
}

TEST(VatJson, RefusesIncompleteOrInvalidInputWithTheRightCode) {
  const nlohmann::json table = cases();
  ASSERT_FALSE(table["errors"].empty());
  for (const auto& c : table["errors"]) {
    const std::string request = requestText(c["request"]);
    try {
      vatJson(request);
      ADD_FAILURE() << "no error for " << request;
    } catch (const EngineError& e) {
      EXPECT_EQ(e.code(), c["code"].get<std::string>()) << request;
      // A complete French sentence for the page.
      const std::string message = e.what();
      EXPECT_TRUE(message.ends_with(".")) << message;
    }
  }
}

TEST(VatJson, WritesNumbersAsJavaScriptDoes) {
  // Integral values without ".0", shortest round-trip digits, negative zero as "0".
  EXPECT_EQ(vatJson(R"({"mode":"ajouter","montant":1000,"taux":20})"),
            R"({"mode":"ajouter","montant":1000,"taux":20,"exact":{"ht":1000,"tva":200,"ttc":1200},)"
            R"("affiche":{"ht":1000,"tva":200,"ttc":1200}})");
  EXPECT_EQ(vatJson(R"({"mode":"ajouter","montant":-0.001,"taux":0})"),
            R"({"mode":"ajouter","montant":-0.001,"taux":0,"exact":{"ht":-0.001,"tva":0,"ttc":-0.001},)"
            R"("affiche":{"ht":0,"tva":0,"ttc":0}})");
}

TEST(ComputeVat, AddingThenRemovingReturnsTheAmount) {
  for (double rate : {0.0, 2.1, 2.6, 5.5, 8.1, 10.0, 14.0, 17.0, 20.0, 21.0}) {
    for (double amount : {0.01, 19.99, 1000.0, 123456.78}) {
      const VatResult added = computeVat(VatMode::add, amount, rate);
      const VatResult removed = computeVat(VatMode::remove, added.exact.including, rate);
      EXPECT_NEAR(removed.exact.excluding, amount, amount * 1e-15) << amount << " at " << rate;
      EXPECT_EQ(removed.shown.excluding, added.shown.excluding) << amount << " at " << rate;
      EXPECT_FALSE(added.shortcut.has_value());
      ASSERT_TRUE(removed.shortcut.has_value());
      // The shortcut always underestimates, by exactly t² ÷ (1 + t) of the amount including tax.
      const double t = rate / 100;
      EXPECT_NEAR(removed.shortcut->gap, added.exact.including * t * t / (1 + t), 1e-9) << amount << " at " << rate;
    }
  }
}

}  // namespace
}  // namespace orvane::finance
