// The PDF engine's exports in the documents module, called by _pdfkit and
// _pdfpage. Loaded documents and open builds live behind numeric handles
// until they are freed; a build keeps the documents it copies from alive.
//
// Binary results that carry a JSON header are frames (wasm_boundary.h): the
// JSON as counted bytes, then the bytes it points into, up to the end.
#include <memory>
#include <nlohmann/json.hpp>

#include "orvane/common/text_codec.h"
#include "orvane/common/wasm_boundary.h"
#include "orvane/pdf/builder.h"
#include "orvane/pdf/compose.h"
#include "orvane/pdf/images.h"
#include "orvane/pdf/text.h"

using orvane::engine::dump;
using orvane::engine::FrameReader;
using orvane::engine::framed;
using orvane::engine::FrameWriter;
using orvane::engine::guarded;
using orvane::engine::HandleTable;
using orvane::engine::Options;
using orvane::engine::parseJson;
using orvane::engine::view;
using nlohmann::json;
namespace pdf = orvane::pdf;

namespace {

HandleTable<std::shared_ptr<pdf::PdfDoc>>& docs() {
  static HandleTable<std::shared_ptr<pdf::PdfDoc>> all;
  return all;
}

struct OpenBuildHandle {
  std::vector<std::shared_ptr<pdf::PdfDoc>> sources;
  pdf::OpenBuild build;
};
HandleTable<std::unique_ptr<OpenBuildHandle>>& builds() {
  static HandleTable<std::unique_ptr<OpenBuildHandle>> all;
  return all;
}

// The pages of a plan, [[docHandle, pageIndex]...], as build entries.
std::unique_ptr<OpenBuildHandle> openPlan(const json& plan) {
  auto h = std::make_unique<OpenBuildHandle>();
  std::vector<pdf::BuildEntry> entries;
  for (const auto& p : plan) {
    const auto& doc = docs().at(p.at(0).get<uint32_t>());
    auto index = p.at(1).get<size_t>();
    if (index >= doc->pages().size()) throw std::invalid_argument("page out of range");
    h->sources.push_back(doc);
    entries.push_back({doc.get(), index, std::nullopt});
  }
  h->build = pdf::openBuild(entries);
  return h;
}

// The information dictionary's text entries of a request's "info".
std::vector<std::pair<std::string, std::string>> infoOf(const json& j) {
  std::vector<std::pair<std::string, std::string>> info;
  for (const auto& [k, v] : Options(j).object("info").json().items()) info.emplace_back(k, v.get<std::string>());
  return info;
}

// The file of an open build with `refs` as its pages, framed after its report.
std::vector<uint8_t> assembled(pdf::OpenBuild& ob, const std::vector<pdf::Ref>& refs, const json& j) {
  pdf::Bytes file = pdf::assemble(*ob.builder, refs, infoOf(j), Options(j).text("id"));
  return framed(pdf::bilanStructure(ob.builder->report, true), file.size()).raw(file).take();
}

// A value of an overlay's resources: a string is a name, { "$str": text } a
// string, an object a dictionary.
pdf::Value pdfValue(const json& j, int depth = 0) {
  if (depth > pdf::kMaxNesting) return pdf::Value();
  if (j.is_boolean()) return pdf::Value(j.get<bool>());
  if (j.is_number()) return pdf::Value(j.get<double>());
  if (j.is_string()) return pdf::name(j.get<std::string>());
  if (j.is_array()) {
    auto a = pdf::newArray();
    for (const json& e : j) a->push_back(pdfValue(e, depth + 1));
    return pdf::Value(a);
  }
  if (j.is_object()) {
    if (j.size() == 1 && j.contains("$str") && j["$str"].is_string())
      return pdf::Value(pdf::PStr::fromText(j["$str"].get<std::string>()));
    auto d = pdf::newDict();
    for (const auto& [k, v] : j.items()) d->set(k, pdfValue(v, depth + 1));
    return pdf::Value(d);
  }
  return pdf::Value();
}

}  // namespace

