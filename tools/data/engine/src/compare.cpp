/*
 * Compares two tables cell by cell and hands the result to the page as JSON, or as a CSV or XLSX
 * report. A request frame holds JSON options followed by the bytes of both files; readRequest
 * loads them and compared turns the options into CompareOptions. compareTables pairs rows by a key
 * column or by position and sorts its findings into changed cells, removed, added and duplicate
 * rows, and added or removed columns. Cells count as equal when their texts match or
 * normalisedCell gives both the same text. No result is kept between calls, so compareJson and
 * compareReportFile each read and compare their frame anew.
 */
#include "orvane/data/compare.h"

#include <algorithm>
#include <deque>
#include <unordered_map>
#include <unordered_set>

#include "orvane/common/engine_error.h"
#include "orvane/common/frame.h"
#include "orvane/common/wasm_boundary.h"
#include "orvane/data/table_report.h"
#include "orvane/common/js_number.h"
#include "orvane/data/number_text.h"
#include "orvane/data/table_messages.h"
#include "orvane/office/office.h"

namespace orvane::data {
namespace {

// width is set only on a match. i must lie inside s; compare clamps its length at the end, so a
// multi-byte space that is cut off simply does not match.
bool isSpaceAt(std::string_view s, size_t i, size_t& width) {
  if (s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\n') return (width = 1), true;
  if (s.compare(i, 2, "\xC2\xA0") == 0) return (width = 2), true;            // no-break space
  if (s.compare(i, 3, "\xE2\x80\xAF") == 0) return (width = 3), true;        // narrow no-break space
  return false;
}

std::string_view trimmed(std::string_view s) {
  size_t w = 0;
  while (!s.empty() && isSpaceAt(s, 0, w)) s.remove_prefix(w);
  // The end is cut by trying suffixes of 1, 2 and 3 bytes. The w == len test makes the space fill
  // the whole suffix: in "a b" the two-byte suffix " b" starts with a one-byte space, and without
  // the test the b would be cut too.
  for (;;) {
    bool cut = false;
    for (size_t len : {1, 2, 3}) {
      if (s.size() >= len && isSpaceAt(s, s.size() - len, w) && w == len) {
        s.remove_suffix(len);
        cut = true;
        break;
      }
    }
    if (!cut) return s;
  }
}

std::string joined(const std::vector<std::string>& row) {
  std::string line;
  for (size_t i = 0; i < row.size(); ++i) line += (i ? " | " : "") + row[i];
  return line;
}

// Rows may differ in length, so a cell past the end reads as an empty text. The static string
// keeps that reference valid; a reference to a real cell lives only as long as its row.
const std::string& cellOf(const std::vector<std::string>& row, size_t c) {
  static const std::string kEmpty;
  return c < row.size() ? row[c] : kEmpty;
}

}  // namespace

// With numbers on, a cell that reads as a plain decimal of at most kExactDigits significant digits
// becomes its plain number text; "1 234,5" is compacted to "1234.5" before it is read. Everything
// else comes back as text, with its inner spaces kept.
std::string normalisedCell(std::string_view value, bool trim, bool numbers) {
  std::string_view v = trim ? trimmed(value) : value;
  if (!numbers) return std::string(v);
  std::string compact;
  bool comma = false;
  for (size_t i = 0, w = 0; i < v.size(); ++i) {
    if (isSpaceAt(v, i, w)) {
      // Together with the loop's ++i this steps over all bytes of a wide space; otherwise its
      // remaining bytes would land in compact.
      i += w - 1;
      continue;
    }
    // Only the first comma becomes a point: "1,5" and "1.5" both compact to "1.5", while
    // "1,234,567" keeps its second comma.
    if (v[i] == ',' && !comma) {
      comma = true;
      compact += '.';
    } else {
      compact += v[i];
    }
  }
  std::optional<PlainDecimal> d = readPlainDecimal(compact);
  if (d && d->significant <= kExactDigits) return plainNumberText(compact, *d);
  return std::string(v);
}

// Column changes are worked out first, then one of two paths runs. By position it returns early
// and leaves duplicates empty; by key it pairs A's rows with B's and then sorts B's leftovers.
// Throws keyMissing when B lacks the key column.
Comparison compareTables(const TableRows& a, const TableRows& b, const CompareOptions& o) {
  Comparison out;
  out.headersA = tableHeaders(a, o.header);
  out.headersB = tableHeaders(b, o.header);
  size_t first = o.header ? 1 : 0;
  size_t offset = o.header ? 2 : 1;  // index → the file's row number
  // Sizes are unsigned, so a table without data rows must give 0 here instead of wrapping around.
  auto data = [&](const TableRows& t) { return t.size() > first ? t.size() - first : 0; };
  auto norm = [&](std::string_view v) { return normalisedCell(v, o.trim, o.numbers); };

  std::unordered_map<std::string, size_t> inB;
  // emplace keeps the first index when a name occurs twice among B's headers.
  for (size_t i = 0; i < out.headersB.size(); ++i) inB.emplace(out.headersB[i], i);
  std::unordered_set<std::string> inA(out.headersA.begin(), out.headersA.end());
  for (const std::string& h : out.headersB) if (!inA.count(h)) out.colsAdded.push_back(h);
  std::vector<std::pair<size_t, size_t>> pairs;  // compared columns (A, B)
  for (size_t i = 0; i < out.headersA.size(); ++i) {
    // With a header, columns pair by exact name wherever they stand. Without one they pair by
    // index, and A's columns past B's width count as removed.
    if (o.header) {
      auto it = inB.find(out.headersA[i]);
      if (it == inB.end()) out.colsRemoved.push_back(out.headersA[i]);
      else pairs.emplace_back(i, it->second);
    } else if (i < out.headersB.size()) {
      pairs.emplace_back(i, i);
    } else {
      out.colsRemoved.push_back(out.headersA[i]);
    }
  }

  auto compareRows = [&](const std::vector<std::string>& ra, const std::vector<std::string>& rb, const std::string& key,
                         size_t rowA, size_t rowB) {
    // A diff keeps the texts as they stand in the files, not their normalised forms. The key
    // column is compared as well, but keys that matched after normalising give no diff.
    for (auto [ca, cb] : pairs) {
      const std::string& va = cellOf(ra, ca);
      const std::string& vb = cellOf(rb, cb);
      // Texts written alike are equal under every option: only differing ones are normalised.
      if (va != vb && norm(va) != norm(vb)) out.diffs.push_back({key, out.headersA[ca], va, vb, rowA, rowB});
    }
  };
  // A row whose key cell is blank is named by its row number, such as "ligne 5" with the default
  // word.
  auto labelled = [&](const std::string& key, size_t row) { return key.empty() ? o.rowWord + " " + std::to_string(row) : key; };

  if (!o.byKey) {
    size_t na = data(a), nb = data(b);
    for (size_t i = 0; i < std::min(na, nb); ++i) {
      const auto& ra = a[first + i];
      const auto& rb = b[first + i];
      // Cells are compared by index across the wider of the two rows, without using pairs, so a
      // column moved in B shows as changed cells wherever the texts differ.
      for (size_t c = 0; c < std::max(ra.size(), rb.size()); ++c) {
        if (cellOf(ra, c) == cellOf(rb, c) || norm(cellOf(ra, c)) == norm(cellOf(rb, c))) continue;
        const std::string& name = c < out.headersA.size() ? out.headersA[c] : out.headersB[c];
        // first + i is the zero-based row in the whole table, so first + i + 1 equals the i +
        // offset used for whole rows: with a header, i = 0 gives row 2 both ways.
        out.diffs.push_back({office::cellRef(static_cast<int64_t>(first + i), static_cast<int64_t>(c)), name,
                             cellOf(ra, c), cellOf(rb, c), first + i + 1, first + i + 1});
      }
    }
    // At most one of these two loops runs, for the surplus rows of the longer table.
    for (size_t i = nb; i < na; ++i) out.removed.push_back({o.rowWord + " " + std::to_string(i + offset), joined(a[first + i]), i + offset});
    for (size_t i = na; i < nb; ++i) out.added.push_back({o.rowWord + " " + std::to_string(i + offset), joined(b[first + i]), i + offset});
    return out;
  }

  size_t keyA = o.keyColumn;
  // An index past A's columns falls back to the first column instead of failing.
  if (keyA >= out.headersA.size()) keyA = 0;
  size_t keyB = keyA;
  // With a header the key column is found in B by name, so it may stand at another index than in
  // A; without one the index must exist in both tables.
  if (o.header && !out.headersA.empty()) {
    auto it = inB.find(out.headersA[keyA]);
    if (it == inB.end()) throw tableError(kCompareMessages, "keyMissing", {{"key", out.headersA[keyA]}});
    keyB = it->second;
  } else if (!out.headersA.empty() && keyB >= out.headersB.size()) {
    throw tableError(kCompareMessages, "keyMissing", {{"key", out.headersA[keyA]}});
  }

  // B's rows by normalised key, each key keeping its rows in order.
  std::unordered_map<std::string, std::deque<size_t>> byKey;
  for (size_t i = 0; i < data(b); ++i) {
    std::string k = norm(cellOf(b[first + i], keyB));
    // Rows with an empty key stay out of the map, so they are not paired with each other: A's end
    // up as removed, B's as added.
    if (!k.empty()) byKey[k].push_back(i);
  }
  std::unordered_set<std::string> keysOfA;
  std::vector<bool> paired(data(b), false);
  for (size_t i = 0; i < data(a); ++i) {
    const auto& ra = a[first + i];
    std::string k = norm(cellOf(ra, keyA));
    std::string shown(trimmed(cellOf(ra, keyA)));
    if (!k.empty()) keysOfA.insert(k);
    auto it = k.empty() ? byKey.end() : byKey.find(k);
    // An empty queue means that earlier rows of A used up B's rows for this key. With a key twice
    // in A and once in B, the second row of A is removed.
    if (it == byKey.end() || it->second.empty()) {
      out.removed.push_back({labelled(shown, i + offset), joined(ra), i + offset});
      continue;
    }
    // Taking the front pairs the first occurrence in A with the first in B, the second with the
    // second, and so on.
    size_t j = it->second.front();
    it->second.pop_front();
    paired[j] = true;
    compareRows(ra, b[first + j], shown, i + offset, j + offset);
  }
  for (size_t j = 0; j < data(b); ++j) {
    if (paired[j]) continue;
    const auto& rb = b[first + j];
    std::string k = norm(cellOf(rb, keyB));
    std::string shown(trimmed(cellOf(rb, keyB)));
    RowChange change{labelled(shown, j + offset), joined(rb), j + offset};
    // A leftover row is a duplicate only if A has its key too. With a key once in A and twice in
    // B, B's second row is a duplicate; with a key found only in B, both rows are added.
    if (!k.empty() && keysOfA.count(k)) out.duplicates.push_back(std::move(change));
    else out.added.push_back(std::move(change));
  }
  return out;
}

// Rows below the titles have five cells: kind, key, column, before and after. A removed row puts
// its text under before, an added or duplicate one under after.
TableRows comparisonReport(const Comparison& c, const ReportWords& w) {
  TableRows rows;
  rows.push_back(w.columns);
  for (const CellChange& d : c.diffs) rows.push_back({w.changed, d.key, d.column, d.before, d.after});
  for (const RowChange& r : c.removed) rows.push_back({w.removed, r.key, "", r.line, ""});
  for (const RowChange& r : c.added) rows.push_back({w.added, r.key, "", "", r.line});
  for (const RowChange& r : c.duplicates) rows.push_back({w.duplicate, r.key, "", "", r.line});
  for (const std::string& col : c.colsRemoved) rows.push_back({w.colRemoved, "", col, w.present, w.absent});
  for (const std::string& col : c.colsAdded) rows.push_back({w.colAdded, "", col, w.absent, w.present});
  return rows;
}

}  // namespace orvane::data

// ---- the page's calls ------------------------------------------------------------

namespace orvane::data {
namespace {

using nlohmann::json;

struct CompareRequest {
  json options;
  TableFile a, b;
};

CompareRequest readRequest(std::span<const uint8_t> frame) {
  // The reads must follow the order of the frame: options, file A, file B.
  FrameReader reader(frame);
  CompareRequest r;
  // With exceptions off, bad JSON yields a discarded value, which is not an object and so ends in
  // the same error as a JSON array would.
  r.options = json::parse(reader.text(), nullptr, false);
  if (!r.options.is_object()) throw tableError(kCompareMessages, "compareRequestUnreadable");
  engine::Options o(r.options);
  r.a = readTableFile(reader.bytes(), o.text("nameA"));
  r.b = readTableFile(reader.bytes(), o.text("nameB"));
  return r;
}

Comparison compared(const CompareRequest& r) {
  engine::Options o(r.options);
  CompareOptions options;
  // Any mode other than "pos" pairs rows by key.
  options.byKey = o.text("mode", "key") != "pos";
  // Converting a negative double to size_t is undefined behaviour, so the index is raised to 0
  // first.
  options.keyColumn = static_cast<size_t>(std::max(0.0, o.number("key", 0)));
  options.header = o.flag("header", true);
  options.trim = o.flag("trim", true);
  options.numbers = o.flag("numbers", true);
  options.rowWord = o.text("rowWord", "ligne");
  return compareTables(r.a.rows, r.b.rows, options);
}

json rowsJson(const std::vector<RowChange>& rows, size_t shown) {
  json out = json::array();
  for (size_t i = 0; i < std::min(shown, rows.size()); ++i) out.push_back({{"key", rows[i].key}, {"line", rows[i].line}, {"row", rows[i].row}});
  return out;
}

}  // namespace

// shownCells and shownRows cap only the lists that are sent; counts holds the full totals, so the
// page can tell how many entries were left out.
std::string compareJson(std::span<const uint8_t> frame) {
  CompareRequest r = readRequest(frame);
  Comparison c = compared(r);
  engine::Options o(r.options);
  size_t shownCells = static_cast<size_t>(o.number("shownCells", 400));
  size_t shownRows = static_cast<size_t>(o.number("shownRows", 80));
  json diffs = json::array();
  for (size_t i = 0; i < std::min(shownCells, c.diffs.size()); ++i) {
    const CellChange& d = c.diffs[i];
    diffs.push_back({{"key", d.key}, {"column", d.column}, {"before", d.before}, {"after", d.after}, {"rowA", d.rowA}, {"rowB", d.rowB}});
  }
  return engine::dump({{"headersA", c.headersA},
                       {"headersB", c.headersB},
                       {"sheetA", r.a.sheetName},
                       {"sheetB", r.b.sheetName},
                       {"leftOutA", r.a.rowsLeftOut},
                       {"leftOutB", r.b.rowsLeftOut},
                       {"counts",
                        {{"diffs", c.diffs.size()},
                         {"added", c.added.size()},
                         {"removed", c.removed.size()},
                         {"duplicates", c.duplicates.size()},
                         {"columns", c.colsAdded.size() + c.colsRemoved.size()}}},
                       {"diffs", std::move(diffs)},
                       {"removed", rowsJson(c.removed, shownRows)},
                       {"added", rowsJson(c.added, shownRows)},
                       {"duplicates", rowsJson(c.duplicates, shownRows)},
                       {"colsAdded", c.colsAdded},
                       {"colsRemoved", c.colsRemoved}});
}

// Unlike compareJson, the report holds all findings without a cap. Any format other than "csv"
// gives XLSX.
std::vector<uint8_t> compareReportFile(std::span<const uint8_t> frame) {
  CompareRequest r = readRequest(frame);
  Comparison c = compared(r);
  engine::Options o(r.options);
  ReportWords words;
  engine::Options w = o.object("words");
  std::vector<std::string> columns;
  for (const json& t : w.list("columns")) if (t.is_string()) columns.push_back(t.get<std::string>());
  // Report rows have five cells, so a list that does not come to exactly five texts leaves the
  // default titles in place.
  if (columns.size() == 5) words.columns = columns;
  words.changed = w.text("changed", words.changed);
  words.removed = w.text("removed", words.removed);
  words.added = w.text("added", words.added);
  words.duplicate = w.text("duplicate", words.duplicate);
  words.colRemoved = w.text("colRemoved", words.colRemoved);
  words.colAdded = w.text("colAdded", words.colAdded);
  words.present = w.text("present", words.present);
  words.absent = w.text("absent", words.absent);
  ReportRows rows = textRows(comparisonReport(c, words));
  if (o.text("format") == "csv") {
    std::string csv = reportCsv(rows, false);
    return {csv.begin(), csv.end()};
  }
  ReportLayout layout;
  layout.title = o.text("title", "Rapport de comparaison");
  layout.sheet = o.text("sheet", "Différences");
  layout.widths = {20, 22, 22, 38, 38};
  layout.created = o.text("created");
  return reportXlsx(rows, layout);
}

// Gives the column names both with and without the first row taken as a header. The row count
// covers the whole table, a header row included.
std::string tableInfoJson(std::span<const uint8_t> frame) {
  FrameReader reader(frame);
  json request = json::parse(reader.text(), nullptr, false);
  engine::Options o(request);
  TableFile t = readTableFile(reader.bytes(), o.text("name"));
  return engine::dump({{"headers", tableHeaders(t.rows, true)},
                       {"letters", tableHeaders(t.rows, false)},
                       {"rows", t.rows.size()},
                       {"sheetName", t.sheetName},
                       {"rowsLeftOut", t.rowsLeftOut},
                       {"encoding", t.encoding}});
}

}  // namespace orvane::data
