/*
 * Turns text, rules, shapes, images and tables into PDF content operators, then writes the
 * finished pages out as a file. Callers give y downwards from the top of the page; the drawing
 * methods flip it with `h - y`, since PDF counts upwards. Flowing text and table cells are broken
 * into lines by the same routine, so heights measured beforehand match what is drawn. Drawing only
 * gathers content and images in each Page; buildPdf comes last and makes objects of them, under
 * the same font and image names that the content uses.
 */
#include "orvane/pdf/compose.h"

#include <algorithm>
#include <cmath>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "orvane/common/deflate.h"
#include "orvane/pdf/builder.h"
#include "orvane/pdf/text.h"
#include "text_buffer.h"

namespace orvane::pdf {

namespace {

// `key` is what callers ask for, `alias` the resource name written in the content, `base` the
// standard font behind it. `bold` selects which widths measure the text.
struct FontKey {
  const char* key;
  const char* alias;
  const char* base;
  bool bold;
};
// buildPdf registers these aliases in the resources of every page, so content can name any of
// them. The first entry is also the fallback for an unknown key.
constexpr FontKey kFonts[] = {{"regular", "F1", "Helvetica", false},         {"bold", "F2", "Helvetica-Bold", true},
                              {"italic", "F3", "Helvetica-Oblique", false},  {"boldItalic", "F4", "Helvetica-BoldOblique", true},
                              {"mono", "F5", "Courier", false},              {"monoBold", "F6", "Courier-Bold", true},
                              {"serif", "F7", "Times-Roman", false},         {"serifBold", "F8", "Times-Bold", true}};

// A font named in the options wins over the `bold` flag: "serif" with bold set still gives F7, not
// F8.
const FontKey& fontOf(const TextOpt& opt) {
  std::string_view key = opt.font.empty() ? (opt.bold ? "bold" : "regular") : std::string_view(opt.font);
  for (const FontKey& f : kFonts)
    if (key == f.key) return f;
  return kFonts[0];
}

// Appends to a page's content through a text buffer (a long table writes
// hundreds of thousands of pieces).
class ContentWriter {
 public:
  // Emptiness is noted once from the existing content and then tracked by the writer itself, so
  // `line` does not have to look at a string that is being written through the buffer.
  explicit ContentWriter(std::string& out) : text_(out), empty_(out.empty()) {}

  // Starts a line (a line feed unless the content is empty).
  ContentWriter& line() {
    if (!empty_) put("\n");
    return *this;
  }
  ContentWriter& put(std::string_view s) {
    text_.put(s);
    empty_ = false;
    return *this;
  }
  // A number as the composer writes it (see fmt).
  ContentWriter& num(double v) {
    // Non-finite values become 0, since PDF has no notation for them. Whole numbers are written
    // without decimals (12.0 gives "12"), others with three (0.7 gives "0.700"). The 1e15 bound
    // keeps the cast inside long long and the digits well inside the 24 characters allowed.
    char* at = text_.room(kFixedChars);
    if (!std::isfinite(v)) *at++ = '0';
    else if (v == std::floor(v) && std::fabs(v) < 1e15) at = std::to_chars(at, at + 24, static_cast<long long>(v)).ptr;
    else at = formatFixed(at, v, 3);
    return done(at);
  }
  // Room is claimed for the worst case before writing, because formatPdfString does no bounds
  // check of its own that a caller could rely on.
  ContentWriter& str(std::string_view utf8) { return done(formatPdfString(text_.room(pdfStringRoom(utf8)), utf8)); }
  // "R G B op" for a colour given as text.
  ContentWriter& colour(std::string_view hex, std::string_view op) {
    Rgb c = rgb(hex);
    return num(c.r).put(" ").num(c.g).put(" ").num(c.b).put(" ").put(op);
  }

