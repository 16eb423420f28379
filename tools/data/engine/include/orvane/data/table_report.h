// The reports the table tools export: one table as a workbook (header row in
// the HEADER style, first row frozen, given widths) or as the shared CSV
// writer's text (";", CR LF, UTF-8 byte-order mark, formula guard).
#pragma once

#include <string>
#include <vector>

#include "orvane/common/csv.h"
#include "orvane/office/office.h"

namespace orvane::data {

using ReportRows = std::vector<std::vector<CsvCell>>;

struct ReportLayout {
  std::string title;
  std::string sheet;
  std::vector<double> widths;
  std::string freeze = "A2";
  std::string created;        // W3CDTF, the caller's clock
  bool boldLastRow = false;   // a totals row
};

// Numbers in INT when integral, NUM2 otherwise.
Bytes reportXlsx(const ReportRows& rows, const ReportLayout& layout);

// With the byte-order mark, numbers as written with the first "." a ",".
std::string reportCsv(const ReportRows& rows, bool decimalComma);

ReportRows textRows(const std::vector<std::vector<std::string>>& rows);

}  // namespace orvane::data
