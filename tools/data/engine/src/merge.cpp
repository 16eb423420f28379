/*
 * Fills a template once per table record and writes the results as one PDF or as a ZIP of PDF or
 * DOCX files. Rows from CSV text or a workbook become a MergeTable, whose headers are matched to
 * the template's field names by folded spelling. The template is cut into typed blocks once, and
 * each record then gets its own filled copy of those blocks. Field links are indexes into the
 * headers, so the field list, the links and the table must come from the same template and table.
 * PDF output goes through a composer that tracks a vertical position and starts pages as needed.
 */
#include "orvane/data/merge.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "fold_table.h"
#include "orvane/common/csv.h"
#include "orvane/common/js_number.h"
#include "orvane/common/sha256.h"
#include "orvane/common/text_codec.h"
#include "orvane/common/zip.h"
#include "orvane/data/book.h"
#include "orvane/data/import.h"
#include "orvane/data/office_messages.h"
#include "orvane/data/text.h"
#include "orvane/office/office.h"
#include "orvane/pdf/compose.h"
#include "orvane/pdf/text.h"
#include "orvane/pdf/value.h"

namespace orvane::data {

namespace {

// Takes a char32_t, so callers holding a char cast it to unsigned char first; a negative char
// would otherwise widen to a huge value.
bool asciiSpace(char32_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// Strips ASCII white space alone; a no-break space at either end stays.
std::string trimmed(std::string_view s) {
  while (!s.empty() && asciiSpace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && asciiSpace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return std::string(s);
}

std::string withoutCr(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s)
    if (c != '\r') out += c;
  return out;
}

// The search resumes after the inserted text, so a replacement that contains `what` is not
// replaced again. `what` must not be empty, or the search would keep matching.
std::string replaceAll(std::string text, std::string_view what, std::string_view with) {
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) text.replace(at, what.size(), with);
  return text;
}

std::u32string codePoints(std::string_view s) { return pdf::utf8ToCodePoints(s); }

std::string utf8(const std::u32string& cps) {
  std::string out;
  for (char32_t c : cps) appendUtf8(out, c);
  return out;
}

// A field inside a template: "{{", a name without braces, "}}".
struct FieldAt {
  size_t start, end;  // the whole "{{ … }}"
  std::string name;   // trimmed
};

// Offsets are byte positions in `text`, in rising order and without overlap, so callers can copy
// the text between fields by remembering the last end. A field with a blank name, such as "{{ }}",
// is not reported and therefore stays in the output as ordinary text.
std::vector<FieldAt> fieldsIn(std::string_view text) {
  std::vector<FieldAt> out;
  size_t at = 0;
  while ((at = text.find("{{", at)) != std::string_view::npos) {
    size_t close = text.find("}}", at + 2);
    // Without a closing "}}" from here on, no later "{{" can be closed either.
    if (close == std::string_view::npos) break;
    std::string_view inner = text.substr(at + 2, close - at - 2);
    size_t brace = inner.find_first_of("{}");
    if (brace != std::string_view::npos) {  // "{{a{{b}}": the field starts at the last "{{"
      // For "{{a{{b}}" the inner text is "a{{b" with a brace at 1, so the search restarts at 3 and
      // finds the field "b" from 3 to 8.
      at = at + 2 + brace;
      continue;
    }
    std::string name = trimmed(inner);
    if (!name.empty()) out.push_back({at, close + 2, name});
    at = close + 2;
  }
  return out;
}

// U+00D7 is the multiplication sign, which sits among the accented capitals of Latin-1.
bool upperLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDD && c != 0xD7); }

// A template line (trimmed, not blank, not the title) as a heading: under 70
// characters, equal to its upper-case form and holding an upper-case letter,
// its fields left out.
bool isHeading(std::string_view line) {
  // Fields are cut out first so that a lower-case field name does not spoil a heading: "INVOICE
  // {{number}}" is judged as "INVOICE".
  std::string rest;
  size_t last = 0;
  for (const FieldAt& f : fieldsIn(line)) {
    rest.append(line.substr(last, f.start - last));
    last = f.end;
  }
  rest.append(line.substr(last));
  Text t = toText(trimmed(rest));
  // A line made of fields alone leaves nothing and is no heading. The length is counted in code
  // points, not in bytes or UTF-16 units.
  if (t.empty() || codePoints(toUtf8(t)).size() >= 70) return false;
  // Digits and punctuation equal their own upper-case form, so "2024" passes the first test and is
  // refused by the second.
  return upper(t) == t && std::any_of(t.begin(), t.end(), upperLetter);
}

