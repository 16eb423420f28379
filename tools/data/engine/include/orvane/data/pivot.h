// The pivot table: rows grouped by a row field and an optional column field,
// a value aggregated (sum, count, distinct count, mean, min, max, median),
// totals over the underlying values, and the number reading of each value
// column decided once from all of its values.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "orvane/data/table_file.h"

namespace orvane::data {

enum class PivotOp { sum, count, countUnique, avg, min, max, median };
std::optional<PivotOp> pivotOp(std::string_view name);
bool isNumericOp(PivotOp op);

// How a column writes its decimals. Decided from all its values: a comma
// used as a decimal mark ("12,5", "1.234,5") or two points in one value
// ("1.234.567") make it `comma`; a point that cannot group thousands
// ("12.5", "0.125": a leading 0 group never does, "1,234.5") makes it
// `point`; only "1.085"-like values (or evidence both ways) leave it to the
// page's language, and the column is flagged ambiguous.
struct ColumnReading {
  bool decimalComma = true;
  bool ambiguous = false;
};
ColumnReading columnReading(const TableRows& rows, size_t firstRow, size_t column, bool pageDecimalComma);

// A cell read as a number under its column's reading: spaces, no-break
// spaces, €, $, £, MAD, CHF and DH removed, a final % dividing by 100 unless
// `percentAsWritten` (a chart plots "12 %" as 12); nothing for a blank or
// anything that is not a finite number.
std::optional<double> cellNumber(std::string_view text, const ColumnReading& reading, bool percentAsWritten = false);

struct PivotOptions {
  size_t rowField = 0;
  std::optional<size_t> colField;    // none: one column of values
  std::optional<size_t> valueField;  // none: rows are counted
  PivotOp op = PivotOp::sum;
  bool pageDecimalComma = true;
  std::string emptyKey = "(vide)";
  std::string valueKey = "Valeur";
};

struct Pivot {
  std::vector<std::string> headers;
  std::vector<std::string> rowKeys, colKeys;  // in order of first appearance
  // Cells by [row key][column key]; nothing where no value was aggregated.
  std::vector<std::vector<std::optional<double>>> cells;
  std::vector<std::optional<double>> rowTotals, colTotals;
  std::optional<double> grand;
  size_t rowsRead = 0;
  size_t excluded = 0;  // rows whose value was not a number
  ColumnReading reading;
};

// `rows` include the header row; rows whose cells are all blank are dropped.
Pivot buildPivot(const TableRows& rows, const PivotOptions& options);

// Keys in display order: "(vide)" last; numerically when every other key is
// a number, otherwise by their UTF-8 bytes (the pages sort with the
// language's collation instead and pass their order).
std::vector<size_t> keyOrder(const std::vector<std::string>& keys, const std::string& emptyKey);

// The page's calls. A frame: the request {name, rowField, colField, valueField,
// op, locale, emptyKey, valueKey}, then the table's bytes (a file, or pasted
// text named "*.csv") → {headers, rowKeys, colKeys, cells, rowTotals,
// colTotals, grand, rowsRead, excluded, ambiguous, decimalComma}.
std::string pivotJson(std::span<const uint8_t> frame);

// The same frame with {rowOrder, colOrder, totals, showEmpty, format, title,
// sheet, totalLabel, created} → the export's bytes (.xlsx or .csv).
std::vector<uint8_t> pivotReportFile(std::span<const uint8_t> frame);

}  // namespace orvane::data
