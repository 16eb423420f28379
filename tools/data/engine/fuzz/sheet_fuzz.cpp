// The formula engine on arbitrary bytes: as a CSV loaded by the editor and
// evaluated, and line by line as formulas evaluated, shown and written back
// in the file format's syntax and the page's.
#include <string_view>

#include "orvane/data/book.h"

using namespace orvane::data;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PageStyle style = pageStyle(size % 2 ? "fr" : "en");
  LoadedSheet csv = loadFile({data, size}, "fuzz.csv", style);
  Sheet sheet(csv.raw, style.marks, {46232, 46232.5, size});
  sheet.evaluateAll();
  for (int32_t r = 0; r < sheet.rows(); r++) {
    for (int32_t c = 0; c < sheet.cols(); c++) display(sheet.value(r, c), static_cast<ColumnFormat>((r + c) % 7));
  }
  if (sheet.rows() > 0) sheet.set(0, 0, "=SUM(A1:P99)");

  std::string_view text(reinterpret_cast<const char*>(data), size);
  Sheet::Grid lines(1);
  for (size_t start = 0; start <= text.size() && lines.size() < 64;) {
    size_t end = text.find('\n', start);
    std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    lines.back().push_back("=" + std::string(line));
    translateFormula(line, kFileStyle);
    translateFormula(line, style.formulas);
    if (lines.back().size() == 8) lines.emplace_back();
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  Sheet formulas(lines, style.marks);
  formulas.evaluateAll();
  return 0;
}
