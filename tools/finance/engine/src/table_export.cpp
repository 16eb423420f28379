/*
 * Turns a JSON table request into CSV text or into a frame holding a PDF. Both request entry
 * points start with exportTableOf, which rejects malformed input by throwing and fills an
 * ExportTable that the rest only reads. The CSV path hands the cell texts over as they came, while
 * the PDF path puts them through pdfSafe before drawing. pdfTable lays the document out from top
 * to bottom with a running y, adding pages as needed, and writes the footers last. The frame also
 * reports the characters that the PDF encoding cannot show.
 */
#include "orvane/finance/table_export.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "orvane/common/csv.h"
#include "orvane/common/frame.h"
#include "orvane/common/messages.h"
#include "orvane/common/text_codec.h"
#include "orvane/finance/messages.h"
#include "orvane/pdf/compose.h"
#include "orvane/pdf/text.h"

namespace orvane::finance {

// Spaces of unusual width become a no-break space, and invisible characters are dropped, so
// neither shows up later as unprintable. Characters outside these cases pass through unchanged,
// even those the PDF encoding lacks; unprintableCharacters finds them.
std::string pdfSafe(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  forEachCodePoint(text, [&](char32_t c) {
    if ((c >= 0x2007 && c <= 0x200A) || c == 0x202F) return appendUtf8(out, 0xA0);
    // This covers zero-width and direction marks, the U+2028 and U+2029 separators, the word
    // joiner, the byte-order mark and the soft hyphen. The two separators vanish without leaving a
    // line break.
    if ((c >= 0x200B && c <= 0x200F) || (c >= 0x2028 && c <= 0x202E) || c == 0x2060 || c == 0xFEFF || c == 0xAD) return;
    // The non-breaking hyphen and the minus sign (in formulas, and in the
    // numbers of the languages whose Intl writes it) print as the hyphen.
    if (c == 0x2011 || c == 0x2212) return appendUtf8(out, '-');
    appendUtf8(out, c);
  });
  return out;
}

// Tests the text after pdfSafe, so a character that is replaced or dropped there is not reported.
// Each missing character is listed once, in order of first appearance: "→a→" gives a single "→".
std::vector<std::string> unprintableCharacters(const std::vector<std::string_view>& texts) {
  std::vector<std::string> found;
  for (std::string_view text : texts) {
    forEachCodePoint(pdfSafe(text), [&](char32_t c) {
      // Line breaks are laid out by the composer, never printed.
      if (c == '\n' || c == '\r' || c == '\t' || pdf::winAnsiCode(c) >= 0) return;
      std::string character;
      appendUtf8(character, c);
      if (std::find(found.begin(), found.end(), character) == found.end()) found.push_back(std::move(character));
    });
  }
  return found;
}

std::string tableCsv(const std::vector<ExportColumn>& columns, const std::vector<std::vector<std::string>>& rows,
                     const std::optional<std::vector<std::string>>& foot) {
  // The two extra places are for the label line and the optional foot.
  std::vector<std::vector<CsvCell>> cells;
  cells.reserve(rows.size() + 2);
  auto add = [&](const std::vector<std::string>& texts) {
    auto& line = cells.emplace_back();
    line.reserve(texts.size());
    for (const std::string& text : texts) line.push_back(CsvCell::of(text));
  };
  std::vector<std::string> labels;
  for (const ExportColumn& column : columns) labels.push_back(column.label);
  add(labels);
  for (const auto& row : rows) add(row);
  if (foot) add(*foot);
  // The byte-order mark, then the common writer's lines, the last one ended too.
  return "\xEF\xBB\xBF" + toCsv(cells, ";") + "\r\n";
}

// The views point into the strings of t, so t must outlive the result and stay unmodified. A text
// newly drawn by pdfTable has to be added here too, or its unprintable characters go unreported.
std::vector<std::string_view> tableTexts(const ExportTable& t) {
  std::vector<std::string_view> texts{t.title, t.subtitle, t.mention, t.pageLabel, t.dateLabel};
  for (const ExportColumn& column : t.columns) texts.push_back(column.label);
  for (const auto& row : t.rows) texts.insert(texts.end(), row.begin(), row.end());
  if (t.foot) texts.insert(texts.end(), t.foot->begin(), t.foot->end());
  for (const auto& [label, value] : t.meta) texts.insert(texts.end(), {label, value});
  texts.insert(texts.end(), t.notes.begin(), t.notes.end());
  return texts;
}

std::vector<uint8_t> pdfTable(const ExportTable& t) {
  using pdf::Page;
  using pdf::ShapeOpt;
  using pdf::TextOpt;
  constexpr const char* kInk = "#1d2733";
  constexpr const char* kMuted = "#6b7686";
  constexpr const char* kRule = "#e3e8ef";
  constexpr const char* kBand = "#eef2f7";
  constexpr const char* kAccent = "#16a07d";
  const double pageW = t.landscape ? pdf::kA4Paysage[0] : pdf::kA4[0];
  const double pageH = t.landscape ? pdf::kA4Paysage[1] : pdf::kA4[1];
  const double M = pdf::mm(14);
  const double W = pageW - 2 * M;
  // Content stops 14 units above the footer rule, which is drawn at pageH - M - 26.
  const double bottom = pageH - M - 40;
  auto text = [](double size, const char* color, bool bold = false) {
    TextOpt o;
    o.size = size;
    o.color = color;
    o.bold = bold;
    return o;
  };
  auto rule = [&](Page& page, double y, double lw, const char* color) {
    ShapeOpt o;
    o.stroke = color;
    o.lw = lw;
    page.line(M, y, M + W, y, o);
  };

  std::vector<Page> pages{Page(pageW, pageH)};
  auto newPage = [&] { return Page(pageW, pageH); };
  double y = M + 4;
  pages.back().text(M, y, pdfSafe(t.title), text(16.5, kInk, true));
  y += 21;
  if (!t.subtitle.empty()) y = pages.back().wrap(M, y, W, pdfSafe(t.subtitle), text(9.5, kMuted)) + 5;

  if (!t.meta.empty()) {
    Page& page = pages.back();
    rule(page, y, 0.6, kRule);
    y += 9;
    const size_t perRow = t.landscape ? 3 : 2;
    const double cellW = W / static_cast<double>(perRow);
    // Pairs fill the grid row by row. In landscape, with three per row, index 4 lands in the
    // second column of the second row. The label and its value share one line, the label at the
    // left of the cell and the value aligned right.
    for (size_t i = 0; i < t.meta.size(); ++i) {
      const double x = M + cellW * static_cast<double>(i % perRow);
      const double rowY = y + 14 * static_cast<double>(i / perRow);
      page.text(x, rowY, pdfSafe(t.meta[i].first), text(8.5, kMuted));
      TextOpt value = text(9.5, kInk, true);
      value.width = cellW - 10;
      value.align = "right";
      page.text(x, rowY, pdfSafe(t.meta[i].second), value);
    }
    // Rounds the row count up so that a partly filled last row still takes its height: 5 pairs at
    // 2 per row give (5 + 1) / 2 = 3 rows, so y moves by 3 * 14 + 6 = 48.
    y += static_cast<double>((t.meta.size() + perRow - 1) / perRow) * 14 + 6;
    rule(page, y, 0.6, kRule);
    y += 12;
  }

  pdf::TableOpt table;
  double totalWeight = 0;
  for (const ExportColumn& column : t.columns) {
    // A weight that is zero, negative or NaN counts as 1. The total sums the replaced weights,
    // which the foot needs for its column widths: weights 3 and 0 become 3 and 1, so the foot
    // gives them 75% and 25% of W.
    table.columns.push_back({pdfSafe(column.label), column.weight > 0 ? column.weight : 1, column.numeric ? "right" : "left"});
    totalWeight += table.columns.back().w;
  }
  table.rows.reserve(t.rows.size());
  for (const auto& row : t.rows) {
    auto& safe = table.rows.emplace_back();
    safe.reserve(row.size());
    for (const std::string& cell : row) safe.push_back(pdfSafe(cell));
  }
  table.x = M;
  table.y = y;
  table.width = W;
  table.size = 8.6;
  table.rowPad = 4.6;
  table.headerFill = kBand;
  table.bottom = bottom;
  table.newPage = newPage;
  // Continuation pages have no title block, so their content restarts near the top margin.
  table.onNewPage = [&](Page&) { return M + 4; };
  pdf::Cursor cursor = pdf::drawTable(pages, table);
  y = cursor.y;

  // The foot is drawn by hand below the last row, with the same text size and padding figures as
  // the table giving its height: 8.6 + 2 * 4.6 = 17.8. If that does not fit above the bottom
  // limit, the whole band moves to a new page.
  if (t.foot && !t.columns.empty()) {
    const double height = 8.6 + 2 * 4.6;
    if (y + height > bottom) {
      pages.push_back(newPage());
      y = M + 4;
    }
    // Taken only after the possible push_back, since growing the vector can invalidate references
    // to its pages.
    Page& page = pages.back();
    ShapeOpt band;
    band.fill = kBand;
    page.rect(M, y, W, height, band);
    double x = M;
    for (size_t c = 0; c < t.columns.size(); ++c) {
      const double columnW = W * table.columns[c].w / totalWeight;
      TextOpt cell = text(8.8, kAccent, true);
      cell.width = columnW - 12;
      cell.align = table.columns[c].align;
      // A foot shorter than the columns leaves the remaining cells blank, and foot texts beyond
      // the last column are not drawn. The offset of 6 and the width less 12 leave equal margins
      // on both sides.
      if (c < t.foot->size()) page.text(x + 6, y + 5.6, pdfSafe((*t.foot)[c]), cell);
      x += columnW;
    }
    y += height;
  }

  for (const std::string& note : t.notes) {
    // Asks for 26 units before starting a note, 10 of which are the gap above it. The y returned
    // by wrap is where the next note continues.
    if (y + 26 > bottom) {
      pages.push_back(newPage());
      y = M + 4;
    }
    y = pages.back().wrap(M, y + 10, W, pdfSafe(note), text(8.6, kMuted));
  }

  // The footers wait until the table, foot and notes are placed, because "1 / 3" needs the final
  // page count.
  const std::string count = std::to_string(pages.size());
  const std::string mention = pdfSafe(t.mention), pageLabel = pdfSafe(t.pageLabel), date = pdfSafe(t.dateLabel);
  for (size_t p = 0; p < pages.size(); ++p) {
    Page& page = pages[p];
    const double ruleY = pageH - M - 26;
    rule(page, ruleY, 0.6, kRule);
    TextOpt notice = text(6.4, kMuted);
    notice.lead = 7.6;
    // The mention wraps within W - 90, clear of the 88-unit block at the right that holds the page
    // number and date.
    page.wrap(M, ruleY + 8, W - 90, mention, notice);
    TextOpt right = text(7.6, kMuted);
    right.width = 88;
    right.align = "right";
    page.text(M + W - 88, ruleY + 8, pageLabel + " " + std::to_string(p + 1) + " / " + count, right);
    page.text(M + W - 88, ruleY + 18, "Orvane \xE2\x80\x94 " + date, right);
  }

  pdf::BuildOpts opts;
  opts.title = pdfSafe(t.title);
  opts.subject = pdfSafe(t.subtitle);
  opts.lang = t.lang;
  opts.now = t.now;
  opts.id = t.id;
  return pdf::buildPdf(pages, opts);
}

namespace {

// An absent or null field reads as empty text and a number as its JSON text, so 12 gives "12".
// Booleans, arrays and objects throw.
std::string textOf(const nlohmann::json& json, const char* name) {
  const auto found = json.find(name);
  if (found == json.end() || found->is_null()) return {};
  if (found->is_string()) return found->get<std::string>();
  if (found->is_number()) return found->dump();
  throw tableError(kLoanMessages, "loanRequestUnreadable");
}

// Stricter than textOf: a cell must be a string or null, and a number throws. Null becomes an
// empty text, so later cells keep their column.
std::vector<std::string> textsOf(const nlohmann::json& list) {
  if (!list.is_array()) throw tableError(kLoanMessages, "loanRequestUnreadable");
  std::vector<std::string> texts;
  texts.reserve(list.size());
  for (const auto& cell : list) {
    if (cell.is_string()) texts.push_back(cell.get<std::string>());
    else if (cell.is_null()) texts.emplace_back();
    else throw tableError(kLoanMessages, "loanRequestUnreadable");
  }
  return texts;
}

}  // namespace

// Parsing runs without exceptions; malformed JSON gives a discarded value, which fails the
// is_object test. The row limit is checked before any cell is copied. Row lengths are not compared
// with the number of columns.
ExportTable exportTableOf(std::string_view request) {
  const auto json = nlohmann::json::parse(request, nullptr, false);
  if (!json.is_object() || !json.contains("columns") || !json["columns"].is_array() || !json.contains("rows") ||
      !json["rows"].is_array())
    throw tableError(kLoanMessages, "loanRequestUnreadable");
  if (json["rows"].size() > kExportMaxRows) throw tableError(kLoanMessages, "tableTooLarge", {{"max", kExportMaxRows}});
  ExportTable t;
  for (const auto& column : json["columns"]) {
    if (!column.is_object()) throw tableError(kLoanMessages, "loanRequestUnreadable");
    ExportColumn c;
    c.label = textOf(column, "label");
    c.numeric = textOf(column, "align") == "n";
    if (column.contains("w") && column["w"].is_number()) c.weight = column["w"].get<double>();
    t.columns.push_back(std::move(c));
  }
  t.rows.reserve(json["rows"].size());
  for (const auto& row : json["rows"]) t.rows.push_back(textsOf(row));
  // A null foot counts as none, but an empty array still sets one, which yields an empty band in
  // the PDF.
  if (json.contains("foot") && !json["foot"].is_null()) t.foot = textsOf(json["foot"]);
  t.title = textOf(json, "title");
  t.subtitle = textOf(json, "subtitle");
  if (json.contains("meta")) {
    for (const auto& pair : json["meta"]) {
      const auto texts = textsOf(pair);
      if (texts.size() != 2) throw tableError(kLoanMessages, "loanRequestUnreadable");
      t.meta.emplace_back(texts[0], texts[1]);
    }
  }
  t.landscape = json.value("landscape", false);
  if (json.contains("notes")) t.notes = textsOf(json["notes"]);
  t.mention = textOf(json, "mention");
  // Read only when present, as is lang below, so that a missing field keeps the default of
  // ExportTable instead of becoming empty.
  if (json.contains("page")) t.pageLabel = textOf(json, "page");
  t.dateLabel = textOf(json, "date");
  if (json.contains("lang")) t.lang = textOf(json, "lang");
  t.now = json.contains("now") && json["now"].is_number() ? json["now"].get<int64_t>() : -1;
  t.id = textOf(json, "id");
  return t;
}

std::string tableCsvJson(std::string_view request) {
  const ExportTable t = exportTableOf(request);
  return tableCsv(t.columns, t.rows, t.foot);
}

// The JSON list of unprintable characters goes first and the PDF bytes follow. The list does not
// stop the PDF from being produced; the caller gets both.
std::vector<uint8_t> tablePdfFrame(std::string_view request) {
  const ExportTable t = exportTableOf(request);
  const std::vector<uint8_t> pdfBytes = pdfTable(t);
  FrameWriter out;
  out.bytes(nlohmann::json{{"unprintable", unprintableCharacters(tableTexts(t))}}.dump());
  out.raw(pdfBytes);
  return out.take();
}

}  // namespace orvane::finance
