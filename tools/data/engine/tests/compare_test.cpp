// The comparison of two tables: key and position modes, the number rule,
// extra duplicates, columns that appear or vanish, and the report.
#include <gtest/gtest.h>

#include "orvane/common/engine_error.h"
#include "orvane/data/compare.h"

using namespace orvane::data;

namespace {

// The header counts as file row 1, so A1, B2 and C3 sit on rows 2, 3 and 4. The prices mix a
// decimal point and a decimal comma, which makes each test reusing this table exercise number
// reading too.
const TableRows kPrices = {{"Réf", "Libellé", "Prix"}, {"A1", "Vis", "1.50"}, {"B2", "Écrou", "0,20"}, {"C3", "Clou", "3"}};

}  // namespace

// By key, row order is ignored and 1.50 equals 1,5. By position, the first and last rows face each
// other: 2 rows of 3 differing columns give 6 diffs.
TEST(Compare, ASortedCopyIsTheSameByKeyAndNearlyAllDifferentByPosition) {
  TableRows sorted = {{"Réf", "Libellé", "Prix"}, {"C3", "Clou", "3"}, {"B2", "Écrou", "0.2"}, {"A1", "Vis", "1,5"}};
  EXPECT_TRUE(compareTables(kPrices, sorted, {}).same());
  CompareOptions position;
  position.byKey = false;
  Comparison c = compareTables(kPrices, sorted, position);
  EXPECT_EQ(c.diffs.size(), 6u);  // rows 2 and 4 differ in every column, row 3 is the same
  // Without a key column, a diff is named by its cell reference: column A, file row 2.
  EXPECT_EQ(c.diffs[0].key, "A2");
  EXPECT_EQ(c.diffs[0].column, "Réf");
}

// Near 1.2e16 neighbouring doubles are 2 apart, so the two 17-digit cells would convert to the
// same value. They must be compared as text for the change to show.
TEST(Compare, NumbersCompareByValueOnlyWhileADoubleHoldsTheirDigits) {
  struct Case {
    const char* a;
    const char* b;
    bool numbers;
    bool same;
  } cases[] = {
      {"1.50", "1,5", true, true},
      {"1.50", "1,5", false, false},
      {"1 234,50", "1234.5", true, true},
      {"1\xC2\xA0" "234", "1234", true, true},
      {"12345678901234567", "12345678901234568", true, false},  // an account number changed
      {"123456789012345", "123456789012345.0", true, true},
      {" x ", "x", true, true},
  };
  for (const Case& c : cases) {
    CompareOptions o;
    o.numbers = c.numbers;
    TableRows a = {{"id", "v"}, {"1", c.a}}, b = {{"id", "v"}, {"1", c.b}};
    EXPECT_EQ(compareTables(a, b, o).same(), c.same) << c.a << " / " << c.b;
  }
}

// The repeated row equals the first B2 cell for cell, yet it must surface as a duplicate on row 5,
// not as an added row.
TEST(Compare, AnExtraDuplicateInBIsReported) {
  TableRows b = kPrices;
  b.push_back({"B2", "Écrou", "0,20"});
  Comparison c = compareTables(kPrices, b, {});
  EXPECT_FALSE(c.same());
  ASSERT_EQ(c.duplicates.size(), 1u);
  EXPECT_EQ(c.duplicates[0].key, "B2");
  EXPECT_EQ(c.duplicates[0].row, 5u);
  EXPECT_TRUE(c.added.empty());
}

TEST(Compare, InsertedRemovedAndChangedRowsWithTheirFileRowNumbers) {
  // A1 moves from 1.50 to 1.5, which is no change. Only Prix is compared besides the key, because
  // Libellé vanishes and Stock is new.
  TableRows b = {{"Réf", "Prix", "Stock"}, {"A1", "1.5", "4"}, {"Z9", "9", "1"}, {"C3", "3.10", "2"}, {"", "7", ""}};
  Comparison c = compareTables(kPrices, b, {});
  ASSERT_EQ(c.diffs.size(), 1u);
  EXPECT_EQ(c.diffs[0].key, "C3");
  EXPECT_EQ(c.diffs[0].before, "3");
  EXPECT_EQ(c.diffs[0].after, "3.10");
  EXPECT_EQ(c.diffs[0].rowA, 4u);
  EXPECT_EQ(c.diffs[0].rowB, 4u);
  ASSERT_EQ(c.removed.size(), 1u);
  EXPECT_EQ(c.removed[0].key, "B2");
  EXPECT_EQ(c.removed[0].line, "B2 | Écrou | 0,20");
  ASSERT_EQ(c.added.size(), 2u);
  EXPECT_EQ(c.added[0].key, "Z9");
  EXPECT_EQ(c.added[1].key, "ligne 5");  // no key: the row word and its number
  EXPECT_EQ(c.colsRemoved, std::vector<std::string>{"Libellé"});
  EXPECT_EQ(c.colsAdded, std::vector<std::string>{"Stock"});

  TableRows report = comparisonReport(c, {});
  // One header, 1 changed cell, 1 removed row, 2 added rows, 1 removed column and 1 added column
  // make 7 lines, so the removed column lands at index 5.
  ASSERT_EQ(report.size(), 7u);
  EXPECT_EQ(report[1], (std::vector<std::string>{"Cellule modifiée", "C3", "Prix", "3", "3.10"}));
  EXPECT_EQ(report[2], (std::vector<std::string>{"Ligne supprimée", "B2", "", "B2 | Écrou | 0,20", ""}));
  EXPECT_EQ(report[5], (std::vector<std::string>{"Colonne supprimée", "", "Libellé", "présent", "absent"}));
}

TEST(Compare, AKeyColumnMissingFromBIsAnError) {
  TableRows b = {{"Code", "Prix"}, {"A1", "1"}};
  try {
    compareTables(kPrices, b, {});
    // Fails the test when the call returns without throwing; otherwise the checks in the catch
    // block would be skipped silently.
    FAIL();
  } catch (const orvane::EngineError& e) {
    EXPECT_EQ(e.code(), "keyMissing");
    EXPECT_STREQ(e.what(), "La colonne clé « Réf » est absente du fichier B.");
  }
}