// { handle, pages: [...], recovered, encrypted }
// { handle, recovered, encrypted } framed before each page's size as nine
// f64: w, h, rawW, rawH, rot, box (four); numbers, not JSON, since a file
// of thousands of pages would spend as long in parsing them as in loading.
ORVANE_EXPORT OrvaneResult* orvane_pdf_load(const uint8_t* data, uint32_t length) {
  return guarded([&] {
    auto bytes = view(data, length);
    std::shared_ptr<pdf::PdfDoc> doc = pdf::PdfDoc::load(pdf::Bytes(bytes.begin(), bytes.end()));
    const uint32_t h = orvane::engine::nextHandle();
    auto out = framed(dump({{"handle", h}, {"recovered", doc->recovered}, {"encrypted", doc->encrypted}}),
                      doc->pages().size() * 9 * sizeof(double));
    for (const pdf::PageRec& p : doc->pages()) {
      pdf::PageSize size = doc->pageSize(p);
      auto plain = [](double v) { return v == 0 ? 0.0 : v; };  // no -0, as the JSON of `orvane-cli pdf info`
      const double fields[9] = {plain(size.w),      plain(size.h),      plain(size.rawW),   plain(size.rawH),
                                static_cast<double>(size.rot), plain(size.box[0]), plain(size.box[1]),
                                plain(size.box[2]), plain(size.box[3])};
      for (double field : fields) out.f64(field);
    }
    docs().put(h, std::move(doc));
    return out.take();
  });
}

ORVANE_EXPORT OrvaneResult* orvane_pdf_free(uint32_t handle) {
  return guarded([&] {
    docs().release(handle);
    builds().release(handle);
    return std::string();
  });
}

ORVANE_EXPORT OrvaneResult* orvane_pdf_text(uint32_t handle, uint32_t page) {
  return guarded([&] {
    pdf::PdfDoc& doc = *docs().at(handle);
    return pdf::extractPageText(doc, doc.pages().at(page));
  });
}

// The images of a page, framed: [{ name, refNum, width, height, codec,
// rgba, offset, length, error }] then their bytes. `rgba`: the bytes are
// width × height × 4 pixels; otherwise, with codec DCTDecode, the JPEG as
// stored; with another codec or an unsupported colour space, no bytes.
ORVANE_EXPORT OrvaneResult* orvane_pdf_images(uint32_t handle, uint32_t page) {
  return guarded([&] {
    pdf::PdfDoc& doc = *docs().at(handle);
    json list = json::array();
    std::vector<pdf::Bytes> pieces;
    size_t offset = 0;
    for (const pdf::PageImageRef& img : pdf::collectImages(doc, doc.pages().at(page))) {
      json e = {{"name", img.name}, {"refNum", img.refNum ? json(*img.refNum) : json()}, {"codec", ""},
                {"rgba", false}, {"offset", offset}, {"length", 0}};
      const pdf::Dict& d = *img.stream->dict;
      for (auto [key, abbrev] : {std::pair{"width", "Width"}, {"height", "Height"}}) {
        pdf::Value v = doc.resolve(d.get(abbrev));
        e[key] = v.isNum() ? v.num() : 0;
      }
      pdf::Bytes bytes;
      try {
        pdf::Decoded decoded = doc.decodeStream(*img.stream);
        e["codec"] = decoded.codec;
        if (decoded.codec == "DCTDecode" || decoded.codec == "DCT") {
          bytes = std::move(decoded.data);
        } else if (decoded.codec.empty()) {
          if (auto rgba = pdf::samplesToRgba(doc, *img.stream, decoded.data)) {
            e["rgba"] = true;
            e["width"] = rgba->width;
            e["height"] = rgba->height;
            bytes = std::move(rgba->data);
          }
        }
      } catch (const orvane::EngineError& err) {
        e["error"] = err.what();
      }
      e["length"] = bytes.size();
      offset += bytes.size();
      list.push_back(std::move(e));
      pieces.push_back(std::move(bytes));
    }
    auto out = framed(dump(list), offset);
    for (const auto& p : pieces) out.raw(p);
    return out.take();
  });
}

// plan: { "pages": [[handle, pageIndex]...], "info": { key: text }, "id" }.
// Result: the report JSON framed before the file.
ORVANE_EXPORT OrvaneResult* orvane_pdf_assemble(const uint8_t* plan, uint32_t length) {
  return guarded([&] {
    json j = parseJson(plan, length);
    auto h = openPlan(j.at("pages"));
    return assembled(h->build, h->build.refs, j);
  });
}

