// The data engine's exports for the tools on tables (/engines/data.mjs, with
// wasm.cpp): the CSV–JSON converter, the comparison, the pivot, the chart
// layout and the test-data generator, each one coarse call.
#include "orvane/common/wasm_boundary.h"
#include "orvane/data/csvjson.h"

using orvane::engine::guarded;
using orvane::engine::view;

// {direction, text, sep, header, typed, prefix} → {output, records|lines, columns, sep}.
ORVANE_EXPORT OrvaneResult* orvane_data_convert(const uint8_t* request, uint32_t length) {
  return guarded([&] { return orvane::data::convertJson(view(request, length)); });
}
