// What the standard fonts print, the A4 page engine and the two renderers of
// a block list (PDF and text), finalize and the file name.
#include <algorithm>
#include <cmath>

#include "orvane/common/civil_date.h"
#include "orvane/common/deflate.h"
#include "orvane/paperwork/admin.h"
#include "orvane/paperwork/admin_words.h"
#include "orvane/pdf/builder.h"
#include "orvane/pdf/text.h"
#include "orvane/pdf/value.h"

namespace orvane::paperwork {

namespace {

using pdf::appendUtf8;
using pdf::nextCodePoint;

// Lays out a list of document blocks twice, as A4 pages for the PDF and as plain text of 92
// columns. finalize first appends the closing notice; renderPdf then feeds each block to a Doc,
// which wraps it with the font's own widths and writes PDF operators into the current page, and
// renderText builds lines instead. Doc keeps one cursor, y_, which falls from the top margin as
// things are drawn; need opens a new page when the next piece would cross the bottom margin.
// Doc::bytes comes last, because only then is the page count known for the footers. Block fields
// are read through tolerant helpers, so a missing or mistyped field falls back to a default.
constexpr double kMm = 72 / 25.4;

// Marks with no visible shape: zero-width characters, the byte order mark, the soft hyphen and the
// directional controls. The standard fonts have nothing to show for them, so pdfSafe drops them
// rather than let them count as lost.
bool removedMark(char32_t c) {
  return c == 0x200B || c == 0x200C || c == 0x200D || c == 0x2060 || c == 0xFEFF || c == 0xAD || c == 0x200E || c == 0x200F ||
         (c >= 0x202A && c <= 0x202E);
}

// One code point of UTF-8 text at a time.
template <class Visit>
void eachCodePoint(std::string_view text, Visit visit) {
  // nextCodePoint moves i forward. The bytes handed to visit are a view into text, valid only as
  // long as text lives.
  for (size_t i = 0; i < text.size();) {
    const size_t from = i;
    const char32_t c = nextCodePoint(text, i);
    visit(c, text.substr(from, i - from));
  }
}

size_t codePointCount(std::string_view text) {
  size_t n = 0;
  // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so "é" counts as one column
  // although it takes two bytes.
  for (const char c : text) n += (static_cast<uint8_t>(c) & 0xC0) != 0x80;
  return n;
}

}  // namespace

// Swaps characters outside the fonts' encoding for near equivalents inside it. The narrow no-break
// space that frenchFixed puts between thousands becomes an ordinary no-break space, so amounts
// still print and still do not break across lines.
std::string pdfSafe(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  eachCodePoint(text, [&](char32_t c, std::string_view bytes) {
    if (c == 0x2007 || c == 0x2008 || c == 0x2009 || c == 0x200A || c == 0x202F) return appendUtf8(out, 0xA0);
    if (c == 0x2011 || c == 0x2212) return void(out += '-');
    if (c == 0x2044) return void(out += '/');
    if (removedMark(c)) return;
    out += bytes;
  });
  return out;
}

// Gives each unprintable character once, in order of first appearance, so the page can list them.
// The check runs on the text after pdfSafe, so replaced and dropped characters are not reported.
std::vector<std::string> lostChars(std::string_view text) {
  std::vector<std::string> lost;
  eachCodePoint(pdfSafe(text), [&](char32_t c, std::string_view bytes) {
    // A typed question mark prints as itself and a line feed is consumed by the wrapping, so
    // neither is a loss.
    if (c == '?' || c == '\n' || pdf::winAnsiCode(c) >= 0) return;
    const std::string character(bytes);
    if (std::find(lost.begin(), lost.end(), character) == lost.end()) lost.push_back(character);
  });
  return lost;
}

// Greedy wrapping, paragraph by paragraph. It breaks at ordinary spaces and line feeds, not at
// no-break spaces, and always returns at least one line: an empty text, or one ending in a line
// feed, yields an empty line that still takes up height.
std::vector<std::string> wrapText(std::string_view text, double size, bool bold, double width) {
  const std::string safe = pdfSafe(text);
  // Widths in thousandths of the size, whole numbers: sums are exact.
  const double limit = width * 1000 / size;
  const double space = pdf::textUnits(" ", bold);
  std::vector<std::string> lines;
  size_t start = 0;
  while (true) {
    const size_t end = std::min(safe.find('\n', start), safe.size());
    const std::string_view part = std::string_view(safe).substr(start, end - start);
    std::string line;
    double lineUnits = 0;
    // Kept apart from line.empty() because an empty word, from a leading or doubled space, also
    // starts a line. That is how leading spaces survive.
    bool lineStarted = false;
    size_t wordStart = 0;
    while (wordStart <= part.size()) {
      const size_t wordEnd = std::min(part.find(' ', wordStart), part.size());
      const std::string_view word = part.substr(wordStart, wordEnd - wordStart);
      // The word's characters and their widths, measured once.
      std::vector<std::pair<std::string_view, double>> chars;
      double wordUnits = 0;
      eachCodePoint(word, [&](char32_t, std::string_view bytes) {
        const double w = pdf::textUnits(bytes, bold);
        chars.emplace_back(bytes, w);
        wordUnits += w;
      });
      if (lineStarted && lineUnits + space + wordUnits <= limit) {
        line += ' ';
        line += word;
        lineUnits += space + wordUnits;
      } else if (wordUnits <= limit) {
        if (lineStarted) lines.push_back(std::move(line));
        line = std::string(word);
        lineUnits = wordUnits;
        lineStarted = true;
      } else {
        // Wider than the line: cut into the longest prefixes that fit, one character at least.
        if (lineStarted) lines.push_back(std::move(line));
        // After the move the string's content is unspecified, so it must be cleared before it is
        // filled again.
        line.clear();
        lineUnits = 0;
        for (const auto& [bytes, w] : chars) {
          // The test on line.empty() guarantees one character per piece; a width smaller than a
          // glyph would otherwise push empty lines.
          if (!line.empty() && lineUnits + w > limit) {
            lines.push_back(std::move(line));
            line.clear();
            lineUnits = 0;
          }
          line += bytes;
          lineUnits += w;
        }
        // The last piece of a cut word stays open, so the following words can join it on the same
        // line.
        lineStarted = true;
      }
      wordStart = wordEnd + 1;
    }
    lines.push_back(std::move(line));
    if (end >= safe.size()) break;
    start = end + 1;
  }
  return lines;
}

// The text counterpart of wrapText: widths are code points, line feeds already present are kept,
// and a word longer than the width stays whole on its own line, so a reference or an address can
// still be copied in one piece.
std::string softWrap(std::string_view text, size_t width) {
  std::string out;
  size_t start = 0;
  while (true) {
    const size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view part = text.substr(start, end - start);
    size_t lineLength = 0;
    bool first = true;
    size_t wordStart = 0;
    while (wordStart <= part.size()) {
      const size_t wordEnd = std::min(part.find(' ', wordStart), part.size());
      const std::string_view word = part.substr(wordStart, wordEnd - wordStart);
      const size_t length = codePointCount(word);
      // The first word is placed without a test; otherwise an overlong one would be preceded by an
      // empty line.
      if (first) {
        lineLength = length;
        first = false;
      } else if (lineLength + 1 + length <= width) {
        out += ' ';
        lineLength += 1 + length;
      } else {
        out += '\n';
        lineLength = length;
      }
      out += word;
      wordStart = wordEnd + 1;
    }
    if (end >= text.size()) break;
    out += '\n';
    start = end + 1;
  }
  return out;
}

// ---- The page engine -------------------------------------------------------

namespace {

void number(std::string& out, double v) {
  // Rounding first and adding 0.0 keeps "-0.00" out of the page content.
  pdf::writeFixed(out, std::round(v * 100) / 100 + 0.0, 2);
  // Written with the fewest decimals: 12.50 as 12.5, 12.00 as 12.
  if (out.find('.') != std::string::npos) {
    while (out.back() == '0') out.pop_back();
    if (out.back() == '.') out.pop_back();
  }
}

std::string nums(std::initializer_list<double> values) {
  std::string out;
  for (const double v : values) {
    // A fresh string for each value: number trims zeros by looking at its whole output, so a point
    // left by an earlier value would make it cut a later 10 down to 1.
    std::string one;
    number(one, v);
    out += one;
    out += ' ';
  }
  return out;
}

}  // namespace

// Margins arrive in millimetres and are kept in points. The first page is opened here so that
// drawing always has a page to write to.
Doc::Doc(DocOptions options)
    : options_(std::move(options)),
      left_(options_.left * kMm),
      right_(options_.right * kMm),
      top_(options_.top * kMm),
      bottom_(options_.bottom * kMm) {
  newPage();
}

void Doc::newPage() {
  pages_.emplace_back();
  // y_ is measured from the bottom of the page, as PDF does, so moving down the page means
  // subtracting.
  y_ = pageHeight - top_;
}

// Callers pass the height of what must stay together, before drawing it. A piece that fits exactly
// stays on the page.
void Doc::need(double height) {
  if (y_ - height < bottom_) newPage();
}

// Moves the cursor without checking the margin; the next need deals with a cursor that has gone
// too low. A negative height moves back up, which renderPdf uses for key and value pairs.
void Doc::gap(double height) { y_ -= height; }

// x and y are the start of the baseline. The font number refers to the F1 to F4 names that bytes
// puts in each page's resources.
void Doc::writeLine(std::string_view line, double x, double y, double size, int font, std::optional<double> grey) {
  std::string& c = content();
  // The q and Q pair saves and restores the graphics state, so the grey does not spill over onto
  // the text that follows.
  if (grey) c += "q " + nums({*grey}) + "g ";
  c += "BT /F" + std::to_string(font) + " " + nums({size}) + "Tf " + nums({x, y}) + "Td " + pdf::pdfString(line) + " Tj ET";
  c += grey ? " Q\n" : "\n";
}

// x and y are the lower left corner. PDF paints in order, so a background must be filled before
// the text that sits on it.
void Doc::fillRect(double x, double y, double w, double h, double grey) {
  content() += "q " + nums({grey}) + "g " + nums({x, y, w, h}) + "re f Q\n";
}

void Doc::strokeLine(double x1, double y1, double x2, double y2, double width, double grey) {
  // Capital G sets the grey of strokes, where lower-case g sets that of fills and text.
  content() += "q " + nums({grey}) + "G " + nums({width}) + "w " + nums({x1, y1}) + "m " + nums({x2, y2}) + "l S Q\n";
}

void Doc::text(std::string_view text, const TextOptions& o) {
  // Zero or less means the value is not set, so the document's own default applies.
  const double size = o.size > 0 ? o.size : options_.size;
  const double leading = o.leading > 0 ? o.leading : options_.leading;
  const double width = o.width > 0 ? o.width : this->width();
  const double x = o.x.value_or(left_);
  // The numbering must match the order of the faces in bytes: regular, bold, oblique, bold
  // oblique.
  const int font = o.bold ? (o.italic ? 4 : 2) : (o.italic ? 3 : 1);
  for (const std::string& line : wrapText(text, size, o.bold, width)) {
    // Asked line by line, so a long paragraph runs on to the next page instead of moving there
    // whole.
    need(size * leading);
    y_ -= size * leading;
    if (line.empty()) continue;
    double at = x;
    if (o.align == "right" || o.align == "center") {
      // Only bold matters for the measure: Helvetica's oblique faces have the same widths as the
      // upright ones.
      const double room = width - pdf::textWidth(line, size, o.bold);
      at += o.align == "right" ? room : room / 2;
    }
    writeLine(line, at, y_, size, font, o.grey);
  }
}

void Doc::rule(double lineWidth, double grey, std::optional<double> x, std::optional<double> width) {
  need(8);
  y_ -= 4;
  const double from = x.value_or(left_);
  strokeLine(from, y_, from + width.value_or(this->width()), y_, lineWidth, grey);
  y_ -= 5;
}

// Draws a grey box with its text, kept in one piece: all the lines are measured first, since the
// height is needed both for the page break and for the background painted underneath.
void Doc::panel(std::string_view text) {
  constexpr double size = 8.6, pad = 8, leading = 1.34 * size;
  const auto lines = wrapText(text, size, false, width() - 2 * pad);
  const double height = static_cast<double>(lines.size()) * leading + 2 * pad;
  need(height + 6);
  fillRect(left_, y_ - height, width(), height, 0.94);
  double baseline = y_ - pad;
  for (const std::string& line : lines) {
    baseline -= leading;
    // Raising the baseline by a quarter of the size leaves room for descenders inside the line's
    // own band.
    if (!line.empty()) writeLine(line, left_ + pad, baseline + 0.25 * size, size, 1, 0.28);
  }
  y_ -= height + 8;
}

void Doc::table(const std::vector<std::string>& head, const std::vector<std::vector<std::string>>& rows, const std::vector<Column>& cols,
                double size) {
  constexpr double pad = 4;
  const double leading = 1.35 * size;
  std::vector<double> widths;
  // Column widths are shares of the usable width, so they should add up to 1; the header
  // background and the row lines span the full width regardless.
  for (const Column& c : cols) widths.push_back(c.w * width());
  const auto wrapRow = [&](const std::vector<std::string>& cells, bool bold) {
    std::vector<std::vector<std::string>> wrapped;
    size_t tallest = 1;
    for (size_t i = 0; i < widths.size(); ++i) {
      // A missing cell is treated as empty, and cells beyond the columns are ignored. The minimum
      // of one point keeps the wrapping limit positive when a column is narrower than its padding.
      wrapped.push_back(wrapText(i < cells.size() ? cells[i] : "", size, bold, std::max(1.0, widths[i] - 2 * pad)));
      tallest = std::max(tallest, wrapped.back().size());
    }
    // The tallest cell sets the height of the whole row.
    return std::make_pair(std::move(wrapped), static_cast<double>(tallest) * leading + 2 * pad);
  };
  const auto drawRow = [&](const std::vector<std::vector<std::string>>& cells, double height, bool header) {
    if (header) fillRect(left_, y_ - height, width(), height, 0.955);
    double x = left_;
    for (size_t i = 0; i < widths.size(); ++i) {
      double baseline = y_ - pad;
      for (const std::string& line : cells[i]) {
        baseline -= leading;
        if (line.empty()) continue;
        // Measured with the same weight the row was wrapped and is written in, or right-aligned
        // headings would miss the edge.
        const double room = widths[i] - 2 * pad - pdf::textWidth(line, size, header);
        const std::string& align = cols[i].align;
        const double at = x + pad + (align == "right" ? room : align == "center" ? room / 2 : 0);
        writeLine(line, at, baseline + 0.25 * size, size, header ? 2 : 1, std::nullopt);
      }
      x += widths[i];
    }
    y_ -= height;
    strokeLine(left_, y_, left_ + width(), y_, 0.5, 0.85);
  };
  const auto headRow = wrapRow(head, true);
  const auto& headCells = headRow.first;
  const double headHeight = headRow.second;
  const bool hasHead = !head.empty();
  const auto drawHead = [&] {
    if (hasHead) drawRow(headCells, headHeight, true);
  };
  double firstHeight = 0;
  std::vector<std::pair<std::vector<std::vector<std::string>>, double>> body;
  body.reserve(rows.size());
  // Every row is wrapped before anything is drawn, so its height is known when the page break is
  // decided, and no row is split between pages.
  for (const auto& row : rows) body.push_back(wrapRow(row, false));
  if (!body.empty()) firstHeight = body.front().second;
  // Reserves the heading together with the first row, so a heading is not left alone at the foot
  // of a page.
  need((hasHead ? headHeight : 0) + firstHeight);
  drawHead();
  for (const auto& [cells, height] : body) {
    // Tests the margin itself instead of calling need, because a new page must begin with the
    // heading again.
    if (y_ - height < bottom_) {
      newPage();
      drawHead();
    }
    drawRow(cells, height, false);
  }
  y_ -= 6;
}

void Doc::signatures(const std::vector<SignEntry>& entries) {
  // At least one column, so that an empty list does not divide by zero.
  const size_t n = std::max<size_t>(1, entries.size());
  // Columns share the width left after gaps of 18 points: with two signers and 500 points, each
  // gets 241.
  const double column = (width() - 18 * static_cast<double>(n - 1)) / static_cast<double>(n);
  // Asked once, before top is recorded, so that the columns start side by side on one page.
  need(84);
  const double top = y_;
  double lowest = top;
  for (size_t i = 0; i < entries.size(); ++i) {
    const SignEntry& e = entries[i];
    const double x = left_ + static_cast<double>(i) * (column + 18);
    // Each column starts again from the same height, because text moves the cursor that all of
    // them share.
    y_ = top;
    TextOptions title;
    title.size = 9.8;
    title.bold = true;
    title.width = column;
    title.x = x;
    text(e.title, title);
    if (!e.hint.empty()) {
      y_ -= 3;
      TextOptions hint;
      hint.size = 8.8;
      hint.grey = 0.42;
      hint.width = column;
      hint.x = x;
      text(e.hint, hint);
    }
    // Blank room for the handwritten signature, above the line.
    y_ -= 34;
    strokeLine(x, y_, x + column, y_, 0.6, 0.6);
    y_ -= 11;
    if (!e.name.empty()) {
      TextOptions name;
      name.size = 9.2;
      name.grey = 0.35;
      name.width = column;
      name.x = x;
      text(e.name, name);
    }
    lowest = std::min(lowest, y_);
  }
  // Continues below the longest column, not below the last one drawn.
  y_ = lowest;
}

// Writes a PDF date, D:YYYYMMDDHHmmSS followed by the offset, in the local time of the given
// offset: 120 minutes ends in +02'00'.
std::string pdfLocalDate(int64_t now, int offsetMinutes) {
  const int64_t local = now + static_cast<int64_t>(offsetMinutes) * 60;
  // Rounds down so that the seconds left over are never negative: one second before 1970 is day −1
  // and second 86399, that is 23:59:59 on 31 December 1969.
  const int64_t day = local >= 0 ? local / 86400 : -((-local + 86399) / 86400);
  const int64_t second = local - day * 86400;
  const CivilDate d = civilFromDays(day);
  // The sign is printed separately, so hours and minutes are taken from the absolute value; −90
  // gives -01'30'.
  const int offset = std::abs(offsetMinutes);
  char text[48];
  std::snprintf(text, sizeof text, "D:%04lld%02d%02d%02d%02d%02d%c%02d'%02d'", static_cast<long long>(d.year), d.month, d.day,
                static_cast<int>(second / 3600), static_cast<int>(second / 60 % 60), static_cast<int>(second % 60),
                offsetMinutes < 0 ? '-' : '+', offset / 60, offset % 60);
  return text;
}

// Call it once, after all the drawing: it appends the footers to the stored pages themselves, then
// assembles the file.
std::vector<uint8_t> Doc::bytes(int64_t now, int offsetMinutes, const std::string& id,
                                const std::vector<std::pair<std::string, std::string>>& extra) {
  const size_t count = pages_.size();
  for (size_t p = 0; p < count; ++p) {
    std::string footer = options_.footer;
    // A single page carries no number; with several, the number follows the footer text, or stands
    // alone when there is none.
    if (count > 1) {
      const std::string numbering =
          options_.pageWord + " " + std::to_string(p + 1) + " " + options_.ofWord + " " + std::to_string(count);
      footer = footer.empty() ? numbering : footer + "   \u00B7   " + numbering;
    }
    footer = pdfSafe(footer);
    if (footer.empty()) continue;
    // Ends the footer at the right margin, and 0.45 of the bottom margin places it below the area
    // the body may use.
    const double x = pageWidth - right_ - pdf::textWidth(footer, 8);
    std::string& c = pages_[p];
    c += "q " + nums({0.52}) + "g BT /F1 8 Tf " + nums({x, 0.45 * bottom_}) + "Td " + pdf::pdfString(footer) + " Tj ET Q\n";
  }
  pdf::PdfBuilder b;
  auto fonts = pdf::newDict();
  const char* faces[] = {"Helvetica", "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique"};
  // The fonts are added once and the same dictionary serves every page.
  for (int f = 0; f < 4; ++f) fonts->set("F" + std::to_string(f + 1), pdf::Value(b.add(pdf::Value(pdf::stdFont(faces[f])))));
  std::vector<pdf::Ref> refs;
  for (const std::string& content : pages_) {
    auto streamDict = pdf::newDict();
    pdf::Bytes data;
    // Short contents are stored as they are. The Filter entry must go with the compression: a
    // reader would otherwise take compressed bytes for operators, or the reverse.
    if (content.size() > 800) {
      data = deflateZlib(std::span(reinterpret_cast<const uint8_t*>(content.data()), content.size()));
      streamDict->set("Filter", pdf::name("FlateDecode"));
    } else {
      data.assign(content.begin(), content.end());
    }
    const pdf::Ref contents = b.addStream(streamDict, std::move(data));
    auto resources = pdf::newDict();
    resources->set("Font", pdf::Value(fonts));
    auto page = pdf::newDict();
    page->set("Type", pdf::name("Page"));
    page->set("MediaBox", pdf::Value(pdf::newArray({pdf::Value(0), pdf::Value(0), pdf::Value(pageWidth), pdf::Value(pageHeight)})));
    page->set("Resources", pdf::Value(resources));
    page->set("Contents", pdf::Value(contents));
    refs.push_back(b.add(pdf::Value(page)));
  }
  // The title goes through pdfSafe like the body; extra entries are added as they come.
  std::vector<std::pair<std::string, std::string>> info{
      {"Title", pdfSafe(options_.title)}, {"Creator", "Orvane"}, {"CreationDate", pdfLocalDate(now, offsetMinutes)}};
  for (const auto& entry : extra) info.push_back(entry);
  return pdf::assemble(b, refs, info, id);
}

// ---- Blocks ----------------------------------------------------------------

namespace {

// A number is accepted and written as JSON writes it; any other type counts as missing.
std::string str(const Json& block, const char* key) {
  const auto found = block.find(key);
  if (found == block.end()) return "";
  if (found->is_string()) return found->get<std::string>();
  if (found->is_number()) return found->dump();
  return "";
}

// Zero, negative and non-finite values are replaced by the fallback as well, so a size read here
// can be used as a divisor in the wrapping.
double num(const Json& block, const char* key, double fallback) {
  const auto found = block.find(key);
  return found != block.end() && found->is_number() && std::isfinite(found->get<double>()) && found->get<double>() > 0
             ? found->get<double>()
             : fallback;
}

bool flag(const Json& block, const char* key) {
  const auto found = block.find(key);
  return found != block.end() && found->is_boolean() && found->get<bool>();
}

std::vector<std::string> texts(const Json& list) {
  std::vector<std::string> out;
  if (!list.is_array()) return out;
  // An item that is neither text nor number becomes an empty text instead of being dropped, so the
  // cells after it keep their columns.
  for (const Json& item : list) out.push_back(item.is_string() ? item.get<std::string>() : item.is_number() ? item.dump() : "");
  return out;
}

std::vector<std::vector<std::string>> rowsOf(const Json& list) {
  std::vector<std::vector<std::string>> out;
  if (!list.is_array()) return out;
  // Checked before any copying, so an oversized table costs nothing but the error.
  if (list.size() > kAdminMaxRows) throw tableError(kAdminWords, "adminTooLarge", {{"max", kAdminMaxRows}});
  for (const Json& row : list) out.push_back(texts(row));
  return out;
}

std::vector<SignEntry> signEntries(const Json& list) {
  std::vector<SignEntry> out;
  if (!list.is_array()) return out;
  for (const Json& e : list)
    if (e.is_object()) out.push_back({str(e, "title"), str(e, "hint"), str(e, "name")});
  return out;
}

// Every block an object with a kind, every text within bounds.
void checkBlocks(const Json& blocks) {
  if (!blocks.is_array()) throw tableError(kAdminWords, "adminUnreadable");
  if (blocks.size() > kAdminMaxBlocks) throw tableError(kAdminWords, "adminTooLarge", {{"max", kAdminMaxBlocks}});
}

void checkText(const std::string& text) {
  // The bound is in bytes, so accented letters count for two.
  if (text.size() > kAdminMaxText) throw tableError(kAdminWords, "adminTooLarge", {{"max", kAdminMaxText}});
}

// Upper case of the letters the documents hold (Latin, Greek and Cyrillic);
// other scripts as they are.
std::string upper(std::string_view text) {
  std::string out;
  eachCodePoint(text, [&](char32_t c, std::string_view) {
    // These ranges hold lower case exactly 0x20 above upper case. Left out are the division sign
    // at 0xF7, which is no letter, and the final sigma at 0x3C2, which has no capital at that
    // distance.
    if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7) || (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) ||
        (c >= 0x430 && c <= 0x44F))
      c -= 0x20;
    else if (c == 0xFF) c = 0x178;
    else if (c >= 0x450 && c <= 0x45F) c -= 0x50;
    else if (c >= 0x100 && c <= 0x17F && c != 0x131 && c != 0x138 && c != 0x149 && c != 0x17F) {
      // Latin Extended-A pairs: upper case at the even code (odd from U+0139 to U+0148 and U+0179 on).
      const bool oddUpper = (c >= 0x139 && c <= 0x148) || c >= 0x179;
      // In both layouts the capital comes just before its small letter: œ (0x153, odd) becomes
      // 0x152, and ž (0x17E, even) becomes 0x17D.
      if (oddUpper ? (c % 2 == 0) : (c % 2 == 1)) c -= 1;
    }
    appendUtf8(out, c);
  });
  return out;
}

