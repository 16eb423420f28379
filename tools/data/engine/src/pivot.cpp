/*
 * Turns a table of text cells into a cross table: row keys, optional column keys, one aggregated
 * value per crossing, and totals. pivotOf unpacks a request frame, loads the table and calls
 * buildPivot; pivotJson and pivotReportFile both start from it and differ in how they write the
 * result. buildPivot first lets columnReading settle the decimal mark from the whole value column,
 * then converts the cells one by one with cellNumber. Values are gathered in buckets and
 * aggregated at the end, so totals come from the source values and not from finished cells.
 */
#include "orvane/data/pivot.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <unordered_map>
#include <unordered_set>

#include "orvane/common/frame.h"
#include "orvane/common/wasm_boundary.h"
#include "orvane/data/number_text.h"
#include "orvane/data/table_report.h"
#include "orvane/office/office.h"

namespace orvane::data {
namespace {

// The result is a view into the caller's text and must not outlive it.
std::string_view trimmed(std::string_view s) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

// The number's characters: spaces and currency marks removed; `percent` set
// by a final "%". Empty when anything else than digits, marks and a sign is left.
std::string cleaned(std::string_view text, bool& percent) {
  std::string_view t = trimmed(text);
  percent = !t.empty() && t.back() == '%';
  // The sign is cut before the scan, so "12 %" leaves "12". A "%" elsewhere reaches the final
  // else, which refuses the whole text.
  if (percent) t = trimmed(t.substr(0, t.size() - 1));
  std::string out;
  for (size_t i = 0; i < t.size();) {
    auto at = [&](std::string_view s) { return t.compare(i, s.size(), s) == 0; };
    auto atCode = [&](std::string_view code) {
      if (i + code.size() > t.size()) return false;
      // The cell's character is uppercased but `code` is not, so codes must be passed in capitals;
      // a cell with "mad" then matches.
      for (size_t k = 0; k < code.size(); ++k) if (std::toupper(static_cast<unsigned char>(t[i + k])) != code[k]) return false;
      return true;
    };
    if (t[i] == ' ' || t[i] == '\t' || t[i] == '$') i += 1;
    else if (at("\xC2\xA0") || at("\xC2\xA3")) i += 2;               // no-break space, £
    else if (at("\xE2\x80\xAF") || at("\xE2\x82\xAC")) i += 3;       // narrow no-break space, €
    else if (atCode("MAD") || atCode("CHF")) i += 3;
    else if (atCode("DH")) i += 2;
    else if ((t[i] >= '0' && t[i] <= '9') || t[i] == '.' || t[i] == ',' || t[i] == '-' || t[i] == '+') out += t[i++];
    else return {};
  }
  return out;
}

// "1.234" or "12.345.678" with `mark` grouping thousands: a first group of
// one to three digits not starting with 0, then groups of three.
bool grouped(std::string_view digits, char mark) {
  if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) digits.remove_prefix(1);
  size_t first = digits.find(mark);
  // A leading 0 rules out thousands: "0.125" can only be a decimal, and "1234.567" fails because
  // its first group has four digits.
  if (first == std::string_view::npos || first == 0 || first > 3 || digits[0] == '0') return false;
  // Steps from mark to mark, four characters at a time, so the last group must end exactly where
  // the text ends: "1.234" passes, while "12.34" fails because 2 + 4 exceeds its five characters.
  for (size_t i = first; i < digits.size(); i += 4) {
    if (digits[i] != mark || i + 4 > digits.size()) return false;
    for (size_t k = 1; k <= 3; ++k) if (digits[i + k] < '0' || digits[i + k] > '9') return false;
  }
  for (size_t k = 0; k < first; ++k) if (digits[k] < '0' || digits[k] > '9') return false;
  return true;
}

const char* opName(PivotOp op) {
  // Indexed by the enum's value, so the names must stay in the order PivotOp declares its
  // operations.
  static constexpr const char* kNames[] = {"sum", "count", "countUnique", "avg", "min", "max", "median"};
  return kNames[static_cast<int>(op)];
}

// The values of one cell, row total, column total or the grand total.
struct Bucket {
  std::vector<double> numbers;
  std::vector<const std::string*> texts;  // count, countUnique
  // Counts the source rows that reached this bucket, whatever their value; zero is what makes a
  // cell empty instead of 0.
  size_t items = 0;

