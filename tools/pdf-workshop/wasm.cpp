// The PDF workshop's exports (/engines/pdf-workshop.mjs), called by
// _atelier-pdf and its worker jobs. Loaded documents, open exports and
// image extractions live behind numeric handles until they are freed; an
// open export or extraction keeps the documents it reads from alive.
//
// A plan crosses as JSON: { sources: [document handle ...], pages:
// [[source, page, rot] ...] }, sources indexing that list. Binary results
// that carry a JSON header are frames: the JSON as counted bytes, then the
// bytes it points into, up to the end.
#include <memory>
#include <nlohmann/json.hpp>

#include "orvane/common/wasm_boundary.h"
#include "orvane/common/zip.h"
#include "orvane/pdfworkshop/raster.h"
#include "orvane/pdfworkshop/workshop.h"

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
namespace ws = orvane::pdfworkshop;

namespace {

using DocP = std::shared_ptr<pdf::PdfDoc>;

HandleTable<DocP>& docs() {
  static HandleTable<DocP> all;
  return all;
}

// The documents a plan reads from, kept alive with what uses them.
struct Sources {
  std::vector<DocP> held;
  std::vector<pdf::PdfDoc*> raw;
};

Sources sourcesOf(const json& request) {
  Sources s;
  for (const json& h : Options(request).list("sources")) {
    s.held.push_back(docs().at(h.get<uint32_t>()));
    s.raw.push_back(s.held.back().get());
  }
  return s;
}

struct OpenExport {
  Sources sources;
  std::unique_ptr<ws::WorkshopBuild> build;
};
HandleTable<std::unique_ptr<OpenExport>>& exports() {
  static HandleTable<std::unique_ptr<OpenExport>> all;
  return all;
}

struct OpenImages {
  std::vector<DocP> held;
  ws::ImageExtraction extraction;
};
HandleTable<std::unique_ptr<OpenImages>>& imageRuns() {
  static HandleTable<std::unique_ptr<OpenImages>> all;
  return all;
}

HandleTable<std::unique_ptr<ws::PictureDocument>>& pictureDocs() {
  static HandleTable<std::unique_ptr<ws::PictureDocument>> all;
  return all;
}

struct OpenSearchable {
  DocP held;
  std::unique_ptr<ws::SearchableCopy> copy;
};
HandleTable<std::unique_ptr<OpenSearchable>>& searchables() {
  static HandleTable<std::unique_ptr<OpenSearchable>> all;
  return all;
}

// A finished file framed after { report, avertissements }.
std::vector<uint8_t> finished(const ws::Finished& f, const std::vector<std::string>& warnings) {
  std::string header = "{\"report\":" + pdf::bilanStructure(f.report, true) + ",\"avertissements\":" + dump(warnings) + "}";
  return framed(header, f.bytes.size()).raw(f.bytes).take();
}

json treatmentsOf(const json& j) { return j.contains("treatments") ? j["treatments"] : json::object(); }

}  // namespace

// (bytes, name) → { handle, recovered } framed before each page's size as
// nine f64: w, h, rawW, rawH, rot, box (four). A file without pages is
// refused with the workshop's sentence naming it.
ORVANE_EXPORT OrvaneResult* orvane_pdfws_load(const uint8_t* data, uint32_t length, const uint8_t* name,
                                              uint32_t nameLength) {
  return guarded([&] {
    auto bytes = view(data, length);
    DocP doc = pdf::PdfDoc::load(pdf::Bytes(bytes.begin(), bytes.end()));
    if (doc->pages().empty()) throw ws::atelierError("atelierDocumentEmpty", {{"name", std::string(view(name, nameLength))}});
    const uint32_t h = orvane::engine::nextHandle();
    auto out = framed(dump({{"handle", h}, {"recovered", doc->recovered}}), doc->pages().size() * 9 * sizeof(double));
    for (const pdf::PageRec& p : doc->pages()) {
      pdf::PageSize s = doc->pageSize(p);
      for (double v : {s.w, s.h, s.rawW, s.rawH, static_cast<double>(s.rot), s.box[0], s.box[1], s.box[2], s.box[3]})
        out.f64(v == 0 ? 0.0 : v);
    }
    docs().put(h, std::move(doc));
    return out.take();
  });
}

