#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "../completion.h"

namespace {

using orvane::cli::Command;
using orvane::cli::UsageForm;
using orvane::cli::usageForms;

TEST(CliCompletion, UsageFormsGiveTheirLiteralWordAndOptions) {
  struct Case {
    const char* usage;
    std::vector<UsageForm> forms;
  };
  for (const auto& c : std::vector<Case>{
           // A "|" inside brackets is a choice of options, not a new form.
           {"[--fixed DIGITS | --round] VALUE", {{"", {"--fixed", "--round"}}}},
           {"add|remove AMOUNT RATE", {{"add", {}}, {"remove", {}}}},
           {"info FILE | merge -o OUT IN... | pages IN RANGES -o OUT",
            {{"info", {}}, {"merge", {"-o"}}, {"pages", {"-o"}}}},
           {"xlsx-to-csv IN [--sheet S] [--sep SEP] | docx-text IN", {{"xlsx-to-csv", {"--sheet", "--sep"}}, {"docx-text", {}}}},
           // Placeholders are not words to complete, an option given twice is listed once, "=VALUE" is not part of it.
           {"OUT.zip FILE... [--level=N] [-v] [-v]", {{"", {"--level", "-v"}}}},
           {"", {{"", {}}}},
       }) {
    EXPECT_EQ(usageForms(c.usage), c.forms) << c.usage;
  }
}

TEST(CliCompletion, UnbalancedBracketsAndUnquotableNamesAreRefused) {
  EXPECT_THROW(usageForms("[--raw"), std::invalid_argument);
  EXPECT_THROW(usageForms("--raw] | x"), std::invalid_argument);
  auto run = [](orvane::cli::Args, std::istream&, std::ostream&, std::ostream&) { return 0; };
  const Command withSpace[] = {{"two words", "", "", run}};
  EXPECT_THROW(orvane::cli::bashCompletion(withSpace), std::invalid_argument);
  const Command withDollar[] = {{"x$(y)", "", "", run}};
  EXPECT_THROW(orvane::cli::bashCompletion(withDollar), std::invalid_argument);
}

}  // namespace
