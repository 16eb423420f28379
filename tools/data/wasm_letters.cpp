// The organisation chart's and the mail merge's exports (/engines/data.mjs):
// the chart laid out and drawn from its outline, its PDF; the merge's table,
// fields, preview and checks, and the generation of its documents.
#include "orvane/common/wasm_boundary.h"
#include "orvane/data/merge.h"
#include "orvane/data/orgchart.h"
#include "orvane/office/office.h"

using nlohmann::json;
using orvane::engine::dump;
using orvane::engine::framed;
using orvane::engine::guarded;
using orvane::engine::Options;
using orvane::engine::parseJson;
namespace data = orvane::data;

namespace {

data::OrgChart chartOf(const Options& o) {
  Options s = o.object("settings");
  data::OrgSettings settings;
  settings.title = s.text("title");
  settings.horizontal = s.flag("horizontal");
  settings.colourByLevel = s.flag("colourByLevel", true);
  settings.boxWidth = s.number("boxWidth", settings.boxWidth);
  settings.boxHeight = s.number("boxHeight", settings.boxHeight);
  settings.gapX = s.number("gapX", settings.gapX);
  settings.gapY = s.number("gapY", settings.gapY);
  return data::layoutOrgChart(data::parseOutline(o.text("outline")), settings);
}

data::OrgTexts orgTextsOf(const Options& o) {
  Options t = o.object("texts");
  data::OrgTexts texts;
  texts.defaultName = t.text("defaultName", texts.defaultName);
  texts.empty = t.text("empty", texts.empty);
  return texts;
}

// The table of a request: {table: {headers, records}} as a workbook gave it,
// else {text} read as CSV.
data::MergeTable tableOf(const Options& o) {
  std::string columnLabel = o.object("labels").text("columnLabel", "Colonne {index}");
  if (!o.has("table")) return data::readMergeText(o.text("text"), columnLabel);
  Options t = o.object("table");
  std::vector<std::vector<std::string>> rows(1);
  for (const json& h : t.list("headers")) rows[0].push_back(h.is_string() ? h.get<std::string>() : "");
  for (const json& r : t.list("records")) {
    std::vector<std::string>& row = rows.emplace_back();
    if (!r.is_array()) continue;
    for (const json& c : r) row.push_back(c.is_string() ? c.get<std::string>() : "");
  }
  data::MergeTable table = data::tableFromRows(std::move(rows), columnLabel);
  table.rowsLeftOut += static_cast<size_t>(t.number("rowsLeftOut", 0));
  return table;
}

// The naming column of the archives: the header equal to the text given
// (case ignored), else the first column.
int namingColumnOf(const data::MergeTable& table, const std::string& wanted) {
  std::string key = data::foldName(wanted);
  for (size_t c = 0; c < table.headers.size(); ++c)
    if (!key.empty() && data::foldName(table.headers[c]) == key) return static_cast<int>(c);
  return 0;
}

const char* kindName(data::BlockKind k) {
  switch (k) {
    case data::BlockKind::title: return "title";
    case data::BlockKind::head: return "head";
    case data::BlockKind::bullet: return "bullet";
    case data::BlockKind::gap: return "gap";
    default: return "para";
  }
}

}  // namespace

// {outline, settings: {title, horizontal, colourByLevel, boxWidth, boxHeight, gapX, gapY},
//  texts: {defaultName, empty}} → frame: {width, height, nodes, roots, levels, leaves, unprintable}, then
// the SVG's text (raw, not inside the JSON: escaping a large drawing twice costs more than drawing it)
ORVANE_EXPORT OrvaneResult* orvane_data_org_chart(const uint8_t* request, uint32_t length) {
  return guarded([&] {
    json j = parseJson(request, length);
    Options o(j);
    data::OrgChart chart = chartOf(o);
    std::string svg = data::orgChartSvg(chart, orgTextsOf(o));
    std::string header = dump({{"width", chart.width},
                               {"height", chart.height},
                               {"nodes", chart.tree.nodes.size()},
                               {"roots", chart.tree.roots.size()},
                               {"levels", chart.levels},
                               {"leaves", chart.leaves},
                               {"unprintable", data::orgChartUnprintable(chart)}});
    return framed(header, svg.size()).raw(orvane::asBytes(svg)).take();
  });
}

// The same request with {now, id} → the PDF's bytes.
ORVANE_EXPORT OrvaneResult* orvane_data_org_chart_pdf(const uint8_t* request, uint32_t length) {
  return guarded([&] {
    json j = parseJson(request, length);
    Options o(j);
    return data::orgChartPdf(chartOf(o), orgTextsOf(o), static_cast<int64_t>(o.number("now", -1)), o.text("id"));
  });
}