// The marker of a bullet line ("-", "*" or "•" then white space), or 0.
size_t bulletMarker(std::string_view line) {
  // The result is the marker's length in bytes, 3 for "•" and 1 for the others, which the caller
  // uses to cut it off. White space must follow, so "-5" is not a bullet.
  size_t n = line.substr(0, 3) == "\xE2\x80\xA2" ? 3 : (!line.empty() && (line[0] == '-' || line[0] == '*')) ? 1 : 0;
  if (n == 0 || line.size() <= n || !asciiSpace(static_cast<unsigned char>(line[n]))) return 0;
  return n;
}

// Folds one character to at most two, the second through the reference, with 0 meaning none. The
// binary search needs kFoldTable sorted by code. A combining mark from U+0300 to U+036F without an
// entry returns 0 and so disappears, while other characters without an entry stay as they are.
char32_t foldOne(char32_t c, char32_t& second) {
  second = 0;
  const FoldEntry* end = kFoldTable + kFoldTableSize;
  const FoldEntry* hit = std::lower_bound(kFoldTable, end, c, [](const FoldEntry& e, char32_t v) { return e.code < v; });
  if (hit == end || hit->code != c) return (c >= 0x300 && c <= 0x36F) ? 0 : c;
  second = hit->second;
  return hit->first;
}

// A per-document identifier from the request's: 32 hex digits.
std::string derivedId(const std::string& id, size_t index) {
  // The same id and index give the same result, and the index keeps the documents of one request
  // apart. The first 16 digest bytes make the 32 digits.
  auto digest = sha256(id + ":" + std::to_string(index));
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < 16; ++i) {
    out += hex[digest[i] >> 4];
    out += hex[digest[i] & 15];
  }
  return out;
}

}  // namespace

// The first row that is not blank supplies the headers, and the rows after it become records. An
// empty header cell takes the label with its one-based column number: "Column {index}" gives
// "Column 3" for the third cell. Blank rows are skipped and not counted as left out.
MergeTable tableFromRows(std::vector<std::vector<std::string>> rows, std::string_view columnLabel) {
  MergeTable table;
  auto blank = [](const std::vector<std::string>& row) {
    return std::all_of(row.begin(), row.end(), [](const std::string& c) { return trimmed(c).empty(); });
  };
  size_t r = 0;
  while (r < rows.size() && blank(rows[r])) ++r;
  // With nothing but blank rows the table has neither headers nor records.
  if (r == rows.size()) return table;
  for (size_t c = 0; c < rows[r].size(); ++c) {
    std::string h = trimmed(rows[r][c]);
    table.headers.push_back(h.empty() ? replaceAll(std::string(columnLabel), "{index}", std::to_string(c + 1)) : h);
  }
  for (++r; r < rows.size(); ++r) {
    if (blank(rows[r])) continue;
    // Reading goes on past the limit so that the number of rows left out is exact.
    if (table.records.size() == kMergeMaxRecords) {
      ++table.rowsLeftOut;
      continue;
    }
    std::vector<std::string>& rec = table.records.emplace_back(std::move(rows[r]));
    // Short rows are padded with empty cells and long ones cut, so a header's index is valid in
    // each record. findUnprintable relies on this when it indexes records directly.
    rec.resize(table.headers.size());
  }
  return table;
}

// The message gives the limit in units of 2^20 bytes.
MergeTable readMergeText(std::string_view text, std::string_view columnLabel) {
  if (text.size() > kMergeMaxTableBytes) throw tableError(kMailMergeMessages, "mergeTableTooLarge", {{"max", kMergeMaxTableBytes >> 20}});
  return tableFromRows(parseCsv(text, guessSep(text)), columnLabel);
}

