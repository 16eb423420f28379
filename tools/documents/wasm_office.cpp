// The documents engine's Office exports, called by _ooxml: workbooks,
// documents and presentations as JSON in and out (bytes for the files).
//
// A workbook read crosses as {"date1904", "kinds", "sheets": [{"name",
// "merges", "cols": [{min, max, w}], "r", "c", "v", "s", "fmt", "t", "f"}]}:
// only the stored cells, so that a far-corner cell costs one entry, one array
// per field (row, column, value, style, index of the format kind in "kinds"),
// the types as one text of letters and the formulas by cell index. Arrays of
// plain numbers cost JavaScript far less than an array per cell; _ooxml builds
// the sparse rows from them.
#include <cmath>
#include <nlohmann/json.hpp>

#include "orvane/common/engine_result.h"
#include "orvane/office/office.h"

using orvane::engine::guarded;
using nlohmann::json;
namespace office = orvane::office;

namespace {

std::span<const uint8_t> span(const uint8_t* data, uint32_t length) {
  return length == 0 ? std::span<const uint8_t>() : std::span<const uint8_t>(data, length);
}

std::string dump(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

json parse(const uint8_t* data, uint32_t length) {
  return json::parse(std::string_view(reinterpret_cast<const char*>(data), length), nullptr, true, false);
}

std::string str(const json& j, const char* key) {
  auto found = j.find(key);
  return found != j.end() && found->is_string() ? found->get<std::string>() : std::string();
}

double num(const json& j, const char* key, double fallback) {
  auto found = j.find(key);
  return found != j.end() && found->is_number() ? found->get<double>() : fallback;
}

bool flag(const json& j, const char* key) {
  auto found = j.find(key);
  return found != j.end() && found->is_boolean() && found->get<bool>();
}

// The page's wording of the names and phrases the engine writes: {key: text}.
office::Labels labelsOf(const json& j) {
  office::Labels::Texts texts;
  if (j.is_object()) {
    for (const auto& [key, value] : j.items()) {
      if (value.is_string()) texts[key] = value.get<std::string>();
    }
  }
  return office::Labels(std::move(texts));
}

json cellValue(const office::Cell& c) {
  if (!c.hasValue) return nullptr;
  switch (c.t) {
    case office::CellType::number: return c.number;
    case office::CellType::boolean: return c.number != 0;
    default: return c.text;
  }
}

// A written cell: [r, c, t, v, f, s] after _ooxml's normalisation; v is a
// number, boolean, text or null, t one of n s b d e.
office::CellAt writeCell(const json& a) {
  office::CellAt at;
  at.r = static_cast<uint32_t>(a.at(0).get<double>());
  at.c = static_cast<uint32_t>(a.at(1).get<double>());
  office::Cell& c = at.cell;
  std::string t = a.at(2).is_string() ? a.at(2).get<std::string>() : "s";
  const json& v = a.at(3);
  c.hasValue = !v.is_null();
  if (t == "n") {
    c.t = office::CellType::number;
    if (v.is_number()) c.number = v.get<double>();
    else if (v.is_string()) {
      // NaN and the infinities, which JSON cannot carry, arrive as text.
      std::string s = v.get<std::string>();
      c.number = s == "Infinity" ? HUGE_VAL : s == "-Infinity" ? -HUGE_VAL : std::nan("");
    }
  } else if (t == "b") {
    c.t = office::CellType::boolean;
    c.number = v.is_boolean() ? v.get<bool>() : v.is_number() && v.get<double>() != 0;
  } else {
    c.t = t == "d" ? office::CellType::date : t == "e" ? office::CellType::error : office::CellType::text;
    if (v.is_string()) c.text = v.get<std::string>();
    else if (v.is_number()) c.text = dump(v);
    else if (v.is_boolean()) c.text = v.get<bool>() ? "TRUE" : "FALSE";
  }
  if (a.size() > 4 && a[4].is_string()) c.hasFormula = true, c.formula = a[4].get<std::string>();
  if (a.size() > 5 && a[5].is_number()) c.style = static_cast<int>(a[5].get<double>());
  return at;
}

std::vector<office::Block> blocksOf(const json& list) {
  std::vector<office::Block> out;
  if (!list.is_array()) return out;
  for (const json& j : list) {
    office::Block b;
    if (j.is_string()) {
      office::Run run;
      run.text = j.get<std::string>();
      b.runs.push_back(std::move(run));
      out.push_back(std::move(b));
      continue;
    }
    if (!j.is_object()) continue;
    if (std::string type = str(j, "type"); !type.empty()) b.type = type;
    b.align = str(j, "align");
    b.spaceAfter = num(j, "spaceAfter", -1);
    b.header = flag(j, "header");
    if (auto runs = j.find("runs"); runs != j.end() && runs->is_array()) {
      for (const json& r : *runs) {
        office::Run run;
        if (r.is_string()) run.text = r.get<std::string>();
        else if (r.is_object()) {
          run.text = str(r, "text");
          run.b = flag(r, "b"), run.i = flag(r, "i"), run.u = flag(r, "u"), run.mono = flag(r, "mono");
          run.color = str(r, "color");
          run.size = num(r, "size", 0);
        }
        b.runs.push_back(std::move(run));
      }
    }
    if (auto rows = j.find("rows"); rows != j.end() && rows->is_array()) {
      for (const json& row : *rows) {
        std::vector<std::string> cells;
        if (row.is_array()) {
          for (const json& cell : row) cells.push_back(cell.is_string() ? cell.get<std::string>() : cell.is_null() ? "" : dump(cell));
        }
        b.rows.push_back(std::move(cells));
      }
    }
    out.push_back(std::move(b));
  }
  return out;
}

json absentJson(const office::Absent& a) {
  return {{"revisions", a.revisions}, {"comments", a.comments}, {"footnotes", a.footnotes},
          {"endnotes", a.endnotes},   {"headers", a.headers},   {"footers", a.footers},
          {"images", a.images},       {"links", a.links},       {"formFields", a.formFields},
          {"charts", a.charts},       {"embeddedObjects", a.embeddedObjects},
          {"diagrams", a.diagrams},   {"textBoxes", a.textBoxes}, {"equations", a.equations},
          {"sections", a.sections}};
}

office::Absent absentOf(const json& j) {
  office::Absent a;
  if (!j.is_object()) return a;
  a.revisions = static_cast<int>(num(j, "revisions", 0));
  a.comments = flag(j, "comments"), a.footnotes = flag(j, "footnotes"), a.endnotes = flag(j, "endnotes");
  a.headers = flag(j, "headers"), a.footers = flag(j, "footers");
  a.images = static_cast<int>(num(j, "images", 0));
  a.links = flag(j, "links"), a.formFields = flag(j, "formFields");
  a.charts = static_cast<int>(num(j, "charts", 0));
  a.embeddedObjects = flag(j, "embeddedObjects"), a.diagrams = flag(j, "diagrams");
  a.textBoxes = flag(j, "textBoxes"), a.equations = flag(j, "equations");
  a.sections = static_cast<int>(num(j, "sections", 1));
  return a;
}

}  // namespace

// labels: {defaultSheet}
ORVANE_EXPORT OrvaneResult* orvane_documents_office_read_xlsx(const uint8_t* bytes, uint32_t length,
                                                              const uint8_t* labels, uint32_t labelsLength) {
  return guarded([&] {
    office::Workbook book =
        office::readXlsx(span(bytes, length), {}, labelsOf(labelsLength == 0 ? json() : parse(labels, labelsLength)));
    std::string out = "{\"date1904\":" + std::string(book.date1904 ? "true" : "false") + ",\"sheets\":[";
    // About 23 bytes a cell for numbers, dates and short texts: reserved at once,
    // since growing by doubling holds the old and the new text together (40 MiB
    // more engine heap at 1,000,000 cells). Longer texts grow it as before.
    size_t cells = 0;
    for (const office::Sheet& s : book.sheets) cells += s.cells.size();
    out.reserve(cells * 24);
    for (size_t k = 0; k < book.sheets.size(); ++k) {
      office::Sheet& s = book.sheets[k];
      json cols = json::array();
      for (const auto& c : s.cols) cols.push_back({{"min", c.min}, {"max", c.max}, {"w", c.w}});
      if (k) out += ',';
      out += "{\"name\":" + dump(s.name) + ",\"merges\":" + dump(s.merges) + ",\"cols\":" + dump(cols);
      // One array per field, appended pass by pass to the one output text.
      auto column = [&](const char* name, auto&& write) {
        out += ",\"";
        out += name;
        out += "\":[";
        for (size_t i = 0; i < s.cells.size(); ++i) {
          if (i) out += ',';
          write(s.cells[i]);
        }
        out += ']';
      };
      column("r", [&](const office::CellAt& at) { out += std::to_string(at.r); });
      column("c", [&](const office::CellAt& at) { out += std::to_string(at.c); });
      column("v", [&](const office::CellAt& at) { out += dump(cellValue(at.cell)); });
      column("s", [&](const office::CellAt& at) { out += std::to_string(at.cell.style); });
      column("fmt", [&](const office::CellAt& at) { out += std::to_string(static_cast<int>(at.cell.fmt)); });
      out += ",\"t\":\"";
      for (const office::CellAt& at : s.cells) out += office::typeLetter(at.cell.t);
      out += "\",\"f\":{";
      bool first = true;
      for (size_t i = 0; i < s.cells.size(); ++i) {
        if (!s.cells[i].cell.hasFormula) continue;
        out += (first ? "\"" : ",\"") + std::to_string(i) + "\":" + dump(s.cells[i].cell.formula);
        first = false;
      }
      out += "}}";
      office::Sheet().cells.swap(s.cells);
    }
    out += "],\"kinds\":[";
    for (int kind = 0; kind <= static_cast<int>(office::NumKind::num2); ++kind) {
      std::string_view name = office::kindName(static_cast<office::NumKind>(kind));
      out += (kind ? "," : "") + (name.empty() ? std::string("null") : dump(std::string(name)));
    }
    return out + "]}";
  });
}

// {title, created, cachedValues, labels: {defaultSheet}, sheets: [{name, cells: [[r, c, t, v, f, s]…], widths, freeze, merges}]}
ORVANE_EXPORT OrvaneResult* orvane_documents_office_write_xlsx(const uint8_t* text, uint32_t length) {
  return guarded([&] {
    json j = parse(text, length);
    office::WriteBook book;
    book.title = str(j, "title");
    book.cachedValues = flag(j, "cachedValues");
    book.created = str(j, "created");
    book.labels = labelsOf(j.value("labels", json::object()));
    for (const json& s : j.value("sheets", json::array())) {
      office::WriteSheet sheet;
      sheet.name = str(s, "name");
      sheet.freeze = str(s, "freeze");
      for (const json& c : s.value("cells", json::array())) sheet.cells.push_back(writeCell(c));
      for (const json& w : s.value("widths", json::array())) sheet.widths.push_back(w.is_number() ? w.get<double>() : 0);
      for (const json& m : s.value("merges", json::array())) {
        if (m.is_string()) sheet.merges.push_back(m.get<std::string>());
      }
      book.sheets.push_back(std::move(sheet));
    }
    return office::writeXlsx(book);
  });
}

ORVANE_EXPORT OrvaneResult* orvane_documents_office_read_docx(const uint8_t* bytes, uint32_t length) {
  return guarded([&] {
    office::Document doc = office::readDocx(span(bytes, length));
    json blocks = json::array();
    for (const office::Block& b : doc.blocks) {
      json o = {{"type", b.type}};
      if (b.type == "table") {
        o["rows"] = b.rows;
      } else {
        json runs = json::array();
        for (const office::Run& r : b.runs) runs.push_back({{"text", r.text}, {"b", r.b}, {"i", r.i}, {"u", r.u}});
        o["runs"] = std::move(runs);
        if (!b.align.empty()) o["align"] = b.align;
      }
      blocks.push_back(std::move(o));
    }
    return dump({{"blocks", std::move(blocks)}, {"text", doc.text}, {"absent", absentJson(doc.absent)}});
  });
}

// The sentence for a report in the labels' wording, or an empty text when nothing is absent.
ORVANE_EXPORT OrvaneResult* orvane_documents_office_phrase(const uint8_t* text, uint32_t length, const uint8_t* labels,
                                                           uint32_t labelsLength) {
  return guarded([&] {
    return office::phraseNonLu(absentOf(parse(text, length)), labelsOf(labelsLength == 0 ? json() : parse(labels, labelsLength))).value_or("");
  });
}

// {title, created, lang, blocks}
ORVANE_EXPORT OrvaneResult* orvane_documents_office_write_docx(const uint8_t* text, uint32_t length) {
  return guarded([&] {
    json j = parse(text, length);
    office::WriteDoc doc;
    doc.title = str(j, "title");
    doc.lang = office::officeLang(str(j, "lang"));
    doc.created = str(j, "created");
    doc.blocks = blocksOf(j.value("blocks", json::array()));
    return office::writeDocx(doc);
  });
}

// {title, created, lang, labels: {defaultSlide, blankLayout, textBoxName}, slides: [{title, bullets, cover, subtitle}]}
ORVANE_EXPORT OrvaneResult* orvane_documents_office_write_pptx(const uint8_t* text, uint32_t length) {
  return guarded([&] {
    json j = parse(text, length);
    office::Deck deck;
    deck.title = str(j, "title");
    deck.lang = office::officeLang(str(j, "lang"));
    deck.created = str(j, "created");
    deck.labels = labelsOf(j.value("labels", json::object()));
    for (const json& s : j.value("slides", json::array())) {
      if (!s.is_object()) continue;
      office::Slide slide;
      slide.title = str(s, "title");
      slide.subtitle = str(s, "subtitle");
      slide.cover = flag(s, "cover");
      for (const json& b : s.value("bullets", json::array())) {
        if (b.is_string()) slide.bullets.push_back(b.get<std::string>());
      }
      deck.slides.push_back(std::move(slide));
    }
    return office::writePptx(deck);
  });
}

ORVANE_EXPORT OrvaneResult* orvane_documents_office_read_pptx_text(const uint8_t* bytes, uint32_t length) {
  return guarded([&] { return dump(office::readPptxText(span(bytes, length))); });
}
