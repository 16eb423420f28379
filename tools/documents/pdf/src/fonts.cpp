// The standard fonts' dictionaries (no font program embedded).
#include "orvane/pdf/builder.h"

namespace orvane::pdf {

DictP stdFont(const std::string& fontName) {
  auto d = newDict();
  d->set("Type", name("Font"));
  d->set("Subtype", name("Type1"));
  d->set("BaseFont", name(fontName));
  d->set("Encoding", name("WinAnsiEncoding"));
  return d;
}

}  // namespace orvane::pdf