ORVANE_EXPORT OrvaneResult* orvane_pdfws_free(uint32_t handle) {
  return guarded([&] {
    docs().release(handle);
    exports().release(handle);
    imageRuns().release(handle);
    pictureDocs().release(handle);
    searchables().release(handle);
    return std::string();
  });
}

// { code, params }: always the workshop's error of that code, so that the
// sentences of the plan's own checks (made in JS) live in the one table.
ORVANE_EXPORT OrvaneResult* orvane_pdfws_fail(const uint8_t* request, uint32_t length) {
  return guarded([&]() -> std::string {
    json j = parseJson(request, length);
    throw ws::atelierError(Options(j).text("code"), Options(j).has("params") ? j["params"] : json::object());
  });
}

// { sources } → the form fields of every source.
ORVANE_EXPORT OrvaneResult* orvane_pdfws_fields(const uint8_t* request, uint32_t length) {
  return guarded([&] { return dump(ws::fieldsJson(ws::listFields(sourcesOf(parseJson(request, length)).raw))); });
}

// A whole export in one call: { sources, pages, treatments, titre, today, id }.
ORVANE_EXPORT OrvaneResult* orvane_pdfws_build(const uint8_t* request, uint32_t length) {
  return guarded([&] {
    json j = parseJson(request, length);
    Sources s = sourcesOf(j);
    ws::Plan plan = ws::planOf(s.raw, j.at("pages"));
    json t = treatmentsOf(j);
    if (t.contains("compression") && !t["compression"].is_null()) throw ws::atelierError("atelierCompressionSeparate");
    ws::WorkshopBuild build(plan, Options(j).text("titre"), t.contains("metadonnees") ? t["metadonnees"] : json());
    build.applyTreatments(t, Options(j).text("today"));
    return finished(build.finish(Options(j).text("id")), build.warnings);
  });
}

// An export opened for compression: the same request; → { handle, avertissements }.
ORVANE_EXPORT OrvaneResult* orvane_pdfws_export_open(const uint8_t* request, uint32_t length) {
  return guarded([&] {
    json j = parseJson(request, length);
    auto e = std::make_unique<OpenExport>();
    e->sources = sourcesOf(j);
    json t = treatmentsOf(j);
    e->build = std::make_unique<ws::WorkshopBuild>(ws::planOf(e->sources.raw, j.at("pages")), Options(j).text("titre"),
                                                   t.contains("metadonnees") ? t["metadonnees"] : json());
    e->build->applyTreatments(t, Options(j).text("today"));
    json warnings = e->build->warnings;
    return dump({{"handle", exports().add(std::move(e))}, {"avertissements", warnings}});
  });
}

// → { streams, kept, candidates: [{ object, width, height, length }] }.
ORVANE_EXPORT OrvaneResult* orvane_pdfws_export_compress(uint32_t handle) {
  return guarded([&] {
    ws::WorkshopBuild& b = *exports().at(handle)->build;
    size_t streams = b.compressStreams();
    json list = json::array();
    for (const ws::JpegCandidate& c : b.jpegCandidates())
      list.push_back({{"object", c.object}, {"width", c.width}, {"height", c.height}});
    return dump({{"streams", streams}, {"kept", b.keptImages}, {"candidates", list}});
  });
}

ORVANE_EXPORT OrvaneResult* orvane_pdfws_export_jpeg(uint32_t handle, uint32_t object) {
  return guarded([&] { return exports().at(handle)->build->jpegBytes(object); });
}

// → "1" when the re-encoded picture took the old one's place (it is smaller), else "0".
ORVANE_EXPORT OrvaneResult* orvane_pdfws_export_swap(uint32_t handle, uint32_t object, uint32_t width, uint32_t height,
                                                     const uint8_t* jpeg, uint32_t length) {
  return guarded([&] {
    auto bytes = view(jpeg, length);
    bool taken = exports().at(handle)->build->replaceJpeg(object, pdf::Bytes(bytes.begin(), bytes.end()),
                                                          static_cast<int>(width), static_cast<int>(height));
    return std::string(taken ? "1" : "0");
  });
}

// { id } → the file framed after its report; the export is spent.
ORVANE_EXPORT OrvaneResult* orvane_pdfws_export_finish(uint32_t handle, const uint8_t* request, uint32_t length) {
  return guarded([&] {
    std::unique_ptr<OpenExport> spent = exports().take(handle);
    json j = parseJson(request, length);
    return finished(spent->build->finish(Options(j).text("id")), spent->build->warnings);
  });
}

