// Any bytes as a laid-out table coming back from a page (the composer's
// description carries it): decoded, then every row drawn on a page.
#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "orvane/pdf/compose.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orvane::pdf;
  try {
    TableLayout table = decodeTableLayout(std::span<const uint8_t>(data, size));
    Page page;
    page.tableRows(table, 0, table.heights.size(), 60);
  } catch (const std::invalid_argument&) {
  }
  return 0;
}
