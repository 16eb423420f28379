// Pasted text through every text-engine parser: the JSON formatter (its
// output must read back to the same result), the CSS minifier, the pattern
// explainer, the invisible-character scan and the line difference.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "orvane/textdev/css_minify.h"
#include "orvane/textdev/diff.h"
#include "orvane/textdev/invisible.h"
#include "orvane/textdev/json_format.h"
#include "orvane/textdev/regex_explain.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orvane::textdev;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  JsonFormatted formatted = formatJson(text, JsonLayout::indented);
  if (!formatted.error) {
    JsonFormatted again = formatJson(formatted.output, JsonLayout::indented);
    if (again.error || again.output != formatted.output || again.duplicateCount != formatted.duplicateCount) std::abort();
  }
  minifyCss(text, true);
  explainPattern(text, size % 2 == 0);
  scanInvisible(text, {});
  size_t half = size / 2;
  diffTexts(text.substr(0, half), text.substr(half), {});
  return 0;
}