// A file that begins with "PK", the signature of a ZIP archive, is read as an XLSX workbook, and
// anything else as text. `decimal` is used for workbook numbers alone, since text cells already
// carry their written form.
MergeTable readMergeFile(std::span<const uint8_t> bytes, char decimal, std::string_view columnLabel) {
  if (bytes.size() > kMergeMaxTableBytes) throw tableError(kMailMergeMessages, "mergeTableTooLarge", {{"max", kMergeMaxTableBytes >> 20}});
  // readMergeText checks the size again, now on the decoded text, which can be longer than the
  // bytes: a Windows-1252 "é" grows from one byte to two.
  if (bytes.size() < 2 || bytes[0] != 'P' || bytes[1] != 'K') return readMergeText(decodeText(bytes).text, columnLabel);
  office::Workbook book = office::readXlsx(bytes);
  MergeTable table;
  if (book.sheets.empty()) return table;
  // The merge reads the first sheet and ignores the others.
  const office::Sheet& sheet = book.sheets.front();
  uint32_t rowsUsed = 0, colsUsed = 0;
  for (const office::CellAt& c : sheet.cells) {
    // Cell positions count from 0, so the used size is the highest index plus one.
    rowsUsed = std::max(rowsUsed, c.r + 1);
    colsUsed = std::max(colsUsed, c.c + 1);
  }
  // Rows beyond the records the merge takes are not laid out at all.
  const uint32_t kept = static_cast<uint32_t>(std::min<size_t>(rowsUsed, kMergeMaxRecords + 1));
  // The one row above the record limit is room for the header. Cells are then placed by position,
  // so gaps in the sheet become empty strings.
  std::vector<std::vector<std::string>> rows(kept, std::vector<std::string>(colsUsed));
  size_t beyond = 0;
  std::unordered_set<uint32_t> rowsBeyond;
  for (const office::CellAt& c : sheet.cells) {
    if (c.r >= kept) {
      // A row can hold many cells, so the set makes it count once, and a row whose cells have no
      // value does not count.
      if (c.cell.hasValue && rowsBeyond.insert(c.r).second) ++beyond;
      continue;
    }
    if (!c.cell.hasValue) continue;
    std::string& out = rows[c.r][c.c];
    switch (c.cell.t) {
      case office::CellType::number: out = typedNumber(c.cell.number, static_cast<char16_t>(decimal)); break;
      case office::CellType::boolean: out = c.cell.number != 0 ? "TRUE" : "FALSE"; break;
      default: out = c.cell.text;
    }
  }
  // This assignment replaces the whole table, so the left-out count, the sheet name and the
  // workbook flag have to be set after it.
  table = tableFromRows(std::move(rows), columnLabel);
  table.rowsLeftOut += beyond;
  table.sheetName = sheet.name;
  table.workbook = true;
  return table;
}

// Lists each name once, in order of first appearance. A name's index here is also its index in the
// result of linkFields, so the order must not change between the two.
std::vector<std::string> templateFields(std::string_view tpl) {
  std::vector<std::string> out;
  for (const FieldAt& f : fieldsIn(tpl))
    if (std::find(out.begin(), out.end(), f.name) == out.end()) out.push_back(f.name);
  return out;
}

// Brings names to a common spelling so that a field and a header can match despite case, combining
// marks and the differences listed in the fold table. Lower-casing comes before the table lookup,
// and trimming comes last, on the folded text.
std::string foldName(std::string_view name) {
  std::u32string out;
  for (char32_t c : codePoints(toUtf8(lower(toText(name))))) {
    char32_t second = 0;
    char32_t first = foldOne(c, second);
    if (first != 0) out += first;
    if (second != 0) out += second;
  }
  return trimmed(utf8(out));
}

