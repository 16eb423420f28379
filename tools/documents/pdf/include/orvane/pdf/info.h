// What `orvane-cli pdf info` prints of a loaded document, as JSON (the pages
// get the same numbers in binary: orvane_pdf_load in tools/documents/wasm_pdf.cpp).
#pragma once

#include <string>

#include "orvane/pdf/doc.h"

namespace orvane::pdf {

// { "pages": [{ "w", "h", "rawW", "rawH", "rot", "box" }...], "recovered", "encrypted" }
std::string docInfoJson(PdfDoc& doc);

}  // namespace orvane::pdf
