// The PDF engine's exports in the documents module, called by _pdfkit.
// Loaded documents live behind numeric handles until orvane_pdf_free.
#include <map>
#include <memory>
#include <nlohmann/json.hpp>

#include "orvane/common/engine_result.h"
#include "orvane/pdf/builder.h"
#include "orvane/pdf/info.h"
#include "orvane/pdf/text.h"

using orvane::engine::guarded;
using orvane::engine::view;
namespace pdf = orvane::pdf;

namespace {

std::map<uint32_t, std::unique_ptr<pdf::PdfDoc>>& docs() {
  static std::map<uint32_t, std::unique_ptr<pdf::PdfDoc>> all;
  return all;
}
uint32_t nextHandle = 1;

pdf::PdfDoc& docOf(uint32_t handle) {
  auto it = docs().find(handle);
  if (it == docs().end()) throw std::invalid_argument("unknown PDF handle");
  return *it->second;
}

std::string dump(const nlohmann::json& j) { return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace); }

}  // namespace

// { handle, pages: [...], recovered, encrypted }
ORVANE_EXPORT OrvaneResult* orvane_pdf_load(const uint8_t* data, uint32_t length) {
  return guarded([&] {
    auto bytes = view(data, length);
    auto doc = pdf::PdfDoc::load(pdf::Bytes(bytes.begin(), bytes.end()));
    nlohmann::json j = nlohmann::json::parse(pdf::docInfoJson(*doc));
    uint32_t h = nextHandle++;
    docs()[h] = std::move(doc);
    j["handle"] = h;
    return dump(j);
  });
}

ORVANE_EXPORT OrvaneResult* orvane_pdf_free(uint32_t handle) {
  return guarded([&] {
    docs().erase(handle);
    return std::string();
  });
}

ORVANE_EXPORT OrvaneResult* orvane_pdf_text(uint32_t handle, uint32_t page) {
  return guarded([&] {
    pdf::PdfDoc& doc = docOf(handle);
    return pdf::extractPageText(doc, doc.pages().at(page));
  });
}

// plan: { "pages": [[handle, pageIndex]...], "info": { key: text } }.
// Result: u32 little-endian length of the report JSON, the report, the file.
ORVANE_EXPORT OrvaneResult* orvane_pdf_assemble(const uint8_t* plan, uint32_t length) {
  return guarded([&] {
    nlohmann::json j = nlohmann::json::parse(view(plan, length));
    std::vector<pdf::BuildEntry> entries;
    for (const auto& p : j.at("pages")) {
      pdf::PdfDoc& doc = docOf(p.at(0).get<uint32_t>());
      auto index = p.at(1).get<size_t>();
      if (index >= doc.pages().size()) throw std::invalid_argument("page out of range");
      entries.push_back({&doc, index, std::nullopt});
    }
    std::vector<std::pair<std::string, std::string>> info;
    if (j.contains("info"))
      for (const auto& [k, v] : j["info"].items()) info.emplace_back(k, v.get<std::string>());
    pdf::OpenBuild ob = pdf::openBuild(entries);
    pdf::Bytes file = pdf::assemble(*ob.builder, ob.refs, info);
    std::string report = pdf::bilanStructure(ob.builder->report);
    std::vector<uint8_t> out(4);
    auto n = static_cast<uint32_t>(report.size());
    for (int k = 0; k < 4; ++k) out[k] = static_cast<uint8_t>(n >> (8 * k));
    out.insert(out.end(), report.begin(), report.end());
    out.insert(out.end(), file.begin(), file.end());
    return out;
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