// The result runs parallel to `fields` and holds a header index, or -1 where no header matches.
// When two headers fold to the same name, the first one wins.
std::vector<int> linkFields(const std::vector<std::string>& fields, const std::vector<std::string>& headers) {
  std::vector<std::string> folded;
  for (const std::string& h : headers) folded.push_back(foldName(h));
  std::vector<int> links;
  for (const std::string& f : fields) {
    auto hit = std::find(folded.begin(), folded.end(), foldName(f));
    links.push_back(hit == folded.end() ? -1 : static_cast<int>(hit - folded.begin()));
  }
  return links;
}

// Classifies each line by tests whose order counts. The first line that is not blank is the title
// whatever it looks like, and a bullet is tested before a heading, so "- NOTE" is a bullet with
// the text "NOTE". An empty template gives a single gap.
std::vector<MergeBlock> templateBlocks(std::string_view tpl) {
  if (tpl.size() > kMergeMaxTemplateBytes) throw tableError(kMailMergeMessages, "mergeTemplateTooLarge", {{"max", kMergeMaxTemplateBytes}});
  std::vector<MergeBlock> blocks;
  bool titled = false;
  std::string text = withoutCr(tpl);
  size_t start = 0;
  while (start <= text.size()) {
    // The last line may lack a line feed; the search then returns npos, which becomes the end of
    // the text.
    size_t end = std::min(text.find('\n', start), text.size());
    std::string line = trimmed(std::string_view(text).substr(start, end - start));
    start = end + 1;
    if (line.empty()) blocks.push_back({BlockKind::gap, {}});
    else if (!titled) {
      titled = true;
      blocks.push_back({BlockKind::title, line});
    } else if (size_t marker = bulletMarker(line)) blocks.push_back({BlockKind::bullet, trimmed(std::string_view(line).substr(marker))});
    else if (isHeading(line)) blocks.push_back({BlockKind::head, line});
    else blocks.push_back({BlockKind::para, line});
    if (end == text.size()) break;
  }
  return blocks;
}

// Block kinds were fixed on the template, so a value that begins with "-" does not turn its
// paragraph into a bullet. Fields are located in the template text and not in the growing output,
// so a value holding "{{x}}" is printed as it is.
std::vector<MergeBlock> mergeRecord(const std::vector<MergeBlock>& blocks, const std::vector<std::string>& fields,
                                    const std::vector<int>& links, const std::vector<std::string>& record) {
  std::vector<MergeBlock> out;
  out.reserve(blocks.size());
  for (const MergeBlock& b : blocks) {
    MergeBlock& m = out.emplace_back(MergeBlock{b.kind, {}});
    size_t last = 0;
    for (const FieldAt& f : fieldsIn(b.text)) {
      m.text.append(b.text, last, f.start - last);
      last = f.end;
      auto which = std::find(fields.begin(), fields.end(), f.name) - fields.begin();
      // A field that is unknown, unlinked or beyond the record's cells adds nothing, and the text
      // around it closes up.
      int column = static_cast<size_t>(which) < links.size() ? links[which] : -1;
      if (column >= 0 && static_cast<size_t>(column) < record.size()) m.text += trimmed(withoutCr(record[column]));
    }
    m.text.append(b.text, last);
  }
  return out;
}

// Replaces the narrow no-break, thin, hair and figure spaces with U+00A0. The PDF output and
// findUnprintable both go through here, so the check sees the same characters that are printed.
std::string printableSpaces(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  forEachCodePoint(text, [&](char32_t c) {
    appendUtf8(out, (c == 0x202F || c == 0x2009 || c == 0x200A || c == 0x2007) ? char32_t{0xA0} : c);
  });
  return out;
}

