// The page composer: new documents page by page, with coordinates from the
// top-left corner in points (y downwards) and the standard fonts. Pages are
// plain values; buildPdf turns a list of them into a file.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "orvane/pdf/value.h"

namespace orvane::pdf {

inline constexpr double kA4[2] = {595.28, 841.89};
inline constexpr double kA4Paysage[2] = {841.89, 595.28};
inline double mm(double v) { return v * 2.8346456693; }

struct Rgb {
  double r, g, b;
};
// "#rrggbb", "rrggbb" or "#rgb"; unreadable gives black.
Rgb rgb(std::string_view hex);

// A number as the composer writes it: integral as an integer, else exactly
// three decimals; non-finite "0".
std::string fmt(double v);

struct TextOpt {
  double size = 10;
  std::string font;  // a font key; empty: bold or regular
  bool bold = false;
  std::string color = "#1d2733";
  std::optional<double> width;
  std::string align = "left";  // left, center, right
  std::optional<double> charSpace;
  std::optional<double> lead;  // default size × 1.42
  int veuve = 2;               // flowText: lines kept together at the start
};

struct ShapeOpt {
  std::string fill, stroke, color;
  std::optional<double> lw;
  std::optional<double> dash;
};

struct PageImage {
  std::string name;
  Bytes jpeg;
  int pixelWidth, pixelHeight;
};

struct TableLayout;

class Page {
 public:
  explicit Page(double width = kA4[0], double height = kA4[1]) : w(width), h(height) {}
  Page& text(double x, double y, std::string_view s, const TextOpt& opt = {});
  double wrap(double x, double y, double width, std::string_view s, const TextOpt& opt = {});
  double measure(double width, std::string_view s, const TextOpt& opt = {}) const;
  Page& rect(double x, double y, double rw, double rh, const ShapeOpt& opt = {});
  Page& line(double x1, double y1, double x2, double y2, const ShapeOpt& opt = {});
  Page& path(const std::vector<std::pair<double, double>>& points, const ShapeOpt& opt = {});
  Page& roundRect(double x, double y, double rw, double rh, double radius, const ShapeOpt& opt = {});
  Page& imageJpeg(const Bytes& jpeg, int pixelWidth, int pixelHeight, double x, double y, double iw, double ih);
  // A line of content written as it stands.
  Page& write(std::string_view contentLine);
  // Rows [from, to) of a laid-out table, the first at y: each cell's lines,
  // then a rule under the row. Returns the y below the last row.
  double tableRows(const TableLayout& table, size_t from, size_t to, double y);

