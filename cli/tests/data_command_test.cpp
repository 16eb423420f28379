// orvane-cli data: the table tools from a terminal, on the pages' engine calls.
#include <gtest/gtest.h>

#include "run_cli.h"

namespace {

using orvane::cli::testing::runCli;

TEST(DataCommand, ConvertsCsvToJsonAndBack) {
  auto json = runCli({"data", "csv-to-json"}, "ref;qte\n007;3\n");
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(json.out, "[\n  {\n    \"ref\": \"007\",\n    \"qte\": 3\n  }\n]\n");
  EXPECT_EQ(json.err, "1 records, 2 columns\n");
  auto csv = runCli({"data", "json-to-csv", "--sep", "comma", "--bom"}, json.out);
  ASSERT_EQ(csv.status, 0) << csv.err;
  EXPECT_EQ(csv.out, "\xEF\xBB\xBFref,qte\r\n007,3\r\n");
}

TEST(DataCommand, FailuresAndWrongCommandLines) {
  auto bad = runCli({"data", "json-to-csv"}, "[1]");
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("tableau d'objets"), std::string::npos) << bad.err;
  EXPECT_EQ(runCli({"data", "csv-to-json", "--nope"}).status, 2);
  EXPECT_EQ(runCli({"data", "frobnicate"}).status, 2);
  EXPECT_EQ(runCli({"data", "csv-to-json", "/no/such/file.csv"}).status, 1);
}

}  // namespace
