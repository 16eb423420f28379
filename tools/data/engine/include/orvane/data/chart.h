// The chart layout: a table's series drawn as SVG text (bars, stacked and
// horizontal bars, lines, areas, pie and donut sectors, scatter), with round
// scales, value labels and legends. The page turns it into a PNG.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "orvane/data/table_file.h"

namespace orvane::data {

enum class ChartKind { bar, barh, stack, line, area, pie, donut, scatter };
std::optional<ChartKind> chartKind(std::string_view name);

inline constexpr int kChartMinWidth = 320, kChartMaxWidth = 2400, kChartMinHeight = 240, kChartMaxHeight = 1600;
inline constexpr size_t kChartMaxCategories = 20000;

struct NiceScale {
  double low = 0, high = 1, step = 1;
};
// Round bounds and step for about `ticks` intervals.
NiceScale niceScale(double min, double max, int ticks = 5);
std::vector<double> scaleTicks(const NiceScale& scale);

// A value as the chart writes it: no decimals from 1000 or for an integer,
// one from 10, two below; a space every three digits, a decimal comma.
std::string chartValue(double value, const std::string& unit);

struct ChartSeries {
  std::string name;
  std::vector<std::optional<double>> values;  // by category
};

// The first row names the series, the first column the categories; a column
// without any number is not a series. Each column reads its decimals as the
// pivot does (columnReading).
struct ChartData {
  std::vector<std::string> categories;
  std::vector<ChartSeries> series;
  size_t categoriesLeftOut = 0;  // past kChartMaxCategories
};
ChartData chartData(const TableRows& rows, bool pageDecimalComma, const std::string& itemWord = "Élément");

// Texts the chart writes, in the page's language.
struct ChartWords {
  std::string noData = "Aucune donnée numérique exploitable";
  std::string zeroTotal = "Total nul : aucun secteur à tracer";
  std::string scatterNeedsTwo = "Un nuage de points demande au moins deux colonnes numériques";
  std::string total = "total";
  std::string chart = "Graphique";
};

struct ChartOptions {
  ChartKind kind = ChartKind::bar;
  std::string unit, title, subtitle;
  int width = 900, height = 520;
  bool grid = true, values = true, legend = true, fromZero = true;
  ChartWords words;
};

struct Chart {
  std::string svg;
  int width = 0, height = 0;
  size_t plotted = 0;            // present values drawn
  size_t negativesDropped = 0;   // stacked bars pile positive values only
  size_t absoluteValues = 0;     // negative pie or donut values drawn by their size
};

Chart drawChart(const ChartData& data, const ChartOptions& options);

// The page's call: {text, locale, kind, unit, title, subtitle, width, height,
// grid, values, legend, fromZero, words, itemWord} → {svg, width, height,
// series, categories, plotted, negativesDropped, absoluteValues, categoriesLeftOut}.
std::string chartJson(std::string_view request);

}  // namespace orvane::data