std::string padRight(const std::string& text, size_t width) {
  // Padding counts code points, not bytes, so that accented cells still line up.
  const size_t n = codePointCount(text);
  return n >= width ? text : text + std::string(width - n, ' ');
}

std::string padLeft(const std::string& text, size_t width) {
  const size_t n = codePointCount(text);
  return n >= width ? text : std::string(width - n, ' ') + text;
}

}  // namespace

// Run it once on a list: each call appends another notice. Entries that are not objects are
// dropped here, and the input is left untouched.
Json finalize(const Json& blocks, const Words& words) {
  checkBlocks(blocks);
  Json out = Json::array();
  for (const Json& b : blocks)
    if (b.is_object()) out.push_back(b);
  out.push_back({{"k", "gap"}, {"h", 14}});
  out.push_back({{"k", "notice"}, {"t", words("mention")}});
  return out;
}

// Each kind of block adds its own lines and usually a blank one after them. Spacing is not
// coordinated between kinds; the pass at the end evens it out.
std::string renderText(const Json& blocks, const Words& words) {
  constexpr size_t kWidth = 92;
  checkBlocks(blocks);
  std::vector<std::string> lines;
  const auto addWrapped = [&](const std::string& text) {
    const std::string wrapped = softWrap(text, kWidth);
    size_t start = 0;
    while (true) {
      const size_t end = std::min(wrapped.find('\n', start), wrapped.size());
      lines.push_back(wrapped.substr(start, end - start));
      if (end >= wrapped.size()) break;
      start = end + 1;
    }
  };
  const auto splitLines = [](const std::string& text) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
      const size_t end = std::min(text.find('\n', start), text.size());
      parts.push_back(text.substr(start, end - start));
      if (end >= text.size()) break;
      start = end + 1;
    }
    return parts;
  };
  for (const Json& b : blocks) {
    if (!b.is_object()) continue;
    const std::string k = str(b, "k"), t = str(b, "t");
    checkText(t);
    if (k == "h1") {
      lines.push_back(upper(t));
      lines.emplace_back();
    } else if (k == "h2") {
      lines.emplace_back();
      lines.push_back(t);
      // The underline is as long as the title, up to the width of the page.
      lines.push_back(std::string(std::min(kWidth, codePointCount(t)), '-'));
    } else if (k == "p" || k == "small") {
      addWrapped(t);
      lines.emplace_back();
    } else if (k == "pre") {
      // Kept line for line without wrapping, so the author's own layout survives.
      for (auto& line : splitLines(t)) lines.push_back(std::move(line));
      lines.emplace_back();
    } else if (k == "right") {
      // Indents by 40 columns at most: a line of 20 characters is padded to 60, and one of 60 is
      // padded to 92, ending at the right edge.
      for (const std::string& line : splitLines(t)) lines.push_back(padLeft(line, std::min(kWidth, codePointCount(line) + 40)));
      lines.emplace_back();
    } else if (k == "list") {
      for (const std::string& item : texts(b.value("items", Json::array()))) addWrapped("- " + item);
      lines.emplace_back();
    } else if (k == "kv") {
      const auto rows = rowsOf(b.value("rows", Json::array()));
      size_t keyWidth = 0;
      // A first pass finds the widest key, so that all the values start in the same column.
      for (const auto& row : rows) keyWidth = std::max(keyWidth, codePointCount(row.empty() ? "" : row[0]));
      for (const auto& row : rows)
        lines.push_back(padRight(row.empty() ? "" : row[0], keyWidth) + "  " + (row.size() > 1 ? row[1] : ""));
      lines.emplace_back();
    } else if (k == "table") {
      const auto head = texts(b.value("head", Json::array()));
      const auto rows = rowsOf(b.value("rows", Json::array()));
      const Json cols = b.value("cols", Json::array());
      // The column definitions decide how many cells are shown; without them the heading does.
      // Cells beyond that number are left out.
      const size_t n = cols.is_array() && !cols.empty() ? cols.size() : head.size();
      std::vector<size_t> widths(n, 0);
      std::vector<bool> right(n, false);
      for (size_t i = 0; i < n; ++i) right[i] = i < cols.size() && cols[i].is_object() && cols[i].value("align", "") == "right";
      const auto measure = [&](const std::vector<std::string>& row) {
        for (size_t i = 0; i < n && i < row.size(); ++i) widths[i] = std::max(widths[i], codePointCount(row[i]));
      };
      measure(head);
      for (const auto& row : rows) measure(row);
      const auto line = [&](const std::vector<std::string>& row) {
        std::string out;
        for (size_t i = 0; i < n; ++i) {
          if (i) out += "   ";
          const std::string cell = i < row.size() ? row[i] : "";
          // Every cell is padded to its column, including missing ones, or the cells to their
          // right would shift.
          out += right[i] ? padLeft(cell, widths[i]) : padRight(cell, widths[i]);
        }
        while (!out.empty() && out.back() == ' ') out.pop_back();
        return out;
      };
      if (!head.empty()) {
        lines.push_back(line(head));
        std::string dashes;
        // The three dashes between columns match the three spaces line puts there, giving one
        // unbroken rule under the heading.
        for (size_t i = 0; i < n; ++i) dashes += (i ? "---" : "") + std::string(widths[i], '-');
        lines.push_back(dashes);
      }
      for (const auto& row : rows) lines.push_back(line(row));
      lines.emplace_back();
    } else if (k == "rule") {
      lines.push_back(std::string(kWidth, '-'));
      lines.emplace_back();
    } else if (k == "gap") {
      lines.emplace_back();
    } else if (k == "sign") {
      lines.emplace_back();
      for (const SignEntry& e : signEntries(b.value("entries", Json::array()))) {
        lines.push_back(e.hint.empty() ? e.title : e.title + "  (" + e.hint + ")");
        lines.push_back(std::string(42, '.'));
        if (!e.name.empty()) lines.push_back(e.name);
        lines.emplace_back();
      }
    } else if (k == "notice") {
      // The presence of the field decides, not its content: a notice without a text gets the short
      // wording here, and the full one in the PDF.
      addWrapped(b.contains("t") ? t : words("mentionShort"));
      lines.emplace_back();
    }
  }
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) text += '\n';
    text += lines[i];
  }
  // Runs of three or more line feeds become two; the text is trimmed and ends with one.
  std::string out;
  size_t feeds = 0;
  for (const char c : text) {
    // Two feeds in a row are one blank line, the most that is kept: an h2 after a paragraph would
    // otherwise leave two.
    feeds = c == '\n' ? feeds + 1 : 0;
    if (feeds <= 2) out += c;
  }
  const size_t first = out.find_first_not_of(" \n\t");
  // Only blanks: the result is a single line feed, and the substring below is not computed from a
  // missing position.
  if (first == std::string::npos) return "\n";
  const size_t last = out.find_last_not_of(" \n\t");
  return out.substr(first, last - first + 1) + "\n";
}

