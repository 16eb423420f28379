// The data engine's exports for the tools on tables (/engines/data.mjs, with
// wasm.cpp): the CSV–JSON converter, the comparison, the pivot, the chart
// layout and the test-data generator, each one coarse call.
#include "orvane/common/wasm_boundary.h"
#include "orvane/data/chart.h"
#include "orvane/data/compare.h"
#include "orvane/data/csvjson.h"
#include "orvane/data/fakedata.h"
#include "orvane/data/pivot.h"

using orvane::engine::guarded;
using orvane::engine::span;
using orvane::engine::view;

// Frame: {direction, sep, header, typed, prefix}, the text → frame: {records|lines, columns, sep}, the output.
ORVANE_EXPORT OrvaneResult* orvane_data_convert(const uint8_t* frame, uint32_t length) {
  return guarded([&] { return orvane::data::convertFrame(span(frame, length)); });
}

// Frame: {name}, the file's bytes → {headers, letters, rows, sheetName, rowsLeftOut, encoding}.
ORVANE_EXPORT OrvaneResult* orvane_data_table_info(const uint8_t* frame, uint32_t length) {
  return guarded([&] { return orvane::data::tableInfoJson(span(frame, length)); });
}

// Frame: the comparison's request, file A, file B → the comparison shown.
ORVANE_EXPORT OrvaneResult* orvane_data_compare(const uint8_t* frame, uint32_t length) {
  return guarded([&] { return orvane::data::compareJson(span(frame, length)); });
}

// Frame: the comparison's request with the report's format and words, file A, file B → the report's bytes.
ORVANE_EXPORT OrvaneResult* orvane_data_compare_report(const uint8_t* frame, uint32_t length) {
  return guarded([&] { return orvane::data::compareReportFile(span(frame, length)); });
}

// Frame: the pivot's request, the table's bytes → the pivot in order of first appearance.
ORVANE_EXPORT OrvaneResult* orvane_data_pivot(const uint8_t* frame, uint32_t length) {
  return guarded([&] { return orvane::data::pivotJson(span(frame, length)); });
}

// Frame: the pivot's request with its key orders and export settings, the table's bytes → the .xlsx or .csv bytes.
ORVANE_EXPORT OrvaneResult* orvane_data_pivot_report(const uint8_t* frame, uint32_t length) {
  return guarded([&] { return orvane::data::pivotReportFile(span(frame, length)); });
}

// {text, kind, unit, title, subtitle, width, height, grid, values, legend, fromZero, words, itemWord, decimalComma} → the chart's SVG and figures.
ORVANE_EXPORT OrvaneResult* orvane_data_chart(const uint8_t* request, uint32_t length) {
  return guarded([&] { return orvane::data::chartJson(view(request, length)); });
}

// Frame: {name}, the file's bytes → {text, sheetName, encoding, rowsLeftOut}: the whole table as text for a text area.
ORVANE_EXPORT OrvaneResult* orvane_data_table_text(const uint8_t* frame, uint32_t length) {
  return guarded([&] { return orvane::data::tableTextJson(span(frame, length)); });
}

// {fields, rows, seed, format, table, english, today, companies, streets, products, statuses} → {text, records, fields}.
ORVANE_EXPORT OrvaneResult* orvane_data_fake(const uint8_t* request, uint32_t length) {
  return guarded([&] { return orvane::data::fakeDataJson(view(request, length)); });
}
