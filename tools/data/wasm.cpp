// The data engine's exports (/engines/data.mjs): the formula engine on a grid
// kept in the engine behind a handle (the page asks for the rows it shows),
// the editor's files, and the text decoder of imported files.
#include <memory>

#include "orvane/common/frame.h"
#include "orvane/common/wasm_boundary.h"
#include "orvane/data/book.h"
#include "orvane/data/import.h"
#include "orvane/data/messages.h"

using nlohmann::json;
using orvane::engine::guarded;
using orvane::engine::Options;
using orvane::engine::parseJson;
using orvane::engine::span;
using orvane::engine::view;
namespace data = orvane::data;

namespace {

// Owns one open sheet. The pointer lets a session move into the table without moving the sheet
// itself.
struct Session {
  std::unique_ptr<data::Sheet> sheet;
  data::PageStyle style;
};

// Built on first use and kept for the life of the module, so a handle given by one export can be
// used by later ones.
orvane::engine::HandleTable<Session>& sessions() {
  static orvane::engine::HandleTable<Session> table;
  return table;
}

// Keeps the type of a value for the page: an error is an object rather than a string, and an empty
// cell is null. orvane_data_display accepts the same shapes.
json valueJson(const data::Value& v) {
  switch (v.kind) {
    case data::Value::Kind::number: return v.number;
    case data::Value::Kind::text: return data::toUtf8(v.text);
    case data::Value::Kind::boolean: return v.number != 0;
    case data::Value::Kind::error: return json{{"error", data::errText(v.err)}};
    default: return nullptr;
  }
}

data::Clock clockOf(const Options& o) {
  Options c = o.object("clock");
  return {c.number("today", 0), c.number("now", 0), static_cast<uint64_t>(c.number("seed", 0))};
}

// Positions are kept whatever the input: a row that is not an array stays as an empty row, and a
// cell that is not a string becomes empty text. Numbers must therefore arrive as text, since 5
// would be read as an empty cell while "5" is kept.
data::Sheet::Grid gridOf(const Options& o) {
  data::Sheet::Grid grid;
  for (const json& row : o.list("rows")) {
    std::vector<std::string>& out = grid.emplace_back();
    if (!row.is_array()) continue;
    for (const json& cell : row) out.push_back(cell.is_string() ? cell.get<std::string>() : std::string());
  }
  return grid;
}

// The index in the result is the column number, so an entry that is not a string still takes its
// place, as the format of an empty name.
std::vector<data::ColumnFormat> formatsOf(const Options& o) {
  std::vector<data::ColumnFormat> out;
  for (const json& f : o.list("formats")) out.push_back(data::columnFormat(f.is_string() ? f.get<std::string>() : ""));
  return out;
}

json figuresJson(const data::Sheet& sheet) {
  data::Figures f = sheet.figures();
  data::UsedBounds used = data::usedBounds(sheet);
  return {{"filled", f.filled}, {"formulas", f.formulas}, {"rows", f.rows}, {"errors", f.errors}, {"usedRows", used.rows}, {"usedCols", used.cols}};
}

// The _ooxml labels a page passes (default sheet name), by key.
orvane::office::Labels labelsOf(const json& request) {
  orvane::office::Labels::Texts texts;
  // The key is looked for before it is read because indexing a constant JSON object with an absent
  // key is undefined. Labels that are not strings are skipped.
  if (request.is_object() && request.contains("labels") && request["labels"].is_object()) {
    for (const auto& [key, value] : request["labels"].items()) {
      if (value.is_string()) texts.emplace(key, value.get<std::string>());
    }
  }
  return orvane::office::Labels(std::move(texts));
}

// Takes over the sheet and evaluates it before storing it, so a handle refers to a sheet whose
// values are ready to read. If evaluation throws, no session is added.
uint32_t open(std::unique_ptr<data::Sheet> sheet, const data::PageStyle& style) {
  sheet->evaluateAll();
  return sessions().add(Session{std::move(sheet), style});
}

}  // namespace

