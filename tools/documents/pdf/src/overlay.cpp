// Drawing over (or under) an imported page, and the frame that draws in the
// page's upright viewer space whatever its box and rotation.
#include <algorithm>

#include "orvane/pdf/builder.h"

namespace orvane::pdf {

// Edits the page's dictionary in place, as held by the builder. The old content is enclosed in q
// and Q so that its graphics state does not leak into what is drawn after it.
void overlay(PdfBuilder& b, Ref pageRef, const std::string& content,
             const std::vector<std::pair<std::string, std::vector<std::pair<std::string, Value>>>>& extra,
             bool below) {
  Value pv = b.get(Value(pageRef));
  if (!pv.isDict()) return;
  Dict& page = *pv.dict();
  Ref q = b.addStream(newDict(), Bytes{'q', '\n'});
  Ref Q = b.addStream(newDict(), Bytes{'Q', '\n'});
  Ref added = b.addStream(newDict(), Bytes(content.begin(), content.end()));
  auto list = newArray();
  if (below) list->push_back(Value(added));
  list->push_back(Value(q));
  Value old = page.get("Contents");
  Value oldD = b.deref(old);
  // A Contents array cannot hold another array, so its streams are added one by one.
  if (oldD.isArray()) {
    for (const Value& x : *oldD.array()) list->push_back(x);
  } else if (!old.isNull()) {
    list->push_back(old);
  }
  list->push_back(Value(Q));
  if (!below) list->push_back(Value(added));
  page.set("Contents", Value(list));
  Value res = b.deref(page.get("Resources"));
  // Resources may be shared by several pages, so the dictionary and each category touched are
  // copied before aliases are added.
  auto copy = res.isDict() ? std::make_shared<Dict>(*res.dict()) : newDict();
  for (const auto& [category, aliases] : extra) {
    Value cat = b.deref(copy->get(category));
    auto catCopy = cat.isDict() ? std::make_shared<Dict>(*cat.dict()) : newDict();
    for (const auto& [alias, value] : aliases) catCopy->set(alias, Value(b.add(value)));
    copy->set(category, Value(catCopy));
  }
  page.set("Resources", Value(copy));
}

// The later matrix acts first on drawn points, then the shift to the box corner. For a 600 by 800
// page turned 90, the frame is 800 by 600 and its origin lands at (600, 0), the page's bottom
// right.
ViewerFrame viewerFrame(const PageSize& s) {
  double x0 = std::min(s.box[0], s.box[2]), y0 = std::min(s.box[1], s.box[3]);
  double w = s.rawW, h = s.rawH;
  auto n = [](double d) {
    std::string o;
    writeNumber(o, d);
    return o;
  };
  std::string cm = "1 0 0 1 " + n(x0) + " " + n(y0) + " cm";
  switch (s.rot) {
    case 90: return {h, w, cm + " 0 1 -1 0 " + n(w) + " 0 cm"};
    case 180: return {w, h, cm + " -1 0 0 -1 " + n(w) + " " + n(h) + " cm"};
    case 270: return {h, w, cm + " 0 -1 1 0 0 " + n(h) + " cm"};
    default: return {w, h, cm};
  }
}

}  // namespace orvane::pdf
