// The text engine's exports for the text tools (/engines/text-dev.mjs):
// differences, the pattern explainer, the JSON formatter, the CSS minifier
// and the invisible-character scan. Text arrives as UTF-8.
#include "orvane/common/wasm_boundary.h"
#include "orvane/textdev/css_minify.h"
#include "orvane/textdev/diff.h"
#include "orvane/textdev/invisible.h"
#include "orvane/textdev/json_format.h"
#include "orvane/textdev/regex_explain.h"

using orvane::engine::guarded;
using orvane::engine::view;

// Line and word differences of two texts (JSON request, JSON answer).
ORVANE_EXPORT OrvaneResult* orvane_textdev_diff(const uint8_t* request, uint32_t length) {
  return guarded([&] { return orvane::textdev::diffJson(view(request, length)); });
}

// The phrases of a regular expression (JSON request, JSON answer).
ORVANE_EXPORT OrvaneResult* orvane_textdev_regex_explain(const uint8_t* request, uint32_t length) {
  return guarded([&] { return orvane::textdev::explainJson(view(request, length)); });
}

// A JSON text indented (layout 0), compacted (1) or validated (2): a frame.
ORVANE_EXPORT OrvaneResult* orvane_textdev_json_format(const uint8_t* text, uint32_t length, uint32_t layout) {
  return guarded([&] { return orvane::textdev::formatJsonFrame(view(text, length), layout); });
}

// A style sheet minified (shorten: 0 or 1): a frame.
ORVANE_EXPORT OrvaneResult* orvane_textdev_css_minify(const uint8_t* sheet, uint32_t length, uint32_t shorten) {
  return guarded([&] { return orvane::textdev::minifyCssFrame(view(sheet, length), shorten != 0); });
}

// The invisible characters of a text and its cleaned form (text, JSON options).
ORVANE_EXPORT OrvaneResult* orvane_textdev_invisible(const uint8_t* text, uint32_t length, const uint8_t* options,
                                                     uint32_t optionsLength) {
  return guarded([&] { return orvane::textdev::scanInvisibleJson(view(text, length), view(options, optionsLength)); });
}
