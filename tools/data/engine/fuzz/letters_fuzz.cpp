// The organisation chart and the mail merge on arbitrary bytes: as an outline
// laid out and drawn (SVG, PDF), and as a table file and a template merged
// into one PDF and into an archive of .docx files. Only the engine's refusals
// (EngineError) may come out.
#include <string_view>

#include "orvane/common/engine_error.h"
#include "orvane/data/merge.h"
#include "orvane/data/orgchart.h"

using namespace orvane::data;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    OrgSettings settings;
    settings.horizontal = size % 2 == 1;
    OrgChart chart = layoutOrgChart(parseOutline(text), settings);
    orgChartSvg(chart);
    orgChartUnprintable(chart);
    if (chart.tree.nodes.size() < 200) orgChartPdf(chart, {}, 0, std::string(32, '0'));
  } catch (const orvane::EngineError&) {
  }
  try {
    MergeRequest request;
    request.table = readMergeFile({data, size});
    request.tpl = "Titre\n{{" + (request.table.headers.empty() ? std::string("x") : request.table.headers[0]) + "}}\n" + std::string(text.substr(0, 400));
    request.now = 0;
    request.created = "2026-01-01T00:00:00Z";
    request.id = std::string(32, '0');
    std::vector<std::string> fields = templateFields(request.tpl);
    findUnprintable(request.tpl, request.table, linkFields(fields, request.table.headers));
    if (request.table.records.size() > 50) request.table.records.resize(50);
    runMerge(request);
    request.output = MergeRequest::Output::docxzip;
    runMerge(request);
  } catch (const orvane::EngineError&) {
  }
  return 0;
}