// Reports the characters the PDF fonts lack, whether the template has some, and the indexes of the
// records that do. `limit` caps the list of characters but not the flag or the record list, which
// stay complete.
Unprintable findUnprintable(std::string_view tpl, const MergeTable& table, const std::vector<int>& links, size_t limit) {
  Unprintable out;
  std::u32string seen;
  // True when `text` holds a character the PDF cannot print; each new one is kept.
  auto scan = [&](std::string_view text) {
    bool any = false;
    forEachCodePoint(printableSpaces(text), [&](char32_t c) {
      if (c == '\n' || c == '\r' || c == '\t' || pdf::winAnsiCode(c) >= 0) return;
      any = true;
      if (seen.find(c) == std::u32string::npos && out.chars.size() < limit) {
        seen += c;
        std::string one;
        appendUtf8(one, c);
        out.chars.push_back(std::move(one));
      }
    });
    return any;
  };
  // Field names are taken out first, because they are replaced before printing.
  std::string withoutFields;
  size_t last = 0;
  for (const FieldAt& f : fieldsIn(tpl)) {
    withoutFields.append(tpl.substr(last, f.start - last));
    last = f.end;
  }
  withoutFields.append(tpl.substr(last));
  out.inTemplate = scan(withoutFields);
  std::vector<int> columns;
  // Two fields may link to one column, which is then scanned once per record; unlinked fields are
  // passed over.
  for (int l : links)
    if (l >= 0 && std::find(columns.begin(), columns.end(), l) == columns.end()) columns.push_back(l);
  for (size_t r = 0; r < table.records.size(); ++r) {
    bool any = false;
    // scan stands on the left so that it runs for each column; with `any` first, the remaining
    // columns would be skipped after a hit and their characters lost from the list.
    for (int c : columns) any = scan(table.records[r][c]) || any;
    if (any) out.records.push_back(r);
  }
  return out;
}

// Gives one file name per record, in record order and without extension, distinct even when case
// is ignored. With the values "Ann", "ann" and "Ann" the names are "Ann", "ann-2" and "Ann-3".
std::vector<std::string> archiveNames(const MergeTable& table, int namingColumn) {
  std::vector<std::string> names;
  std::unordered_set<std::string> taken;               // final names, lower-cased
  std::unordered_map<std::string, size_t> uses;        // per base name, lower-cased
  auto key = [](const std::string& s) { return toUtf8(lower(toText(s))); };
  for (size_t r = 0; r < table.records.size(); ++r) {
    const std::vector<std::string>& rec = table.records[r];
    std::string value = namingColumn >= 0 && static_cast<size_t>(namingColumn) < rec.size() ? trimmed(rec[namingColumn]) : "";
    // Without a usable naming column, or with an empty cell, the one-based record number names the
    // file.
    if (value.empty()) value = "document-" + std::to_string(r + 1);
    // Unsafe characters as "_", white space as "-", both by runs.
    std::u32string safe;
    char32_t lastKind = 0;
    for (char32_t c : codePoints(value)) {
      bool unsafe = c == '\\' || c == '/' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' || c == '|';
      bool space = asciiSpace(c) || c == 0xA0 || c == 0x202F || (c >= 0x2000 && c <= 0x200A) || c == 0x3000;
      char32_t kind = unsafe ? U'_' : space ? U'-' : 0;
      if (kind != 0) {
        // A run of the same kind yields one mark, but a change of kind starts another: "A//B"
        // becomes "A_B" and "A/ B" becomes "A_-B".
        if (lastKind != kind) safe += kind;
      } else if (c >= 0x20) {
        safe += c;
      }
      lastKind = kind;
    }
    // The limit applies to the base in code points, so no character is split; a counter is added
    // on top of it.
    if (safe.size() > kMergeMaxNameChars) safe.resize(kMergeMaxNameChars);
    // The name can be empty here when the value held nothing but dropped control characters.
    std::string base = safe.empty() ? "document" : utf8(safe);
    std::string name = base;
    size_t& count = uses[key(base)];
    ++count;
    // Starting at the number of uses spares retrying lower counters. The loop is still needed
    // because another value may already spell out a numbered name: after "Ann" and "Ann" have
    // taken "Ann-2", a value "Ann-2" becomes "Ann-2-2".
    for (size_t k = std::max<size_t>(count, 2); taken.count(key(name)) != 0; ++k) name = base + "-" + std::to_string(k);
    taken.insert(key(name));
    names.push_back(std::move(name));
  }
  return names;
}

namespace {

// Composes merged documents on A4 pages: 20 mm margins, the bottom limit
// 18 mm above the page's edge.
class Composer {
 public:
  // Keeps a reference, so the vector must outlive the composer. Pages are reached through back()
  // each time because adding a page can move the vector's elements.
  explicit Composer(std::vector<pdf::Page>& pages) : pages_(pages) {}

