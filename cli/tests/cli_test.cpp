/*
 * Checks the command line from the outside: each test runs a full command through runCli and
 * compares its status, standard output and standard error. The cases cover help, refused
 * arguments, number writing and VAT.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "run_cli.h"

namespace {

using orvane::cli::testing::runCli;

TEST(Cli, HelpListsTheCommandsOnStandardOutput) {
  auto help = runCli({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("number [--fixed DIGITS | --round] VALUE"), std::string::npos);
  EXPECT_EQ(help.err, "");
}

// Status 2 is mostly for a wrong command line and 1 for a value refused later, but the same text
// can give either: "1,5" ends with 1 under number and 2 under vat. Each failure must also leave
// standard output empty, so a script never reads an error as a result.
TEST(Cli, WrongCommandLinesFailOnStandardError) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string inErr;
  };
  for (const auto& c : std::vector<Case>{
           {{}, 2, "usage: orvane-cli"},
           {{"frobnicate"}, 2, "unknown command 'frobnicate'"},
           {{"number"}, 2, "give exactly one value"},
           {{"number", "--fixed"}, 2, "--fixed needs"},
           {{"number", "--fixed", "101", "1"}, 2, "between 0 and 100"},
           {{"number", "1,5"}, 1, "'1,5' is not a number"},
           {{"vat", "add", "100"}, 2, "give the operation, the amount and the rate"},
           {{"vat", "plus", "100", "20"}, 2, "add or remove"},
           {{"vat", "add", "1,5", "20"}, 2, "'1,5' is not a number"},
           {{"vat", "add", "100", "120"}, 1, "Saisissez un taux de TVA compris entre 0 et 100 %."},
       }) {
    auto outcome = runCli(c.args);
    EXPECT_EQ(outcome.status, c.status) << c.inErr;
    EXPECT_EQ(outcome.out, "") << c.inErr;
    EXPECT_NE(outcome.err.find(c.inErr), std::string::npos) << outcome.err;
  }
}

TEST(Cli, NumberWritesAsThePagesDo) {
  EXPECT_EQ(runCli({"number", "1e21"}).out, "1e+21\n");
  // The double nearest to 1.005 lies slightly below it, so two digits give 1.00 and not 1.01.
  EXPECT_EQ(runCli({"number", "--fixed", "2", "1.005"}).out, "1.00\n");
  // A half rounds toward positive infinity, as JavaScript's Math.round does, so -2.5 gives -2 and
  // not -3.
  EXPECT_EQ(runCli({"number", "--round", "-2.5"}).out, "-2\n");
}

TEST(Cli, VatGivesTheEnginesAnswerOfThePage) {
  auto added = runCli({"vat", "add", "1000", "20"});
  EXPECT_EQ(added.status, 0) << added.err;
  EXPECT_NE(added.out.find(R"("affiche":{"ht":1000,"tva":200,"ttc":1200})"), std::string::npos) << added.out;
  // Removing also gives the wrong shortcut the page warns about: 120 × (1 − 0.2) = 96.
  auto removed = runCli({"vat", "remove", "120", "20"});
  EXPECT_NE(removed.out.find(R"("affiche":{"ht":100,"tva":20,"ttc":120})"), std::string::npos) << removed.out;
  EXPECT_NE(removed.out.find(R"("ht":96)"), std::string::npos) << removed.out;
}

}  // namespace