 private:
  ContentWriter& done(char* end) {
    text_.done(end);
    empty_ = false;
    return *this;
  }
  detail::TextBuffer text_;
  bool empty_;
};

// A line of text and a rule are written in two parts: what their options
// decide (the same for every cell line and rule of a table, written once
// there) and what their place decides.
void textStart(ContentWriter& out, const TextOpt& opt, const FontKey& f) {
  // Opens a `q` that textEnd closes, and stops in the middle of the text matrix: textEnd must
  // follow directly with the x and y that complete "1 0 0 1 x y Tm".
  out.put("q\n").colour(opt.color, "rg").put("\nBT /").put(f.alias).put(" ").num(opt.size).put(" Tf");
  if (opt.charSpace) out.put("\n").num(*opt.charSpace).put(" Tc");
  out.put("\n1 0 0 1 ");
}
void textEnd(ContentWriter& out, double X, double Y, std::string_view s) {
  out.num(X).put(" ").num(Y).put(" Tm\n").str(s).put(" Tj ET\nQ");
}
// Where a text of `align` starts inside `width` from x.
double alignedX(double x, std::optional<double> width, std::string_view align, std::string_view s, double size, bool bold) {
  // With x = 50, a width of 100 and a text 40 wide, centring starts at 80 and right alignment at
  // 110. A text wider than `width` starts to the left of x.
  if (!width || (align != "center" && align != "right")) return x;
  double tw = textWidth(s, size, bold);
  return align == "center" ? x + (*width - tw) / 2 : x + *width - tw;
}
// Opens a `q` that ruleEnd closes, so the colour, width and dash do not leak into later content. A
// dash value serves as both the stroke and the gap length.
void ruleStart(ContentWriter& out, const ShapeOpt& opt) {
  out.put("q\n").colour(opt.color.empty() ? "#e3e8ef" : std::string_view(opt.color), "RG");
  out.put("\n").num(opt.lw ? *opt.lw : 0.7).put(" w");
  if (opt.dash) out.put("\n[").num(*opt.dash).put(" ").num(*opt.dash).put("] 0 d");
  out.put("\n");
}
void ruleEnd(ContentWriter& out, double x1, double y1, double x2, double y2) {
  out.num(x1).put(" ").num(y1).put(" m ").num(x2).put(" ").num(y2).put(" l S\nQ");
}

bool breakable(char32_t c) {
  // The no-break characters must be ruled out first: U+2007 lies inside the U+2000 to U+200A range
  // accepted below. The line feed is in neither list because breakLines treats it as a forced line
  // end.
  if (c == 0xA0 || c == 0x202F || c == 0x2007 || c == 0x2060 || c == 0xFEFF) return false;
  return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v' || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
         c == 0x2028 || c == 0x2029 || c == 0x205F || c == 0x3000 || c == 0x85;
}

}  // namespace

Rgb rgb(std::string_view hex) {
  if (!hex.empty() && hex[0] == '#') hex.remove_prefix(1);
  char h[6];
  for (int i = 0; i < 6; ++i) {
    // Three digits are doubled: "#1af" reads as 11 aa ff. Other lengths are padded with zeros or
    // cut at six, so "12" reads as 120000.
    size_t from = hex.size() == 3 ? static_cast<size_t>(i / 2) : static_cast<size_t>(i);
    h[i] = from < hex.size() ? hex[from] : '0';
  }
  int v[6];
  for (int i = 0; i < 6; ++i) {
    char c = h[i];
    v[i] = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    // One character that is not a hexadecimal digit makes the whole colour black.
    if (v[i] < 0) return {0, 0, 0};
  }
  return {(v[0] * 16 + v[1]) / 255.0, (v[2] * 16 + v[3]) / 255.0, (v[4] * 16 + v[5]) / 255.0};
}

std::string fmt(double v) {
  std::string out;
  // The writer is a temporary, destroyed at the end of this statement and so before `out` is
  // returned.
  ContentWriter(out).num(v);
  return out;
}

namespace {

// Breaks s into lines of at most `width` at `size` (regular or bold widths),
// appending each line to `text` and its end to `ends`; `scratch` is reused
// between calls. The words' code points are written one after the other into
// `scratch` (a malformed sequence as U+FFFD), so that each word is a view of
// it. Widths in font units add up exactly, so a line's width grows word by
// word instead of being measured again whole for each word.
void breakLines(std::string_view s, double width, double size, bool bold, std::string& scratch, std::string& text,
                std::vector<uint32_t>& ends) {
  // Must come before `base` is taken: `at`, `wordStart` and the word views all point into
  // `scratch`, which a later resize could move.
  if (scratch.size() < 3 * s.size()) scratch.resize(3 * s.size());  // a byte gives at most three
  char* const base = scratch.data();
  char* at = base;
  const char* wordStart = base;
  const double spaceUnits = textUnits(" ", bold);
  double lineUnits = 0;
  bool lineHasWord = false;
  // Lines lie end to end in `text` with no separator, and `ends` holds offsets into it, not
  // lengths. The offsets have 32 bits, hence the size check before the cast.
  auto endLine = [&] {
    if (text.size() > UINT32_MAX) throw std::length_error("text too large");
    ends.push_back(static_cast<uint32_t>(text.size()));
    lineHasWord = false;
  };
  auto endWord = [&] {
    std::string_view word(wordStart, static_cast<size_t>(at - wordStart));
    wordStart = at;
    // Consecutive, leading and trailing spaces produce empty words, which are dropped; a single
    // space is put back between the words of a line.
    if (word.empty()) return;
    double wordUnits = textUnits(word, bold);
    // At size 10 and width 100, a line of 5000 units, a space of 278 and a word of 5000 come to
    // 102.78, so the word moves to the next line. The test needs a word already on the line: a
    // word wider than `width` is therefore kept whole and overflows rather than being split.
    if (lineHasWord && (lineUnits + spaceUnits + wordUnits) * size / 1000 > width) endLine();
    if (lineHasWord) {
      text += ' ';
      lineUnits += spaceUnits + wordUnits;
    } else {
      // Also reached right after the break above, since endLine clears `lineHasWord`; the new
      // line's width then starts again from this word alone.
      lineUnits = wordUnits;
      lineHasWord = true;
    }
    text += word;
  };
  for (size_t i = 0; i < s.size();) {
    char32_t c = nextCodePoint(s, i);
    if (c == '\n') {
      endWord();
      endLine();
    } else if (breakable(c)) {
      endWord();
    } else {
      at = formatUtf8(at, c);
    }
  }
  endWord();
  // The last line is closed even when it holds nothing: an empty text gives one empty line, and
  // "a\n" gives two lines.
  endLine();
}

}  // namespace

SplitLines splitLines(std::string_view s, double width, const TextOpt& opt) {
  const FontKey& f = fontOf(opt);
  // The default leading of 1.42 times the size is repeated in layoutTable; both must change
  // together.
  SplitLines out{{}, opt.size, opt.lead ? *opt.lead : opt.size * 1.42, f.key, f.bold};
  std::string scratch, text;
  std::vector<uint32_t> ends;
  breakLines(s, width, opt.size, f.bold, scratch, text, ends);
  // Each end is the start of the next line: ends of 5 and 9 give the characters 0 to 4, then 5 to
  // 8.
  uint32_t start = 0;
  for (uint32_t end : ends) {
    out.lines.emplace_back(text, start, end - start);
    start = end;
  }
  return out;
}

Page& Page::text(double x, double y, std::string_view s, const TextOpt& opt) {
  if (s.empty()) return *this;
  const FontKey& f = fontOf(opt);
  ContentWriter out(content);
  textStart(out.line(), opt, f);
  // `y` is the top of the line, and the baseline sits 0.82 of the size below it. On a page 842
  // high, y = 100 at size 10 puts the baseline at 842 - 100 - 8.2 = 733.8.
  textEnd(out, alignedX(x, opt.width, opt.align, s, opt.size, f.bold), h - y - 0.82 * opt.size, s);
  return *this;
}

// Returns the y just below the last line, ready for the next block.
double Page::wrap(double x, double y, double width, std::string_view s, const TextOpt& opt) {
  SplitLines sl = splitLines(s, width, opt);
  TextOpt o = opt;
  // Alignment uses the same width that the lines were broken at. Empty lines draw nothing but
  // still move y down.
  o.width = width;
  for (const std::string& l : sl.lines) {
    text(x, y, l, o);
    y += sl.lead;
  }
  return y;
}

// Gives the height that `wrap` would advance by for the same arguments, without drawing. An empty
// text counts as one line.
double Page::measure(double width, std::string_view s, const TextOpt& opt) const {
  SplitLines sl = splitLines(s, width, opt);
  return static_cast<double>(sl.lines.size()) * sl.lead;
}

// The text goes in as it stands, in PDF coordinates: nothing is flipped or escaped, and a `q`
// opened here is the caller's to close.
Page& Page::write(std::string_view contentLine) {
  ContentWriter(content).line().put(contentLine);
  return *this;
}

// A path painted as the options say: "q", the fill and stroke colours and
// width, the path, the painting operator, "Q".
template <typename WritePath>
static void fillStroke(std::string& content, const ShapeOpt& opt, double defaultLw, WritePath path) {
  // `path` must only build the path and leave painting to the operator that follows: B fills and
  // strokes, f fills, S strokes. With neither colour set the operator is S, with whatever stroke
  // colour and width are in force at that point.
  ContentWriter out(content);
  out.line().put("q");
  if (!opt.fill.empty()) out.put("\n").colour(opt.fill, "rg");
  if (!opt.stroke.empty()) out.put("\n").colour(opt.stroke, "RG").put("\n").num(opt.lw ? *opt.lw : defaultLw).put(" w");
  out.put("\n");
  path(out);
  out.put(!opt.fill.empty() && !opt.stroke.empty() ? "\nB" : !opt.fill.empty() ? "\nf" : "\nS").put("\nQ");
}

Page& Page::rect(double x, double y, double rw, double rh, const ShapeOpt& opt) {
  fillStroke(content, opt, 0.7, [&](ContentWriter& out) {
    // `re` takes the lower left corner, so the flip uses the bottom edge: on a page 842 high, y =
    // 100 and a height of 50 give 692.
    out.num(x).put(" ").num(h - (y + rh)).put(" ").num(rw).put(" ").num(rh).put(" re");
  });
  return *this;
}

Page& Page::line(double x1, double y1, double x2, double y2, const ShapeOpt& opt) {
  ContentWriter out(content);
  ruleStart(out.line(), opt);
  ruleEnd(out, x1, h - y1, x2, h - y2);
  return *this;
}

Page& Page::path(const std::vector<std::pair<double, double>>& points, const ShapeOpt& opt) {
  // Returns before the writer starts a line, so an empty list leaves no stray `q` and painting
  // operator.
  if (points.empty()) return *this;
  ContentWriter out(content);
  out.line().put("q\n").colour(opt.color.empty() ? "#6b7686" : std::string_view(opt.color), "RG");
  out.put("\n").num(opt.lw ? *opt.lw : 0.9).put(" w");
  for (size_t i = 0; i < points.size(); ++i)
    out.put("\n").num(points[i].first).put(" ").num(h - points[i].second).put(i == 0 ? " m" : " l");
  out.put("\nS\nQ");
  return *this;
}

Page& Page::roundRect(double x, double y, double rw, double rh, double radius, const ShapeOpt& opt) {
  // The radius is limited to half of each side so that opposite corners cannot overlap: 15 in a
  // box of 100 by 20 becomes 10. `k` is the distance from a corner's end points to its Bézier
  // control points, here 5.523, which makes the curve approximate a quarter circle.
  double r = std::min({radius, rw / 2, rh / 2}), k = 0.5523 * r;
  double top = h - y, bottom = h - (y + rh), left = x, right = x + rw;
  fillStroke(content, opt, 0.8, [&](ContentWriter& out) {
    auto p = [&](double a, double b) -> ContentWriter& { return out.num(a).put(" ").num(b); };
    // The outline starts after the top left corner and runs along the top, down the right side,
    // back along the bottom and up the left, with one curve per corner.
    p(left + r, top).put(" m\n");
    p(right - r, top).put(" l\n");
    p(right - r + k, top).put(" ");
    p(right, top - r + k).put(" ");
    p(right, top - r).put(" c\n");
    p(right, bottom + r).put(" l\n");
    p(right, bottom + r - k).put(" ");
    p(right - r + k, bottom).put(" ");
    p(right - r, bottom).put(" c\n");
    p(left + r, bottom).put(" l\n");
    p(left + r - k, bottom).put(" ");
    p(left, bottom + r - k).put(" ");
    p(left, bottom + r).put(" c\n");
    p(left, top - r).put(" l\n");
    p(left, top - r + k).put(" ");
    p(left + r - k, top).put(" ");
    p(left + r, top).put(" c\nh");
  });
  return *this;
}

Page& Page::imageJpeg(const Bytes& jpeg, int pixelWidth, int pixelHeight, double x, double y, double iw, double ih) {
  // `!(iw > 0)` also turns away NaN, which `iw <= 0` would let through.
  if (jpeg.empty() || pixelWidth <= 0 || pixelHeight <= 0 || !(iw > 0) || !(ih > 0)) return *this;
  // Names count up from Im1 within a page. buildPdf uses the stored name as the resource key, so
  // it must equal the one written after `cm` below.
  std::string n = "Im" + std::to_string(images.size() + 1);
  images.push_back({n, jpeg, pixelWidth, pixelHeight});
  ContentWriter out(content);
  // An image occupies a unit square, which the matrix scales to `iw` by `ih` and moves to its
  // lower left corner.
  out.line().put("q ").num(iw).put(" 0 0 ").num(ih).put(" ").num(x).put(" ").num(h - (y + ih)).put(" cm /").put(n).put(" Do Q");
  return *this;
}

// Leaves `ctx` at the page and y where the text ended, so that successive calls continue one
// another.
Cursor flowText(FlowCtx& ctx, std::string_view s, const TextOpt& opt) {
  SplitLines sl = splitLines(s, ctx.width, opt);
  TextOpt o = opt;
  o.width = ctx.width;
  for (size_t i = 0; i < sl.lines.size(); ++i) {
    // The first line asks for room for `veuve` lines, or for the whole text if it is shorter: with
    // a leading of 14, `veuve` = 2 and five lines, it needs 28. Later lines ask only for their own
    // height, so a long text can still break across pages.
    double need = i == 0 ? sl.lead * static_cast<double>(std::min<size_t>(sl.lines.size(), std::max(opt.veuve, 1)))
                         : sl.lead;
    if (ctx.y + need > ctx.bottom) {
      // The callback returns the y to continue from and must have added its page to `ctx.pages` by
      // then, because the index is taken from the end of that vector.
      ctx.y = ctx.nouvellePage();
      ctx.page = ctx.pages->size() - 1;
    }
    (*ctx.pages)[ctx.page].text(ctx.x, ctx.y, sl.lines[i], o);
    ctx.y += sl.lead;
  }
  return {ctx.page, ctx.y};
}

// Takes the geometry by value and returns it with the lines and row heights filled in; cells come
// row by row. Nothing is drawn, so drawTable can choose its page breaks from the heights alone.
TableLayout layoutTable(TableLayout t, const std::vector<std::string_view>& cells) {
  const size_t columns = t.columnX.size();
  if (columns == 0 || t.columnW.size() != columns || t.align.size() != columns || cells.size() % columns != 0)
    throw std::invalid_argument("a table's cells do not fill its rows");
  t.lead = t.size * 1.42;  // splitLines' default leading at this size
  t.heights.clear();
  // The leading 0 lets each entry close one range and open the next: cell c has the lines from
  // `cellStart[c]` up to but not including `cellStart[c + 1]`, and `lineStart` works the same way
  // over `text`.
  t.cellStart.assign(1, 0);
  t.lineStart.assign(1, 0);
  t.text.clear();
  std::string scratch;
  double height = 0;
  for (size_t c = 0; c < cells.size(); ++c) {
    if (c % columns == 0) height = t.size + 2 * t.rowPad;
    const size_t before = t.lineStart.size();
    // The 12 is the margin of 6 on each side of a cell. tableRows draws with the same figures, and
    // the `false` matches its regular font; a change in one place only would make lines overflow
    // or align badly.
    breakLines(cells[c], t.columnW[c % columns] - 12, t.size, false, scratch, t.text, t.lineStart);
    t.cellStart.push_back(static_cast<uint32_t>(t.lineStart.size() - 1));
    // The tallest cell decides the row's height. At size 10 with a `rowPad` of 4, the leading is
    // 14.2, so one line gives 22.2 and two lines give 36.4.
    height = std::max(height, static_cast<double>(t.lineStart.size() - before) * t.lead + 2 * t.rowPad);
    if (c % columns == columns - 1) t.heights.push_back(height);
  }
  return t;
}

// Draws rows `from` up to but not including `to`, with `y` as the top of the first, and returns
// the y under the last. It does no page breaking.
double Page::tableRows(const TableLayout& t, size_t from, size_t to, double y) {
  const size_t columns = t.columnX.size();
  to = std::min(to, t.heights.size());
  // Every cell line is regular text of one size and colour, every rule the
  // same: what their options decide is written once.
  TextOpt cell;
  cell.size = t.size;
  const FontKey& font = fontOf(cell);
  ShapeOpt rule;
  rule.lw = 0.5;
  rule.color = "#e3e8ef";
  std::string cellStart, ruleStartText;
  {
    // This block ends both writers before their strings are used below.
    ContentWriter cellWriter(cellStart), ruleWriter(ruleStartText);
    textStart(cellWriter, cell, font);
    ruleStart(ruleWriter, rule);
  }
  ContentWriter out(content);
  for (size_t r = from; r < to; ++r) {
    for (size_t i = 0; i < columns; ++i) {
      cell.width = t.columnW[i] - 12;
      const size_t c = r * columns + i;
      double at = y + t.rowPad;
      // Skipping an empty line still runs the loop's step, so blank lines inside a cell keep their
      // height.
      for (uint32_t l = t.cellStart[c]; l < t.cellStart[c + 1]; ++l, at += t.lead) {
        std::string_view s = t.cellLine(l);
        if (s.empty()) continue;
        textEnd(out.line().put(cellStart), alignedX(t.columnX[i] + 6, cell.width, t.align[i], s, cell.size, font.bold),
                h - at - 0.82 * cell.size, s);
      }
    }
    y += t.heights[r];
    ruleEnd(out.line().put(ruleStartText), t.x, h - y, t.x + t.width, h - y);
  }
  return y;
}

// Needs at least one page in `pages`: the table starts on the last one. The cursor returned gives
// the page and y where it ended.
Cursor drawTable(std::vector<Page>& pages, const TableOpt& opt) {
  TableLayout geometry;
  geometry.x = opt.x;
  geometry.width = opt.width;
  geometry.size = opt.size;
  geometry.rowPad = opt.rowPad;
  double total = 0;
  for (const Column& c : opt.columns) total += c.w;
  double at = opt.x;
  for (const Column& c : opt.columns) {
    // Column widths are shares of the table's width, not lengths: 1 and 3 over 400 give 100 and
    // 300.
    double w = total > 0 ? opt.width * c.w / total : 0;
    geometry.columnX.push_back(at);
    geometry.columnW.push_back(w);
    geometry.align.push_back(c.align);
    at += w;
  }
  double y = opt.y;
  // Captures `y` by reference: it draws at the current y, then moves it below the header. Any new
  // starting y must therefore be set before the call.
  auto header = [&](Page& p) {
    ShapeOpt fill;
    fill.fill = opt.headerFill;
    p.rect(opt.x, y, opt.width, opt.size + 2 * opt.rowPad, fill);
    for (size_t i = 0; i < opt.columns.size(); ++i) {
      TextOpt t;
      t.size = opt.size;
      t.bold = true;
      t.width = geometry.columnW[i] - 12;
      t.align = opt.columns[i].align;
      p.text(geometry.columnX[i] + 6, y + opt.rowPad + 1, opt.columns[i].label, t);
    }
    y += opt.size + 2 * opt.rowPad;
  };
  header(pages.back());
  if (opt.columns.empty() || opt.rows.empty()) return {pages.size() - 1, y};
  std::vector<std::string_view> cells;
  cells.reserve(opt.rows.size() * opt.columns.size());
  // Short rows are filled up with empty cells and long ones cut, which gives layoutTable the full
  // rows it insists on. The views point into `opt.rows`, so no text is copied here.
  for (const auto& row : opt.rows)
    for (size_t i = 0; i < opt.columns.size(); ++i) cells.push_back(i < row.size() ? std::string_view(row[i]) : "");
  const TableLayout table = layoutTable(geometry, cells);
  // Rows are drawn a page's run at a time, from the y where the run starts.
  size_t runFrom = 0;
  double runY = y;
  for (size_t r = 0; r < table.heights.size(); ++r) {
    // Each row is tested once, so a row taller than a page goes whole onto a new one instead of
    // asking for pages endlessly. Without a `newPage` callback, rows simply carry on past
    // `bottom`.
    if (y + table.heights[r] > opt.bottom && opt.newPage) {
      // The run is drawn before the new page is added, while `back()` is still the page it belongs
      // to.
      pages.back().tableRows(table, runFrom, r, runY);
      pages.push_back(opt.newPage());
      y = opt.onNewPage ? opt.onNewPage(pages.back()) : 60;
      header(pages.back());
      runFrom = r;
      runY = y;
    }
    y += table.heights[r];
  }
  // Draws the last run, or the whole table when no page break occurred.
  pages.back().tableRows(table, runFrom, table.heights.size(), runY);
  return {pages.size() - 1, y};
}

namespace {

// Covers element text only, the one place it is used; quotes are left alone, so it does not suit
// attribute values. Working byte by byte is fine for UTF-8, whose multi-byte sequences contain no
// ASCII.
std::string xmlEscape(const std::string& s) {
  std::string o;
  for (char c : s) {
    if (c == '&') o += "&amp;";
    else if (c == '<') o += "&lt;";
    else if (c == '>') o += "&gt;";
    else o += c;
  }
  return o;
}

}  // namespace

Bytes buildPdf(const std::vector<Page>& pages, const BuildOpts& opts) {
  // The time comes from the caller, never from the clock, and a missing or out-of-range one throws
  // before any object is made.
  if (!opts.now || *opts.now < 0 || *opts.now > kLatestTime)
    throw std::invalid_argument("the time of writing must be given, from 1970 to 9999");
  const std::string date = pdfDate(*opts.now);
  PdfBuilder b;
  auto fonts = newDict();
  // All eight fonts are added once, used or not, and one dictionary is shared by the resources of
  // every page.
  for (const FontKey& f : kFonts) fonts->set(f.alias, Value(b.add(Value(stdFont(f.base)))));
  // Pages refer to their tree and the tree lists its pages, so its number is reserved here and its
  // value set after the loop.
  Ref tree = b.reserve();
  auto kids = newArray();
  for (const Page& p : pages) {
    auto cd = newDict();
    Bytes data;
    // Content of up to 800 bytes is stored plain, without a `Filter` entry.
    if (p.content.size() > 800) {
      data = orvane::deflateZlib(std::span(reinterpret_cast<const uint8_t*>(p.content.data()), p.content.size()));
      cd->set("Filter", name("FlateDecode"));
    } else {
      data.assign(p.content.begin(), p.content.end());
    }
    Ref contents = b.addStream(cd, std::move(data));
    auto res = newDict();
    res->set("Font", Value(fonts));
    auto procSet = newArray({name("PDF"), name("Text")});
    if (!p.images.empty()) {
      procSet->push_back(name("ImageC"));
      auto xo = newDict();
      for (const PageImage& img : p.images) {
        auto d = newDict();
        d->set("Type", name("XObject"));
        d->set("Subtype", name("Image"));
        d->set("Width", Value(img.pixelWidth));
        d->set("Height", Value(img.pixelHeight));
        d->set("ColorSpace", name("DeviceRGB"));
        d->set("BitsPerComponent", Value(8));
        // The JPEG bytes are embedded as they are, with this filter to decode them. The pixel
        // sizes written above are those given to imageJpeg.
        d->set("Filter", name("DCTDecode"));
        xo->set(img.name, Value(b.addStream(d, img.jpeg)));
      }
      res->set("ProcSet", Value(procSet));
      res->set("XObject", Value(xo));
    } else {
      res->set("ProcSet", Value(procSet));
    }
    auto pd = newDict();
    pd->set("Type", name("Page"));
    pd->set("Parent", Value(tree));
    pd->set("MediaBox", Value(newArray({Value(0), Value(0), Value(p.w), Value(p.h)})));
    pd->set("Resources", Value(res));
    pd->set("Contents", Value(contents));
    kids->push_back(Value(b.add(Value(pd))));
  }
  auto pt = newDict();
  pt->set("Type", name("Pages"));
  pt->set("Count", Value(pages.size()));
  pt->set("Kids", Value(kids));
  b.set(tree, Value(pt));
  auto cat = newDict();
  cat->set("Type", name("Catalog"));
  cat->set("Pages", Value(tree));
  if (!opts.attachments.empty()) {
    // A name tree's keys are sorted (readers search it by halves), and all
    // written alike: when one needs UTF-16, all are, so that the bytes sort
    // as the texts do. `AF` keeps the order given.
    std::vector<std::pair<std::string, Ref>> named;
    bool wide = std::any_of(opts.attachments.begin(), opts.attachments.end(),
                            [](const Attachment& a) { return PStr::fromText(a.name).bytes.starts_with("\xFE\xFF"); });
    auto key = [&](const std::string& text) {
      PStr k = PStr::fromText(text);
      // Widens an ASCII key to two bytes per character: beside a name such as "é.txt", the "a" of
      // "a.txt" becomes 00 61 after the FE FF mark.
      if (wide && !k.bytes.starts_with("\xFE\xFF")) {
        std::string units = "\xFE\xFF";
        for (char c : k.bytes) units += {'\0', c};
        k.bytes = units;
      }
      return k;
    };
    auto names = newArray(), af = newArray();
    for (const Attachment& a : opts.attachments) {
      auto ed = newDict();
      ed->set("Type", name("EmbeddedFile"));
      ed->set("Subtype", name(a.mime.empty() ? "application/octet-stream" : a.mime));
      auto params = newDict();
      params->set("Size", Value(a.data.size()));
      params->set("ModDate", Value(PStr{date}));
      ed->set("Params", Value(params));
      Ref file = b.addStream(ed, a.data);
      auto spec = newDict();
      spec->set("Type", name("Filespec"));
      spec->set("F", Value(PStr::fromText(a.name)));
      spec->set("UF", Value(PStr::fromText(a.name)));
      spec->set("Desc", Value(PStr::fromText(a.desc.empty() ? a.name : a.desc)));
      spec->set("AFRelationship", name(a.relationship.empty() ? "Data" : a.relationship));
      auto ef = newDict();
      ef->set("F", Value(file));
      ef->set("UF", Value(file));
      spec->set("EF", Value(ef));
      Ref specRef = b.add(Value(spec));
      named.emplace_back(a.name, specRef);
      af->push_back(Value(specRef));
    }
    // The sort is stable, so attachments with equal names keep the order they were given in.
    std::stable_sort(named.begin(), named.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    for (auto& [text, specRef] : named) {
      names->push_back(Value(key(text)));
      names->push_back(Value(specRef));
    }
    auto ef = newDict();
    ef->set("Names", Value(names));
    auto nd = newDict();
    nd->set("EmbeddedFiles", Value(ef));
    cat->set("Names", Value(nd));
    cat->set("AF", Value(af));
    cat->set("PageMode", name("UseAttachments"));
  }
  if (opts.pdfa3) {
    // No PDF/A identification: fonts are not embedded and no output profile
    // is written, so the file does not claim a conformance it lacks.
    std::string x =
        "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
        "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
        "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">" +
        xmlEscape(opts.title.empty() ? "Document" : opts.title) +
        "</rdf:li></rdf:Alt></dc:title>\n<dc:creator><rdf:Seq><rdf:li>" +
        xmlEscape(opts.author.empty() ? "Orvane" : opts.author) +
        "</rdf:li></rdf:Seq></dc:creator>\n</rdf:Description>\n"
        "<rdf:Description rdf:about=\"\" xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\">\n"
        "<pdf:Producer>Orvane</pdf:Producer>\n</rdf:Description>\n"
        "<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">\n"
        "<xmp:CreatorTool>Orvane</xmp:CreatorTool>\n<xmp:CreateDate>" +
        xmpDate(*opts.now) + "</xmp:CreateDate>\n</rdf:Description>\n";
    // The pair holds the invoice's file name, then its conformance level. It is only read inside
    // this branch, so `facturx` has no effect unless `pdfa3` is set.
    if (opts.facturx)
      x += "<rdf:Description rdf:about=\"\" xmlns:fx=\"urn:factur-x:pdfa:CrossIndustryDocument:invoice:1p0#\">\n"
           "<fx:DocumentType>INVOICE</fx:DocumentType>\n<fx:DocumentFileName>" +
           xmlEscape(opts.facturx->first) + "</fx:DocumentFileName>\n<fx:Version>1.0</fx:Version>\n<fx:ConformanceLevel>" +
           xmlEscape(opts.facturx->second) + "</fx:ConformanceLevel>\n</rdf:Description>\n";
    x += "</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"w\"?>";
    auto md = newDict();
    md->set("Type", name("Metadata"));
    md->set("Subtype", name("XML"));
    cat->set("Metadata", Value(b.addStream(md, Bytes(x.begin(), x.end()))));
    auto oi = newDict();
    oi->set("Type", name("OutputIntent"));
    oi->set("S", name("GTS_PDFA1"));
    oi->set("OutputConditionIdentifier", Value(PStr::fromText("sRGB IEC61966-2.1")));
    oi->set("Info", Value(PStr::fromText("sRGB IEC61966-2.1")));
    oi->set("RegistryName", Value(PStr::fromText("http://www.color.org")));
    cat->set("OutputIntents", Value(newArray({Value(oi)})));
    auto mi = newDict();
    mi->set("Marked", Value(true));
    cat->set("MarkInfo", Value(mi));
    cat->set("Lang", Value(PStr::fromText(opts.lang.empty() ? "fr-FR" : opts.lang)));
  }
  Ref root = b.add(Value(cat));
  auto info = newDict();
  info->set("Producer", Value(PStr::fromText("Orvane")));
  info->set("Creator", Value(PStr::fromText("Orvane")));
  // Empty fields are left out here, whereas the XMP block above replaces an empty title or author
  // with a default.
  if (!opts.title.empty()) info->set("Title", Value(PStr::fromText(opts.title)));
  if (!opts.author.empty()) info->set("Author", Value(PStr::fromText(opts.author)));
  if (!opts.subject.empty()) info->set("Subject", Value(PStr::fromText(opts.subject)));
  info->set("CreationDate", Value(PStr{date}));
  info->set("ModDate", Value(PStr{date}));
  return b.build(root, b.add(Value(info)), opts.id);
}

}  // namespace orvane::pdf