  double w, h;
  // The content stream: one drawing operation a line, lines joined by line feeds.
  std::string content;
  std::vector<PageImage> images;
};

struct SplitLines {
  std::vector<std::string> lines;
  double size, lead;
  std::string font;
  bool bold;
};
SplitLines splitLines(std::string_view s, double width, const TextOpt& opt = {});

struct FlowCtx {
  std::vector<Page>* pages;
  size_t page;  // index of the current page in *pages
  double y, x, width, bottom;
  std::function<double()> nouvellePage;  // appends a page, returns the y to start at
};
struct Cursor {
  size_t page;
  double y;
};
Cursor flowText(FlowCtx& ctx, std::string_view s, const TextOpt& opt = {});

struct Column {
  std::string label;
  double w = 1;
  std::string align = "left";
};
struct TableOpt {
  std::vector<Column> columns;
  std::vector<std::vector<std::string>> rows;
  double x = 40, y = 60, width = 515;
  double size = 9.5, rowPad = 6;
  std::string headerFill = "#eef2f7";
  std::function<Page()> newPage;
  double bottom = 800;
  std::function<double(Page&)> onNewPage;  // default: 60
};
// Draws on pages.back() and appends pages as needed.
Cursor drawTable(std::vector<Page>& pages, const TableOpt& opt);

// A table's cells broken into lines once, with each row's height, so that
// its rows can then be drawn page by page (Page::tableRows).
struct TableLayout {
  double x = 0, width = 0, size = 9.5, rowPad = 6, lead = 0;
  std::vector<double> columnX, columnW;  // each column's left edge and width
  std::vector<std::string> align;        // each column's alignment
  std::vector<double> heights;           // each row's
  // The lines of cell c are lines [cellStart[c], cellStart[c + 1]), cells
  // row by row; line l is text[lineStart[l], lineStart[l + 1]).
  std::vector<uint32_t> cellStart, lineStart;
  std::string text;
  std::string_view cellLine(size_t l) const { return std::string_view(text).substr(lineStart[l], lineStart[l + 1] - lineStart[l]); }
};
// Lays out `cells` (row by row, as many a row as columns) in the geometry
// given (x, width, size, rowPad, columnX, columnW, align set; lead
// ignored): each cell is broken at its column's width less 12, and a row is
// as tall as its tallest cell plus 2 × rowPad, at least size + 2 × rowPad.
TableLayout layoutTable(TableLayout geometry, const std::vector<std::string_view>& cells);

struct Attachment {
  std::string name;
  Bytes data;
  std::string mime = "application/octet-stream";
  std::string desc;
  std::string relationship = "Data";
};
struct BuildOpts {
  std::string title, author, subject;
  std::vector<Attachment> attachments;
  bool pdfa3 = false;
  std::string lang = "fr-FR";
  std::optional<std::pair<std::string, std::string>> facturx;  // file, profile
  // Required, from the caller (the engine reads no clock and no random
  // source): the time of writing, seconds since 1970-01-01 UTC within
  // [0, kLatestTime], and the file identifier as PdfBuilder::build takes it.
  std::optional<int64_t> now;
  std::string id;
};
// Refuses (std::invalid_argument) a missing or out-of-range time and a malformed identifier.
Bytes buildPdf(const std::vector<Page>& pages, const BuildOpts& opts);

}  // namespace orvane::pdf

namespace orvane::pdf {

// A document described as the pages' composer module sends it in one call,
// written by buildPdf. The JSON:
//   { "sizes" (blob: each page's width and height, f64), "pages": [{ "ops" (blob),
//     "images": [{ "blob", "pixelWidth", "pixelHeight" }] }],
//     "opts": { "title", "author", "subject", "pdfa3", "lang",
//               "facturx": { "file", "profile" }, "now" (seconds, required), "id" (required),
//               "attachments": [{ "name", "blob", "mime", "desc", "relationship" }] } }
// `blobs` are the binary pieces that "blob" numbers index: pictures,
// attachments, and each page's drawing calls, encoded little-endian (numbers
// f64, counts u32, texts u32 length and UTF-8), each call a u8 kind then:
//   0 line of content as it stands: text
//   1 text: x, y, text, textOpt     2 rect: x, y, w, h, shapeOpt
//   3 line: x1, y1, x2, y2, shapeOpt   4 path: count, count × (x, y), shapeOpt
//   5 roundRect: x, y, w, h, radius, shapeOpt   6 image: index in "images", x, y, w, h
//   7 table rows: blob of a laid-out table (encodeTableLayout), u32 from, u32 to, f64 y
// textOpt: u8 flags, then the fields present in this order: 1 size, 2 font,
// 4 bold (u8), 8 color, 16 width, 32 align, 64 charSpace, 128 lead.
// shapeOpt: u8 flags: 1 fill, 2 stroke, 4 color, 8 lw, 16 dash.
Bytes buildDescribedPdf(std::string_view json, const std::vector<std::span<const uint8_t>>& blobs);

// A laid-out table as the page module keeps it between laying it out and
// composing (little-endian): u32 rows, u32 columns, each row's height (f64;
// all the page module reads), then x, width, size, rowPad, lead (f64), each
// column's x and width (f64) and alignment (text), cellStart (u32 count and
// values), lineStart (the same), and the lines' text.
Bytes encodeTableLayout(const TableLayout& table);
// Checked throughout: malformed bytes raise std::invalid_argument.
TableLayout decodeTableLayout(std::span<const uint8_t> bytes);

}  // namespace orvane::pdf
