/*
 * Renders rows of CsvCell either as a one-sheet workbook or as semicolon CSV. textRows builds such
 * rows from plain strings, and the result can go to either writer. Row 0 is taken as the header in
 * the workbook, while the CSV treats all rows alike.
 */
#include "orvane/data/table_report.h"

#include <cmath>

#include "orvane/common/js_number.h"

namespace orvane::data {

Bytes reportXlsx(const ReportRows& rows, const ReportLayout& layout) {
  office::WriteBook book;
  book.title = layout.title;
  book.created = layout.created;
  office::WriteSheet& sheet = book.sheets.emplace_back();
  sheet.name = layout.sheet;
  sheet.widths = layout.widths;
  sheet.freeze = layout.freeze;
  for (size_t r = 0; r < rows.size(); ++r) {
    bool last = layout.boldLastRow && r + 1 == rows.size() && r > 0;
    for (size_t c = 0; c < rows[r].size(); ++c) {
      const CsvCell& v = rows[r][c];
      // An absent cell is not written, but later cells keep their column because the position
      // comes from c.
      if (v.kind == CsvCell::Kind::absent) continue;
      office::Cell cell;
      cell.hasValue = true;
      if (v.kind == CsvCell::Kind::number) {
        cell.t = office::CellType::number;
        cell.number = v.number;
        // Whole numbers get the integer style and others two decimals: 12 takes INT, 12.5 takes
        // NUM2.
        cell.style = std::floor(v.number) == v.number ? office::S::INT : office::S::NUM2;
      } else {
        cell.t = office::CellType::text;
        cell.text = v.text;
        cell.style = r == 0 ? office::S::HEADER : last ? office::S::BOLD : office::S::PLAIN;
      }
      sheet.cells.push_back({static_cast<uint32_t>(r), static_cast<uint32_t>(c), std::move(cell)});
    }
  }
  return office::writeXlsx(book);
}

std::string reportCsv(const ReportRows& rows, bool decimalComma) {
  // The UTF-8 byte order mark lets spreadsheet programs recognise the encoding.
  std::string out = "\xEF\xBB\xBF";
  if (!decimalComma) return out + toCsv(rows, ";");
  // Numbers as a French spreadsheet reads them ("12,5", "-3"), never guarded:
  // each other cell goes through the shared writer on its own.
  for (size_t r = 0; r < rows.size(); ++r) {
    if (r > 0) out += "\r\n";
    for (size_t c = 0; c < rows[r].size(); ++c) {
      if (c > 0) out += ';';
      const CsvCell& cell = rows[r][c];
      if (cell.kind == CsvCell::Kind::number) {
        std::string written = numberToString(cell.number);
        if (size_t point = written.find('.'); point != std::string::npos) written[point] = ',';
        out += written;
      } else {
        // A one-cell table yields just that field, quoted or guarded as needed. This depends on
        // toCsv adding no line end, because separators and line breaks are written by these loops.
        out += toCsv({{cell}}, ";");
      }
    }
  }
  return out;
}

ReportRows textRows(const std::vector<std::vector<std::string>>& rows) {
  ReportRows out;
  out.reserve(rows.size());
  for (const auto& row : rows) {
    std::vector<CsvCell>& cells = out.emplace_back();
    // Empty strings become absent, so reportXlsx creates no cell for them.
    for (const std::string& v : row) cells.push_back(v.empty() ? CsvCell::absent() : CsvCell::of(v));
  }
  return out;
}

}  // namespace orvane::data
