/*
 * Checks the formula sheet from raw cell texts to displayed results. Most tests follow one path: a
 * grid of strings builds a Sheet, evaluateAll computes it, and value reads a cell by zero-based
 * row and column. After that first evaluation, set is enough to bring dependent cells up to date,
 * which the chain and random-edit tests rely on. The remaining tests need no sheet and check
 * formula translation, display by column format and the function list.
 */
#include "orvane/data/sheet.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <random>

#include "orvane/data/book.h"
#include "orvane/data/format.h"
#include "orvane/office/office.h"

using namespace orvane::data;
using nlohmann::json;

namespace {

// Folds kind and content into one JSON value, so a single comparison checks both. An error becomes
// an object, which keeps the error #N/A distinct from a cell holding the text "#N/A"; an empty
// cell becomes null.
json valueJson(const Value& v) {
  switch (v.kind) {
    case Value::Kind::number: return v.number;
    case Value::Kind::text: return toUtf8(v.text);
    case Value::Kind::boolean: return v.number != 0;
    case Value::Kind::error: return json{{"error", errText(v.err)}};
    default: return nullptr;
  }
}

// Today, now and seed, in that order, fixed so that results depending on them repeat. The fraction
// .75 is 18:00 on day 46232, the day the display test shows as 29/07/2026.
const Clock kClock{46232, 46232.75, 7};

}  // namespace

// The shared table of cases (also run through the wasm build by the node tests).
TEST(Sheet, CasesTable) {
  std::ifstream in(ORVANE_SOURCE_DIR "/tools/data/engine/tests/sheet-cases.json");
  json table = json::parse(in);
  // An empty or absent list would let the loop below pass without checking anything.
  ASSERT_GT(table["cases"].size(), 0u);
  for (const json& c : table["cases"]) {
    Sheet::Grid grid;
    for (const json& row : c["grid"]) grid.push_back(row.get<std::vector<std::string>>());
    PageStyle style = pageStyle(c.value("locale", "fr"));
    Sheet sheet(grid, style.marks, kClock);
    sheet.evaluateAll();
    std::optional<orvane::office::Ref> at = orvane::office::parseRef(c["cell"].get<std::string>());
    ASSERT_TRUE(at);
    const Value& v = sheet.value(static_cast<int32_t>(at->r), static_cast<int32_t>(at->c));
    EXPECT_EQ(valueJson(v), c["value"]) << c["name"];
    // The displayed text is compared only for cases that give one; the typed value above is
    // compared for all of them.
    if (c.contains("shown")) {
      EXPECT_EQ(display(v, ColumnFormat::auto_), c["shown"].get<std::string>()) << c["name"];
    }
  }
}

// With a depth of 20000, A1 adds 1 for each of the 19999 rows below it, giving 19999. Setting the
// last cell to 10 makes it 20009, hence depth + 9.
TEST(Sheet, DeepChainsDoNotOverflowTheStack) {
  for (int depth : {20000, 50000}) {
    // A1 = A2 + 1, A2 = A3 + 1, … the last one 0: evaluation starts at the top of the chain.
    Sheet::Grid grid(depth, std::vector<std::string>(1));
    // Rows count from 0 here but from 1 in references, so the next row is r + 2: row 0 gets
    // "=A2+1". The last row is left out and holds the constant that ends the chain.
    for (int r = 0; r + 1 < depth; r++) grid[r][0] = "=A" + std::to_string(r + 2) + "+1";
    grid[depth - 1][0] = "0";
    Sheet sheet(grid);
    sheet.evaluateAll();
    EXPECT_EQ(valueJson(sheet.value(0, 0)), json(depth - 1));
    // Changing the far end reaches the top again.
    sheet.set(depth - 1, 0, "10");
    EXPECT_EQ(valueJson(sheet.value(0, 0)), json(depth + 9));
    // A cycle closed at the end of the chain: every cell of it shows #CYCLE!.
    sheet.set(depth - 1, 0, "=A1");
    EXPECT_EQ(valueJson(sheet.value(0, 0)), (json{{"error", "#CYCLE!"}}));
    EXPECT_EQ(valueJson(sheet.value(depth / 2, 0)), (json{{"error", "#CYCLE!"}}));
  }
}

