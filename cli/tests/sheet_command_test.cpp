// orvane-cli sheet recalc: the formula engine against LibreOffice's own
// recalculation of the same workbook, formula by formula, and the command's
// output, options and errors.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "../../tools/common/tests/test_corpus.h"  // run, TempDir, readFile
#include "orvane/common/csv.h"
#include "orvane/office/office.h"
#include "run_cli.h"

namespace {

namespace fs = std::filesystem;
using orvane::cli::testing::runCli;
using orvane::testing::TempDir;

// The data every formula reads: A numbers, B texts, C numbers sorted, D dates.
const char* const kNumbers[] = {"3", "-2.5", "7", "0", "12", "5", "8.25", "1", "4", "10"};
const char* const kTexts[] = {"pomme", "Poire", "prune", "abc", "x y", "pomme", "kiwi", "Kiwi", "abc", "zz"};

// Formulas in the file format's syntax, covering every function except
// TODAY, NOW and RANDBETWEEN, on which both programs agree.
std::vector<std::string> agreedFormulas() {
  std::vector<std::string> f = {
      "SUM(A1:A10)", "SUM(A1,A2,3)", "PRODUCT(A1:A3)", "PRODUCT(C1:C4)", "AVERAGE(A1:A10)", "AVERAGE(C1:C10,5)",
      "MIN(A1:A10)", "MAX(A1:A10)", "MIN(C1:C10,-4)", "MAX(A1:A5,100)", "MEDIAN(A1:A10)", "MEDIAN(A1:A9)",
      "MEDIAN(A1:A3)", "STDEV(A1:A10)", "STDEV(C1:C5)", "STDEV(A1)", "COUNT(A1:D10)", "COUNT(B1:B10)", "COUNTA(A1:D10)",
      "COUNTA(B1:B10,1)", "COUNTBLANK(A1:E10)", "ABS(A2)", "ABS(-3)", "SIGN(A2)", "SIGN(A4)", "SIGN(A1)", "INT(A2)",
      "INT(A7)", "TRUNC(A2)", "TRUNC(A7)", "TRUNC(-8.759,2)", "SQRT(A9)", "SQRT(A2)", "POWER(A1,3)", "POWER(2,0.5)",
      "EXP(1)", "EXP(A2)", "LN(A3)", "LN(A4)", "LOG10(1000)", "LOG10(A7)", "LOG10(A2)", "MOD(A3,3)", "MOD(-7,3)",
      "MOD(7,-3)", "MOD(A1,0)", "ROUND(A7,1)", "ROUND(2.5,0)", "ROUND(-2.5,0)", "ROUND(1234.567,-2)", "ROUND(1.005,2)",
      "ROUNDUP(A7,0)", "ROUNDUP(-2.1,0)", "ROUNDUP(3.14159,3)", "ROUNDDOWN(A7,0)", "ROUNDDOWN(-2.9,0)",
      "ROUNDDOWN(3.14159,3)", "CEILING(A7,1)", "CEILING(7,3)", "CEILING(8.25,0.5)", "FLOOR(A7,1)", "FLOOR(7,3)",
      "FLOOR(8.25,0.5)", "FLOOR(5,0)", "IF(A1>2,\"big\",\"small\")", "IF(A2>2,\"big\",\"small\")", "IF(A4,1,2)",
      "IF(B1=\"pomme\",C1,C2)", "IFERROR(1/0,\"none\")", "IFERROR(A1*2,0)", "_xlfn.IFNA(MATCH(99,A1:A10,0),-1)",
      "_xlfn.IFNA(1/0,5)", "AND(A1>0,A3>0)", "AND(A1>0,A2>0)", "OR(A2>0,A4>0)", "OR(A2>0,A1>0)", "AND(TRUE,1)", "NOT(A4)",
      "NOT(A1>5)", "ISBLANK(E1)", "ISBLANK(A1)", "ISNUMBER(A1)", "ISNUMBER(B1)", "ISNUMBER(1/0)", "ISTEXT(B1)",
      "ISTEXT(A1)", "ISTEXT(1/0)", "ISERROR(1/0)", "ISERROR(A1)", "ISBLANK(1/0)", "IF(ISNUMBER(1/0),1,0)", "LEN(B1)",
      "LEN(B5)", "LEN(A7)", "LEFT(B1,3)", "LEFT(B2)", "RIGHT(B1,2)", "RIGHT(B3)", "RIGHT(B1,0)", "MID(B1,2,3)",
      "MID(B3,4,10)", "UPPER(B2)", "LOWER(B2)", "PROPER(\"jean-éric DUPONT\")", "PROPER(B5)", "UPPER(\"élan\")",
      "TRIM(\"  a   b  \")", "SUBSTITUTE(B1,\"m\",\"M\")", "SUBSTITUTE(\"a-b-c\",\"-\",\"\")", "CONCATENATE(B1,\" \",B2)",
      "CONCATENATE(A1,A2)", "_xlfn.TEXTJOIN(\"-\",TRUE,B1:B3)", "_xlfn.TEXTJOIN(\",\",FALSE,\"a\",E1,\"b\")",
      "FIND(\"m\",B1)", "FIND(\"m\",B1,4)", "FIND(\"z\",B1)", "FIND(\"P\",B1)", "TEXT(D1,\"dd/mm/yyyy\")",
      "TEXT(D2,\"yyyy-mm-dd\")", "TEXT(0.75,\"hh:mm\")", "TEXT(D1+0.5,\"dd/mm/yyyy hh:mm\")", "VALUE(\"12.5\")",
      "VALUE(\"abc\")", "VALUE(A1)", "YEAR(D1)", "MONTH(D1)", "DAY(D1)", "YEAR(D3)", "MONTH(D4)", "DAY(D5)",
      "DATE(2026,7,29)-DATE(2000,1,1)", "DATE(2026,14,1)-DATE(2026,1,1)", "DATE(2026,3,0)-DATE(2026,1,1)",
      "YEAR(DATE(2024,2,29))", "DAY(DATE(2024,2,30))", "D2-D1", "D1+30",
      "SUMIF(A1:A10,\">5\")", "SUMIF(B1:B10,\"pomme\",A1:A10)", "SUMIF(B1:B10,\"p*\",C1:C10)", "SUMIF(A1:A10,\"<>0\")",
      "SUMIF(A1:A10,5)", "COUNTIF(A1:A10,\">=5\")", "COUNTIF(B1:B10,\"kiwi\")", "COUNTIF(B1:B10,\"?bc\")",
      "COUNTIF(A1:A10,\"<0\")", "COUNTIF(B1:B10,\"<>pomme\")", "AVERAGEIF(A1:A10,\">0\")",
      "AVERAGEIF(B1:B10,\"abc\",C1:C10)", "AVERAGEIF(A1:A10,\">100\")", "SUMIFS(C1:C10,B1:B10,\"pomme\",A1:A10,\">1\")",
      "SUMIFS(C1:C10,A1:A10,\">=3\",A1:A10,\"<=8\")", "COUNTIFS(B1:B10,\"p*\",A1:A10,\">2\")",
      "COUNTIFS(A1:A10,\">0\")", "SUMPRODUCT(A1:A10,C1:C10)", "SUMPRODUCT(A1:A3,A4:A6,C1:C3)", "SUMPRODUCT(A1:A10)",
      "VLOOKUP(\"kiwi\",B1:C10,2,FALSE)", "VLOOKUP(\"nope\",B1:C10,2,FALSE)", "VLOOKUP(35,C1:D10,2)",
      "VLOOKUP(10,C1:D10,1,TRUE)", "VLOOKUP(1,C1:D10,3)", "MATCH(7,A1:A10,0)",
      "MATCH(\"prune\",B1:B10,0)", "MATCH(45,C1:C10,1)", "MATCH(45,C1:C10)", "MATCH(1000,C1:C10,1)",
      "MATCH(\"zzz\",B1:B10,0)", "INDEX(A1:D10,3,2)", "INDEX(A1:A10,4)", "INDEX(B1:D1,2)", "INDEX(A1:D10,11,1)",
      "INDEX(A1:D10,2,5)", "PMT(0.05/12,360,200000)", "PMT(0,10,1000)", "PMT(0.01,12,-500)",
      "NPV(0.1,-1000,300,400,500)", "NPV(0.05,C1:C3)", "PI()", "PI()*2", "1+2*3", "(1+2)*3", "10/4", "2^10",
      "A1&B1", "1.5&\"x\"", "A1=3", "A1<>3", "B1=\"POMME\"", "B1<\"prune\"", "B1>=\"abc\"", "A1>A2", "A3<=7",
      "(A1+A2)*A3", "A5%&\"\"", "-A2", "--A1", "SUM(A1:A3)/COUNT(A1:A3)", "1/0", "SQRT(-4)", "LN(-1)", "A1/A4",
      "\"a\"&\"b\"&\"c\"", "LEN(\"\")", "TRUE", "FALSE", "NOT(TRUE)",
  };
  // Arithmetic and comparisons over every pair of a few data cells.
  const char* cells[] = {"A1", "A2", "A4", "A7", "C3"};
  const char* ops[] = {"+", "-", "*", "/", "=", "<", ">="};
  for (const char* a : cells) {
    for (const char* b : cells) {
      for (const char* op : ops) f.push_back(std::string(a) + op + b);
    }
  }
  return f;
}

// Where the formula engine and LibreOffice differ by design: ours, then LibreOffice's value.
struct Difference {
  const char* formula;
  const char* ours;
  const char* libreoffice;
};
const Difference kDifferences[] = {
    {"SUM(F1:F2)", "3", "1"},                      // numeric texts in ranges count ("2" in F2)
    {"VLOOKUP(5,G1:H5,2)", "e", "c"},              // approximate lookup: the last row not above the key, unsorted
    {"MIN()", "0", "Err:511"},                     // MIN of nothing
    {"TRUE&\"\"", "VRAI", "1"},                    // booleans as text are French words
    {"UPPER(\"straße\")", "STRASSE", "STRAẞE"},    // case mapping as JavaScript's
    {"VLOOKUP(\"x\",A1,1)", "#VALUE!", "#N/A"},      // a single cell is not a table
    {"TEXT(1234.5,\"#,##0.00\")", "1 234,50", "1,234.50"},  // TEXT's own format codes
    {"J1", "#CYCLE!", "Err:522"},                  // a cycle (J1 = J2, J2 = J1)
    {"\"1\"=1", "TRUE", "FALSE"},                  // a numeric text compared with a number
    {"IF(0,5)", "0", "FALSE"},                     // IF without its branch gives the condition
    {"-2^2", "-4", "4"},                           // a prefix minus binds looser than "^"
    {"2^3^2", "512", "64"},                        // "^" from the right
    {"E1", "", "0"},                               // an empty cell referenced shows nothing
};

bool sameValue(const std::string& ours, const std::string& theirs) {
  if (ours == theirs) return true;
  // LibreOffice's "invalid argument" stands where the file format has #NUM!, #VALUE!, #REF! or #DIV/0!.
  if (theirs == "Err:502") return !ours.empty() && ours[0] == '#';
  char* end = nullptr;
  double a = std::strtod(ours.c_str(), &end);
  if (ours.empty() || *end) return false;
  double b = std::strtod(theirs.c_str(), &end);
  if (theirs.empty() || *end) return false;
  return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(b));  // LibreOffice writes 15 significant digits
}

