// A table read whole from a file for the data tools: the first sheet of a
// workbook (a formula cell as "=" and its formula, any other cell its value
// as text), or a text file decoded and parsed as CSV with its guessed
// separator. Nothing is cut mid-row: past kMaxTableRows the rows left out
// are counted and reported with the table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::data {

using TableRows = std::vector<std::vector<std::string>>;

inline constexpr size_t kMaxTableRows = 1048576;  // a worksheet's rows
inline constexpr size_t kMaxTableColumns = 16384;

struct TableFile {
  TableRows rows;
  std::string sheetName;   // the workbook's first sheet, or empty for text
  std::string encoding;    // a text file's, as detected
  std::string sep;         // a text file's guessed separator
  size_t rowsLeftOut = 0;  // rows past kMaxTableRows
};

// A name ending in ".xlsx" or bytes starting with "PK" are a workbook.
TableFile readTableFile(std::span<const uint8_t> bytes, std::string_view name);

// The column names: with a header row, its trimmed cells, the column letter
// for an empty one; without, the letters; as many as the widest row.
std::vector<std::string> tableHeaders(const TableRows& rows, bool header);

// CSV text (separator guessed when `sep` is empty), bounded as above.
TableFile readTableText(std::string_view text, std::string_view sep = {});

}  // namespace orvane::data

namespace orvane::data {

// The page's call for a text area fed by a file: a frame {name}, then the
// file's bytes → {text, sheetName, encoding, rowsLeftOut}: a text file's
// whole decoded text, or a workbook's first sheet as ";" CSV (numbers as
// written, the other cells through the shared writer).
std::string tableTextJson(std::span<const uint8_t> frame);

}  // namespace orvane::data
