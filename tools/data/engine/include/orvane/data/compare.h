// The comparison of two versions of a table: by key (rows paired by the
// value of an identifying column, the only right pairing once rows were
// inserted, deleted or sorted) or by position, with the report the page
// shows and exports.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "orvane/data/table_file.h"

namespace orvane::data {

struct CompareOptions {
  bool byKey = true;
  size_t keyColumn = 0;  // among A's columns
  bool header = true;
  bool trim = true;
  bool numbers = true;  // "1.50", "1,5" and " 1,50 " equal
  std::string rowWord = "ligne";
};

struct CellChange {
  std::string key, column, before, after;
  size_t rowA = 0, rowB = 0;  // the files' row numbers
};

struct RowChange {
  std::string key;
  std::string line;  // the row's cells joined by " | "
  size_t row = 0;    // its file's row number
};

struct Comparison {
  std::vector<std::string> headersA, headersB;
  std::vector<CellChange> diffs;
  std::vector<RowChange> added, removed;
  // Rows of B under a key of A beyond those A has (A holds one "x", B two).
  std::vector<RowChange> duplicates;
  std::vector<std::string> colsAdded, colsRemoved;

  bool same() const {
    return diffs.empty() && added.empty() && removed.empty() && duplicates.empty() && colsAdded.empty() && colsRemoved.empty();
  }
};

// A value as compared: trimmed when asked; with `numbers`, a text that reads
// as a number once its spaces are removed and its first comma is a point,
// and that has at most 15 significant digits, becomes the number's shortest
// form; a longer one stays text, since a double would merge two of them.
std::string normalisedCell(std::string_view value, bool trim, bool numbers);

Comparison compareTables(const TableRows& a, const TableRows& b, const CompareOptions& options);

// The report's words of the page's language (the five column titles, the
// kinds of lines, "present"/"absent").
struct ReportWords {
  std::vector<std::string> columns = {"Nature", "Clé", "Colonne", "Valeur dans A", "Valeur dans B"};
  std::string changed = "Cellule modifiée", removed = "Ligne supprimée", added = "Ligne ajoutée",
              duplicate = "Ligne en double dans B", colRemoved = "Colonne supprimée", colAdded = "Colonne ajoutée",
              present = "présent", absent = "absent";
};

// One table: the titles, then a line per changed cell, removed row, added
// row, extra duplicate, removed and added column.
TableRows comparisonReport(const Comparison& c, const ReportWords& words);

}  // namespace orvane::data

namespace orvane::data {

// The page's calls. A frame: the JSON request {nameA, nameB, mode: "key"|"pos",
// key, header, trim, numbers, rowWord}, then file A's bytes, then file B's.
// → {headersA, headersB, sheetA, sheetB, leftOutA, leftOutB, counts, diffs,
// removed, added, duplicates, colsAdded, colsRemoved}: the lists cut at
// `shownCells` (400) and `shownRows` (80) entries, the counts whole.
std::string compareJson(std::span<const uint8_t> frame);

// The same frame with {format: "xlsx"|"csv", words, title, sheet, created}
// → the report file's bytes.
std::vector<uint8_t> compareReportFile(std::span<const uint8_t> frame);

// A frame: {name}, then the file's bytes → {headers (with a header row),
// letters, rows, sheetName, rowsLeftOut, encoding}.
std::string tableInfoJson(std::span<const uint8_t> frame);

}  // namespace orvane::data