  // `counting` means no value field was chosen: the result is then the row count whatever `op`
  // says. Nothing gathered gives nullopt, which the callers write as null or an absent cell.
  std::optional<double> aggregate(PivotOp op, bool counting) const {
    if (items == 0) return std::nullopt;
    if (counting || op == PivotOp::count) return static_cast<double>(items);
    if (op == PivotOp::countUnique) {
      // Texts are compared as they stand in the table, so "A" and "a", or "A" and "A ", count as
      // two.
      std::unordered_set<std::string_view> distinct;
      for (const std::string* t : texts) distinct.insert(*t);
      return static_cast<double>(distinct.size());
    }
    if (numbers.empty()) return std::nullopt;
    switch (op) {
      case PivotOp::sum:
      case PivotOp::avg: {
        double sum = 0;
        for (double v : numbers) sum += v;
        return op == PivotOp::sum ? sum : sum / static_cast<double>(numbers.size());
      }
      case PivotOp::min: return *std::min_element(numbers.begin(), numbers.end());
      case PivotOp::max: return *std::max_element(numbers.begin(), numbers.end());
      case PivotOp::median: {
        // Works on a copy because the method is const and nth_element reorders. After it, what
        // lies before `mid` is no greater than sorted[mid], so the largest of that part is the
        // lower middle value: 7, 1, 5, 3 gives upper 5, lower 3 and median 4.
        std::vector<double> sorted = numbers;
        size_t mid = sorted.size() / 2;
        std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(mid), sorted.end());
        double upper = sorted[mid];
        if (sorted.size() % 2 == 1) return upper;
        double lower = *std::max_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(mid));
        return (lower + upper) / 2;
      }
      default: return std::nullopt;
    }
  }
};

}  // namespace

std::optional<PivotOp> pivotOp(std::string_view name) {
  // The loop ends at median, which therefore has to remain the last operation of the enum for the
  // others to be found.
  for (int i = 0; i <= static_cast<int>(PivotOp::median); ++i) {
    if (name == opName(static_cast<PivotOp>(i))) return static_cast<PivotOp>(i);
  }
  return std::nullopt;
}

bool isNumericOp(PivotOp op) { return op != PivotOp::count && op != PivotOp::countUnique; }

// Looks for cells that prove which mark is the decimal one. Cells that cleaned refuses come back
// empty and have no say.
ColumnReading columnReading(const TableRows& rows, size_t firstRow, size_t column, bool pageDecimalComma) {
  bool comma = false, point = false, unsure = false;
  for (size_t r = firstRow; r < rows.size(); ++r) {
    if (column >= rows[r].size()) continue;
    bool percent = false;
    std::string v = cleaned(rows[r][column], percent);
    size_t commas = std::count(v.begin(), v.end(), ','), points = std::count(v.begin(), v.end(), '.');
    // With both marks present the later one is the decimal: "1.234,56" speaks for the comma,
    // "1,234.56" for the point. A mark repeated alone must be grouping, so "1.234.567" also speaks
    // for the comma.
    if (commas > 0 && points > 0) {
      (v.rfind(',') > v.rfind('.') ? comma : point) = true;
    } else if (points > 1) {
      comma = true;
    } else if (commas > 1) {
      point = true;
    } else if (commas == 1 || points == 1) {
      char mark = commas == 1 ? ',' : '.';
      if (grouped(v, mark)) unsure = true;  // "1.085": a thousand or a decimal
      else (mark == ',' ? comma : point) = true;
    }
  }
  ColumnReading reading;
  // Evidence for one side settles the column, even if some cells were unsure. With none, or with
  // evidence for both, the page's setting decides, and the column is flagged ambiguous if cells
  // conflicted or could be read two ways.
  if (comma != point) {
    reading.decimalComma = comma;
  } else {
    reading.decimalComma = pageDecimalComma;
    reading.ambiguous = comma || unsure;
  }
  return reading;
}