// Returns the drawn pages without serialising them; the caller still has to call bytes on the
// result.
Doc renderPdf(const Json& blocks, const DocOptions& options, const Words& words) {
  checkBlocks(blocks);
  Doc doc(options);
  const double body = options.size;
  for (const Json& b : blocks) {
    // checkBlocks looks at the list and its length only, so entries of another type are passed
    // over here.
    if (!b.is_object()) continue;
    const std::string k = str(b, "k"), t = str(b, "t"), align = b.value("align", "left");
    checkText(t);
    TextOptions o;
    o.size = num(b, "size", body);
    o.bold = flag(b, "bold");
    o.italic = flag(b, "italic");
    o.align = align;
    // −1 stands for "not given". A block can thus ask for 0, no space at all, while a negative
    // value gets the default of its kind.
    const double after = b.contains("after") && b["after"].is_number() ? b["after"].get<double>() : -1;
    if (k == "h1") {
      // Reserves more than the title's line, so that a heading does not end up at the very foot of
      // a page.
      doc.need(32);
      o.size = num(b, "size", 15.5);
      o.bold = true;
      o.leading = 1.28;
      doc.text(t, o);
      doc.gap(6);
    } else if (k == "h2") {
      // need comes before gap: the space above the heading is then part of what was reserved.
      doc.need(28);
      doc.gap(6);
      o.size = num(b, "size", 11.2);
      o.bold = true;
      o.italic = false;
      o.leading = 1.3;
      o.align = "left";
      doc.text(t, o);
      doc.gap(3);
    } else if (k == "p") {
      doc.text(t, o);
      doc.gap(after >= 0 ? after : 6);
    } else if (k == "pre") {
      o.leading = 1.34;
      doc.text(t, o);
      doc.gap(after >= 0 ? after : 6);
    } else if (k == "right") {
      o.align = "right";
      o.bold = o.italic = false;
      doc.text(t, o);
      doc.gap(after >= 0 ? after : 6);
    } else if (k == "small") {
      o.size = num(b, "size", 8.8);
      o.grey = 0.4;
      o.bold = false;
      o.align = "left";
      doc.text(t, o);
      doc.gap(after >= 0 ? after : 5);
    } else if (k == "list") {
      o.bold = o.italic = false;
      o.align = "left";
      for (const std::string& item : texts(b.value("items", Json::array()))) {
        checkText(item);
        // The bullet belongs to the text, so the lines that follow in a long item start at the
        // margin, under the bullet.
        doc.text("\u2022  " + item, o);
        doc.gap(2);
      }
      doc.gap(5);
    } else if (k == "kv") {
      const double keyShare = num(b, "keyWidth", 0.34);
      // The 8 points are the gutter between key and value.
      const double keyWidth = keyShare * doc.width() - 8;
      const double size = 9.8;
      for (const auto& row : rowsOf(b.value("rows", Json::array()))) {
        // The key and its value are drawn from the same height, so room for two body lines is
        // secured before top is read; a break in between would leave top pointing into the
        // previous page.
        doc.need(2 * body * options.leading);
        const double top = doc.y();
        TextOptions key;
        key.size = size;
        key.bold = true;
        key.width = std::max(1.0, keyWidth);
        doc.text(row.empty() ? "" : row[0], key);
        const double afterKey = doc.y();
        doc.gap(doc.y() - top);  // back to the pair's top: gap moves down by a negative height
        TextOptions value;
        value.size = size;
        // The values' column starts at the left margin plus the key's share of the width, the same
        // place for every row.
        value.x = options.left * kMm + keyShare * doc.width();
        value.width = std::max(1.0, (1 - keyShare) * doc.width());
        doc.text(row.size() > 1 ? row[1] : "", value);
        // Continues below the longer of the two: if the key ended at 460 and the value at 480,
        // this moves down 20 more.
        if (afterKey < doc.y()) doc.gap(doc.y() - afterKey);
        doc.gap(2.5);
      }
      doc.gap(4);
    } else if (k == "table") {
      std::vector<Doc::Column> cols;
      // A column without a width gets 0 and is wrapped at the one-point minimum in Doc::table, so
      // a usable table needs w for each column.
      for (const Json& c : b.value("cols", Json::array()))
        if (c.is_object()) cols.push_back({c.value("w", 0.0), c.value("align", std::string("left"))});
      doc.table(texts(b.value("head", Json::array())), rowsOf(b.value("rows", Json::array())), cols, num(b, "size", 9.6));
    } else if (k == "rule") {
      const auto x = b.contains("x") && b["x"].is_number() ? std::optional<double>(b["x"].get<double>()) : std::nullopt;
      const auto width = b.contains("width") && b["width"].is_number() ? std::optional<double>(b["width"].get<double>()) : std::nullopt;
      doc.rule(flag(b, "thick") ? 1.2 : 0.7, b.contains("grey") && b["grey"].is_number() ? b["grey"].get<double>() : 0.78, x, width);
    } else if (k == "gap") {
      // A height of 0 or less counts as not given and leaves 10 points.
      doc.gap(num(b, "h", 10));
    } else if (k == "sign") {
      doc.signatures(signEntries(b.value("entries", Json::array())));
    } else if (k == "notice") {
      doc.panel(b.contains("t") ? t : words("mention"));
    }
  }
  return doc;
}

// Expects the parts already decomposed, so that é arrives as e plus a combining accent: "Reçu" and
// "2024-05-01" give recu-2024-05-01 before the extension.
std::string fileName(const std::vector<std::string>& parts, std::string_view extension) {
  std::string joined;
  for (const std::string& part : parts) {
    if (part.empty()) continue;
    if (!joined.empty()) joined += '-';
    joined += part;
  }
  std::string slug;
  bool pendingHyphen = false;
  eachCodePoint(joined, [&](char32_t c, std::string_view) {
    // Returns without setting pendingHyphen; otherwise each accent would split its word.
    if (c >= 0x300 && c <= 0x36F) return;  // combining accents
    if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      // The hyphen is written only when a further letter or digit arrives, so a run of separators
      // gives one, and none is added at the start or for separators at the end.
      if (pendingHyphen && !slug.empty()) slug += '-';
      pendingHyphen = false;
      slug += static_cast<char>(c);
    } else {
      pendingHyphen = true;
    }
  });
  // The slug is plain ASCII by now, so cutting by bytes cannot split a character.
  if (slug.size() > 70) slug.resize(70);
  if (slug.empty()) slug = "document";
  return slug + "." + std::string(extension);
}

}  // namespace orvane::paperwork
