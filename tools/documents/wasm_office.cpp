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

#include "orvane/common/wasm_boundary.h"
#include "orvane/office/office.h"

using orvane::engine::dump;
using orvane::engine::guarded;
using orvane::engine::Options;
using orvane::engine::parseJson;
using orvane::engine::span;
using nlohmann::json;
namespace office = orvane::office;

namespace {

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
    Options o(j);
    if (std::string type = o.text("type"); !type.empty()) b.type = type;
    b.align = o.text("align");
    b.spaceAfter = o.number("spaceAfter", -1);
    b.header = o.flag("header");
    for (const json& r : o.list("runs")) {
      office::Run run;
      if (r.is_string()) run.text = r.get<std::string>();
      else if (r.is_object()) {
        Options ro(r);
        run.text = ro.text("text");
        run.b = ro.flag("b"), run.i = ro.flag("i"), run.u = ro.flag("u"), run.mono = ro.flag("mono");
        run.color = ro.text("color");
        run.size = ro.number("size", 0);
      }
      b.runs.push_back(std::move(run));
    }
    for (const json& row : o.list("rows")) {
      std::vector<std::string> cells;
      if (row.is_array()) {
        for (const json& cell : row) cells.push_back(cell.is_string() ? cell.get<std::string>() : cell.is_null() ? "" : dump(cell));
      }
      b.rows.push_back(std::move(cells));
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
  Options o(j);
  a.revisions = static_cast<int>(o.number("revisions", 0));
  a.comments = o.flag("comments"), a.footnotes = o.flag("footnotes"), a.endnotes = o.flag("endnotes");
  a.headers = o.flag("headers"), a.footers = o.flag("footers");
  a.images = static_cast<int>(o.number("images", 0));
  a.links = o.flag("links"), a.formFields = o.flag("formFields");
  a.charts = static_cast<int>(o.number("charts", 0));
  a.embeddedObjects = o.flag("embeddedObjects"), a.diagrams = o.flag("diagrams");
  a.textBoxes = o.flag("textBoxes"), a.equations = o.flag("equations");
  a.sections = static_cast<int>(o.number("sections", 1));
  return a;
}

}  // namespace

// labels: {defaultSheet}
ORVANE_EXPORT OrvaneResult* orvane_documents_office_read_xlsx(const uint8_t* bytes, uint32_t length,
                                                              const uint8_t* labels, uint32_t labelsLength) {
  return guarded([&] {
    office::Workbook book =
        office::readXlsx(span(bytes, length), {}, labelsOf(labelsLength == 0 ? json() : parseJson(labels, labelsLength)));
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
    json j = parseJson(text, length);
    Options o(j);
    office::WriteBook book;
    book.title = o.text("title");
    book.cachedValues = o.flag("cachedValues");
    book.created = o.text("created");
    book.labels = labelsOf(o.object("labels").json());
    for (const json& s : o.list("sheets")) {
      Options so(s);
      office::WriteSheet sheet;
      sheet.name = so.text("name");
      sheet.freeze = so.text("freeze");
      for (const json& c : so.list("cells")) sheet.cells.push_back(writeCell(c));
      for (const json& w : so.list("widths")) sheet.widths.push_back(w.is_number() ? w.get<double>() : 0);
      for (const json& m : so.list("merges")) {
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
    return office::phraseNonLu(absentOf(parseJson(text, length)), labelsOf(labelsLength == 0 ? json() : parseJson(labels, labelsLength))).value_or("");
  });
}

// {title, created, lang, blocks}
ORVANE_EXPORT OrvaneResult* orvane_documents_office_write_docx(const uint8_t* text, uint32_t length) {
  return guarded([&] {
    json j = parseJson(text, length);
    Options o(j);
    office::WriteDoc doc;
    doc.title = o.text("title");
    doc.lang = office::officeLang(o.text("lang"));
    doc.created = o.text("created");
    doc.blocks = blocksOf(o.list("blocks"));
    return office::writeDocx(doc);
  });
}

// {title, created, lang, labels: {defaultSlide, blankLayout, textBoxName}, slides: [{title, bullets, cover, subtitle}]}
ORVANE_EXPORT OrvaneResult* orvane_documents_office_write_pptx(const uint8_t* text, uint32_t length) {
  return guarded([&] {
    json j = parseJson(text, length);
    Options o(j);
    office::Deck deck;
    deck.title = o.text("title");
    deck.lang = office::officeLang(o.text("lang"));
    deck.created = o.text("created");
    deck.labels = labelsOf(o.object("labels").json());
    for (const json& s : o.list("slides")) {
      if (!s.is_object()) continue;
      Options so(s);
      office::Slide slide;
      slide.title = so.text("title");
      slide.subtitle = so.text("subtitle");
      slide.cover = so.flag("cover");
      for (const json& b : so.list("bullets")) {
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
