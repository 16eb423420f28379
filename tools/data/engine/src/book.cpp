/*
 * Moves a sheet between files and the editor's grid, where a cell is held as the text a user would
 * type. loadFile picks a reader from the file name and the first bytes; both readers fill a grid
 * made by emptyGrid, so rows have full width and spare rows follow the data. Workbook formulas and
 * numbers are rewritten to the page's PageStyle on the way in, and formulas go back to kFileStyle
 * on the way out. The savers take raw text and computed values from the Sheet and stop at
 * usedBounds, so the spare rows are not written.
 */
#include "orvane/data/book.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

#include "orvane/common/csv.h"
#include "orvane/common/js_number.h"
#include "orvane/data/import.h"

namespace orvane::data {
namespace {

std::string utf8Char(char16_t c) { return toUtf8(std::u16string_view(&c, 1)); }

// The first `n` code points.
std::string cutChars(std::string_view s, size_t n) {
  // Counting is done in UTF-16, where a surrogate pair is two units but one character: for "a", a
  // pair and "b" with n = 2, units ends at 3. The test on units + 1 keeps an unpaired high
  // surrogate at the end from pushing units past the text.
  Text t = toText(s);
  size_t units = 0, count = 0;
  while (units < t.size() && count < n) {
    units += (t[units] >= 0xD800 && t[units] <= 0xDBFF && units + 1 < t.size()) ? 2 : 1;
    count++;
  }
  return toUtf8(std::u16string_view(t).substr(0, units));
}

// The last path separator of either style and then the last dot decide: "dir\data.v2.csv" gives
// "data.v2". A leading dot is not an extension, so ".csv" stays whole and the sheet name is not
// empty.
std::string stemOf(std::string_view name) {
  size_t slash = name.find_last_of("/\\");
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  size_t dot = name.rfind('.');
  return std::string(dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot));
}

bool endsWithCsv(std::string_view name) {
  if (name.size() < 4) return false;
  std::string tail(name.substr(name.size() - 4));
  // The cast to unsigned char matters: std::tolower is undefined for negative values, which bytes
  // above 0x7F give where char is signed.
  for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return tail == ".csv";
}

// Every row gets kEditorColumns empty strings, which is why the readers may index any column below
// that limit without a size test.
Sheet::Grid emptyGrid(size_t rows) { return Sheet::Grid(std::max<size_t>(kEditorMinRows, rows + kEditorSpareRows), std::vector<std::string>(kEditorColumns)); }

LoadedSheet loadCsv(std::span<const uint8_t> bytes, std::string_view fileName) {
  DecodedText decoded = decodeText(bytes);
  std::vector<CsvRow> rows = parseCsv(decoded.text, guessSep(decoded.text));
  LoadedSheet out;
  out.encoding = decoded.encoding;
  // Rows beyond the limit are dropped before the grid is built, so that the spare rows added by
  // emptyGrid still fit within kMaxGridRows.
  rows.resize(std::min<size_t>(rows.size(), kMaxGridRows - kEditorSpareRows));
  out.raw = emptyGrid(rows.size());
  size_t widest = 0;
  for (size_t r = 0; r < rows.size(); r++) {
    // Width is measured on the whole row, though only the first kEditorColumns cells are moved, so
    // columnsNotLoaded can report the rest.
    widest = std::max(widest, rows[r].size());
    for (size_t c = 0; c < rows[r].size() && c < kEditorColumns; c++) out.raw[r][c] = std::move(rows[r][c]);
  }
  out.columnsNotLoaded = widest > kEditorColumns ? widest - kEditorColumns : 0;
  out.sheetName = cutChars(stemOf(fileName), kMaxSheetNameChars);
  return out;
}

ColumnFormat kindFormat(office::NumKind k) {
  switch (k) {
    case office::NumKind::money: return ColumnFormat::money;
    case office::NumKind::pct: return ColumnFormat::pct;
    case office::NumKind::int_: return ColumnFormat::int_;
    case office::NumKind::num2: return ColumnFormat::num2;
    default: return ColumnFormat::auto_;
  }
}

// The column's format from its cells that hold a value or a formula: the most
// frequent of the dates and the number formats (the first met wins a tie),
// when at least half the cells have it; so a header or a bold total row does
// not decide the format of a column of amounts or of dates.
ColumnFormat inferFormat(const std::vector<const office::Cell*>& cells) {
  if (cells.empty()) return ColumnFormat::auto_;
  std::vector<std::pair<ColumnFormat, size_t>> counts;
  for (const office::Cell* c : cells) {
    ColumnFormat f = c->t == office::CellType::date ? ColumnFormat::date : kindFormat(c->fmt);
    // Cells without a recognised format cast no vote, but they still count in cells.size() for the
    // threshold below.
    if (f == ColumnFormat::auto_) continue;
    auto it = std::find_if(counts.begin(), counts.end(), [&](const auto& p) { return p.first == f; });
    if (it == counts.end()) counts.emplace_back(f, 1);
    else it->second++;
  }
  if (counts.empty()) return ColumnFormat::auto_;
  auto best = counts.begin();
  for (auto it = counts.begin(); it != counts.end(); ++it) {
    // The strict comparison keeps the earliest entry on a tie, since counts is in order of first
    // appearance.
    if (it->second > best->second) best = it;
  }
  // The half is an integer division, so 2 cells out of 5 are enough, and the minimum of 1 covers a
  // column with a single cell.
  return best->second >= std::max<size_t>(1, cells.size() / 2) ? best->first : ColumnFormat::auto_;
}

std::string cellText(const office::Cell& cell, const PageStyle& style) {
  // A formula wins over any value stored beside it.
  if (cell.hasFormula) return "=" + translateFormula(cell.formula, style.formulas);
  if (!cell.hasValue) return {};
  switch (cell.t) {
    // A boolean is written as a formula; the leading "=" makes saveXlsx take its formula branch
    // for it later.
    case office::CellType::boolean: return cell.number ? "=TRUE" : "=FALSE";
    case office::CellType::number: return typedNumber(cell.number, style.marks.decimal);
    case office::CellType::date:
      // Dates enter the grid as serial numbers, and the date format that inferFormat gives the
      // column tells the savers to treat them as dates. A text that has no serial is kept as it
      // is.
      if (std::optional<double> serial = office::dateToSerial(cell.text)) return typedNumber(*serial, style.marks.decimal);
      return cell.text;
    default: return cell.text;
  }
}

LoadedSheet loadXlsx(std::span<const uint8_t> bytes, const PageStyle& style, const office::Labels& labels, size_t index) {
  office::Workbook book = office::readXlsx(bytes, {}, labels);
  // at() throws std::out_of_range when the workbook has no sheet at this index.
  const office::Sheet& sheet = book.sheets.at(index);
  LoadedSheet out;
  out.sheetCount = book.sheets.size();
  out.sheetName = sheet.name;
  uint32_t lastRow = 0;
  bool any = false;
  std::vector<uint32_t> outside;
  // The first pass over the cells only measures: the last row to load, and the columns that lie
  // outside the grid. The grid can be sized only after it.
  for (const office::CellAt& at : sheet.cells) {
    if (at.c >= kEditorColumns) {
      outside.push_back(at.c);
      continue;
    }
    if (at.r >= static_cast<uint32_t>(kMaxGridRows - kEditorSpareRows)) continue;
    lastRow = std::max(lastRow, at.r);
    any = true;
  }
  std::sort(outside.begin(), outside.end());
  // Sorting first lets std::unique count distinct columns: cells in columns 30, 30 and 31 give 2,
  // not 3.
  out.columnsNotLoaded = static_cast<size_t>(std::unique(outside.begin(), outside.end()) - outside.begin());
  out.raw = emptyGrid(any ? lastRow + 1 : 0);
  // These pointers refer to cells owned by book, which must stay alive and unchanged until
  // inferFormat has run.
  std::vector<std::vector<const office::Cell*>> byColumn(kEditorColumns);
  for (const office::CellAt& at : sheet.cells) {
    if (at.c >= kEditorColumns || at.r >= out.raw.size()) continue;
    out.raw[at.r][at.c] = cellText(at.cell, style);
    // Cells that carry only a style are left out, so blank formatted cells do not sway the
    // column's format.
    if (at.cell.hasValue || at.cell.hasFormula) byColumn[at.c].push_back(&at.cell);
  }
  for (int32_t c = 0; c < kEditorColumns; c++) out.formats[c] = inferFormat(byColumn[c]);
  for (const office::ColWidth& w : sheet.cols) {
    // Column spans count from 1 and include both ends, while widths counts from 0: min 2 and max 4
    // set widths[1] to widths[3]. Raising min to at least 1 keeps c - 1 from wrapping around.
    for (uint32_t c = std::max<uint32_t>(w.min, 1); c <= w.max && c <= static_cast<uint32_t>(kEditorColumns); c++) out.widths[c - 1] = w.w;
  }
  return out;
}

// Text and automatic columns both fall to the plain style.
int styleOf(ColumnFormat f) {
  switch (f) {
    case ColumnFormat::int_: return office::S::INT;
    case ColumnFormat::num2: return office::S::NUM2;
    case ColumnFormat::money: return office::S::MONEY;
    case ColumnFormat::pct: return office::S::PCT;
    case ColumnFormat::date: return office::S::DATE;
    default: return office::S::PLAIN;
  }
}

// The list of formats may be shorter than the sheet; columns past its end count as automatic.
ColumnFormat formatAt(const std::vector<ColumnFormat>& formats, int32_t c) { return c < static_cast<int32_t>(formats.size()) ? formats[c] : ColumnFormat::auto_; }

// A computed value as a workbook cell's value.
void putValue(office::Cell& cell, const Value& v) {
  cell.hasValue = true;
  switch (v.kind) {
    case Value::Kind::number: cell.t = office::CellType::number, cell.number = v.number; break;
    case Value::Kind::boolean: cell.t = office::CellType::boolean, cell.number = v.number; break;
    case Value::Kind::error: cell.t = office::CellType::error, cell.text = errText(v.err); break;
    case Value::Kind::text: cell.t = office::CellType::text, cell.text = toUtf8(v.text); break;
    // Empty and range results have no cell form, so the flag set above is taken back and a formula
    // is stored without a value.
    default: cell.hasValue = false;
  }
}

}  // namespace