// { groups: [{ label, pages }], count } → the groups' labels and valid plan
// indexes, or the split's refusal, before anything is built.
ORVANE_EXPORT OrvaneResult* orvane_pdfws_groups(const uint8_t* request, uint32_t length) {
  return guarded([&] {
    json j = parseJson(request, length);
    json out = json::array();
    for (const ws::Group& g : ws::checkGroups(j.contains("groups") ? j["groups"] : json(), Options(j).number("count", 0)))
      out.push_back({{"label", g.label}, {"pages", g.positions}, {"name", ws::groupFileName(Options(j).text("titre"), g.label)}});
    return dump(out);
  });
}

// One split file: { sources, pages (the group's), titre (with the label), metadonnees, id }.
ORVANE_EXPORT OrvaneResult* orvane_pdfws_group(const uint8_t* request, uint32_t length) {
  return guarded([&] {
    json j = parseJson(request, length);
    Sources s = sourcesOf(j);
    ws::WorkshopBuild build(ws::planOf(s.raw, j.at("pages")), Options(j).text("titre"),
                            j.contains("metadonnees") ? j["metadonnees"] : json());
    return finished(build.finish(Options(j).text("id")), build.warnings);
  });
}

// Whole-page redaction: { sources, pages, titre, id } → the file.
ORVANE_EXPORT OrvaneResult* orvane_pdfws_redact_pages(const uint8_t* request, uint32_t length) {
  return guarded([&] {
    json j = parseJson(request, length);
    Sources s = sourcesOf(j);
    return ws::redactWholePages(ws::planOf(s.raw, j.at("pages")), Options(j).text("titre"), Options(j).text("id"));
  });
}

// A page's text; formatting 1: "paragraphes".
ORVANE_EXPORT OrvaneResult* orvane_pdfws_page_text(uint32_t handle, uint32_t page, uint32_t paragraphs) {
  return guarded([&] { return ws::pageText(*docs().at(handle), page, paragraphs ? "paragraphes" : ""); });
}

// Frame: the JSON { separator, positions } counted, then each page's text
// counted → { text, pages, emptyPages, words, characters, ocrStatus }.
ORVANE_EXPORT OrvaneResult* orvane_pdfws_join_text(const uint8_t* frame, uint32_t length) {
  return guarded([&] {
    FrameReader in(frame, length);
    json j = json::parse(in.text());
    std::vector<ws::PageText> pieces;
    for (const json& p : Options(j).list("positions")) pieces.push_back({p.get<size_t>(), std::string(in.text())});
    ws::TextResult r = ws::joinTexts(pieces, Options(j).text("separator"));
    return dump({{"text", r.text}, {"pages", r.pages}, {"emptyPages", r.emptyPages}, {"words", r.words},
                 {"characters", r.characters}, {"ocrStatus", r.ocrStatus}});
  });
}

// { titre, minDimension } → the handle of an image extraction.
ORVANE_EXPORT OrvaneResult* orvane_pdfws_images_open(const uint8_t* request, uint32_t length) {
  return guarded([&] {
    json j = parseJson(request, length);
    auto run = std::make_unique<OpenImages>(
        OpenImages{{}, ws::ImageExtraction(Options(j).text("titre", "images"), Options(j).number("minDimension", 0))});
    return std::to_string(imageRuns().add(std::move(run)));
  });
}

// One page's pictures added: (extraction, document, source index, page, plan index).
ORVANE_EXPORT OrvaneResult* orvane_pdfws_images_page(uint32_t handle, uint32_t doc, uint32_t source, uint32_t page,
                                                     uint32_t position) {
  return guarded([&] {
    OpenImages& run = *imageRuns().at(handle);
    DocP d = docs().at(doc);
    run.held.push_back(d);
    run.extraction.addPage(source, *d, page, position);
    return std::string();
  });
}

// → the summary framed before the output (one file, a ZIP, or nothing); spent.
ORVANE_EXPORT OrvaneResult* orvane_pdfws_images_finish(uint32_t handle) {
  return guarded([&] {
    std::unique_ptr<OpenImages> spent = imageRuns().take(handle);
    pdf::Bytes out = spent->extraction.output();
    return framed(dump(spent->extraction.summary()), out.size()).raw(out).take();
  });
}