// `request`, a frame: u32 count of groups, each as a u32 count and its
// zero-based page indexes (u32), then each group's file identifier as 16
// bytes; `info`: { info: { key: text } }. One file per group of the
// document's pages, in one call. Framed: [{ offset, length, report }] then
// the files' bytes. Binary rather than JSON: splitting a long file into
// single pages sends thousands of groups.
ORVANE_EXPORT OrvaneResult* orvane_pdf_split(uint32_t handle, const uint8_t* request, uint32_t requestLength,
                                             const uint8_t* info, uint32_t infoLength) {
  return guarded([&] {
    pdf::PdfDoc& doc = *docs().at(handle);
    FrameReader in(request, requestLength);
    // Every count is checked against the bytes left before anything is reserved.
    auto count = [&](uint64_t bytesEach) {
      uint32_t n = in.u32();
      if (n > in.remaining() / bytesEach) throw orvane::MalformedFrame();
      return n;
    };
    std::vector<std::vector<size_t>> groups(count(4 + 16));
    for (auto& group : groups) {
      group.resize(count(4));
      for (size_t& page : group) page = in.u32();
    }
    std::vector<std::string> ids;
    ids.reserve(groups.size());
    for (size_t g = 0; g < groups.size(); ++g) ids.push_back(orvane::toHex(in.raw(16)));
    if (!in.done()) throw orvane::MalformedFrame();
    std::vector<pdf::SplitFile> files = pdf::split(doc, groups, infoOf(parseJson(info, infoLength)), ids);
    // The header written as text: each report is JSON already.
    std::string header = "[";
    size_t offset = 0;
    for (const pdf::SplitFile& f : files) {
      if (header.size() > 1) header += ',';
      header += "{\"offset\":" + std::to_string(offset) + ",\"length\":" + std::to_string(f.bytes.size()) +
                ",\"report\":" + pdf::bilanStructure(f.report, true) + "}";
      offset += f.bytes.size();
    }
    header += ']';
    auto out = framed(header, offset);
    for (const pdf::SplitFile& f : files) out.raw(f.bytes);
    return out.take();
  });
}

// plan: [[handle, pageIndex]...]; returns the open build's handle as text.
ORVANE_EXPORT OrvaneResult* orvane_pdf_open_build(const uint8_t* plan, uint32_t length) {
  return guarded([&] {
    return std::to_string(builds().add(openPlan(parseJson(plan, length))));
  });
}

// { page (index in the build), content, extra: { category: { alias: value } }, below }
ORVANE_EXPORT OrvaneResult* orvane_pdf_build_overlay(uint32_t handle, const uint8_t* args, uint32_t length) {
  return guarded([&] {
    OpenBuildHandle& h = *builds().at(handle);
    json j = parseJson(args, length);
    Options o(j);
    std::vector<std::pair<std::string, std::vector<std::pair<std::string, pdf::Value>>>> extra;
    for (const auto& [category, aliases] : o.object("extra").json().items()) {
      extra.emplace_back(category, std::vector<std::pair<std::string, pdf::Value>>{});
      for (const auto& [alias, value] : aliases.items()) extra.back().second.emplace_back(alias, pdfValue(value));
    }
    pdf::overlay(*h.build.builder, h.build.refs.at(j.at("page").get<size_t>()), o.text("content"), extra,
                 o.flag("below"));
    return std::string();
  });
}

// { order: [index in the build...] (default: all, in order), info, id }.
// The build is spent: its handle is released whatever happens.
ORVANE_EXPORT OrvaneResult* orvane_pdf_build_assemble(uint32_t handle, const uint8_t* args, uint32_t length) {
  return guarded([&] {
    std::unique_ptr<OpenBuildHandle> spent = builds().take(handle);
    pdf::OpenBuild& ob = spent->build;
    json j = parseJson(args, length);
    std::vector<pdf::Ref> refs = ob.refs;
    if (Options(j).has("order")) {
      refs.clear();
      for (const auto& i : j["order"]) refs.push_back(ob.refs.at(i.get<size_t>()));
    }
    return assembled(ob, refs, j);
  });
}