// Any locale not named here gets the French conventions: decimal comma, narrow no-break space
// (0x202F) between groups and French function names.
PageStyle pageStyle(std::string_view locale) {
  PageStyle s;
  if (locale == "en") {
    s.marks = {'.', ','};
  } else if (locale == "es" || locale == "de" || locale == "ar") {
    s.marks = {',', '.'};
  } else if (locale == "pt") {
    s.marks = {',', 0xA0};
  } else {
    s.marks = {',', 0x202F};
  }
  // This list repeats the locales of the branches above. A locale added there keeps French
  // function names unless it is added here too.
  s.formulas.frenchNames = locale != "en" && locale != "es" && locale != "de" && locale != "ar" && locale != "pt";
  s.formulas.decimalComma = s.marks.decimal == ',';
  return s;
}

// Writes a number without exponent, so that it reads as typed digits. The shortest JavaScript form
// is the start; only one with an "e" is rebuilt from its digits.
std::string typedNumber(double n, char16_t decimal) {
  std::string s = numberToString(n);
  size_t e = s.find('e');
  if (e != std::string::npos) {
    // Digits and exponent → the plain decimal expansion.
    bool negative = s[0] == '-';
    std::string mantissa = s.substr(negative ? 1 : 0, e - (negative ? 1 : 0));
    int exp = std::stoi(s.substr(e + 1));
    size_t dot = mantissa.find('.');
    std::string digits = mantissa;
    if (dot != std::string::npos) digits.erase(dot, 1);
    // point is where the decimal mark falls within the digits. For 1.5e-7 the digits are "15" and
    // point is 1 - 7 = -6, which gives "0.", six zeros and "15". For 1.5e+21 point is 22, so 20
    // zeros are appended.
    int point = static_cast<int>(dot == std::string::npos ? mantissa.size() : dot) + exp;
    if (point <= 0) digits = "0." + std::string(-point, '0') + digits;
    else if (point >= static_cast<int>(digits.size())) digits += std::string(point - digits.size(), '0');
    else digits.insert(point, ".");
    s = (negative ? "-" : "") + digits;
  }
  if (decimal != '.') {
    size_t dot = s.find('.');
    if (dot != std::string::npos) s.replace(dot, 1, utf8Char(decimal));
  }
  return s;
}