std::optional<double> cellNumber(std::string_view text, const ColumnReading& reading, bool percentAsWritten) {
  bool percent = false;
  std::string v = cleaned(text, percent);
  if (v.empty()) return std::nullopt;
  char decimal = reading.decimalComma ? ',' : '.';
  char group = reading.decimalComma ? '.' : ',';
  // The part before the decimal mark, or the whole text when there is none. Grouping marks are
  // removed only if they split it in proper threes: with a decimal comma "1.234" becomes "1234",
  // while with a decimal point it is left unchanged.
  std::string whole = v.substr(0, std::min(v.find(decimal), v.size()));
  if (whole.find(group) != std::string::npos && grouped(whole, group)) {
    v.erase(std::remove(v.begin(), v.end(), group), v.end());
  }
  std::optional<PlainDecimal> d = readPlainDecimal(v);
  if (!d || !std::isfinite(d->value)) return std::nullopt;
  // "12 %" gives 0.12, or 12 when percentAsWritten is set.
  return percent && !percentAsWritten ? d->value / 100 : d->value;
}

// Returns positions into `keys`, not the keys: "10", "9" and the empty key give 1, 0, 2.
std::vector<size_t> keyOrder(const std::vector<std::string>& keys, const std::string& emptyKey) {
  std::vector<size_t> order(keys.size());
  for (size_t i = 0; i < keys.size(); ++i) order[i] = i;
  std::vector<std::optional<double>> numbers(keys.size());
  // One key that is not a number switches the whole list to text order, where "10" comes before
  // "9". The empty key has no vote.
  bool numeric = true;
  for (size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] == emptyKey) continue;
    std::optional<PlainDecimal> d = readPlainDecimal(keys[i]);
    if (d) numbers[i] = d->value;
    else numeric = false;
  }
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    bool ea = keys[a] == emptyKey, eb = keys[b] == emptyKey;
    // The empty key goes last. Two empty keys must compare as equal, both to keep the ordering
    // valid for the sort and because their entry in `numbers` is unset.
    if (ea != eb) return eb;
    if (ea) return false;
    return numeric ? *numbers[a] < *numbers[b] : keys[a] < keys[b];
  });
  return order;
}

