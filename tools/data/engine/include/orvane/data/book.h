// The spreadsheet editor's files: a workbook's first sheet or a CSV loaded as
// the editor's grid of typed texts (sixteen columns, A to P), and the grid
// saved as a clean workbook (formulas in the file format's English with their
// computed values) or as a CSV for continental spreadsheets.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "orvane/common/csv.h"
#include "orvane/common/deflate.h"
#include "orvane/data/format.h"
#include "orvane/data/sheet.h"
#include "orvane/office/office.h"

namespace orvane::data {

inline constexpr int32_t kEditorColumns = 16;
inline constexpr int32_t kEditorMinRows = 60;
inline constexpr int32_t kEditorSpareRows = 8;
inline constexpr size_t kMaxSheetNameChars = 31;

// How a page of this locale reads typed numbers and writes formulas.
struct PageStyle {
  NumberMarks marks;
  FormulaStyle formulas;
};
PageStyle pageStyle(std::string_view locale);  // fr en es ar pt de; anything else as fr

struct LoadedSheet {
  Sheet::Grid raw;  // max(60, rows + 8) rows of 16 texts
  std::vector<ColumnFormat> formats = std::vector<ColumnFormat>(kEditorColumns, ColumnFormat::auto_);
  std::vector<double> widths = std::vector<double>(kEditorColumns, 0);
  std::string sheetName;
  size_t sheetCount = 1;
  size_t columnsNotLoaded = 0;  // columns beyond P that hold cells
  std::string encoding;         // a CSV's, as detected
};

// A file whose name ends in ".csv", or that does not start with "PK", is read
// as text (decodeText, guessSep, parseCsv), its sheet named by the file's name
// without its extension; anything else as a workbook, of which the sheet
// `sheetIndex` (the first by default) is loaded. std::out_of_range for a
// sheet the workbook does not have.
LoadedSheet loadFile(std::span<const uint8_t> bytes, std::string_view fileName, const PageStyle& style,
                     const office::Labels& labels = {}, size_t sheetIndex = 0);

// The rows and columns up to the last ones holding a non-empty text.
struct UsedBounds {
  int32_t rows = 0, cols = 0;
  bool empty() const { return rows == 0 || cols == 0; }
};
UsedBounds usedBounds(const Sheet& sheet);

struct SaveOptions {
  std::vector<ColumnFormat> formats;  // per column; missing ones auto
  std::vector<double> widths;         // per column; 0 or missing → 14
  bool boldFirstRow = false;
  std::string sheetName;              // also the title
  std::string created;                // "YYYY-MM-DDTHH:MM:SSZ", the caller's clock
  office::Labels labels;
};

// The workbook of an evaluated sheet; std::invalid_argument when it is empty.
Bytes saveXlsx(const Sheet& sheet, const SaveOptions& options);
// The CSV (";", CR LF, UTF-8 byte-order mark) of an evaluated sheet.
std::string saveCsv(const Sheet& sheet, const std::vector<ColumnFormat>& formats);

// A number as a typed cell text in the page's style, without an exponent.
std::string typedNumber(double n, char16_t decimal);

}  // namespace orvane::data