LoadedSheet loadFile(std::span<const uint8_t> bytes, std::string_view fileName, const PageStyle& style, const office::Labels& labels,
                     size_t sheetIndex) {
  // Workbooks are ZIP archives, which begin with "PK". A name ending in .csv is still read as CSV
  // whatever its first bytes, and a file without the signature is read as text even if its name
  // says otherwise.
  bool zip = bytes.size() >= 2 && bytes[0] == 'P' && bytes[1] == 'K';
  if (endsWithCsv(fileName) || !zip) return loadCsv(bytes, fileName);
  return loadXlsx(bytes, style, labels, sheetIndex);
}

// The raw text decides, not the value, so a formula with an empty result still counts. Rows are
// visited in rising order, so the last hit gives the row bound, while columns need a maximum. A
// blank sheet keeps the default bounds.
UsedBounds usedBounds(const Sheet& sheet) {
  UsedBounds b;
  for (int32_t r = 0; r < sheet.rows(); r++) {
    for (int32_t c = 0; c < sheet.cols(); c++) {
      if (!sheet.raw(r, c).empty()) {
        b.rows = r + 1;
        b.cols = std::max(b.cols, c + 1);
      }
    }
  }
  return b;
}

Bytes saveXlsx(const Sheet& sheet, const SaveOptions& o) {
  UsedBounds used = usedBounds(sheet);
  // The caller must be ready for this exception on a blank sheet; saveCsv writes just the
  // byte-order mark instead.
  if (used.empty()) throw std::invalid_argument("empty sheet");
  office::WriteSheet ws;
  ws.name = o.sheetName;
  for (int32_t r = 0; r < used.rows; r++) {
    for (int32_t c = 0; c < used.cols; c++) {
      const std::string& raw = sheet.raw(r, c);
      if (raw.empty()) continue;
      ColumnFormat format = formatAt(o.formats, c);
      const Value& v = sheet.value(r, c);
      office::Cell cell;
      // The bold header style replaces the column's number format in the first row.
      cell.style = o.boldFirstRow && r == 0 ? office::S::BOLD : styleOf(format);
      // Formulas are tested before the column format, so a formula in a text column is still saved
      // as one, with its computed value beside it. A typed "007" in such a column goes to the next
      // branch and stays text.
      if (raw[0] == '=') {
        cell.hasFormula = true;
        cell.formula = translateFormula(std::string_view(raw).substr(1), kFileStyle);
        putValue(cell, v);
      } else if (format == ColumnFormat::text) {
        cell.t = office::CellType::text, cell.hasValue = true, cell.text = raw;
      } else if (format == ColumnFormat::date && v.kind == Value::Kind::number) {
        cell.t = office::CellType::number, cell.hasValue = true, cell.number = v.number;
        if (!(o.boldFirstRow && r == 0)) cell.style = office::S::DATE;
      } else if (v.kind == Value::Kind::number || v.kind == Value::Kind::boolean || v.kind == Value::Kind::error) {
        putValue(cell, v);
      } else {
        cell.t = office::CellType::text, cell.hasValue = true, cell.text = raw;
      }
      ws.cells.push_back({static_cast<uint32_t>(r), static_cast<uint32_t>(c), std::move(cell)});
    }
  }
  for (int32_t c = 0; c < used.cols; c++) {
    double w = c < static_cast<int32_t>(o.widths.size()) ? o.widths[c] : 0;
    // Missing, zero and negative widths fall back to 14.
    ws.widths.push_back(w > 0 ? w : 14);
  }
  if (o.boldFirstRow) ws.freeze = "A2";
  office::WriteBook book;
  book.title = o.sheetName;
  book.cachedValues = true;
  book.created = o.created;
  book.labels = o.labels;
  book.sheets.push_back(std::move(ws));
  return office::writeXlsx(book);
}