orvane::office::Cell value(const std::string& text) {
  orvane::office::Cell c;
  c.hasValue = true;
  char* end = nullptr;
  double n = std::strtod(text.c_str(), &end);
  if (!text.empty() && !*end) c.t = orvane::office::CellType::number, c.number = n;
  else c.t = orvane::office::CellType::text, c.text = text;
  return c;
}

orvane::office::Cell formula(const std::string& f) {
  orvane::office::Cell c;
  c.hasFormula = true;
  c.formula = f;
  return c;
}

// Column K of the result: one formula per row.
std::vector<std::string> column(const std::vector<orvane::CsvRow>& rows, size_t col, size_t count) {
  std::vector<std::string> out;
  for (size_t r = 0; r < count; r++) out.push_back(r < rows.size() && col < rows[r].size() ? rows[r][col] : "");
  return out;
}

}  // namespace

TEST(SheetCommand, AgreesWithLibreOfficeRecalculation) {
  TempDir dir;
  std::vector<std::string> formulas = agreedFormulas();
  orvane::office::WriteSheet sheet;
  sheet.name = "Data";
  auto put = [&](uint32_t r, uint32_t c, orvane::office::Cell cell) { sheet.cells.push_back({r, c, std::move(cell)}); };
  for (uint32_t r = 0; r < 10; r++) {
    put(r, 0, value(kNumbers[r]));
    put(r, 1, value(kTexts[r]));
    put(r, 2, value(std::to_string((r + 1) * 10)));
    put(r, 3, value(std::to_string(46000 + r * 37)));
  }
  // The fixtures of the differences: numeric text, an unsorted table, a cycle.
  put(0, 5, value("1"));
  put(1, 5, formula("\"2\""));
  const char* unsorted[] = {"1", "9", "2", "8", "3"};
  for (uint32_t r = 0; r < 5; r++) {
    put(r, 6, value(unsorted[r]));
    put(r, 7, value(std::string(1, static_cast<char>('a' + r))));
  }
  put(0, 9, formula("J2"));
  put(1, 9, formula("J1"));
  // Column K: the agreed formulas, then the differences.
  for (size_t i = 0; i < formulas.size(); i++) put(static_cast<uint32_t>(i), 10, formula(formulas[i]));
  for (size_t i = 0; i < std::size(kDifferences); i++) put(static_cast<uint32_t>(formulas.size() + i), 10, formula(kDifferences[i].formula));
  orvane::office::WriteBook book;
  book.created = "2026-07-29T12:00:00Z";
  book.sheets.push_back(std::move(sheet));
  orvane::testing::writeFile(dir / "formulas.xlsx", orvane::office::writeXlsx(book));

  auto r = orvane::testing::run("cd " + dir.str() + " && soffice -env:UserInstallation=file://" + dir.str() +
                                "/profile --headless --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,1033,false,true,false,false,false' formulas.xlsx");
  ASSERT_EQ(r.status, 0) << r.output;
  auto lo = orvane::testing::readFile((dir / "formulas.csv").string());
  std::vector<orvane::CsvRow> theirs = orvane::parseCsv(std::string(lo.begin(), lo.end()), ",");

  auto ours = runCli({"sheet", "recalc", (dir / "formulas.xlsx").string(), "--raw"});
  ASSERT_EQ(ours.status, 0) << ours.err;
  std::vector<orvane::CsvRow> mine = orvane::parseCsv(ours.out, ";");

  size_t total = formulas.size() + std::size(kDifferences);
  std::vector<std::string> a = column(mine, 10, total), b = column(theirs, 10, total);
  for (size_t i = 0; i < formulas.size(); i++) EXPECT_TRUE(sameValue(a[i], b[i])) << "=" << formulas[i] << ": ours " << a[i] << ", LibreOffice " << b[i];
  for (size_t i = 0; i < std::size(kDifferences); i++) {
    const Difference& d = kDifferences[i];
    std::string shown = a[formulas.size() + i];
    EXPECT_EQ(shown, d.ours) << "=" << d.formula;
    EXPECT_EQ(b[formulas.size() + i], d.libreoffice) << "=" << d.formula;
  }
}