// JSON framed before the composed file's blobs: see buildDescribedPdf;
// "blobs" lists the byte length of each piece, in order.
ORVANE_EXPORT OrvaneResult* orvane_pdf_compose(const uint8_t* frame, uint32_t length) {
  return guarded([&] {
    FrameReader in(frame, length);
    std::string_view text = in.text();
    std::vector<std::span<const uint8_t>> blobs;
    json description = json::parse(text);
    for (const auto& size : Options(description).list("blobs")) blobs.push_back(in.raw(size.get<uint64_t>()));
    return pdf::buildDescribedPdf(text, blobs);
  });
}

// Line breaking of one text. options: { size, lead, font, bold, width }
// → the JSON { size, lead, font, bold }, a line feed, then the lines joined
// by line feeds (a line never holds one).
ORVANE_EXPORT OrvaneResult* orvane_pdf_split_lines(const uint8_t* options, uint32_t optionsLength, const uint8_t* text,
                                                   uint32_t textLength) {
  return guarded([&] {
    json j = parseJson(options, optionsLength);
    Options o(j);
    pdf::TextOpt opt;
    opt.size = o.number("size", opt.size);
    if (auto lead = o.optionalNumber("lead")) opt.lead = *lead;
    opt.font = o.text("font", opt.font);
    opt.bold = o.flag("bold");
    const double width = o.number("width", 0);
    pdf::SplitLines sl = pdf::splitLines(view(text, textLength), width, opt);
    std::string out = dump({{"size", sl.size}, {"lead", sl.lead}, {"font", sl.font}, {"bold", sl.bold}});
    for (const std::string& line : sl.lines) {
      out += '\n';
      out += line;
    }
    return out;
  });
}

// A table's cells broken into lines once (see layoutTable and
// encodeTableLayout). options: { x, width, size, rowPad, columns: [{ x, w,
// align }] }; cells: row by row, each a u32 byte length and its UTF-8.
// → the encoded layout, which the page module keeps for composing.
ORVANE_EXPORT OrvaneResult* orvane_pdf_layout_table(const uint8_t* options, uint32_t optionsLength, const uint8_t* cells,
                                                    uint32_t cellsLength) {
  return guarded([&] {
    json j = parseJson(options, optionsLength);
    Options o(j);
    pdf::TableLayout geometry;
    geometry.x = o.number("x", 40);
    geometry.width = o.number("width", 515);
    geometry.size = o.number("size", 9.5);
    geometry.rowPad = o.number("rowPad", 6);
    for (const json& c : o.list("columns")) {
      if (!c.is_object()) throw std::invalid_argument("malformed table columns");
      Options column(c);
      geometry.columnX.push_back(column.number("x", 0));
      geometry.columnW.push_back(column.number("w", 0));
      geometry.align.push_back(column.text("align", "left"));
    }
    std::vector<std::string_view> texts;
    for (FrameReader in(cells, cellsLength); !in.done();) texts.push_back(in.text());
    return pdf::encodeTableLayout(pdf::layoutTable(std::move(geometry), texts));
  });
}

ORVANE_EXPORT OrvaneResult* orvane_pdf_parse_ranges(const uint8_t* spec, uint32_t length, uint32_t total) {
  return guarded([&] { return dump(pdf::parseRanges(view(spec, length), total)); });
}

ORVANE_EXPORT OrvaneResult* orvane_pdf_base_name(const uint8_t* name, uint32_t length) {
  return guarded([&] { return pdf::baseName(view(name, length)); });
}

ORVANE_EXPORT OrvaneResult* orvane_pdf_win_ansi(const uint8_t* text, uint32_t length) {
  return guarded([&] { return pdf::winAnsiBytes(view(text, length)); });
}

// { fits, width }
ORVANE_EXPORT OrvaneResult* orvane_pdf_measure(const uint8_t* text, uint32_t length, double size, uint32_t bold) {
  return guarded([&] {
    auto t = view(text, length);
    return dump({{"fits", pdf::fitsWinAnsi(t)}, {"width", pdf::textWidth(t, size, bold != 0)}});
  });
}
