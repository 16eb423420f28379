#include "orvane/pdf/info.h"

#include <nlohmann/json.hpp>

namespace orvane::pdf {

std::string docInfoJson(PdfDoc& doc) {
  nlohmann::json pages = nlohmann::json::array();
  for (const PageRec& p : doc.pages()) {
    PageSize s = doc.pageSize(p);
    pages.push_back({{"w", s.w}, {"h", s.h}, {"rawW", s.rawW}, {"rawH", s.rawH}, {"rot", s.rot},
                     {"box", {s.box[0], s.box[1], s.box[2], s.box[3]}}});
  }
  nlohmann::json j = {{"pages", pages}, {"recovered", doc.recovered}, {"encrypted", doc.encrypted}};
  return j.dump();
}

}  // namespace orvane::pdf