// {file bytes}, {decimal, labels: {columnLabel}} → {headers, records, rowsLeftOut, sheetName, workbook}
ORVANE_EXPORT OrvaneResult* orvane_data_merge_read_file(const uint8_t* bytes, uint32_t length, const uint8_t* options,
                                                      uint32_t optionsLength) {
  return guarded([&] {
    json j = parseJson(options, optionsLength);
    Options o(j);
    std::string decimal = o.text("decimal", ",");
    data::MergeTable t = data::readMergeFile(orvane::engine::span(bytes, length), decimal.empty() ? ',' : decimal[0],
                                             o.object("labels").text("columnLabel", "Colonne {index}"));
    return dump({{"headers", t.headers}, {"records", t.records}, {"rowsLeftOut", t.rowsLeftOut}, {"sheetName", t.sheetName}, {"workbook", t.workbook}});
  });
}

// {tpl, text | table, namingColumn (a header), labels: {columnLabel}} → {headers, records (count), namingColumn, rowsLeftOut,
//  fields: [{name, column}], preview: [{kind, text}], unprintable: {chars, inTemplate, records: [{index, name}] (20 at most), count}}
ORVANE_EXPORT OrvaneResult* orvane_data_merge_inspect(const uint8_t* request, uint32_t length) {
  return guarded([&] {
    json j = parseJson(request, length);
    Options o(j);
    std::string tpl = o.text("tpl");
    data::MergeTable table = tableOf(o);
    std::vector<std::string> fields = data::templateFields(tpl);
    std::vector<int> links = data::linkFields(fields, table.headers);
    json fieldList = json::array();
    for (size_t i = 0; i < fields.size(); ++i)
      fieldList.push_back({{"name", fields[i]}, {"column", links[i] < 0 ? json() : json(table.headers[links[i]])}});
    json preview = json::array();
    if (!table.records.empty()) {
      for (const data::MergeBlock& b : data::mergeRecord(data::templateBlocks(tpl), fields, links, table.records[0]))
        preview.push_back({{"kind", kindName(b.kind)}, {"text", b.text}});
    }
    data::Unprintable u = data::findUnprintable(tpl, table, links);
    const int naming = namingColumnOf(table, o.text("namingColumn"));
    json shown = json::array();
    for (size_t i = 0; i < std::min<size_t>(u.records.size(), 20); ++i) {
      const std::vector<std::string>& rec = table.records[u.records[i]];
      shown.push_back({{"index", u.records[i]}, {"name", static_cast<size_t>(naming) < rec.size() ? rec[naming] : ""}});
    }
    return dump({{"headers", table.headers},
                 {"records", table.records.size()},
                 {"namingColumn", naming},
                 {"rowsLeftOut", table.rowsLeftOut},
                 {"fields", fieldList},
                 {"preview", preview},
                 {"unprintable", {{"chars", u.chars}, {"inTemplate", u.inTemplate}, {"records", shown}, {"count", u.records.size()}}}});
  });
}

// {tpl, text | table, output: pdf1 | pdfzip | docxzip, namingColumn (a header), locale, now, created, id,
//  labels: {columnLabel, pdfTitle, pdfSubject}} → frame: {documents, pages, names} then the file's bytes
ORVANE_EXPORT OrvaneResult* orvane_data_merge_run(const uint8_t* request, uint32_t length) {
  return guarded([&] {
    json j = parseJson(request, length);
    Options o(j);
    data::MergeRequest r;
    r.tpl = o.text("tpl");
    r.table = tableOf(o);
    r.namingColumn = namingColumnOf(r.table, o.text("namingColumn"));
    std::string output = o.text("output", "pdf1");
    r.output = output == "pdfzip" ? data::MergeRequest::Output::pdfzip
               : output == "docxzip" ? data::MergeRequest::Output::docxzip
                                     : data::MergeRequest::Output::pdf1;
    Options labels = o.object("labels");
    r.pdfTitle = labels.text("pdfTitle", r.pdfTitle);
    r.pdfSubject = labels.text("pdfSubject", r.pdfSubject);
    r.lang = orvane::office::officeLang(o.text("locale"));
    r.now = static_cast<int64_t>(o.number("now", -1));
    r.created = o.text("created");
    r.id = o.text("id");
    data::MergeResult result = data::runMerge(r);
    return framed(dump({{"documents", result.documents}, {"pages", result.pages}, {"names", result.names}}), result.bytes.size())
        .raw(result.bytes)
        .take();
  });
}