// After random edits, the values kept up to date by dependency tracking are
// those of a whole-grid evaluation of the same texts.
TEST(Sheet, IncrementalEqualsWholeGrid) {
  std::mt19937 random(12345);
  const int rows = 30, cols = 6;
  auto pick = [&](int n) { return static_cast<int>(random() % n); };
  // Stays within A1 to F30 but may name the cell being written, so cycles occur as well. Two calls
  // can also give a range whose corners are reversed.
  auto ref = [&] { return std::string(1, static_cast<char>('A' + pick(cols))) + std::to_string(1 + pick(rows)); };
  auto text = [&]() -> std::string {
    switch (pick(9)) {
      case 0: return "";
      case 1: return std::to_string(pick(100));
      case 2: return "=" + ref() + "+" + ref();
      case 3: return "=SUM(" + ref() + ":" + ref() + ")";
      case 4: return "=IF(" + ref() + ">10," + ref() + ",1/0)";
      case 5: return "=IFERROR(" + ref() + "*2,-1)";
      case 6: return "=COUNTIF(" + ref() + ":" + ref() + ",\">5\")";
      case 7: return "=VLOOKUP(" + ref() + "," + ref() + ":" + ref() + ",1)";
      default: return "x" + std::to_string(pick(3));
    }
  };
  Sheet::Grid grid(rows, std::vector<std::string>(cols));
  for (auto& row : grid) {
    for (auto& cell : row) cell = text();
  }
  Sheet sheet(grid);
  sheet.evaluateAll();
  for (int edit = 0; edit < 400; edit++) {
    int r = pick(rows), c = pick(cols);
    // The same text goes into the plain grid and the live sheet; the grid then serves as the
    // reference for a fresh evaluation.
    grid[r][c] = text();
    sheet.set(r, c, grid[r][c]);
    Evaluated whole = evaluateGrid(grid);
    for (int rr = 0; rr < rows; rr++) {
      for (int cc = 0; cc < cols; cc++) {
        // All 180 cells are compared after each edit, not just the edited one, so a dependent left
        // with an old value is caught at the edit that caused it.
        ASSERT_EQ(valueJson(sheet.value(rr, cc)), valueJson(whole.values[rr][cc])) << "edit " << edit << " cell " << rr << "," << cc << " " << grid[rr][cc];
      }
    }
  }
}

TEST(Sheet, FormulasWrittenInTheFileFormatAndReadBack) {
  struct Case {
    const char* typed;
    const char* file;
    const char* french;
  } cases[] = {
      {"SOMME(A1;A2)", "SUM(A1,A2)", "SOMME(A1;A2)"},
      {"ARRONDI(1,005;2)", "ROUND(1.005,2)", "ARRONDI(1,005;2)"},
      {"D6*0,2", "D6*0.2", "D6*0,2"},
      {"SI(ESTNUM($A$1);\"a;b\";NB.SI(B1:B9;\">2\"))", "IF(ISNUMBER($A$1),\"a;b\",COUNTIF(B1:B9,\">2\"))",
       "SI(ESTNUM($A$1);\"a;b\";NB.SI(B1:B9;\">2\"))"},
      {"-2^2", "-(2^2)", "-(2^2)"},
      {"2^3^2", "2^(3^2)", "2^(3^2)"},
      {"SIERREUR(1/0;VRAI)", "IFERROR(1/0,TRUE)", "SIERREUR(1/0;VRAI)"},
      {"IFNA(A1,0)", "_xlfn.IFNA(A1,0)", "IFNA(A1;0)"},
      {"\"il dit \"\"oui\"\"\"&A1", "\"il dit \"\"oui\"\"\"&A1", "\"il dit \"\"oui\"\"\"&A1"},
      {"Feuil2!A1", "Feuil2!A1", "Feuil2!A1"},  // not readable here: kept as typed
  };
  for (const Case& c : cases) {
    // The French text is produced from the file text, not from what was typed, so each row checks
    // both directions. Brackets make the reading explicit: -2^2 is written as -(2^2), which is -4,
    // and 2^3^2 as 2^(3^2), which is 512.
    std::string file = translateFormula(c.typed, kFileStyle);
    EXPECT_EQ(file, c.file) << c.typed;
    EXPECT_EQ(translateFormula(file, pageStyle("fr").formulas), c.french) << c.typed;
  }
  EXPECT_EQ(translateFormula("SUM(A1,0.5)", pageStyle("en").formulas), "SUM(A1,0.5)");
  EXPECT_EQ(translateFormula("SUM(A1,0.5)", pageStyle("de").formulas), "SUM(A1;0,5)");
}

TEST(Sheet, DisplayByColumnFormat) {
  const std::string nb = "\u202f";
  struct Case {
    Value v;
    ColumnFormat f;
    std::string shown;
  } cases[] = {
      {Value::num(1234.5), ColumnFormat::money, "1" + nb + "234,50" + nb + "€"},
      {Value::num(-1234.5), ColumnFormat::int_, "-1" + nb + "235"},
      {Value::num(0.1234), ColumnFormat::pct, "12,34" + nb + "%"},
      {Value::num(12345.678), ColumnFormat::pct, "1234567,80" + nb + "%"},
      {Value::num(46232), ColumnFormat::date, "29/07/2026"},
      {Value::num(0.1 + 0.2), ColumnFormat::auto_, "0,3"},
      {Value::num(1e-10), ColumnFormat::auto_, "0"},
      {Value::num(2.5), ColumnFormat::text, "2.5"},
      {Value::num(3), ColumnFormat::num2, "3,00"},
      {Value::boolean(true), ColumnFormat::auto_, "VRAI"},
      {Value::error(ErrCode::na), ColumnFormat::money, "#N/A"},
      {Value(), ColumnFormat::auto_, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(display(c.v, c.f), c.shown);
}

// A function added or renamed changes these totals, so they must be updated with it. The sort is
// by bytes, which places accented letters after plain ones.
TEST(Sheet, TheFunctionListHas125Names) {
  std::vector<std::string> names = functionNames();
  EXPECT_EQ(names.size(), 125u);
  EXPECT_EQ(functionCount(), 68);
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
}
