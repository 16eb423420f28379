// The chart layout: round scales, value labels, what is a series, and the
// cases that draw nothing or drop values. The SVG itself is checked by
// xmllint and rendered by rsvg-convert in tools/data/tests/chart-maker.test.mjs.
#include <gtest/gtest.h>

#include <cmath>

#include "orvane/data/chart.h"

using namespace orvane::data;

TEST(Chart, RoundScalesAndTheirTicks) {
  struct Case {
    double min, max, low, high, step;
  } cases[] = {
      {0, 318, 0, 400, 100}, {950, 1010, 940, 1020, 20}, {0, 0, -0.6, 0.6, 0.2},  // equal bounds widened by 0.5
      {5, 5, 2, 8, 1},                                                              // … or by half their size
      {-37, 12, -40, 20, 10}, {0, 0.7, 0, 0.8, 0.2}, {0, 12, 0, 12.5, 2.5},
  };
  for (const Case& c : cases) {
    NiceScale s = niceScale(c.min, c.max);
    EXPECT_DOUBLE_EQ(s.low, c.low) << c.min << ".." << c.max;
    EXPECT_DOUBLE_EQ(s.high, c.high) << c.min << ".." << c.max;
    EXPECT_DOUBLE_EQ(s.step, c.step) << c.min << ".." << c.max;
  }
  EXPECT_EQ(scaleTicks(niceScale(0, 0.7)), (std::vector<double>{0, 0.2, 0.4, 0.6, 0.8}));  // each rounded to 10 decimals
  NiceScale none = niceScale(INFINITY, 3);
  EXPECT_EQ(none.low, 0);
  EXPECT_EQ(none.high, 1);
}

TEST(Chart, ValueLabels) {
  EXPECT_EQ(chartValue(1234567.89, "€"), "1 234 568 €");
  EXPECT_EQ(chartValue(12.34, ""), "12,3");
  EXPECT_EQ(chartValue(-3.456, "%"), "-3,46 %");
  EXPECT_EQ(chartValue(42, ""), "42");
  EXPECT_EQ(chartValue(-0.001, ""), "0,00");
}

TEST(Chart, SeriesAreColumnsHoldingANumberEachColumnReadWhole) {
  TableRows rows = {{"Mois", "Note", "Ventes", ""}, {"Jan", "ok", "1.085", "12 %"}, {"", "bien", "0.125", ""}, {" ", "", "", ""}};
  ChartData d = chartData(rows, true);
  EXPECT_EQ(d.categories, (std::vector<std::string>{"Jan", "Élément 2"}));
  ASSERT_EQ(d.series.size(), 2u);  // "Note" holds no number
  EXPECT_EQ(d.series[0].name, "Ventes");
  EXPECT_EQ(d.series[0].values[0], 1.085);  // "0.125" settles the column: points are decimal
  EXPECT_EQ(d.series[1].name, "D");
  EXPECT_EQ(d.series[1].values[0], 12);     // a percentage plots as written
  EXPECT_FALSE(d.series[1].values[1].has_value());
}

TEST(Chart, APieOfOneCategoryIsAFullCircleAndDroppedValuesAreCounted) {
  ChartData one{{"A", "B"}, {{"S", {5.0, 0.0}}}, 0};
  ChartOptions pie;
  pie.kind = ChartKind::pie;
  Chart c = drawChart(one, pie);
  // Two half circles, not one arc whose ends coincide.
  EXPECT_NE(c.svg.find(" 0 1 1 "), std::string::npos);
  size_t first = c.svg.find(" A"), second = c.svg.find(" A", first + 1);
  EXPECT_NE(second, std::string::npos);
  EXPECT_NE(c.svg.find(">100 %<"), std::string::npos);

  ChartData signed_{{"A", "B"}, {{"S", {-5.0, 5.0}}, {"T", {2.0, -1.0}}}, 0};
  EXPECT_EQ(drawChart(signed_, pie).absoluteValues, 1u);
  ChartOptions stack;
  stack.kind = ChartKind::stack;
  Chart stacked = drawChart(signed_, stack);
  EXPECT_EQ(stacked.negativesDropped, 2u);
  EXPECT_EQ(stacked.plotted, 2u);

  ChartData zero{{"A"}, {{"S", {0.0}}}, 0};
  EXPECT_NE(drawChart(zero, pie).svg.find("Total nul : aucun secteur à tracer"), std::string::npos);
}

TEST(Chart, MessagesSizesAndEscaping) {
  ChartOptions o;
  o.width = 100;
  o.title = "Ventes <T1> & \"T2\"";
  Chart empty = drawChart({}, o);
  EXPECT_EQ(empty.width, 320);
  EXPECT_NE(empty.svg.find("Aucune donnée numérique exploitable"), std::string::npos);
  EXPECT_NE(empty.svg.find("Ventes &lt;T1&gt; &amp; &quot;T2&quot;"), std::string::npos);
  ChartData one{{"A"}, {{"S", {3.0}}}, 0};
  o.kind = ChartKind::scatter;
  EXPECT_NE(drawChart(one, o).svg.find("Un nuage de points demande au moins deux colonnes numériques"), std::string::npos);
}
