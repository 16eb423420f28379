// Workbooks: reading values and structure, writing with a fixed style sheet.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <unordered_map>

#include "orvane/common/js_number.h"
#include "package.h"

namespace orvane::office {
namespace {

using detail::attrLocal;

// A self-closed element counts as opened, so that an element carrying just attributes, such as
// sheet or xf, is seen in either spelling.
bool isOpen(const XmlToken& t) { return t.kind == XmlKind::open || t.kind == XmlKind::self; }

// The number has to fill the whole text: "12abc" stops strtod early and gives nullopt, as do empty
// text and "1e999", which overflows to infinity.
std::optional<double> parseNumber(const std::string& text) {
  if (text.empty()) return std::nullopt;
  const char* begin = text.c_str();
  char* end = nullptr;
  double v = std::strtod(begin, &end);
  if (end != begin + text.size() || !std::isfinite(v)) return std::nullopt;
  // strtod also reads hexadecimal and "inf"/"nan": only decimal numbers are numbers here.
  for (char ch : text) {
    // This also refuses leading blanks: strtod skips the space in " 5" and still ends at the last
    // character, so the check above would let it through.
    if (!(std::isdigit(static_cast<unsigned char>(ch)) || ch == '.' || ch == '-' || ch == '+' || ch == 'e' || ch == 'E'))
      return std::nullopt;
  }
  return v;
}

// Turns a relationship target into a part name: "/xl/worksheets/a.xml", "xl/worksheets/a.xml" and
// "worksheets/a.xml" all give "xl/worksheets/a.xml". The longest prefix is tried first; with "/"
// first, the first form would end up as "xl/xl/worksheets/a.xml".
std::string partFor(std::string target) {
  for (std::string_view prefix : {"/xl/", "xl/", "/"}) {
    if (target.starts_with(prefix)) {
      target.erase(0, prefix.size());
      break;
    }
  }
  return "xl/" + target;
}

// Shared strings: each si is its t texts joined, phonetic runs left out.
std::vector<std::string> sharedStrings(std::string_view xml) {
  std::vector<std::string> out;
  XmlTokenizer tokens(xml);
  XmlToken t;
  // Text counts when it is inside an si and a t but outside any rPh. inRph is a depth, the other
  // two are plain flags.
  int inSi = 0, inRph = 0, inT = 0;
  std::string current;
  while (tokens.next(t)) {
    std::string_view name = localName(t.name);
    if (t.kind == XmlKind::open) {
      if (name == "si") inSi = 1, current.clear();
      else if (name == "rPh") ++inRph;
      else if (name == "t") inT = 1;
    } else if (t.kind == XmlKind::self) {
      // An empty si still takes a place in the list, because cells refer to strings by position
      // and a skipped entry would shift the ones after it.
      if (name == "si") out.emplace_back();
    } else if (t.kind == XmlKind::close) {
      if (name == "si" && inSi) out.push_back(std::move(current)), current.clear(), inSi = 0;
      else if (name == "rPh" && inRph) --inRph;
      else if (name == "t") inT = 0;
    } else if (inSi && inT && !inRph) {
      current += t.text();
    }
  }
  return out;
}

// Display kind per cell format, in the order of cellXfs.
std::vector<NumKind> styleKinds(std::string_view xml) {
  std::map<int, std::string> custom;
  std::vector<NumKind> out;
  XmlTokenizer tokens(xml);
  XmlToken t;
  bool inCellXfs = false;
  // The ids are gathered first and resolved after the loop, so a custom format is found wherever
  // its numFmt stands in the part.
  std::vector<int> ids;
  while (tokens.next(t)) {
    std::string_view name = localName(t.name);
    if (isOpen(t) && name == "numFmt") {
      custom[std::atoi(t.attr("numFmtId").c_str())] = t.attr("formatCode");
    } else if (t.kind == XmlKind::open && name == "cellXfs") {
      inCellXfs = true;
    } else if (t.kind == XmlKind::close && name == "cellXfs") {
      // xf elements also occur under cellStyleXfs. A cell's s attribute counts positions in
      // cellXfs, so taking in the others would shift every kind.
      inCellXfs = false;
    } else if (inCellXfs && isOpen(t) && name == "xf") {
      ids.push_back(std::atoi(t.attr("numFmtId", "0").c_str()));
    }
  }
  for (int id : ids) {
    auto found = custom.find(id);
    // An id without a custom code is judged by its number alone; otherwise the format code is
    // passed along with it.
    out.push_back(found == custom.end() ? formatKind(id) : formatKind(id, std::string_view(found->second)));
  }
  return out;
}

// A cell that shares a formula defined in another cell. It is held by position, not by pointer, as
// the cell array is still being filled when this is recorded.
struct SharedMember {
  size_t index;  // in sheet.cells
  std::string si;
};

// Fills sheet from one worksheet part in a single pass. An opening c sets the position and clears
// the collected fields, text tokens are routed by the in… flags, and the closing c calls finish,
// which turns the fields into a Cell. Shared formulas are settled after the pass.
void readSheet(std::string_view xml, Sheet& sheet, const std::vector<std::string>& strings,
               const std::vector<NumKind>& kinds, bool date1904) {
  XmlTokenizer tokens(xml);
  XmlToken t;
  // Both are zero-based, and -1 stands for "none seen yet", so that adding one gives the first row
  // or column.
  int64_t row = -1, col = -1;
  bool inCell = false, inV = false, inF = false, inIs = false, inT = false;
  int inRph = 0;
  std::string type, value, inlineText, formula, fType, fSi;
  bool hasV = false, hasInline = false, hasF = false;
  int style = 0;
  Ref at{};
  // Keyed by the si attribute: the cell where the shared formula is written out, and its text.
  // emplace keeps the first one if an si is defined twice.
  std::map<std::string, std::pair<Ref, std::string>> masters;
  std::vector<SharedMember> members;
  // Room for the cells at once: growing by doubling would hold the old and the
  // new array together at the peak. The count of "<c " is an upper bound; a
  // stored cell takes at least 20 bytes of XML, which bounds it for any file.
  size_t marks = 0;
  for (size_t k = xml.find("c "); k != std::string_view::npos; k = xml.find("c ", k + 2)) {
    if (k > 0 && (xml[k - 1] == '<' || xml[k - 1] == ':')) ++marks;
  }
  sheet.cells.reserve(std::min(marks, xml.size() / 20));

  // Works from the collected fields alone, so f, v and is may come in any order within the cell. A
  // style index outside the table gives NumKind::none, and the number then stays a plain number.
  auto finish = [&] {
    Cell cell;
    NumKind kind = style >= 0 && static_cast<size_t>(style) < kinds.size() ? kinds[style] : NumKind::none;
    cell.style = style;
    cell.fmt = kind;
    bool shared = fType == "shared" && !fSi.empty();
    if (hasF && !formula.empty()) {
      cell.hasFormula = true;
      cell.formula = formula;
      // A shared f with text defines the formula for its si; one without text borrows it and goes
      // to members further down.
      if (shared) masters.emplace(fSi, std::make_pair(at, formula));
    }
    if (type == "s") {
      cell.t = CellType::text;
      cell.hasValue = true;
      auto index = parseNumber(value);
      // The range is checked on the double, since converting a negative or huge value to size_t
      // would be undefined. A bad index leaves an empty text cell, not a failed read.
      if (index && *index >= 0 && *index < static_cast<double>(strings.size())) cell.text = strings[static_cast<size_t>(*index)];
    } else if (type == "inlineStr" || type == "str") {
      if (hasInline || hasV) {
        cell.t = CellType::text;
        cell.hasValue = true;
        // Inline text wins over a v element when a cell has both.
        cell.text = hasInline ? inlineText : value;
      }
    } else if (type == "b") {
      if (hasV) cell.t = CellType::boolean, cell.hasValue = true, cell.number = value == "1" ? 1 : 0;
    } else if (type == "e") {
      cell.t = CellType::error;
      cell.hasValue = true;
      cell.text = value.empty() ? "#VALUE!" : value;
    } else if (type == "d") {
      if (hasV) cell.t = CellType::date, cell.hasValue = true, cell.text = value;
    } else if (hasV && !value.empty()) {
      cell.hasValue = true;
      auto n = parseNumber(value);
      // A value that is not a decimal number is kept as text, so the content is not lost.
      if (!n) {
        cell.t = CellType::text;
        cell.text = value;
      } else {
        // Serials of a 1904 workbook are moved onto the base that serialToDate works with. The
        // offset serves dates alone: a plain number is stored from *n, unshifted.
        double serial = date1904 ? *n + k1904Offset : *n;
        bool inRange = serial >= 0 && serial <= kMaxSerial;
        if (inRange && (kind == NumKind::date || kind == NumKind::datetime)) {
          cell.t = CellType::date;
          cell.text = kind == NumKind::date ? isoDate(serialToDate(serial)) : isoDateTime(serialToDate(serial));
        } else if (kind == NumKind::time && *n >= 0 && *n < 1) {
          cell.t = CellType::date;
          cell.text = isoTime(serialToDate(*n));
        } else if (kind == NumKind::time && inRange) {
          cell.t = CellType::date;  // a time format over a whole date: keep both
          cell.text = isoDateTime(serialToDate(serial));
        } else {
          // Reached by plain formats and by date formats whose serial is out of range; the raw
          // number is kept in both cases.
          cell.number = *n;
        }
      }
    }
    // The size taken here is the position the cell gets in the push below. That holds because
    // shared alone is enough to have the cell pushed; the two conditions must stay in step.
    if (shared && !cell.hasFormula) members.push_back({sheet.cells.size(), fSi});
    if (cell.hasValue || cell.hasFormula || shared) {
      sheet.cells.push_back({static_cast<uint32_t>(at.r), static_cast<uint32_t>(at.c), std::move(cell)});
    }
  };

  while (tokens.next(t)) {
    std::string_view name = localName(t.name);
    // Text outside these elements, such as the line breaks between tags, is dropped. Pieces are
    // appended, as one value may arrive in several text tokens.
    if (t.kind == XmlKind::text) {
      if (inV) value += t.text();
      else if (inF) formula += t.text();
      else if (inIs && inT && !inRph) inlineText += t.text();
      continue;
    }
    if (t.kind == XmlKind::close) {
      if (name == "c" && inCell) inCell = false, finish();
      else if (name == "v") inV = false;
      else if (name == "f") inF = false;
      else if (name == "is") inIs = false;
      else if (name == "t") inT = false;
      else if (name == "rPh" && inRph) --inRph;
      continue;
    }
    bool self = t.kind == XmlKind::self;
    if (name == "row") {
      auto r = std::atoll(t.attr("r").c_str());
      // A row without a usable number follows the one before it: after r="5" (index 4) such a row
      // gets index 5. atoll gives 0 for a missing attribute, which fails the test and lands there
      // too.
      row = r >= 1 && r <= kMaxRowNumber ? r - 1 : row + 1;
      // Starts the count afresh, so a first cell without a reference goes to column 0.
      col = -1;
    } else if (name == "c") {
      auto ref = parseRef(t.attr("r"));
      if (ref) {
        at = *ref;
        if (row < 0) row = at.r;
      } else {
        // A cell without a reference sits right of the previous one: after C2, whose column index
        // is 2, it gets column 3, which is D2.
        at = Ref{row < 0 ? 0 : row, col + 1};
      }
      col = at.c;
      // A self-closed cell has no content and no closing token to call finish. Its column has been
      // noted by now, so cells after it still count from the right place.
      if (self) continue;
      inCell = true;
      type = t.attr("t");
      style = std::atoi(t.attr("s", "0").c_str());
      value.clear(), inlineText.clear(), formula.clear(), fType.clear(), fSi.clear();
      // Everything finish reads has to be reset here, or a cell would inherit values from the one
      // before it.
      hasV = hasInline = hasF = false;
    } else if (!inCell) {
      if (name == "mergeCell") sheet.merges.push_back(t.attr("ref"));
      else if (name == "col") {
        ColWidth w;
        // Clamped as a signed 64-bit number before the cast; a negative value would otherwise wrap
        // to a huge column number.
        w.min = static_cast<uint32_t>(std::clamp(std::atoll(t.attr("min", "1").c_str()), 1LL, static_cast<long long>(kMaxColumns)));
        w.max = static_cast<uint32_t>(std::clamp(std::atoll(t.attr("max", "1").c_str()), 1LL, static_cast<long long>(kMaxColumns)));
        w.w = std::strtod(t.attr("width", "0").c_str(), nullptr);
        if (!std::isfinite(w.w)) w.w = 0;
        sheet.cols.push_back(w);
      }
    } else if (name == "v") {
      hasV = true;
      // A self-closed v still marks the value as present, but it has no closing token, so leaving
      // inV set would collect text that belongs elsewhere. The same goes for f, is and t.
      inV = !self;
    } else if (name == "f") {
      hasF = true;
      fType = t.attr("t");
      fSi = t.attr("si");
      inF = !self;
    } else if (name == "is") {
      hasInline = true;
      inIs = !self;
    } else if (name == "t" && inIs) {
      inT = !self;
    } else if (name == "rPh" && !self) {
      ++inRph;
    }
  }
  // Runs after the whole part is read, because a member may stand before the cell that defines its
  // formula. With the definition in B2 and a member in B4, the formula is shifted by 2 rows and 0
  // columns. A member whose si has no definition keeps no formula.
  for (const SharedMember& m : members) {
    auto master = masters.find(m.si);
    if (master == masters.end()) continue;
    CellAt& target = sheet.cells[m.index];
    target.cell.hasFormula = true;
    // The casts keep the difference signed: a member above or left of the definition needs a
    // negative shift, which unsigned subtraction could not give.
    target.cell.formula = shiftFormula(master->second.second, int64_t(target.r) - master->second.first.r,
                                       int64_t(target.c) - master->second.first.c);
  }
  // Cells that only carried a shared-formula mark without a master stay out.
  std::erase_if(sheet.cells, [](const CellAt& c) { return !c.cell.hasValue && !c.cell.hasFormula; });
}

}  // namespace

// Reads the sheet list first, then the strings and cell formats that all sheets refer to, then
// each sheet. Throws notWorkbook if xl/workbook.xml is absent and noReadableSheet if no listed
// sheet has a part.
Workbook readXlsx(std::span<const uint8_t> bytes, const InflateLimits& limits, const Labels& labels) {
  auto parts = detail::readParts(bytes, limits);
  auto workbook = parts.find("xl/workbook.xml");
  if (workbook == parts.end()) throw OoxmlError("notWorkbook");
  std::map<std::string, std::string> rels;
  if (auto r = parts.find("xl/_rels/workbook.xml.rels"); r != parts.end()) rels = detail::relationships(r->second);
  Workbook book;
  struct Entry {
    std::string name, rid;
  };
  std::vector<Entry> entries;
  {
    XmlTokenizer tokens(workbook->second);
    XmlToken t;
    while (tokens.next(t)) {
      if (!isOpen(t)) continue;
      std::string_view name = localName(t.name);
      if (name == "sheet") {
        entries.push_back({t.attr("name"), attrLocal(t, "id")});
      } else if (name == "workbookPr") {
        std::string v = t.attr("date1904");
        book.date1904 = v == "1" || v == "true";
      }
    }
  }
  std::vector<std::string> strings;
  // The string and style parts are optional. Without them the tables stay empty, so a cell
  // pointing into the strings reads as empty text and dates read as plain numbers.
  if (auto s = parts.find("xl/sharedStrings.xml"); s != parts.end()) strings = sharedStrings(s->second);
  std::vector<NumKind> kinds;
  if (auto s = parts.find("xl/styles.xml"); s != parts.end()) kinds = styleKinds(s->second);
  for (size_t i = 0; i < entries.size(); ++i) {
    std::string index = std::to_string(i + 1);
    auto target = rels.find(entries[i].rid);
    // The relationship decides which part belongs to a sheet; without one the position does, the
    // second sheet being xl/worksheets/sheet2.xml. That name is also the second try when the
    // relationship leads to no part.
    std::string part = partFor(target != rels.end() ? target->second : "worksheets/sheet" + index + ".xml");
    auto found = parts.find(part);
    if (found == parts.end()) found = parts.find("xl/worksheets/sheet" + index + ".xml");
    // A sheet without a part is left out, so positions in book.sheets can differ from those in the
    // workbook's list. The default name still counts by the list.
    if (found == parts.end()) continue;
    Sheet sheet;
    sheet.name = entries[i].name.empty() ? labels.text("defaultSheet", "index", index) : entries[i].name;
    readSheet(found->second, sheet, strings, kinds, book.date1904);
    // The swap gives the sheet's XML back at once, where clear() could keep the buffer. This holds
    // down the peak while later sheets are read.
    std::string().swap(found->second);
    book.sheets.push_back(std::move(sheet));
  }
  if (book.sheets.empty()) throw OoxmlError("noReadableSheet");
  return book;
}

// ---- Writing -----------------------------------------------------------------

namespace {

// The first `count` characters of `s`.
std::string utf8Cut(std::string_view s, size_t count) {
  // Counts the bytes that begin a character and stops at the one that would exceed count, so a
  // multi-byte character is never split. Cutting "aéb" to 2 characters returns 3 bytes, because é
  // takes two.
  size_t n = 0, k = 0;
  for (; k < s.size(); ++k) {
    if ((static_cast<unsigned char>(s[k]) & 0xC0) != 0x80) {
      if (n == count) break;
      ++n;
    }
  }
  return std::string(s.substr(0, k));
}

// For comparing names in sheetNames; the name that gets written keeps its own case.
std::string foldCase(std::string_view s) {
  std::string out(s);
  for (char& ch : out) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return out;
}

// worksheet writes a cell's style number as the s attribute, and s is a position in cellXfs. The
// order of the 14 xf entries must therefore match the S constants, and a new one goes at the end
// with count raised. The first two fills are the ones Excel reserves, so the solid fill has to be
// number 2. Custom number format ids start at 164, lower ones being built in.
const char* kStyles =
    "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"#,##0.00\\ &quot;€&quot;\"/></numFmts>"
    "<fonts count=\"5\">"
    "<font><sz val=\"11\"/><color rgb=\"FF1D2733\"/><name val=\"Calibri\"/><family val=\"2\"/></font>"
    "<font><b/><sz val=\"11\"/><color rgb=\"FF1D2733\"/><name val=\"Calibri\"/><family val=\"2\"/></font>"
    "<font><b/><sz val=\"11\"/><color rgb=\"FFFFFFFF\"/><name val=\"Calibri\"/><family val=\"2\"/></font>"
    "<font><b/><sz val=\"14\"/><color rgb=\"FF1D2733\"/><name val=\"Calibri\"/><family val=\"2\"/></font>"
    "<font><sz val=\"10\"/><color rgb=\"FF6B7686\"/><name val=\"Calibri\"/><family val=\"2\"/></font>"
    "</fonts>"
    "<fills count=\"3\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill "
    "patternType=\"gray125\"/></fill><fill><patternFill patternType=\"solid\"><fgColor rgb=\"FF16A07D\"/><bgColor "
    "indexed=\"64\"/></patternFill></fill></fills>"
    "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
    "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
    "<cellXfs count=\"14\">"
    "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
    "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyFont=\"1\"/>"
    "<xf numFmtId=\"0\" fontId=\"2\" fillId=\"2\" borderId=\"0\" xfId=\"0\" applyFont=\"1\" applyFill=\"1\" "
    "applyAlignment=\"1\"><alignment vertical=\"center\" wrapText=\"1\"/></xf>"
    "<xf numFmtId=\"14\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"
    "<xf numFmtId=\"164\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"
    "<xf numFmtId=\"4\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"
    "<xf numFmtId=\"10\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"
    "<xf numFmtId=\"3\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"
    "<xf numFmtId=\"0\" fontId=\"3\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyFont=\"1\"/>"
    "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyAlignment=\"1\"><alignment "
    "vertical=\"top\" wrapText=\"1\"/></xf>"
    "<xf numFmtId=\"0\" fontId=\"4\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyFont=\"1\"/>"
    "<xf numFmtId=\"22\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"
    "<xf numFmtId=\"21\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"
    "<xf numFmtId=\"46\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"
    "</cellXfs>"
    "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
    "</styleSheet>";

// A width that is zero, negative or not finite becomes 12, and anything above 255, Excel's limit,
// is cut to it: 300 is written as 255.
std::string widthText(double w) {
  if (!std::isfinite(w) || w <= 0) w = 12;
  return toFixed(std::min(w, 255.0), 2);
}

// Renders one sheet as XML. index and strings are shared by all sheets of the workbook and grow
// with each call: a text gets its number at first use, and the same text in a later sheet reuses
// it.
std::string worksheet(const WriteSheet& sheet, std::unordered_map<std::string, size_t>& index,
                      std::vector<const std::string*>& strings, bool cachedValues) {
  std::vector<const CellAt*> cells;
  cells.reserve(sheet.cells.size());
  for (const CellAt& c : sheet.cells) {
    // Cells beyond the grid are dropped, as are those with no value, no formula and the default
    // style.
    if (c.r >= kMaxRows || c.c >= kMaxColumns) continue;
    if (c.cell.hasValue || c.cell.hasFormula || c.cell.style != 0) cells.push_back(&c);
  }
  // Rows and their cells have to be written in ascending order, and the loop below opens a row
  // whenever the row number changes, so unsorted input would open the same row twice. Sorting
  // pointers leaves the caller's cells untouched.
  std::stable_sort(cells.begin(), cells.end(),
                   [](const CellAt* a, const CellAt* b) { return a->r != b->r ? a->r < b->r : a->c < b->c; });
  uint32_t lastRow = 0, lastCol = 0;
  for (const CellAt* c : cells) lastRow = std::max(lastRow, c->r), lastCol = std::max(lastCol, c->c);

  std::string x(kXmlDecl);
  x.reserve(cells.size() * 40 + 1024);
  // The schema fixes the order of the elements: dimension, sheetViews, sheetFormatPr, cols,
  // sheetData, mergeCells, pageMargins. Excel may reject a sheet that has them in another order.
  x += "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" xmlns:r=\"";
  x += detail::kRelNs;
  x += "\"><dimension ref=\"A1:" + cellRef(lastRow, lastCol) + "\"/>";
  if (!sheet.freeze.empty()) {
    auto ref = parseRef(sheet.freeze);
    // An unreadable reference freezes the first row. Otherwise the zero-based position equals the
    // number of rows and columns kept in place: B3 gives xSplit 1 and ySplit 2, with bottomRight
    // as the active pane.
    Ref split = ref ? *ref : Ref{1, 0};
    std::string pane = split.r > 0 && split.c > 0 ? "bottomRight" : split.c > 0 ? "topRight" : "bottomLeft";
    x += "<sheetViews><sheetView workbookViewId=\"0\"><pane";
    if (split.c > 0) x += " xSplit=\"" + std::to_string(split.c) + "\"";
    if (split.r > 0) x += " ySplit=\"" + std::to_string(split.r) + "\"";
    x += " topLeftCell=\"" + xmlEsc(sheet.freeze) + "\" activePane=\"" + pane + "\" state=\"frozen\"/>";
    x += "<selection pane=\"" + pane + "\"/></sheetView></sheetViews>";
  }
  x += "<sheetFormatPr defaultRowHeight=\"15\"/>";
  if (!sheet.widths.empty()) {
    x += "<cols>";
    for (size_t k = 0; k < sheet.widths.size() && k < kMaxColumns; ++k) {
      std::string n = std::to_string(k + 1);
      x += "<col min=\"" + n + "\" max=\"" + n + "\" width=\"" + widthText(sheet.widths[k]) + "\" customWidth=\"1\"/>";
    }
    x += "</cols>";
  }
  x += "<sheetData>";
  int64_t openRow = -1;
  for (const CellAt* at : cells) {
    // openRow starts at -1, which no unsigned row equals, so the first cell opens its row. Rows
    // without cells are not written.
    if (int64_t(at->r) != openRow) {
      if (openRow >= 0) x += "</row>";
      openRow = at->r;
      x += "<row r=\"" + std::to_string(at->r + 1) + "\">";
    }
    const Cell& c = at->cell;
    int style = c.style >= 0 && c.style < S::COUNT ? c.style : 0;
    std::string attrs = "<c r=\"" + cellRef(at->r, at->c) + "\"";
    std::string body, type;
    // Without cached values a formula cell carries just its f element; the workbook asks for a
    // full calculation on load, which supplies the result.
    bool writeValue = !c.hasFormula || cachedValues;
    if (c.hasFormula) {
      std::string_view f = c.formula;
      // The file format stores formulas without the equals sign: "=A1+B1" is written as A1+B1.
      if (!f.empty() && f[0] == '=') f.remove_prefix(1);
      body += "<f>" + xmlEsc(f) + "</f>";
    }
    // A formula's text result is written in place with type str. Other texts go to the shared
    // table, and the cell holds their number.
    auto text = [&](const std::string& s) {
      if (c.hasFormula) {
        type = "str";
        body += "<v>" + xmlEsc(s) + "</v>";
        return;
      }
      auto [it, fresh] = index.try_emplace(s, strings.size());
      // The pointer refers to the key inside the map, which stays put when an unordered_map
      // rehashes. Its number was taken from strings.size() before this push, so it matches the
      // position in strings.
      if (fresh) strings.push_back(&it->first);
      type = "s";
      body += "<v>" + std::to_string(it->second) + "</v>";
    };
    if (!c.hasValue) {
      // A cell that is here for its style alone gets an empty shared string.
      if (!c.hasFormula) text(std::string());
    } else if (writeValue) {
      switch (c.t) {
        case CellType::text: text(c.text); break;
        case CellType::boolean:
          type = "b";
          body += c.number != 0 ? "<v>1</v>" : "<v>0</v>";
          break;
        case CellType::error:
          type = "e";
          body += "<v>" + xmlEsc(c.text) + "</v>";
          break;
        case CellType::date: {
          auto serial = dateToSerial(c.text);
          if (!serial) {
            // Text that cannot be read as a date is written as it stands, without the date style
            // it came with.
            style = 0;
            text(c.text);
          } else {
            // With no style set, the text's shape picks one: "2026-01-02" has 10 characters and
            // gets DATE, "2026-01-02T03:04:05" is longer and gets DATETIME, "03:04:05" gets TIME.
            // The colon test catches a time with a long fraction, such as "03:04:05.123".
            if (style == 0) style = c.text.size() == 10 ? S::DATE : c.text.size() > 10 && c.text[2] != ':' ? S::DATETIME : S::TIME;
            body += "<v>" + numberToString(*serial) + "</v>";
          }
          break;
        }
        default:
          // XML has no numeric form for infinity or NaN, so these are written as text.
          if (std::isfinite(c.number)) body += "<v>" + numberToString(c.number) + "</v>";
          else text(numberToString(c.number));
      }
    }
    // The attributes come after the switch because it may still change style and type.
    if (style != 0) attrs += " s=\"" + std::to_string(style) + "\"";
    if (!type.empty()) attrs += " t=\"" + type + "\"";
    x += attrs;
    x += body.empty() ? "/>" : ">" + body + "</c>";
  }
  if (openRow >= 0) x += "</row>";
  x += "</sheetData>";
  if (!sheet.merges.empty()) {
    x += "<mergeCells count=\"" + std::to_string(sheet.merges.size()) + "\">";
    for (const std::string& m : sheet.merges) x += "<mergeCell ref=\"" + xmlEsc(m) + "\"/>";
    x += "</mergeCells>";
  }
  x += "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/>";
  x += "</worksheet>";
  return x;
}

// A name with the characters a sheet name cannot hold made spaces, cut to 31 characters.
std::string cleanSheetName(std::string name) {
  for (char& ch : name) {
    if (ch == '\\' || ch == '/' || ch == '?' || ch == '*' || ch == '[' || ch == ']' || ch == ':') ch = ' ';
  }
  // An apostrophe is refused at either end of a sheet name but allowed inside, so "Year's" stays
  // as it is.
  if (!name.empty() && name.front() == '\'') name.front() = ' ';
  if (!name.empty() && name.back() == '\'') name.back() = ' ';
  return utf8Cut(name, kMaxSheetName);
}

bool blank(const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; }

}  // namespace

// Returns one name for each input, in the same order. A name left blank by cleaning is replaced by
// the default from labels, and if that is blank too, by the one from a default-built Labels.
std::vector<std::string> sheetNames(const std::vector<std::string>& names, const Labels& labels) {
  std::vector<std::string> out;
  std::vector<std::string> taken;
  for (size_t i = 0; i < names.size(); ++i) {
    std::string index = std::to_string(i + 1);
    std::string name = cleanSheetName(names[i]);
    // The default name is cleaned too: it comes from the page's dictionary.
    if (blank(name)) name = cleanSheetName(labels.text("defaultSheet", "index", index));
    if (blank(name)) name = cleanSheetName(Labels().text("defaultSheet", "index", index));
    std::string candidate = name;
    // Names are compared without regard to case, as Excel does: "Data" and "data" become "Data"
    // and "data (2)".
    for (int n = 2; std::find(taken.begin(), taken.end(), foldCase(candidate)) != taken.end() && n < kMaxSheetNameTries; ++n) {
      std::string suffix = " (" + std::to_string(n) + ")";
      // The suffix is put on the original name each time, so suffixes do not pile up. The name is
      // shortened to make room: " (2)" takes 4 of the 31 characters and leaves 27.
      candidate = utf8Cut(name, kMaxSheetName - suffix.size()) + suffix;
    }
    taken.push_back(foldCase(candidate));
    out.push_back(candidate);
  }
  return out;
}

Bytes writeXlsx(const WriteBook& book) {
  // A workbook needs at least one sheet, so an empty book is written with a blank one that gets
  // the default name.
  std::vector<WriteSheet> empty(1);
  const std::vector<WriteSheet>& sheets = book.sheets.empty() ? empty : book.sheets;
  std::vector<std::string> given;
  for (const WriteSheet& s : sheets) given.push_back(s.name);
  std::vector<std::string> names = sheetNames(given, book.labels);

  // strings points at keys held in index, so index has to live and stay unerased until the shared
  // string part is built.
  std::unordered_map<std::string, size_t> index;
  std::vector<const std::string*> strings;
  std::vector<std::string> parts;
  // The sheets are rendered before the shared string part, because rendering is what fills
  // strings.
  for (const WriteSheet& s : sheets) parts.push_back(worksheet(s, index, strings, book.cachedValues));

  std::string wb(kXmlDecl);
  wb += "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" xmlns:r=\"";
  wb += detail::kRelNs;
  wb += "\"><sheets>";
  std::string rels(kXmlDecl);
  rels += "<Relationships xmlns=\"";
  rels += detail::kPkgRelNs;
  rels += "\">";
  std::vector<std::pair<std::string, std::string>> overrides = {
      {"xl/workbook.xml", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"},
      {"xl/styles.xml", "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"},
      {"xl/sharedStrings.xml", "application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"}};
  for (size_t i = 0; i < sheets.size(); ++i) {
    std::string n = std::to_string(i + 1);
    // Sheet number n uses rId n here, in the relationships and in the part name; the three have to
    // agree for a reader to find the sheet.
    wb += "<sheet name=\"" + xmlEsc(names[i]) + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
    rels += "<Relationship Id=\"rId" + n +
            "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
            "Target=\"worksheets/sheet" + n + ".xml\"/>";
    overrides.push_back({"xl/worksheets/sheet" + n + ".xml",
                         "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"});
  }
  wb += "</sheets><calcPr calcId=\"0\" fullCalcOnLoad=\"1\"/></workbook>";
  // The ids go on after those of the sheets: with 3 sheets, styles get rId4 and shared strings
  // rId5.
  std::string k = std::to_string(sheets.size() + 1), k2 = std::to_string(sheets.size() + 2);
  rels += "<Relationship Id=\"rId" + k +
          "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
          "Target=\"styles.xml\"/><Relationship Id=\"rId" + k2 +
          "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" "
          "Target=\"sharedStrings.xml\"/></Relationships>";

  std::string sst(kXmlDecl);
  std::string count = std::to_string(strings.size());
  sst += "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\"" + count +
         "\" uniqueCount=\"" + count + "\">";
  // Without xml:space="preserve" a reader may drop blanks at the start or end of a text.
  for (const std::string* s : strings) sst += "<si><t xml:space=\"preserve\">" + xmlEsc(*s) + "</t></si>";
  sst += "</sst>";

  std::vector<std::pair<std::string, std::string>> files = {
      {"[Content_Types].xml", detail::contentTypes(overrides)},
      {"_rels/.rels", detail::packageRels("xl/workbook.xml")},
      {"docProps/core.xml", detail::coreXml(book.title, book.created)},
      {"docProps/app.xml", detail::appXml()},
      {"xl/workbook.xml", std::move(wb)},
      {"xl/_rels/workbook.xml.rels", std::move(rels)},
      {"xl/styles.xml", std::string(kXmlDecl) + kStyles},
      {"xl/sharedStrings.xml", std::move(sst)}};
  for (size_t i = 0; i < parts.size(); ++i) files.push_back({"xl/worksheets/sheet" + std::to_string(i + 1) + ".xml", std::move(parts[i])});
  return detail::package(files);
}

}  // namespace orvane::office