  // Starts on a fresh page, so several documents composed into one vector never share a page. y_
  // is the top of the next line, measured from the top edge and growing downwards.
  void document(const std::vector<MergeBlock>& blocks) {
    newPage();
    for (const MergeBlock& b : blocks) {
      switch (b.kind) {
        // A gap moves the position without checking the limit; the next block does that.
        case BlockKind::gap: y_ += 7; break;
        case BlockKind::title: {
          needs(34);
          pdf::TextOpt o = textOpt(19, true, "#1d2733", 24);
          lines(kLeft, kWidth, b.text, o);
          pdf::ShapeOpt rule;
          rule.color = rule.stroke = "#16a07d";
          rule.lw = 2.4;
          // lines() has already advanced by the lead of 24. Going back 24, then down 19 for the
          // type size and 5 for spacing, puts the rule under the last title line. These numbers
          // must change together with the size and lead above.
          double ruleY = y_ - 24 + 19 + 5;
          pages_.back().line(kLeft, ruleY, kLeft + 54, ruleY, rule);
          y_ = ruleY + 20;
          break;
        }
        case BlockKind::head:
          // The 24 covers the 6 of space and the first line's lead of 15, so the heading does not
          // lose its spacing to a page break in between.
          needs(24);
          y_ += 6;
          lines(kLeft, kWidth, b.text, textOpt(10.5, true, "#16a07d", 15));
          y_ += 4;
          break;
        case BlockKind::bullet: {
          pdf::TextOpt o = textOpt(10.5, false, "#1d2733", 15.5);
          // Measured with the same reduced width as the drawing below, or the height would be
          // wrong. It must precede the dot, since it may move to a new page.
          keepTogether(pages_.back().measure(kWidth - 16, b.text, o));
          pdf::TextOpt dot = o;
          dot.color = "#16a07d";
          pages_.back().text(kLeft + 3, y_, "\xE2\x80\xA2", dot);
          lines(kLeft + 16, kWidth - 16, b.text, o);
          break;
        }
        case BlockKind::para: {
          pdf::TextOpt o = textOpt(10.5, false, "#1d2733", 15.5);
          keepTogether(pages_.back().measure(kWidth, b.text, o));
          lines(kLeft, kWidth, b.text, o);
          break;
        }
      }
    }
  }

 private:
  static constexpr double kPageW = pdf::kA4[0], kPageH = pdf::kA4[1];
  static inline const double kLeft = pdf::mm(20), kTop = pdf::mm(20), kWidth = kPageW - pdf::mm(40),
                             kBottom = kPageH - pdf::mm(18);

  static pdf::TextOpt textOpt(double size, bool bold, const char* colour, double lead) {
    pdf::TextOpt o;
    o.size = size;
    o.bold = bold;
    o.color = colour;
    o.lead = lead;
    return o;
  }
  void newPage() {
    pages_.emplace_back(kPageW, kPageH);
    y_ = kTop;
  }
  void needs(double h) {
    if (y_ + h > kBottom) newPage();
  }
  // A block that fits on a page starts on the next page rather than being
  // split; a longer one starts where it is and is split line by line.
  void keepTogether(double h) {
    // The height between the top and bottom limits is the most a page can hold.
    if (h <= kBottom - kTop) needs(h);
  }
  // The text's lines, each on the current page when it fits above the bottom
  // limit, else at the top of a new page.
  void lines(double x, double width, const std::string& text, const pdf::TextOpt& o) {
    pdf::SplitLines split = pdf::splitLines(text, width, o);
    pdf::TextOpt at = o;
    at.width = width;
    for (const std::string& l : split.lines) {
      // The second condition stops a line taller than the page from leaving an empty page behind:
      // at the top it is drawn regardless.
      if (y_ + split.lead > kBottom && y_ > kTop) newPage();
      pages_.back().text(x, y_, l, at);
      y_ += split.lead;
    }
  }

