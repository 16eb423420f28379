/*
 * Checks two commands through runCli: one spells an amount in French words, the other adds a
 * period to a date and prints the result as JSON with the rule applied. Both answer 2 to arguments
 * they cannot read, while a readable amount that cannot be spelled gives 1.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "run_cli.h"

namespace {

using orvane::cli::testing::runCli;

TEST(WordsCommand, AmountsInFrenchWordsAndRefusals) {
  EXPECT_EQ(runCli({"words", "1234.56"}).out, "mille deux cent trente-quatre euros et cinquante-six centimes\n");
  EXPECT_EQ(runCli({"words", "80000", "--currency", "MAD"}).out, "quatre-vingt mille dirhams\n");
  // The leading minus must be read as part of the amount, not as an option, for this refusal to be
  // reached.
  const auto negative = runCli({"words", "-1.50"});
  EXPECT_EQ(negative.status, 1);
  EXPECT_NE(negative.err.find("Un montant négatif ne s'écrit pas en toutes lettres"), std::string::npos) << negative.err;
  EXPECT_EQ(negative.out, "");
  for (const std::vector<std::string>& bad : {std::vector<std::string>{"words"}, {"words", "douze"}, {"words", "12", "--currency", "USD"}})
    EXPECT_EQ(runCli(bad).status, 2) << bad.back();
}

TEST(DeadlineCommand, DatesAndRules) {
  // February has no 31st, so the date falls back to the 28th and clamped reports it.
  const auto month = nlohmann::json::parse(runCli({"deadline", "2026-01-31", "1", "months"}).out);
  EXPECT_EQ(month["date"], "2026-02-28");
  EXPECT_EQ(month["clamped"], true);
  EXPECT_NE(month["rule"].get<std::string>().find("ramené au dernier jour du mois"), std::string::npos);
  // The 16th is a Friday: counting starts on Monday the 19th and skips one weekend.
  EXPECT_EQ(nlohmann::json::parse(runCli({"deadline", "2026-01-16", "10", "working"}).out)["date"], "2026-01-30");
  // Two weeks from the 15th end on the 29th; counting the first day brings that to the 28th.
  EXPECT_EQ(nlohmann::json::parse(runCli({"deadline", "2026-01-15", "2", "weeks", "--start-counts"}).out)["date"], "2026-01-28");
  for (const std::vector<std::string>& bad : {std::vector<std::string>{"deadline", "2026-02-30", "1", "days"},
                                              {"deadline", "2026-01-15", "x", "days"},
                                              {"deadline", "2026-01-15", "1", "fortnights"},
                                              {"deadline", "2026-01-15", "900000", "years"}})
    EXPECT_EQ(runCli(bad).status, 2) << bad[1] << " " << bad[2] << " " << bad[3];
}

}  // namespace