// {rows: [[text…]…], columns, locale, clock: {today, now, seed}} → the handle of the evaluated grid, as text.
ORVANE_EXPORT OrvaneResult* orvane_data_sheet_open(const uint8_t* request, uint32_t length) {
  return guarded([&] {
    json j = parseJson(request, length);
    Options o(j);
    data::PageStyle style = data::pageStyle(o.text("locale"));
    // Marks and clock are given at construction because open evaluates straight away. A request
    // without a column count gets the editor's.
    auto sheet = std::make_unique<data::Sheet>(gridOf(o), style.marks, clockOf(o), static_cast<int32_t>(o.number("columns", data::kEditorColumns)));
    return std::to_string(open(std::move(sheet), style));
  });
}

// Frame: JSON {name, locale, clock, labels}, then the file's bytes → {handle, sheetName, sheetCount,
// columnsNotLoaded, encoding, formats, widths, rows}.
ORVANE_EXPORT OrvaneResult* orvane_data_sheet_load(const uint8_t* frame, uint32_t length) {
  return guarded([&] {
    orvane::FrameReader reader(span(frame, length));
    json j = json::parse(reader.text());
    Options o(j);
    // The JSON part is read first; what remains of the frame is the file. The span does not own
    // these bytes, so they are used before the call returns.
    std::span<const uint8_t> bytes = reader.rest();
    data::PageStyle style = data::pageStyle(o.text("locale"));
    data::LoadedSheet loaded = data::loadFile(bytes, o.text("name"), style, labelsOf(j));
    // The rows are passed without being moved because their count is still needed for the reply.
    // The width is fixed at the editor's column count.
    auto sheet = std::make_unique<data::Sheet>(loaded.raw, style.marks, clockOf(o), data::kEditorColumns);
    json formats = json::array();
    for (data::ColumnFormat f : loaded.formats) formats.push_back(data::columnFormatName(f));
    return orvane::engine::dump({{"handle", open(std::move(sheet), style)},
                                 {"sheetName", loaded.sheetName},
                                 {"sheetCount", loaded.sheetCount},
                                 {"columnsNotLoaded", loaded.columnsNotLoaded},
                                 {"encoding", loaded.encoding},
                                 {"formats", formats},
                                 {"widths", loaded.widths},
                                 {"rows", loaded.raw.size()}});
  });
}

// {r0, r1, formats} → {rows: [[[raw, shown, kind]…]…]} for rows r0 to r1 (excluded); kind n s b e or "".
ORVANE_EXPORT OrvaneResult* orvane_data_sheet_view(uint32_t handle, const uint8_t* request, uint32_t length) {
  return guarded([&] {
    data::Sheet& sheet = *sessions().at(handle).sheet;
    json j = parseJson(request, length);
    Options o(j);
    std::vector<data::ColumnFormat> formats = formatsOf(o);
    // The range is cut to the rows that exist: asking for -5 to 20 on a 10-row sheet gives rows 0
    // to 9. A missing r1 counts as 0, and a start at or past the end gives an empty list.
    int32_t r0 = std::max(0, static_cast<int32_t>(o.number("r0", 0)));
    int32_t r1 = std::min(sheet.rows(), static_cast<int32_t>(o.number("r1", 0)));
    json rows = json::array();
    for (int32_t r = r0; r < r1; r++) {
      json& row = rows.emplace_back(json::array());
      for (int32_t c = 0; c < sheet.cols(); c++) {
        const data::Value& v = sheet.value(r, c);
        // Columns past the end of the format list use the automatic format: with one format for
        // three columns, the last two are automatic.
        data::ColumnFormat f = c < static_cast<int32_t>(formats.size()) ? formats[c] : data::ColumnFormat::auto_;
        // Indexed by the numeric value of the kind, so this list must follow the order of
        // Value::Kind. Adding or moving a kind there means changing it here.
        static constexpr const char* kKinds[] = {"", "n", "s", "b", "e", ""};
        row.push_back(json::array({sheet.raw(r, c), data::display(v, f), kKinds[static_cast<int>(v.kind)]}));
      }
    }
    return orvane::engine::dump({{"rows", std::move(rows)}});
  });
}