TEST(SheetCommand, ShownValuesOptionsAndErrors) {
  TempDir dir;
  std::ofstream(dir / "table.csv", std::ios::binary) << "Poste;Prix\r\nA;1 234,5\r\nB;0123\r\nTotal;=SOMME(B2:B3)+1\r\n";
  auto shown = runCli({"sheet", "recalc", (dir / "table.csv").string()});
  EXPECT_EQ(shown.status, 0) << shown.err;
  // "0123" stays a text, which SOMME reads as a number in a range.
  EXPECT_EQ(shown.out, "Poste;Prix\r\nA;1\u202f234,5\r\nB;0123\r\nTotal;1\u202f358,5\r\n");
  auto raw = runCli({"sheet", "recalc", (dir / "table.csv").string(), "--raw", "--out", (dir / "out.csv").string()});
  EXPECT_EQ(raw.status, 0);
  auto written = orvane::testing::readFile((dir / "out.csv").string());
  EXPECT_EQ(std::string(written.begin(), written.end()), "Poste;Prix\r\nA;1234.5\r\nB;0123\r\nTotal;1358.5\r\n");
  // An English page reads "1,234.5"; the numbers follow the locale's marks.
  std::ofstream(dir / "en.csv", std::ios::binary) << "x,y\r\n\"1,200\",=A2*2\r\n";
  EXPECT_EQ(runCli({"sheet", "recalc", (dir / "en.csv").string(), "--raw", "--locale", "en"}).out, "x;y\r\n1200;2400\r\n");

  EXPECT_EQ(runCli({"sheet"}).status, 2);
  EXPECT_EQ(runCli({"sheet", "recalc", (dir / "table.csv").string(), "--sheet", "0"}).status, 2);
  EXPECT_EQ(runCli({"sheet", "recalc", (dir / "missing.xlsx").string()}).status, 1);
  std::ofstream(dir / "broken.xlsx", std::ios::binary) << "PK\x03\x04 not really";
  auto broken = runCli({"sheet", "recalc", (dir / "broken.xlsx").string()});
  EXPECT_EQ(broken.status, 1);
  EXPECT_NE(broken.err.find("orvane-cli sheet"), std::string::npos) << broken.err;
}
