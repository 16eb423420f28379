// The CSV reader, separator guess and writer on arbitrary text.
#include <cstdlib>

#include "orvane/common/csv.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const char* kSeps[] = {",", ";", "\t", "|", "::"};
  // The first byte picks the separator, for instance 9 % 5 = 4 gives "::", which covers separators
  // longer than one character.
  std::string_view sep = kSeps[data[0] % 5];
  // A single-byte input leaves empty text here.
  std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  auto rows = orvane::parseCsv(text, sep);
  for (const auto& row : rows) {
    if (row.size() == 1 && row[0].empty()) std::abort();  // blank rows are dropped
  }
  std::string guessed = orvane::guessSep(text);
  // guessSep must return one of its four candidates, whatever the text; "::" is never guessed.
  if (guessed != ";" && guessed != "," && guessed != "\t" && guessed != "|") std::abort();
  std::vector<std::vector<orvane::CsvCell>> cells;
  for (auto& row : rows) {
    std::vector<orvane::CsvCell> out;
    for (auto& c : row) out.push_back(orvane::CsvCell::of(c));
    cells.push_back(std::move(out));
  }
  (void)orvane::toCsv(cells, sep);
  return 0;
}
