#include <algorithm>
#include <cstring>
#include <map>
#include <nlohmann/json.hpp>

#include "orvane/common/frame.h"
#include "orvane/pdf/builder.h"
#include "orvane/pdf/compose.h"

namespace orvane::pdf {

namespace {

using nlohmann::json;
using Blobs = std::vector<std::span<const uint8_t>>;

// The drawing calls of one page (see compose.h): a frame, every read checked.
class OpReader : public FrameReader {
 public:
  using FrameReader::FrameReader;
  std::string string() { return std::string(text()); }
  TextOpt textOpt() {
    TextOpt t;
    uint8_t f = u8();
    if (f & 1) t.size = f64();
    if (f & 2) t.font = string();
    if (f & 4) t.bold = u8() != 0;
    if (f & 8) t.color = string();
    if (f & 16) t.width = f64();
    if (f & 32) t.align = string();
    if (f & 64) t.charSpace = f64();
    if (f & 128) t.lead = f64();
    return t;
  }
  ShapeOpt shapeOpt() {
    ShapeOpt s;
    uint8_t f = u8();
    if (f & 1) s.fill = string();
    if (f & 2) s.stroke = string();
    if (f & 4) s.color = string();
    if (f & 8) s.lw = f64();
    if (f & 16) s.dash = f64();
    return s;
  }
};

// A JSON number, with null (what a non-finite number becomes) as 0.
double num(const json& v) { return v.is_number() ? v.get<double>() : 0.0; }

// A value of another type counts as absent: a title of 5 gives the fallback.
std::string text(const json& o, const char* key, std::string fallback = "") {
  auto it = o.find(key);
  return it != o.end() && it->is_string() ? it->get<std::string>() : fallback;
}

// The parser stores non-negative integers as unsigned, so -1, 1.0 and the null passed for an
// absent key are all refused. The result borrows the caller's bytes.
std::span<const uint8_t> blob(const Blobs& blobs, const json& index) {
  if (!index.is_number_unsigned() || index.get<size_t>() >= blobs.size()) throw std::invalid_argument("bad blob index");
  return blobs[index.get<size_t>()];
}

// Each laid-out table the pages draw rows of, decoded once.
using Tables = std::map<size_t, TableLayout>;

Page describedPage(const json& d, double width, double height, const Blobs& blobs, Tables& tables) {
  Page p(width, height);
  const json images = d.value("images", json::array());
  OpReader in(blob(blobs, d.value("ops", json())));
  while (!in.done()) {
    uint8_t kind = in.u8();
    switch (kind) {
      case 0:
        p.write(in.text());
        break;
      case 1: {
        double x = in.f64(), y = in.f64();
        std::string s = in.string();
        p.text(x, y, s, in.textOpt());
        break;
      }
      case 2:
      case 3: {
        double a = in.f64(), b = in.f64(), c = in.f64(), e = in.f64();
        if (kind == 2) p.rect(a, b, c, e, in.shapeOpt());
        else p.line(a, b, c, e, in.shapeOpt());
        break;
      }
      case 4: {
        uint32_t n = in.u32();
        std::vector<std::pair<double, double>> points;
        for (uint32_t i = 0; i < n; ++i) {
          double x = in.f64();
          points.emplace_back(x, in.f64());
        }
        p.path(points, in.shapeOpt());
        break;
      }
      case 5: {
        double x = in.f64(), y = in.f64(), w = in.f64(), h = in.f64(), r = in.f64();
        p.roundRect(x, y, w, h, r, in.shapeOpt());
        break;
      }
      case 6: {
        uint32_t index = in.u32();
        if (index >= images.size() || !images[index].is_object()) throw std::invalid_argument("bad image index");
        const json& img = images[index];
        auto bytes = blob(blobs, img.value("blob", json()));
        double x = in.f64(), y = in.f64(), w = in.f64(), h = in.f64();
        p.imageJpeg(Bytes(bytes.begin(), bytes.end()), static_cast<int>(num(img.value("pixelWidth", json()))),
                    static_cast<int>(num(img.value("pixelHeight", json()))), x, y, w, h);
        break;
      }
      case 7: {
        uint32_t index = in.u32(), from = in.u32(), to = in.u32();
        double y = in.f64();
        auto it = tables.find(index);
        if (it == tables.end()) {
          if (index >= blobs.size()) throw std::invalid_argument("bad blob index");
          it = tables.emplace(index, decodeTableLayout(blobs[index])).first;
        }
        if (from > to || to > it->second.heights.size()) throw std::invalid_argument("bad table rows");
        p.tableRows(it->second, from, to, y);
        break;
      }
      default:
        throw std::invalid_argument("unknown drawing call");
    }
  }
  return p;
}

}  // namespace

Bytes buildDescribedPdf(std::string_view description, const Blobs& blobs) {
  json d = json::parse(description);
  std::vector<Page> pages;
  Tables tables;
  const json described = d.value("pages", json::array());
  const auto sizes = blob(blobs, d.value("sizes", json()));
  if (sizes.size() != 16 * described.size()) throw std::invalid_argument("bad page sizes");
  for (size_t i = 0; i < described.size(); ++i) {
    double wh[2];
    std::memcpy(wh, sizes.data() + 16 * i, 16);
    pages.push_back(describedPage(described[i], wh[0], wh[1], blobs, tables));
  }
  const json o = d.value("opts", json::object());
  BuildOpts opts;
  opts.title = text(o, "title");
  opts.author = text(o, "author");
  opts.subject = text(o, "subject");
  opts.pdfa3 = o.value("pdfa3", false) == true;
  opts.lang = text(o, "lang", opts.lang);
  if (o.contains("facturx") && o["facturx"].is_object())
    opts.facturx = std::pair{text(o["facturx"], "file"), text(o["facturx"], "profile")};
  if (o.contains("now")) {
    // Checked before the conversion: a double out of the time's range has no conversion.
    double now = o["now"].is_number() ? o["now"].get<double>() : -1;
    if (!(now >= 0 && now <= static_cast<double>(kLatestTime)))
      throw std::invalid_argument("the time of writing must be a number of seconds from 1970 to 9999");
    opts.now = static_cast<int64_t>(now);
  }
  opts.id = text(o, "id");
  for (const json& a : o.value("attachments", json::array())) {
    auto bytes = blob(blobs, a.value("blob", json()));
    opts.attachments.push_back({text(a, "name"), Bytes(bytes.begin(), bytes.end()), text(a, "mime", "application/octet-stream"),
                                text(a, "desc"), text(a, "relationship", "Data")});
  }
  return buildPdf(pages, opts);
}

namespace {

// A u32 count, then the values as raw u32s.
void u32s(FrameWriter& w, const std::vector<uint32_t>& values) {
  w.u32(values.size());
  w.raw({reinterpret_cast<const uint8_t*>(values.data()), 4 * values.size()});
}

// `count` offsets as u32s writes them, starting at 0 and never decreasing.
std::vector<uint32_t> offsets(OpReader& in, uint64_t count) {
  if (in.u32() != count) throw std::invalid_argument("malformed table layout");
  auto raw = in.raw(4 * count);
  std::vector<uint32_t> values(count);
  std::memcpy(values.data(), raw.data(), raw.size());
  if (values.front() != 0 || !std::is_sorted(values.begin(), values.end()))
    throw std::invalid_argument("malformed table layout");
  return values;
}

}  // namespace

Bytes encodeTableLayout(const TableLayout& t) {
  FrameWriter w;
  w.u32(t.heights.size());
  w.u32(t.columnX.size());
  for (double h : t.heights) w.f64(h);
  for (double v : {t.x, t.width, t.size, t.rowPad, t.lead}) w.f64(v);
  for (size_t i = 0; i < t.columnX.size(); ++i) {
    w.f64(t.columnX[i]);
    w.f64(t.columnW[i]);
    w.bytes(t.align[i]);
  }
  u32s(w, t.cellStart);
  u32s(w, t.lineStart);
  w.bytes(t.text);
  return w.take();
}

TableLayout decodeTableLayout(std::span<const uint8_t> bytes) {
  OpReader in(bytes);
  TableLayout t;
  const uint64_t rows = in.u32(), columns = in.u32();
  // Each row takes 8 bytes and each cell 4: counts the bytes cannot hold are refused before anything is reserved.
  if (columns == 0 || rows * 8 > bytes.size() || rows * columns * 4 > bytes.size())
    throw std::invalid_argument("malformed table layout");
  for (uint64_t r = 0; r < rows; ++r) t.heights.push_back(in.f64());
  t.x = in.f64();
  t.width = in.f64();
  t.size = in.f64();
  t.rowPad = in.f64();
  t.lead = in.f64();
  for (uint64_t i = 0; i < columns; ++i) {
    t.columnX.push_back(in.f64());
    t.columnW.push_back(in.f64());
    t.align.push_back(in.string());
  }
  // cellStart ends at the number of lines, lineStart at the text's length.
  t.cellStart = offsets(in, rows * columns + 1);
  t.lineStart = offsets(in, uint64_t{t.cellStart.back()} + 1);
  t.text = in.text();
  if (t.lineStart.back() != t.text.size()) throw std::invalid_argument("malformed table layout");
  if (!in.done()) throw std::invalid_argument("malformed table layout");
  return t;
}

}  // namespace orvane::pdf
