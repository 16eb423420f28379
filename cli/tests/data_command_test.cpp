// orvane-cli data: the table tools from a terminal, on the pages' engine calls.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "run_cli.h"

namespace {

using orvane::cli::testing::runCli;

// Neither the separator nor column types are given, so both have to come from the input. "007"
// keeps its leading zeros as a string, while 3 becomes a JSON number.
TEST(DataCommand, ConvertsCsvToJsonAndBack) {
  auto json = runCli({"data", "csv-to-json"}, "ref;qte\n007;3\n");
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(json.out, "[\n  {\n    \"ref\": \"007\",\n    \"qte\": 3\n  }\n]\n");
  EXPECT_EQ(json.err, "1 records, 2 columns\n");
  // Feeds the JSON just produced back in, so the text "007" has to survive both directions. CSV
  // output ends its lines with CR LF, although the input used LF alone.
  auto csv = runCli({"data", "json-to-csv", "--sep", "comma", "--bom"}, json.out);
  ASSERT_EQ(csv.status, 0) << csv.err;
  EXPECT_EQ(csv.out, "\xEF\xBB\xBFref,qte\r\n007,3\r\n");
}

TEST(DataCommand, FailuresAndWrongCommandLines) {
  auto bad = runCli({"data", "json-to-csv"}, "[1]");
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("tableau d'objets"), std::string::npos) << bad.err;
  // Status 2 marks a wrong command line, status 1 a well-formed command that fails on its input,
  // such as an unreadable file.
  EXPECT_EQ(runCli({"data", "csv-to-json", "--nope"}).status, 2);
  EXPECT_EQ(runCli({"data", "frobnicate"}).status, 2);
  EXPECT_EQ(runCli({"data", "csv-to-json", "/no/such/file.csv"}).status, 1);
}

}  // namespace

namespace {

// The directory name depends on the process id alone, so two instances alive at once in one
// process would share it, and the first destroyed would delete the other's files.
struct TempFiles {
  std::string dir = "/tmp/orvane-data-cli-" + std::to_string(::getpid());
  TempFiles() { std::filesystem::create_directories(dir); }
  ~TempFiles() { std::filesystem::remove_all(dir); }
  std::string write(const std::string& name, const std::string& text) {
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // path is returned.
    std::ofstream(dir + "/" + name, std::ios::binary) << text;
    return dir + "/" + name;
  }
};

TEST(DataCommand, DiffWritesTheReportAndFailsWhenTheFilesDiffer) {
  TempFiles t;
  // Rows are matched by key, not position. A's 1.50 and 1,5 count as equal, B goes from 2 to 3,
  // and the second A row is a duplicate.
  std::string a = t.write("a.csv", "ref;prix\nA;1.50\nB;2\n"), b = t.write("b.csv", "ref;prix\nB;3\nA;1,5\nA;1.5\n");
  auto diff = runCli({"data", "diff", a, b, "--key", "ref"});
  EXPECT_EQ(diff.status, 1) << diff.err;
  EXPECT_EQ(diff.out, "Type;Key;Column;Value in A;Value in B\r\nChanged cell;B;prix;2;3\r\nDuplicate row in B;A;;;A | 1.5\r\n");
  EXPECT_EQ(runCli({"data", "diff", a, a}).status, 0);
  EXPECT_EQ(runCli({"data", "diff", a, b, "--key", "nope"}).status, 1);
}

TEST(DataCommand, PivotChartAndFake) {
  TempFiles t;
  // The "n/a" amount is left out of the sums, so Sud 2025 is 7 and the 2025 total is 10 + 7 = 17.
  // Columns come out sorted, although 2025 is met first.
  std::string in = t.write("v.csv", "region;annee;montant\nNord;2025;10\nNord;2024;5\nSud;2025;n/a\nSud;2025;7\n");
  auto pivot = runCli({"data", "pivot", in, "--rows", "region", "--columns", "annee", "--values", "montant", "--agg", "sum"});
  ASSERT_EQ(pivot.status, 0) << pivot.err;
  EXPECT_EQ(pivot.out, "region;2024;2025;Total\r\nNord;5;10;15\r\nSud;;7;7\r\nTotal;5;17;22\r\n");
  EXPECT_EQ(pivot.err, "4 rows read, 1 excluded (not a number)\n");

  std::string svg = t.dir + "/c.svg";
  auto chart = runCli({"data", "chart", in, "--kind", "pie", "-o", svg});
  ASSERT_EQ(chart.status, 0) << chart.err;
  std::ifstream file(svg);
  std::string drawn((std::istreambuf_iterator<char>(file)), {});
  EXPECT_EQ(drawn.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\"", 0), 0u);
  EXPECT_EQ(runCli({"data", "chart", in, "--kind", "radar", "-o", svg}).status, 2);

  auto sql = runCli({"data", "fake", "--rows", "3", "--fields", "id,nom", "--format", "sql", "--seed", "s"});
  ASSERT_EQ(sql.status, 0) << sql.err;
  EXPECT_EQ(std::count(sql.out.begin(), sql.out.end(), '\n'), 3);
  EXPECT_EQ(sql.out.rfind("INSERT INTO customers (id, last_name) VALUES (1, '", 0), 0u);
  // The same seed has to give the same bytes on a second run.
  EXPECT_EQ(runCli({"data", "fake", "--rows", "3", "--fields", "id,nom", "--format", "sql", "--seed", "s"}).out, sql.out);
  // An empty field list passes the option parser and is refused afterwards, hence 1 and not 2.
  EXPECT_EQ(runCli({"data", "fake", "--fields", ""}).status, 1);
}

}  // namespace