Pivot buildPivot(const TableRows& table, const PivotOptions& o) {
  Pivot p;
  // Row 0 holds the headers, which is why the column reading and the main loop start at row 1.
  p.headers = tableHeaders(table, true);
  bool counting = !o.valueField.has_value();
  bool numeric = !counting && isNumericOp(o.op);
  if (numeric) p.reading = columnReading(table, 1, *o.valueField, o.pageDecimalComma);

  std::unordered_map<std::string, size_t> rowIndex, colIndex;
  auto indexOf = [](std::unordered_map<std::string, size_t>& index, std::vector<std::string>& keys, std::string key) {
    // The next free position is offered with the key; emplace keeps the old one if the key is
    // known. Keys are thus numbered in order of first appearance, and that number indexes the
    // buckets.
    auto [it, fresh] = index.emplace(key, keys.size());
    if (fresh) keys.push_back(std::move(key));
    return it->second;
  };
  static const std::string kEmpty;
  auto cell = [&](const std::vector<std::string>& row, size_t c) -> const std::string& { return c < row.size() ? row[c] : kEmpty; };
  auto keyOf = [&](const std::vector<std::string>& row, size_t c) {
    // Keys are trimmed, so "Paris" and "Paris " share a row, and blank cells are gathered under
    // emptyKey.
    std::string k(trimmed(cell(row, c)));
    return k.empty() ? o.emptyKey : k;
  };

  std::vector<std::vector<Bucket>> buckets;
  std::vector<Bucket> rowBuckets, colBuckets;
  Bucket all;
  std::vector<std::string> kept;  // values' texts for count and distinct count
  for (size_t r = 1; r < table.size(); ++r) {
    const auto& row = table[r];
    // Blank lines are skipped before the count, so they appear neither in rowsRead nor in
    // excluded.
    if (std::all_of(row.begin(), row.end(), [](const std::string& v) { return trimmed(v).empty(); })) continue;
    p.rowsRead++;
    size_t ri = indexOf(rowIndex, p.rowKeys, keyOf(row, o.rowField));
    size_t ci = indexOf(colIndex, p.colKeys, o.colField ? keyOf(row, *o.colField) : o.valueKey);
    // Growth has to happen before the bucket pointers are taken below, since a resize may move the
    // buckets.
    if (buckets.size() <= ri) buckets.resize(ri + 1), rowBuckets.resize(ri + 1);
    if (colBuckets.size() <= ci) colBuckets.resize(ci + 1);
    if (buckets[ri].size() <= ci) buckets[ri].resize(ci + 1);
    std::optional<double> number;
    if (numeric) {
      number = cellNumber(cell(row, *o.valueField), p.reading);
      if (!number) {
        // The keys were registered above, so a row key whose values are all unreadable still
        // appears, with empty cells.
        p.excluded++;
        continue;
      }
    }
    // The same value goes to the cell, both totals and the grand total. This keeps averages right:
    // cells holding 1, 2, 3 and 10 average 2 and 10, but their row total is 16 / 4 = 4, not 6.
    for (Bucket* b : {&buckets[ri][ci], &rowBuckets[ri], &colBuckets[ci], &all}) {
      b->items++;
      if (number) b->numbers.push_back(*number);
      else if (!counting) b->texts.push_back(&cell(row, *o.valueField));
    }
  }
  // Bucket rows are only as wide as the last column they met, so the full rectangle is laid out
  // with empty values first.
  p.cells.assign(p.rowKeys.size(), std::vector<std::optional<double>>(p.colKeys.size()));
  for (size_t r = 0; r < buckets.size(); ++r) {
    for (size_t c = 0; c < buckets[r].size(); ++c) p.cells[r][c] = buckets[r][c].aggregate(o.op, counting);
  }
  for (size_t r = 0; r < p.rowKeys.size(); ++r) p.rowTotals.push_back(r < rowBuckets.size() ? rowBuckets[r].aggregate(o.op, counting) : std::nullopt);
  for (size_t c = 0; c < p.colKeys.size(); ++c) p.colTotals.push_back(c < colBuckets.size() ? colBuckets[c].aggregate(o.op, counting) : std::nullopt);
  p.grand = all.aggregate(o.op, counting);
  return p;
}

// ---- the page's calls ------------------------------------------------------------

namespace {

using nlohmann::json;

// The options are kept next to the result because pivotReportFile reads its layout settings from
// them afterwards.
struct PivotRequest {
  json options;
  Pivot pivot;
};

// A missing or negative number means no field; a fraction is cut, so 2.9 selects column 2.
std::optional<size_t> fieldOf(const engine::Options& o, const char* name) {
  std::optional<double> v = o.optionalNumber(name);
  if (!v || *v < 0) return std::nullopt;
  return static_cast<size_t>(*v);
}

PivotRequest pivotOf(std::span<const uint8_t> frame) {
  FrameReader reader(frame);
  PivotRequest r;
  // The frame is read in order, options text first and then the table's bytes. Parsing is told not
  // to throw, so malformed JSON gives a discarded value.
  r.options = json::parse(reader.text(), nullptr, false);
  engine::Options o(r.options);
  TableFile table = readTableFile(reader.bytes(), o.text("name", "table.csv"));
  PivotOptions options;
  options.rowField = fieldOf(o, "rowField").value_or(0);
  options.colField = fieldOf(o, "colField");
  options.valueField = fieldOf(o, "valueField");
  options.op = pivotOp(o.text("op", "sum")).value_or(PivotOp::sum);
  options.pageDecimalComma = o.flag("decimalComma", true);
  options.emptyKey = o.text("emptyKey", "(vide)");
  options.valueKey = o.text("valueKey", "Valeur");
  r.pivot = buildPivot(table.rows, options);
  return r;
}

json optionalJson(const std::optional<double>& v) { return v ? json(*v) : json(nullptr); }

// Builds a full permutation of 0 to count - 1 whatever the page sends: unusable, out of range and
// repeated entries are dropped, and the missing positions follow in their natural order. With
// count 4, the list 2, 2, 9, 0 gives 2, 0, 1, 3.
std::vector<size_t> orderOf(const engine::Options& o, const char* name, size_t count) {
  std::vector<size_t> order;
  std::vector<bool> seen(count, false);
  for (const json& i : o.list(name)) {
    if (!i.is_number_unsigned()) continue;
    size_t k = i.get<size_t>();
    if (k < count && !seen[k]) seen[k] = true, order.push_back(k);
  }
  for (size_t k = 0; k < count; ++k) if (!seen[k]) order.push_back(k);
  return order;
}

}  // namespace

