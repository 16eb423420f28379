// CSV after RFC 4180, as spreadsheets exchange it: reading with a given
// separator, guessing the separator, and writing with a formula guard.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orvane {

using CsvRow = std::vector<std::string>;

// Rows of cells. A leading byte-order mark is dropped; a double quote at the
// start of a field opens a quoted field ("" inside stands for one quote);
// outside quotes the separator ends a field, CR is ignored and LF ends the
// row; a last row without a final line feed is kept; blank rows are dropped.
// An empty separator reads as ",".
std::vector<CsvRow> parseCsv(std::string_view text, std::string_view sep = ",");

// ";", ",", TAB or "|": the candidate whose first row has the most columns
// (at least 2) over the first six lines, more rows of that width breaking
// ties, then the earlier candidate; "," when none fits.
std::string guessSep(std::string_view text);

// A cell to write: absent (empty), text, or a number (written as JavaScript
// writes it, never guarded).
struct CsvCell {
  enum class Kind { absent, text, number } kind = Kind::absent;
  std::string text;
  double number = 0;

  static CsvCell absent() { return {}; }
  static CsvCell of(std::string value) { return {Kind::text, std::move(value), 0}; }
  static CsvCell of(double value) { return {Kind::number, {}, value}; }
};

// Cells joined by `sep`, rows by CR LF. Text starting (after spaces, tabs or
// line breaks) with =, +, - or @ gets a leading apostrophe so no spreadsheet
// runs it; a cell holding a quote, CR, LF or the separator is quoted.
std::string toCsv(const std::vector<std::vector<CsvCell>>& rows, std::string_view sep = ";");

}  // namespace orvane
