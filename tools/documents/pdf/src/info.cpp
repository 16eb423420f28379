/*
 * Turns a document's page sizes, rotations, boxes and two flags into one JSON text, rendering a
 * page's object afresh only when it differs from the page before.
 */
#include "orvane/pdf/info.h"

#include <cmath>

#include "orvane/common/js_number.h"

namespace orvane::pdf {

namespace {

// Whole values below 1e15 are cast and print without a point; larger ones, fractions, infinities
// and NaN go to numberToString, so the cast stays in range.
void putNumber(std::string& out, double v) {
  if (v == std::floor(v) && std::fabs(v) < 1e15) out += std::to_string(static_cast<long long>(v));
  else out += numberToString(v);
}

std::string pageJson(const PageSize& s) {
  std::string out;
  const std::pair<const char*, double> fields[] = {{"w", s.w}, {"h", s.h}, {"rawW", s.rawW}, {"rawH", s.rawH}};
  char sep = '{';
  for (auto [key, v] : fields) {
    out += sep;
    out += '"';
    out += key;
    out += "\":";
    putNumber(out, v);
    sep = ',';
  }
  out += ",\"rot\":" + std::to_string(s.rot) + ",\"box\":[";
  for (int i = 0; i < 4; ++i) {
    if (i) out += ',';
    putNumber(out, s.box[i]);
  }
  return out + "]}";
}

// Must compare every field that pageJson prints: one left out would make docInfoJson repeat the
// previous page's text for a page that differs.
bool sameSize(const PageSize& a, const PageSize& b) {
  return a.w == b.w && a.h == b.h && a.rawW == b.rawW && a.rawH == b.rawH && a.rot == b.rot && a.box[0] == b.box[0] &&
         a.box[1] == b.box[1] && a.box[2] == b.box[2] && a.box[3] == b.box[3];
}

}  // namespace

std::string docInfoJson(PdfDoc& doc) {
  // Written by hand: for thousands of pages this is most of a load's cost,
  // and neighbouring pages mostly share their size.
  std::string out = "{\"pages\":[";
  std::optional<PageSize> last;
  std::string lastJson;
  for (const PageRec& p : doc.pages()) {
    PageSize s = doc.pageSize(p);
    if (!last || !sameSize(*last, s)) {
      last = s;
      lastJson = pageJson(s);
    }
    // A finished page ends in '}', so a '[' at the end means that no page has been written yet.
    if (out.back() != '[') out += ',';
    out += lastJson;
  }
  out += std::string("],\"recovered\":") + (doc.recovered ? "true" : "false") +
         ",\"encrypted\":" + (doc.encrypted ? "true" : "false") + "}";
  return out;
}

}  // namespace orvane::pdf
