#include <nlohmann/json.hpp>

#include "orvane/pdf/compose.h"

namespace orvane::pdf {

namespace {

using nlohmann::json;

// A JSON number, with null (what a non-finite number becomes) as 0.
double num(const json& v) { return v.is_number() ? v.get<double>() : 0.0; }

std::string text(const json& o, const char* key, std::string fallback = "") {
  auto it = o.find(key);
  return it != o.end() && it->is_string() ? it->get<std::string>() : fallback;
}

std::optional<double> optNum(const json& o, const char* key) {
  auto it = o.find(key);
  return it != o.end() && it->is_number() ? std::optional<double>(it->get<double>()) : std::nullopt;
}

TextOpt textOpt(const json& o) {
  TextOpt t;
  if (!o.is_object()) return t;
  t.size = optNum(o, "size").value_or(t.size);
  t.font = text(o, "font");
  t.bold = o.value("bold", false) == true;
  t.color = text(o, "color", t.color);
  t.width = optNum(o, "width");
  t.align = text(o, "align", t.align);
  t.charSpace = optNum(o, "charSpace");
  t.lead = optNum(o, "lead");
  return t;
}

ShapeOpt shapeOpt(const json& o) {
  ShapeOpt s;
  if (!o.is_object()) return s;
  s.fill = text(o, "fill");
  s.stroke = text(o, "stroke");
  s.color = text(o, "color");
  s.lw = optNum(o, "lw");
  s.dash = optNum(o, "dash");
  return s;
}

const json& at(const json& a, size_t i) {
  static const json kNull;
  return a.is_array() && i < a.size() ? a[i] : kNull;
}

std::span<const uint8_t> blob(const std::vector<std::span<const uint8_t>>& blobs, const json& index) {
  if (!index.is_number_unsigned() || index.get<size_t>() >= blobs.size()) throw std::invalid_argument("bad blob index");
  return blobs[index.get<size_t>()];
}

Page describedPage(const json& d, const std::vector<std::span<const uint8_t>>& blobs) {
  Page p(num(d.value("w", json(kA4[0]))), num(d.value("h", json(kA4[1]))));
  const json& images = d.contains("images") ? d["images"] : json::array();
  for (const json& op : d.value("ops", json::array())) {
    if (op.is_string()) {
      p.ops.push_back(op.get<std::string>());
      continue;
    }
    std::string kind = at(op, 0).is_string() ? at(op, 0).get<std::string>() : "";
    auto n = [&](size_t i) { return num(at(op, i)); };
    if (kind == "text") {
      p.text(n(1), n(2), at(op, 3).is_string() ? at(op, 3).get<std::string>() : "", textOpt(at(op, 4)));
    } else if (kind == "rect") {
      p.rect(n(1), n(2), n(3), n(4), shapeOpt(at(op, 5)));
    } else if (kind == "line") {
      p.line(n(1), n(2), n(3), n(4), shapeOpt(at(op, 5)));
    } else if (kind == "path") {
      std::vector<std::pair<double, double>> points;
      if (at(op, 1).is_array())
        for (const json& pt : at(op, 1)) points.emplace_back(num(at(pt, 0)), num(at(pt, 1)));
      p.path(points, shapeOpt(at(op, 2)));
    } else if (kind == "roundRect") {
      p.roundRect(n(1), n(2), n(3), n(4), n(5), shapeOpt(at(op, 6)));
    } else if (kind == "image") {
      const json& img = at(images, static_cast<size_t>(n(1)));
      if (!img.is_object()) throw std::invalid_argument("bad image index");
      auto bytes = blob(blobs, img.value("blob", json()));
      p.imageJpeg(Bytes(bytes.begin(), bytes.end()), static_cast<int>(num(img.value("pixelWidth", json()))),
                  static_cast<int>(num(img.value("pixelHeight", json()))), n(2), n(3), n(4), n(5));
    } else {
      throw std::invalid_argument("unknown drawing operation");
    }
  }
  return p;
}

}  // namespace

Bytes buildDescribedPdf(std::string_view text_, const std::vector<std::span<const uint8_t>>& blobs) {
  json d = json::parse(text_);
  std::vector<Page> pages;
  for (const json& p : d.value("pages", json::array())) pages.push_back(describedPage(p, blobs));
  const json& o = d.contains("opts") && d["opts"].is_object() ? d["opts"] : json::object();
  BuildOpts opts;
  opts.title = text(o, "title");
  opts.author = text(o, "author");
  opts.subject = text(o, "subject");
  opts.pdfa3 = o.value("pdfa3", false) == true;
  opts.lang = text(o, "lang", opts.lang);
  if (o.contains("facturx") && o["facturx"].is_object())
    opts.facturx = std::pair{text(o["facturx"], "file"), text(o["facturx"], "profile")};
  if (auto now = optNum(o, "now")) opts.now = static_cast<std::time_t>(*now);
  opts.id = text(o, "id");
  for (const json& a : o.value("attachments", json::array())) {
    auto bytes = blob(blobs, a.value("blob", json()));
    opts.attachments.push_back({text(a, "name"), Bytes(bytes.begin(), bytes.end()), text(a, "mime", "application/octet-stream"),
                                text(a, "desc"), text(a, "relationship", "Data")});
  }
  return buildPdf(pages, opts);
}

}  // namespace orvane::pdf
