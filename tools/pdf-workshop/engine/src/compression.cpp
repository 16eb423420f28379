// Compression of an export: the structure pass (streams without a filter
// deflated) and the JPEG exchange (the engine names the pictures a canvas
// reproduces faithfully, the page re-encodes them, the engine keeps each
// new picture only when it is smaller).
#include "orvane/common/deflate.h"
#include "orvane/pdfworkshop/workshop.h"

namespace orvane::pdfworkshop {

using pdf::Dict;
using pdf::Value;

namespace {

bool isImage(const pdf::PdfBuilder& b, const Dict& d) { return b.deref(d.get("Subtype")).isName("Image"); }

// A colour space a canvas decodes and re-encodes as it is: grey, RGB, or
// an ICC profile of 1 or 3 components.
bool reproducible(const pdf::PdfBuilder& b, const Value& cs) {
  Value c = b.deref(cs);
  if (c.isName()) return c.isName("DeviceGray") || c.isName("DeviceRGB") || c.isName("G") || c.isName("RGB");
  if (!c.isArray() || c.array()->size() < 2 || !b.deref(c.array()->at(0)).isName("ICCBased")) return false;
  Value profile = b.deref(c.array()->at(1));
  if (!profile.isStream()) return false;
  Value n = b.deref(profile.stream()->dict->get("N"));
  return n.isNum() && (n.num() == 1 || n.num() == 3);
}

}  // namespace

size_t WorkshopBuild::compressStreams() {
  pdf::PdfBuilder& b = *build_.builder;
  size_t count = 0;
  for (uint32_t n = 1; n < b.size(); ++n) {
    Value v = b.get(Value(Ref{n, 0}));
    if (!v.isStream()) continue;
    const pdf::PStream& s = *v.stream();
    if (s.length <= 512 || s.dict->has("Filter") || s.dict->has("F") || isImage(b, *s.dict)) continue;
    Bytes packed = deflateZlib(s.data());
    if (packed.size() >= s.length) continue;
    auto dict = std::make_shared<Dict>(*s.dict);
    dict->erase("DecodeParms");
    dict->set("Filter", pdf::name("FlateDecode"));
    b.set(Ref{n, 0}, pdf::makeStream(dict, std::move(packed)));
    ++count;
  }
  return count;
}

std::vector<JpegCandidate> WorkshopBuild::jpegCandidates() {
  pdf::PdfBuilder& b = *build_.builder;
  std::vector<JpegCandidate> out;
  keptImages = 0;
  for (uint32_t n = 1; n < b.size(); ++n) {
    Value v = b.get(Value(Ref{n, 0}));
    if (!v.isStream() || !isImage(b, *v.stream()->dict)) continue;
    const Dict& d = *v.stream()->dict;
    Value filter = b.deref(d.get("Filter"));
    if (!filter.isName("DCTDecode")) continue;  // other images are not pictures a canvas re-encodes
    Value w = b.deref(d.get("Width")), h = b.deref(d.get("Height")), mask = b.deref(d.get("ImageMask"));
    bool ok = w.isNum() && h.isNum() && w.num() >= 1 && h.num() >= 1 && !(mask.isBool() && std::get<bool>(mask.v)) &&
              !d.has("Decode") && reproducible(b, d.get("ColorSpace"));
    if (!ok) {
      ++keptImages;
      continue;
    }
    out.push_back({n, static_cast<int>(w.num()), static_cast<int>(h.num())});
  }
  return out;
}

Bytes WorkshopBuild::jpegBytes(uint32_t object) const {
  Value v = build_.builder->get(Value(Ref{object, 0}));
  if (!v.isStream()) throw std::invalid_argument("not a picture of the build");
  auto data = v.stream()->data();
  return Bytes(data.begin(), data.end());
}

bool WorkshopBuild::replaceJpeg(uint32_t object, Bytes jpeg, int width, int height) {
  pdf::PdfBuilder& b = *build_.builder;
  Value v = b.get(Value(Ref{object, 0}));
  if (!v.isStream() || !isImage(b, *v.stream()->dict)) throw std::invalid_argument("not a picture of the build");
  if (jpeg.empty() || jpeg.size() >= v.stream()->length || width < 1 || height < 1) return false;
  const Dict& old = *v.stream()->dict;
  auto d = pdf::newDict();
  d->set("Type", pdf::name("XObject"));
  d->set("Subtype", pdf::name("Image"));
  d->set("Width", Value(width));
  d->set("Height", Value(height));
  d->set("ColorSpace", pdf::name("DeviceRGB"));
  d->set("BitsPerComponent", Value(8));
  d->set("Filter", pdf::name("DCTDecode"));
  for (const char* key : {"SMask", "Mask", "Intent"})
    if (old.has(key)) d->set(key, old.get(key));
  b.set(Ref{object, 0}, pdf::makeStream(d, std::move(jpeg)));
  return true;
}

}  // namespace orvane::pdfworkshop
