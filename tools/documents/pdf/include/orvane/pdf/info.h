// What the CLI and the pages ask of a loaded document, as JSON.
#pragma once

#include <string>

#include "orvane/pdf/doc.h"

namespace orvane::pdf {

// { "pages": [{ "w", "h", "rawW", "rawH", "rot", "box" }...], "recovered", "encrypted" }
std::string docInfoJson(PdfDoc& doc);

}  // namespace orvane::pdf
