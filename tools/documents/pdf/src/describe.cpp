#include <cstring>
#include <nlohmann/json.hpp>

#include "orvane/pdf/compose.h"

namespace orvane::pdf {

namespace {

using nlohmann::json;
using Blobs = std::vector<std::span<const uint8_t>>;

// The drawing calls of one page (see compose.h); every read is checked.
class OpReader {
 public:
  explicit OpReader(std::span<const uint8_t> data) : data_(data) {}
  bool done() const { return at_ >= data_.size(); }
  uint8_t u8() { return *take(1); }
  uint32_t u32() {
    uint32_t v;
    std::memcpy(&v, take(4), 4);
    return v;
  }
  double f64() {
    double v;
    std::memcpy(&v, take(8), 8);
    return v;
  }
  std::string text() {
    uint32_t n = u32();
    return std::string(reinterpret_cast<const char*>(take(n)), n);
  }
  TextOpt textOpt() {
    TextOpt t;
    uint8_t f = u8();
    if (f & 1) t.size = f64();
    if (f & 2) t.font = text();
    if (f & 4) t.bold = u8() != 0;
    if (f & 8) t.color = text();
    if (f & 16) t.width = f64();
    if (f & 32) t.align = text();
    if (f & 64) t.charSpace = f64();
    if (f & 128) t.lead = f64();
    return t;
  }
  ShapeOpt shapeOpt() {
    ShapeOpt s;
    uint8_t f = u8();
    if (f & 1) s.fill = text();
    if (f & 2) s.stroke = text();
    if (f & 4) s.color = text();
    if (f & 8) s.lw = f64();
    if (f & 16) s.dash = f64();
    return s;
  }

 private:
  const uint8_t* take(uint64_t n) {
    if (at_ + n > data_.size()) throw std::invalid_argument("malformed drawing calls");
    const uint8_t* p = data_.data() + at_;
    at_ += n;
    return p;
  }
  std::span<const uint8_t> data_;
  uint64_t at_ = 0;
};

// A JSON number, with null (what a non-finite number becomes) as 0.
double num(const json& v) { return v.is_number() ? v.get<double>() : 0.0; }

std::string text(const json& o, const char* key, std::string fallback = "") {
  auto it = o.find(key);
  return it != o.end() && it->is_string() ? it->get<std::string>() : fallback;
}

std::span<const uint8_t> blob(const Blobs& blobs, const json& index) {
  if (!index.is_number_unsigned() || index.get<size_t>() >= blobs.size()) throw std::invalid_argument("bad blob index");
  return blobs[index.get<size_t>()];
}

Page describedPage(const json& d, const Blobs& blobs) {
  Page p(num(d.value("w", json(kA4[0]))), num(d.value("h", json(kA4[1]))));
  const json images = d.value("images", json::array());
  OpReader in(blob(blobs, d.value("ops", json())));
  while (!in.done()) {
    uint8_t kind = in.u8();
    switch (kind) {
      case 0:
        p.ops.push_back(in.text());
        break;
      case 1: {
        double x = in.f64(), y = in.f64();
        std::string s = in.text();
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
  for (const json& p : d.value("pages", json::array())) pages.push_back(describedPage(p, blobs));
  const json o = d.value("opts", json::object());
  BuildOpts opts;
  opts.title = text(o, "title");
  opts.author = text(o, "author");
  opts.subject = text(o, "subject");
  opts.pdfa3 = o.value("pdfa3", false) == true;
  opts.lang = text(o, "lang", opts.lang);
  if (o.contains("facturx") && o["facturx"].is_object())
    opts.facturx = std::pair{text(o["facturx"], "file"), text(o["facturx"], "profile")};
  if (o.contains("now") && o["now"].is_number()) opts.now = static_cast<std::time_t>(o["now"].get<double>());
  opts.id = text(o, "id");
  for (const json& a : o.value("attachments", json::array())) {
    auto bytes = blob(blobs, a.value("blob", json()));
    opts.attachments.push_back({text(a, "name"), Bytes(bytes.begin(), bytes.end()), text(a, "mime", "application/octet-stream"),
                                text(a, "desc"), text(a, "relationship", "Data")});
  }
  return buildPdf(pages, opts);
}

}  // namespace orvane::pdf