// {r, c, text, clock} → {evaluated, figures}: the cell set and what depends on it evaluated again.
ORVANE_EXPORT OrvaneResult* orvane_data_sheet_set(uint32_t handle, const uint8_t* request, uint32_t length) {
  return guarded([&] {
    data::Sheet& sheet = *sessions().at(handle).sheet;
    json j = parseJson(request, length);
    Options o(j);
    // The clock is replaced before the edit, so formulas evaluated again by set read the new time
    // and seed.
    sheet.setClock(clockOf(o));
    std::vector<int64_t> evaluated = sheet.set(static_cast<int32_t>(o.number("r", 0)), static_cast<int32_t>(o.number("c", 0)), o.text("text"));
    // Only the number of evaluated cells is sent. The page asks orvane_data_sheet_view again for
    // the rows it shows.
    return orvane::engine::dump({{"evaluated", evaluated.size()}, {"figures", figuresJson(sheet)}});
  });
}

ORVANE_EXPORT OrvaneResult* orvane_data_sheet_add_rows(uint32_t handle, uint32_t count) {
  return guarded([&] {
    data::Sheet& sheet = *sessions().at(handle).sheet;
    // The count is capped while still unsigned: 4294967295 converted directly to a signed 32-bit
    // number would become -1.
    sheet.addRows(static_cast<int32_t>(std::min<uint32_t>(count, data::kMaxGridRows)));
    return orvane::engine::dump(figuresJson(sheet));
  });
}

ORVANE_EXPORT OrvaneResult* orvane_data_sheet_figures(uint32_t handle) {
  return guarded([&] { return orvane::engine::dump(figuresJson(*sessions().at(handle).sheet)); });
}

// {formats, widths, bold, sheetName, created, labels} → the workbook's bytes.
ORVANE_EXPORT OrvaneResult* orvane_data_sheet_save_xlsx(uint32_t handle, const uint8_t* request, uint32_t length) {
  return guarded([&] {
    const data::Sheet& sheet = *sessions().at(handle).sheet;
    json j = parseJson(request, length);
    Options o(j);
    // A sheet with nothing in use is refused with a message instead of giving an empty workbook.
    if (data::usedBounds(sheet).empty()) throw orvane::tableError(data::kDataMessages, "sheetEmpty");
    data::SaveOptions save;
    save.formats = formatsOf(o);
    // A width that is not a number becomes 0 rather than being skipped, so later widths stay with
    // their columns: 80, null, 120 is read as 80, 0, 120.
    for (const json& w : o.list("widths")) save.widths.push_back(w.is_number() ? w.get<double>() : 0);
    save.boldFirstRow = o.flag("bold");
    save.sheetName = o.text("sheetName");
    save.created = o.text("created");
    save.labels = labelsOf(j);
    return data::saveXlsx(sheet, save);
  });
}

// {formats} → the CSV text.
ORVANE_EXPORT OrvaneResult* orvane_data_sheet_save_csv(uint32_t handle, const uint8_t* request, uint32_t length) {
  return guarded([&] {
    const data::Sheet& sheet = *sessions().at(handle).sheet;
    // Checked before the request is parsed, so an empty sheet is reported as such even when the
    // options cannot be read.
    if (data::usedBounds(sheet).empty()) throw orvane::tableError(data::kDataMessages, "sheetEmpty");
    json j = parseJson(request, length);
    return data::saveCsv(sheet, formatsOf(Options(j)));
  });
}

// A sheet opened or loaded stays in memory until its handle is released here, so the page must
// call this once it has finished with it.
ORVANE_EXPORT OrvaneResult* orvane_data_sheet_close(uint32_t handle) {
  return guarded([&] {
    sessions().release(handle);
    return std::string();
  });
}

