// CSV reading, separator guessing and writing, with a differential test
// against python's csv module on generated inputs.
//
// Rules added to plain csv.reader, allowed for in the comparison:
//  - a leading byte-order mark is dropped (python is given the text without);
//  - CR outside quotes is ignored (inputs only use it in CR LF, where python
//    agrees), blank rows are dropped (python's [] and [""] rows are removed).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <random>

#include "orvane/common/csv.h"
#include "test_corpus.h"

namespace orvane {
namespace {

using Rows = std::vector<CsvRow>;

// Each case gives a text, a separator and the rows expected from them. Its first member is printed
// on failure to tell which one broke.
TEST(ParseCsv, CasesOfTheFormat) {
  struct Case {
    const char* what;
    std::string text, sep;
    Rows rows;
  };
  const Case cases[] = {
      {"quoted separator and doubled quote", "a;b\r\n\"x;y\";\"il dit \"\"oui\"\"\"", ";",
       {{"a", "b"}, {"x;y", "il dit \"oui\""}}},
      {"byte-order mark dropped", "\xEF\xBB\xBFnom,prix\n", ",", {{"nom", "prix"}}},
      {"CR outside quotes ignored, kept inside", "a\rb,\"c\r\nd\"\r\n", ",", {{"ab", "c\r\nd"}}},
      {"blank lines dropped, empty cells kept", "\n\na,,\n\r\n,\n", ",", {{"a", "", ""}, {"", ""}}},
      {"last row without line feed", "1|2\n3|4", "|", {{"1", "2"}, {"3", "4"}}},
      {"quote inside a field is ordinary", "5\" écran,x\"y\"\n", ",", {{"5\" écran", "x\"y\""}}},
      {"text after a closing quote", "\"ab\"cd,e", ",", {{"abcd", "e"}}},
      {"unterminated quote runs to the end", "a,\"b\nc", ",", {{"a", "b\nc"}}},
      {"multi-character separator", "a::b::c", "::", {{"a", "b", "c"}}},
      {"tab separator", "a\tb\n", "\t", {{"a", "b"}}},
      {"empty text", "", ",", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(parseCsv(c.text, c.sep), c.rows) << c.what;
}

// Each line isolates one rule of the ranking, from the clear winners to the ties and the fallback
// to a comma.
TEST(GuessSep, ScoresTheFirstSixLines) {
  EXPECT_EQ(guessSep("a;b;c\n1;2;3\n"), ";");
  EXPECT_EQ(guessSep("a,b\n1,2\n"), ",");
  EXPECT_EQ(guessSep("a\tb\tc\n1\t2\t3"), "\t");
  EXPECT_EQ(guessSep("a|b\n1|2"), "|");
  EXPECT_EQ(guessSep("seul\nmot"), ",") << "no candidate";
  // Both separators split this line into two cells, so only the order of the candidates can
  // decide.
  EXPECT_EQ(guessSep("a;b,c\n"), ";") << "a tie goes to the earlier candidate";
  EXPECT_EQ(guessSep("\"1,5\";\"2,5\"\n\"3,5\";\"4,5\""), ";") << "quoted commas are no columns";
  EXPECT_EQ(guessSep("a,b,c\n1,2,3\n1,2,3\n1;2\n1;2\n1;2\n1;2;3;4;5;6;7\n"), ",") << "the seventh line is not read";
  // The comma gives 3 cells in the first row and matches there alone. The semicolon gives 2 cells
  // in all three rows and still loses.
  EXPECT_EQ(guessSep("a,b,c;d\n1;2\n1;2\n"), ",") << "more columns in the first row beat more matching rows";
}

TEST(ToCsv, GuardsFormulasAndQuotesWhatNeedsIt) {
  // The first row is about the apostrophe put before text that a spreadsheet could take for a
  // formula, even after white space; the number -5 gets none. The second is about quoting, and the
  // third holds cells that stay as they are, such as an '=' in the middle of a text.
  std::vector<std::vector<CsvCell>> rows = {
      {CsvCell::of("=1+1"), CsvCell::of(-5.0), CsvCell::of("+33 6 12"), CsvCell::of(" \t@SOMME"), CsvCell::of("-x")},
      {CsvCell::absent(), CsvCell::of("a;b"), CsvCell::of("dit \"oui\""), CsvCell::of("deux\nlignes"), CsvCell::of(0.1 + 0.2)},
      {CsvCell::of("texte = normal"), CsvCell::of(1e21), CsvCell::of("")},
  };
  // Without a second argument the separator is a semicolon. Rows are joined by CR LF with none
  // after the last, and an absent cell is written like an empty one.
  EXPECT_EQ(toCsv(rows),
            "'=1+1;-5;'+33 6 12;' \t@SOMME;'-x\r\n"
            ";\"a;b\";\"dit \"\"oui\"\"\";\"deux\nlignes\";0.30000000000000004\r\n"
            "texte = normal;1e+21;");
  EXPECT_EQ(toCsv(rows, ","), toCsv(rows, ",")) << "deterministic";
  // Quoting follows the separator in use: the comma in this cell needs it only because cells are
  // split on commas here.
  EXPECT_EQ(toCsv({{CsvCell::of("1,5")}}, ","), "\"1,5\"");
  // What toCsv writes, parseCsv reads back (guarded cells keep their apostrophe).
  Rows back = parseCsv(toCsv(rows), ";");
  // Stops the test when the row count is wrong, as the lines below index into back.
  ASSERT_EQ(back.size(), 3u);
  EXPECT_EQ(back[1], (CsvRow{"", "a;b", "dit \"oui\"", "deux\nlignes", "0.30000000000000004"}));
  EXPECT_EQ(back[0][0], "'=1+1");
}

TEST(ParseCsv, AgreesWithPythonCsvOnGeneratedInputs) {
  // With a fixed seed and plain remainders instead of library distributions, the same 300
  // documents come out on every run.
  std::mt19937 rng(2024);
  const std::string seps[] = {",", ";", "\t", "|"};
  // These go into the text unquoted, so none holds a separator or a line break, or starts with a
  // quote.
  const std::string plain[] = {"abc", "é", "12.5", " sp ", "x\"y", "", "😀", "a'b"};
  // These are put between quotes, where separators and line breaks must be read as data.
  const std::string special[] = {",", ";", "\t", "|", "\"", "\r\n", "\n", "é", "z"};
  nlohmann::json docs = nlohmann::json::array();
  std::vector<std::pair<std::string, std::string>> inputs;
  for (int d = 0; d < 300; ++d) {
    std::string sep = seps[rng() % 4];
    std::string text = rng() % 5 == 0 ? "\xEF\xBB\xBF" : "";
    int rows = 1 + static_cast<int>(rng() % 6);
    for (int r = 0; r < rows; ++r) {
      int cells = 1 + static_cast<int>(rng() % 5);
      for (int c = 0; c < cells; ++c) {
        if (c > 0) text += sep;
        if (rng() % 3 == 0) {
          text += '"';
          for (int k = static_cast<int>(rng() % 5); k > 0; --k) {
            std::string piece = special[rng() % std::size(special)];
            // A quote inside a quoted cell has to be doubled, or it would close the cell early.
            text += piece == "\"" ? "\"\"" : piece;
          }
          text += '"';
          // Text right after the closing quote joins the cell in both readers.
          if (rng() % 8 == 0) text += "suite";
        } else {
          std::string cell = plain[rng() % std::size(plain)];
          if (c == 0 && cell.starts_with('"')) cell = "q" + cell;
          text += cell;
        }
      }
      text += rng() % 2 ? "\r\n" : "\n";
      if (rng() % 6 == 0) text += "\n";  // a blank line
    }
    // If the text is nothing but line breaks, the search gives npos, npos + 1 is 0 and the whole
    // text is erased.
    if (rng() % 3 == 0) text.erase(text.find_last_not_of("\r\n") + 1);  // no final line feed
    inputs.emplace_back(text, sep);
    docs.push_back({{"text", text.starts_with("\xEF\xBB\xBF") ? text.substr(3) : text}, {"sep", sep}});
  }
  testing::TempDir dir;
  std::string json = docs.dump();
  // Passing the documents as a JSON file keeps their quotes, tabs and line breaks out of the
  // command line.
  testing::writeFile(dir / "docs.json", std::span(reinterpret_cast<const uint8_t*>(json.data()), json.size()));
  // newline='' stops python from translating CR LF inside quoted cells. json.dump writes non-ASCII
  // characters as escapes, so the output does not depend on the console encoding.
  const std::string script =
      "import csv, io, json, sys\n"
      "out = []\n"
      "for d in json.load(open(sys.argv[1], encoding='utf-8')):\n"
      "  rows = list(csv.reader(io.StringIO(d['text'], newline=''), delimiter=d['sep']))\n"
      "  out.append([r for r in rows if r not in ([], [''])])\n"
      "json.dump(out, sys.stdout)\n";
  testing::writeFile(dir / "read.py", std::span(reinterpret_cast<const uint8_t*>(script.data()), script.size()));
  testing::Shell python = testing::run(std::string(testing::kPython) + " " + (dir / "read.py").string() + " " +
                                       (dir / "docs.json").string());
  // Checked before parsing: if python failed, its own message is shown instead of a JSON error.
  ASSERT_EQ(python.status, 0) << python.output;
  auto expected = nlohmann::json::parse(python.output);
  // Results are matched to inputs by position, so the two lists must have the same length.
  ASSERT_EQ(expected.size(), inputs.size());
  for (size_t d = 0; d < inputs.size(); ++d) {
    Rows theirs = expected[d].get<Rows>();
    // On failure the text is shown as JSON, which makes its tabs and line breaks visible.
    EXPECT_EQ(parseCsv(inputs[d].first, inputs[d].second), theirs) << nlohmann::json(inputs[d].first).dump();
  }
}

}  // namespace
}  // namespace orvane