// Entries (u32 count, then each name and data counted) → a ZIP, each entry
// deflated when that makes it smaller.
ORVANE_EXPORT OrvaneResult* orvane_pdfws_zip(const uint8_t* frame, uint32_t length) {
  return guarded([&] {
    FrameReader in(frame, length);
    uint32_t n = in.u32();
    if (n > in.remaining() / 8) throw orvane::MalformedFrame();
    std::vector<orvane::ZipInput> entries;
    for (uint32_t i = 0; i < n; ++i) {
      std::string name(in.text());
      entries.push_back({std::move(name), in.bytes()});
    }
    return orvane::makeZip(entries);
  });
}

// ---- Files of rendered pages, and searchable copies ----

// A new picture document (flattening, zone redaction, text additions) → its handle.
ORVANE_EXPORT OrvaneResult* orvane_pdfws_pictures_open() {
  return guarded([&] { return std::to_string(pictureDocs().add(std::make_unique<ws::PictureDocument>())); });
}

// One page: { w, h (points), width, height (pixels) } and its JPEG.
ORVANE_EXPORT OrvaneResult* orvane_pdfws_pictures_page(uint32_t handle, const uint8_t* request, uint32_t length,
                                                      const uint8_t* jpeg, uint32_t jpegLength) {
  return guarded([&] {
    json j = parseJson(request, length);
    auto bytes = view(jpeg, jpegLength);
    pictureDocs().at(handle)->addPage(Options(j).number("w", 0), Options(j).number("h", 0),
                                      static_cast<int>(Options(j).number("width", 0)),
                                      static_cast<int>(Options(j).number("height", 0)),
                                      pdf::Bytes(bytes.begin(), bytes.end()));
    return std::string();
  });
}

// { titre, subject, id } → the file; the document is spent.
ORVANE_EXPORT OrvaneResult* orvane_pdfws_pictures_finish(uint32_t handle, const uint8_t* request, uint32_t length) {
  return guarded([&] {
    std::unique_ptr<ws::PictureDocument> spent = pictureDocs().take(handle);
    json j = parseJson(request, length);
    return spent->finish(Options(j).text("titre"), Options(j).text("subject"), Options(j).text("id"));
  });
}

// The searchable copy of a loaded document → its handle (it keeps the document alive).
ORVANE_EXPORT OrvaneResult* orvane_pdfws_searchable_open(uint32_t doc) {
  return guarded([&] {
    auto open = std::make_unique<OpenSearchable>();
    open->held = docs().at(doc);
    open->copy = std::make_unique<ws::SearchableCopy>(*open->held);
    return std::to_string(searchables().add(std::move(open)));
  });
}

// One page's layer: { page (zero-based), scale, text, words: [[text, x0, y0,
// x1, y1] ...] } (boxes in pixels) → { operations, unsupported }.
ORVANE_EXPORT OrvaneResult* orvane_pdfws_searchable_page(uint32_t handle, const uint8_t* request, uint32_t length) {
  return guarded([&] {
    json j = parseJson(request, length);
    std::vector<ws::OcrWord> words;
    for (const json& w : Options(j).list("words")) {
      if (words.size() >= ws::kMaxLayerWords) break;
      if (!w.is_array() || w.size() != 5 || !w[0].is_string()) continue;
      bool numbers = true;
      for (size_t k = 1; k < 5; ++k) numbers = numbers && w[k].is_number();
      if (!numbers) continue;
      words.push_back({w[0].get<std::string>(), w[1].get<double>(), w[2].get<double>(), w[3].get<double>(),
                       w[4].get<double>()});
    }
    ws::TextLayer layer = searchables().at(handle)->copy->addLayer(
        static_cast<size_t>(Options(j).number("page", 0)), words, Options(j).text("text"), Options(j).number("scale", 1));
    return dump({{"operations", layer.operations}, {"unsupported", layer.unsupported}});
  });
}

// { titre, id } → the file; the copy is spent.
ORVANE_EXPORT OrvaneResult* orvane_pdfws_searchable_finish(uint32_t handle, const uint8_t* request, uint32_t length) {
  return guarded([&] {
    std::unique_ptr<OpenSearchable> spent = searchables().take(handle);
    json j = parseJson(request, length);
    return spent->copy->finish(Options(j).text("titre"), Options(j).text("id"));
  });
}
