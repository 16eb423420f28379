// Arbitrary bytes through the tools on tables: read as CSV and as JSON by the
// converter, then the table they make compared with itself shifted by one
// row, pivoted and charted. Engine errors are expected; crashes, hangs and
// other exceptions are not.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "orvane/common/engine_error.h"
#include "orvane/data/chart.h"
#include "orvane/data/compare.h"
#include "orvane/data/csvjson.h"
#include "orvane/data/pivot.h"

using namespace orvane::data;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    csvToJson(text, {});
  } catch (const orvane::EngineError&) {
  }
  try {
    jsonToCsv(text, ";");
  } catch (const orvane::EngineError&) {
  }
  TableFile table = readTableText(text);
  TableRows shifted(table.rows.begin() + (table.rows.empty() ? 0 : 1), table.rows.end());
  try {
    compareTables(table.rows, shifted, {});
  } catch (const orvane::EngineError&) {
  }
  CompareOptions position;
  position.byKey = false;
  compareTables(table.rows, shifted, position);
  PivotOptions pivot;
  pivot.colField = 1;
  pivot.valueField = 2;
  buildPivot(table.rows, pivot);
  for (ChartKind kind : {ChartKind::bar, ChartKind::stack, ChartKind::line, ChartKind::pie, ChartKind::scatter}) {
    ChartOptions options;
    options.kind = kind;
    drawChart(chartData(table.rows, true), options);
  }
  return 0;
}