  std::vector<pdf::Page>& pages_;
  double y_ = 0;
};

// Maps block kinds to the writer's types: title to "h1", heading to "h2", bullet to "li" and the
// rest to "p". Gaps are left out, so blank template lines make no empty paragraphs.
office::WriteDoc docxOf(const std::vector<MergeBlock>& blocks, const std::string& title, const MergeRequest& request) {
  office::WriteDoc doc;
  doc.title = title;
  doc.lang = request.lang;
  doc.created = request.created;
  for (const MergeBlock& b : blocks) {
    if (b.kind == BlockKind::gap) continue;
    office::Block& out = doc.blocks.emplace_back();
    out.type = b.kind == BlockKind::title ? "h1" : b.kind == BlockKind::head ? "h2" : b.kind == BlockKind::bullet ? "li" : "p";
    out.runs.emplace_back().text = b.text;
  }
  return doc;
}

// Applied on the PDF paths alone; DOCX files keep the original spaces.
std::vector<MergeBlock> printable(std::vector<MergeBlock> blocks) {
  for (MergeBlock& b : blocks) b.text = printableSpaces(b.text);
  return blocks;
}

}  // namespace

// Checks links and records before composing anything, so a bad request throws without partial
// output. An unlinked field is reported ahead of an empty table, and all unlinked names are listed
// in one message.
MergeResult runMerge(const MergeRequest& request) {
  const MergeTable& table = request.table;
  std::vector<std::string> fields = templateFields(request.tpl);
  std::vector<int> links = linkFields(fields, table.headers);
  std::string unlinked;
  for (size_t i = 0; i < fields.size(); ++i)
    if (links[i] < 0) unlinked += (unlinked.empty() ? "" : ", ") + fields[i];
  if (!unlinked.empty()) throw tableError(kMailMergeMessages, "mergeFieldsUnlinked", {{"fields", unlinked}});
  if (table.records.empty()) throw tableError(kMailMergeMessages, "mergeNoRecords");
  std::vector<MergeBlock> blocks = templateBlocks(request.tpl);

  MergeResult result;
  result.documents = table.records.size();
  if (request.output == MergeRequest::Output::pdf1) {
    std::vector<pdf::Page> pages;
    Composer composer(pages);
    // One composer serves all records, so the pages follow one another in a single vector.
    for (const std::vector<std::string>& record : table.records) composer.document(printable(mergeRecord(blocks, fields, links, record)));
    pdf::BuildOpts opts;
    opts.title = request.pdfTitle;
    opts.subject = replaceAll(request.pdfSubject, "{count}", std::to_string(result.documents));
    opts.lang = request.lang;
    opts.now = request.now;
    opts.id = request.id;
    result.pages = pages.size();
    result.bytes = pdf::buildPdf(pages, opts);
    return result;
  }
  // Names are computed for the whole table up front, because each depends on those before it;
  // names[r] belongs to record r and also serves as the document's title.
  result.names = archiveNames(table, request.namingColumn);
  const bool pdf = request.output == MergeRequest::Output::pdfzip;
  std::vector<Bytes> files;
  files.reserve(table.records.size());
  for (size_t r = 0; r < table.records.size(); ++r) {
    std::vector<MergeBlock> doc = mergeRecord(blocks, fields, links, table.records[r]);
    if (pdf) {
      std::vector<pdf::Page> pages;
      Composer(pages).document(printable(std::move(doc)));
      result.pages += pages.size();
      pdf::BuildOpts opts;
      opts.title = result.names[r];
      opts.lang = request.lang;
      opts.now = request.now;
      // Each PDF in the archive gets its own identifier instead of sharing the request's.
      opts.id = derivedId(request.id, r);
      files.push_back(pdf::buildPdf(pages, opts));
    } else {
      files.push_back(office::writeDocx(docxOf(doc, result.names[r], request)));
    }
  }
  std::vector<ZipInput> entries;
  entries.reserve(files.size());
  for (size_t r = 0; r < files.size(); ++r) entries.push_back({result.names[r] + (pdf ? ".pdf" : ".docx"), files[r]});
  result.bytes = makeZip(entries);
  return result;
}

}  // namespace orvane::data