// Rows and columns are sent in order of first appearance; rowOrder and colOrder are applied in the
// report only.
std::string pivotJson(std::span<const uint8_t> frame) {
  PivotRequest r = pivotOf(frame);
  const Pivot& p = r.pivot;
  json cells = json::array();
  for (const auto& row : p.cells) {
    json& out = cells.emplace_back(json::array());
    for (const auto& v : row) out.push_back(optionalJson(v));
  }
  json rowTotals = json::array(), colTotals = json::array();
  for (const auto& v : p.rowTotals) rowTotals.push_back(optionalJson(v));
  for (const auto& v : p.colTotals) colTotals.push_back(optionalJson(v));
  return engine::dump({{"headers", p.headers}, {"rowKeys", p.rowKeys}, {"colKeys", p.colKeys}, {"cells", std::move(cells)},
                       {"rowTotals", std::move(rowTotals)}, {"colTotals", std::move(colTotals)}, {"grand", optionalJson(p.grand)},
                       {"rowsRead", p.rowsRead}, {"excluded", p.excluded}, {"ambiguous", p.reading.ambiguous},
                       {"decimalComma", p.reading.decimalComma}});
}

std::vector<uint8_t> pivotReportFile(std::span<const uint8_t> frame) {
  PivotRequest request = pivotOf(frame);
  const Pivot& p = request.pivot;
  engine::Options o(request.options);
  bool totals = o.flag("totals", true), showEmpty = o.flag("showEmpty", false);
  std::vector<size_t> rows = orderOf(o, "rowOrder", p.rowKeys.size()), cols = orderOf(o, "colOrder", p.colKeys.size());
  std::string total = o.text("totalLabel", "Total");
  // An empty crossing is written as 0 if showEmpty is set and is left absent otherwise.
  auto value = [&](const std::optional<double>& v) { return v ? CsvCell::of(*v) : showEmpty ? CsvCell::of(0.0) : CsvCell::absent(); };

  ReportRows out;
  std::vector<CsvCell>& head = out.emplace_back();
  size_t rowField = fieldOf(o, "rowField").value_or(0);
  head.push_back(CsvCell::of(rowField < p.headers.size() ? p.headers[rowField] : std::string()));
  for (size_t c : cols) head.push_back(CsvCell::of(p.colKeys[c]));
  if (totals) head.push_back(CsvCell::of(total));
  for (size_t r : rows) {
    std::vector<CsvCell>& line = out.emplace_back();
    line.push_back(CsvCell::of(p.rowKeys[r]));
    for (size_t c : cols) line.push_back(value(p.cells[r][c]));
    if (totals) line.push_back(value(p.rowTotals[r]));
  }
  if (totals) {
    std::vector<CsvCell>& line = out.emplace_back();
    line.push_back(CsvCell::of(total));
    for (size_t c : cols) line.push_back(value(p.colTotals[c]));
    line.push_back(value(p.grand));
  }
  if (o.text("format") == "csv") {
    std::string csv = reportCsv(out, true);
    return {csv.begin(), csv.end()};
  }
  ReportLayout layout;
  layout.title = o.text("title");
  layout.sheet = o.text("sheet", "Croisement");
  layout.widths.push_back(26);
  // resize keeps the 26 set for the key column and gives 14 to the rest: the value columns and one
  // for the total.
  layout.widths.resize(cols.size() + 2, 14);
  layout.freeze = "B2";
  layout.created = o.text("created");
  // The last row holds totals only when they were asked for; otherwise it is an ordinary key.
  layout.boldLastRow = totals;
  return reportXlsx(out, layout);
}

}  // namespace orvane::data
