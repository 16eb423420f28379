/*
 * Turns the bytes of a table file into rows of strings, and can send the same content out as JSON.
 * Delimited text is decoded, its separator guessed and its rows parsed, while a workbook gives the
 * cells of its first sheet. Both paths cut the result to kMaxTableRows and kMaxTableColumns and
 * record how many rows were dropped in rowsLeftOut. tableTextJson rewrites a workbook as semicolon
 * CSV but passes delimited text on whole.
 */
#include "orvane/data/table_file.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "orvane/common/csv.h"
#include "orvane/common/js_number.h"
#include "orvane/common/wasm_boundary.h"
#include "orvane/data/import.h"
#include "orvane/office/office.h"

namespace orvane::data {
namespace {

bool endsWithXlsx(std::string_view name) {
  if (name.size() < 5) return false;
  std::string tail(name.substr(name.size() - 5));
  std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return tail == ".xlsx";
}

// A formula wins over any stored value, so "=A1+1" is returned even when the cell also holds its
// result. A cell with neither gives an empty string.
std::string cellText(const office::Cell& cell) {
  if (cell.hasFormula) return "=" + cell.formula;
  if (!cell.hasValue) return {};
  switch (cell.t) {
    case office::CellType::number: return numberToString(cell.number);
    case office::CellType::boolean: return cell.number != 0 ? "TRUE" : "FALSE";
    default: return cell.text;
  }
}

// Rows dropped are counted before the resize, since the original size is lost afterwards. Columns
// beyond the limit are cut without being counted.
void bound(TableFile& table) {
  if (table.rows.size() > kMaxTableRows) {
    table.rowsLeftOut = table.rows.size() - kMaxTableRows;
    table.rows.resize(kMaxTableRows);
  }
  for (auto& row : table.rows) {
    if (row.size() > kMaxTableColumns) row.resize(kMaxTableColumns);
  }
}

}  // namespace

// The width is that of the widest row, not of the first, so columns past a short header still get
// a name. Blank header cells fall back to the column name, and duplicates are kept.
std::vector<std::string> tableHeaders(const TableRows& rows, bool header) {
  size_t width = 0;
  for (const auto& row : rows) width = std::max(width, row.size());
  std::vector<std::string> names;
  for (size_t c = 0; c < width; ++c) {
    std::string name = header && !rows.empty() && c < rows[0].size() ? rows[0][c] : std::string();
    size_t b = name.find_first_not_of(" \t\r\n"), e = name.find_last_not_of(" \t\r\n");
    name = b == std::string::npos ? std::string() : name.substr(b, e - b + 1);
    names.push_back(name.empty() ? office::colName(static_cast<double>(c)) : name);
  }
  return names;
}

TableFile readTableText(std::string_view text, std::string_view sep) {
  TableFile table;
  table.sep = sep.empty() ? guessSep(text) : std::string(sep);
  table.rows = parseCsv(text, table.sep);
  bound(table);
  return table;
}

TableFile readTableFile(std::span<const uint8_t> bytes, std::string_view name) {
  // The "PK" zip signature is enough to choose the workbook path, so a workbook under another
  // extension is still read as one.
  bool zip = bytes.size() >= 2 && bytes[0] == 'P' && bytes[1] == 'K';
  if (!zip && !endsWithXlsx(name)) {
    DecodedText decoded = decodeText(bytes);
    TableFile table = readTableText(decoded.text);
    table.encoding = decoded.encoding;
    return table;
  }
  office::Workbook book = office::readXlsx(bytes);
  TableFile table;
  if (book.sheets.empty()) return table;
  const office::Sheet& sheet = book.sheets[0];
  table.sheetName = sheet.name;
  uint32_t rows = 0;
  for (const office::CellAt& at : sheet.cells) rows = std::max(rows, at.r + 1);
  // Sheet cells are sparse, so the row count comes from the highest row index plus one. Empty rows
  // between cells count too.
  table.rowsLeftOut = rows > kMaxTableRows ? rows - kMaxTableRows : 0;
  table.rows.resize(std::min<size_t>(rows, kMaxTableRows));
  for (const office::CellAt& at : sheet.cells) {
    if (at.r >= table.rows.size() || at.c >= kMaxTableColumns) continue;
    auto& row = table.rows[at.r];
    // Rows grow only as far as their last cell: cells in columns 0 and 3 give four strings, the
    // middle two empty.
    if (row.size() <= at.c) row.resize(at.c + 1);
    row[at.c] = cellText(at.cell);
  }
  return table;
}

std::string tableTextJson(std::span<const uint8_t> frame) {
  FrameReader reader(frame);
  nlohmann::json request = nlohmann::json::parse(reader.text(), nullptr, false);
  engine::Options o(request);
  std::span<const uint8_t> bytes = reader.bytes();
  std::string name = o.text("name");
  bool zip = bytes.size() >= 2 && bytes[0] == 'P' && bytes[1] == 'K';
  if (!zip && !endsWithXlsx(name)) {
    DecodedText decoded = decodeText(bytes);
    return engine::dump({{"text", decoded.text}, {"sheetName", ""}, {"encoding", decoded.encoding}, {"rowsLeftOut", 0}});
  }
  TableFile table = readTableFile(bytes, name);
  std::vector<std::vector<CsvCell>> rows;
  rows.reserve(table.rows.size());
  for (const auto& row : table.rows) {
    std::vector<CsvCell>& cells = rows.emplace_back();
    for (const std::string& v : row) {
      // A cell holding a number as JavaScript writes it goes out unguarded ("-3" stays a number).
      double number = std::strtod(v.c_str(), nullptr);
      // Only an exact round trip counts as a number: "12.5" does, but "0123" reads as 123, writes
      // back as "123" and so stays text with its zero.
      if (!v.empty() && std::isfinite(number) && numberToString(number) == v) cells.push_back(CsvCell::of(number));
      else cells.push_back(CsvCell::of(v));
    }
  }
  return engine::dump({{"text", toCsv(rows, ";")}, {"sheetName", table.sheetName}, {"encoding", ""}, {"rowsLeftOut", table.rowsLeftOut}});
}

}  // namespace orvane::data
