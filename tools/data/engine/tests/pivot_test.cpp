// The pivot: number reading decided per column, exclusions, key order and
// totals over the underlying values. Checked against pandas cell by cell in
// the node tests (tools/data/tests/pivot-table.test.mjs).
#include <gtest/gtest.h>

#include "orvane/data/pivot.h"

using namespace orvane::data;

namespace {

TableRows column(std::initializer_list<const char*> values) {
  TableRows rows = {{"v"}};
  for (const char* v : values) rows.push_back({v});
  return rows;
}

}  // namespace

TEST(Pivot, EachColumnDecidesItsDecimalMarkFromAllItsValues) {
  struct Case {
    std::initializer_list<const char*> values;
    bool pageComma;
    bool decimalComma, ambiguous;
    double firstValue;
  } cases[] = {
      {{"0.125", "1.085"}, true, false, false, 0.125},       // a leading 0 group is never thousands
      {{"1.085", "2,5"}, false, true, false, 1085},          // a decimal comma settles the column
      {{"1.085", "1.234.567"}, false, true, false, 1085},    // two points in one value too
      {{"1.085", "12.5"}, true, false, false, 1.085},        // a point that groups nothing is decimal
      {{"1.085", "2.340"}, true, true, true, 1085},          // only "1.085"-like values: the page decides, flagged
      {{"1.085", "2.340"}, false, false, true, 1.085},
      {{"1 234,56 €", "12 400,00"}, false, true, false, 1234.56},
      {{"1,234.5", "3"}, true, false, false, 1234.5},
      {{"12,5 %", "CHF 3"}, false, true, false, 0.125},
      {{"42"}, true, true, false, 42},
  };
  for (const Case& c : cases) {
    TableRows rows = column(c.values);
    ColumnReading reading = columnReading(rows, 1, 0, c.pageComma);
    EXPECT_EQ(reading.decimalComma, c.decimalComma) << *c.values.begin();
    EXPECT_EQ(reading.ambiguous, c.ambiguous) << *c.values.begin();
    std::optional<double> first = cellNumber(*c.values.begin(), reading);
    ASSERT_TRUE(first.has_value()) << *c.values.begin();
    EXPECT_DOUBLE_EQ(*first, c.firstValue) << *c.values.begin();
  }
  for (const char* text : {"", "  ", "non communiqué", "1.2.3,4,5", "1e3", "--1"}) {
    EXPECT_FALSE(cellNumber(text, {}).has_value()) << text;
  }
}

TEST(Pivot, NonNumbersAreExcludedNotZeroAndTotalsAggregateTheUnderlyingValues) {
  TableRows rows = {{"Région", "Mois", "Montant"}, {"Nord", "Janvier", "10"}, {"Nord", "Février", "20"},
                    {"Nord", "Janvier", "non communiqué"}, {"Sud", "Janvier", "30"}, {"Sud", "Janvier", "60"},
                    {"", "", ""}, {"", "Mars", "5"}};
  PivotOptions o;
  o.colField = 1;
  o.valueField = 2;
  o.op = PivotOp::avg;
  Pivot p = buildPivot(rows, o);
  EXPECT_EQ(p.rowsRead, 6u);  // the blank row is dropped
  EXPECT_EQ(p.excluded, 1u);
  EXPECT_EQ(p.rowKeys, (std::vector<std::string>{"Nord", "Sud", "(vide)"}));
  EXPECT_EQ(p.colKeys, (std::vector<std::string>{"Janvier", "Février", "Mars"}));
  EXPECT_EQ(p.cells[0][0], 10);            // the excluded row is not a zero
  EXPECT_EQ(p.cells[1][0], 45);
  EXPECT_FALSE(p.cells[1][1].has_value());
  EXPECT_EQ(p.colTotals[0], (10.0 + 30 + 60) / 3);  // the mean of the values, not of the cell means
  EXPECT_EQ(p.grand, (10.0 + 20 + 30 + 60 + 5) / 5);

  o.op = PivotOp::median;
  EXPECT_EQ(buildPivot(rows, o).colTotals[0], 30);
  o.op = PivotOp::countUnique;
  EXPECT_EQ(buildPivot(rows, o).rowTotals[0], 3);  // "non communiqué" is a distinct text
  o.valueField.reset();
  EXPECT_EQ(buildPivot(rows, o).grand, 6);         // rows counted
}

TEST(Pivot, KeysSortNumericallyWhenAllAreNumbersWithTheEmptyKeyLast) {
  std::vector<std::string> years = {"2025", "(vide)", "2024", "999"};
  std::vector<size_t> order = keyOrder(years, "(vide)");
  EXPECT_EQ(order, (std::vector<size_t>{3, 2, 0, 1}));
  std::vector<std::string> months = {"mars", "(vide)", "avril", "10"};
  EXPECT_EQ(keyOrder(months, "(vide)"), (std::vector<size_t>{3, 2, 0, 1}));
}