// {rows, locale, clock} → {values, rows, cols}: the whole grid evaluated once.
ORVANE_EXPORT OrvaneResult* orvane_data_evaluate_grid(const uint8_t* request, uint32_t length) {
  // Uses no session: the grid is built, evaluated and dropped within the call, leaving no handle
  // to close. Cells come back as typed values, not as displayed text.
  return guarded([&] {
    json j = parseJson(request, length);
    Options o(j);
    data::PageStyle style = data::pageStyle(o.text("locale"));
    data::Evaluated e = data::evaluateGrid(gridOf(o), style.marks, clockOf(o));
    json values = json::array();
    for (const auto& row : e.values) {
      json& out = values.emplace_back(json::array());
      for (const data::Value& v : row) out.push_back(valueJson(v));
    }
    return orvane::engine::dump({{"values", std::move(values)}, {"rows", e.rows}, {"cols", e.cols}});
  });
}

// {value, format} → the text shown.
ORVANE_EXPORT OrvaneResult* orvane_data_display(const uint8_t* request, uint32_t length) {
  return guarded([&] {
    json j = parseJson(request, length);
    Options o(j);
    // The conditional yields a temporary copy, whose life the constant reference extends to the
    // end of the block.
    const json& v = j.is_object() && j.contains("value") ? j["value"] : json();
    data::Value value;
    if (v.is_number()) value = data::Value::num(v.get<double>());
    else if (v.is_boolean()) value = data::Value::boolean(v.get<bool>());
    else if (v.is_string()) value = data::Value::str(data::toText(v.get<std::string>()));
    else if (v.is_object() && v.contains("error") && v["error"].is_string()) {
      // An unknown error text leaves the value empty, as do null and unsupported types.
      if (auto code = data::errFromText(v["error"].get<std::string>())) value = data::Value::error(*code);
    }
    return data::display(value, data::columnFormat(o.text("format")));
  });
}

// {formula, locale | file: true} → the formula written in the page's style or the file format's.
ORVANE_EXPORT OrvaneResult* orvane_data_translate(const uint8_t* request, uint32_t length) {
  return guarded([&] {
    json j = parseJson(request, length);
    Options o(j);
    // The file flag wins over the locale. For example, SOMME(A1;A2) becomes SUM(A1,A2) in the file
    // style.
    data::FormulaStyle style = o.flag("file") ? data::kFileStyle : data::pageStyle(o.text("locale")).formulas;
    return data::translateFormula(o.text("formula"), style);
  });
}

// Whether a formula (without "=") can be read: {ok, volatile, refs}.
ORVANE_EXPORT OrvaneResult* orvane_data_compile(const uint8_t* text, uint32_t length) {
  return guarded([&] {
    std::optional<data::Formula> f = data::compile(view(text, length));
    // A formula that cannot be read is an ordinary answer, the JSON text null, and not an error.
    // The input is the bare formula text, not a JSON request.
    if (!f) return std::string("null");
    return orvane::engine::dump({{"file", data::writeFormula(*f, data::kFileStyle)}, {"volatile", f->isVolatile}, {"refs", f->refs.size()}});
  });
}

ORVANE_EXPORT OrvaneResult* orvane_data_functions() {
  return guarded([&] { return orvane::engine::dump(data::functionNames()); });
}

// Bytes → {text, encoding}.
ORVANE_EXPORT OrvaneResult* orvane_data_decode(const uint8_t* bytes, uint32_t length) {
  // Takes the bytes as they are rather than inside JSON, which could not carry text in an encoding
  // still to be determined.
  return guarded([&] {
    data::DecodedText d = data::decodeText(span(bytes, length));
    return orvane::engine::dump({{"text", d.text}, {"encoding", d.encoding}});
  });
}

// Test support: the case mappings of a text, {upper, lower}.
ORVANE_EXPORT OrvaneResult* orvane_data_case(const uint8_t* text, uint32_t length) {
  return guarded([&] {
    data::Text t = data::toText(view(text, length));
    // Both mappings start from the same text; the lower case is not made from the upper case,
    // which could lose distinctions between letters.
    return orvane::engine::dump({{"upper", data::toUtf8(data::upper(t))}, {"lower", data::toUtf8(data::lower(t))}});
  });
}