std::string saveCsv(const Sheet& sheet, const std::vector<ColumnFormat>& formats) {
  UsedBounds used = usedBounds(sheet);
  std::string out = "\xEF\xBB\xBF";
  for (int32_t r = 0; r < used.rows; r++) {
    // The separator comes before every row but the first, so the text does not end with a line
    // break.
    if (r) out += "\r\n";
    for (int32_t c = 0; c < used.cols; c++) {
      if (c) out += ';';
      const Value& v = sheet.value(r, c);
      // Numbers are written in full with a decimal comma, whatever the page's locale and without
      // the column's rounding or grouping: 1234.5 in a money column gives "1234,5". The comma
      // cannot split a cell because the separator is ";". Date columns are the exception and go
      // through display.
      if (v.kind == Value::Kind::number) {
        // Numbers never get the apostrophe meant for texts that look like formulas.
        out += formatAt(formats, c) == ColumnFormat::date ? display(v, ColumnFormat::date) : typedNumber(v.number, ',');
        continue;
      }
      std::string text = display(v, ColumnFormat::text);
      // Each text passes through the shared writer as a table of one cell, to get its quoting and
      // formula guard. Empty texts skip it and leave nothing between the separators.
      if (!text.empty()) out += toCsv({{CsvCell::of(std::move(text))}}, ";");
    }
  }
  return out;
}

}  // namespace orvane::data
