/*
 * Finds the images in a page's resources, converts decoded samples to RGBA and writes RGBA as PNG.
 * The functions do not call one another, so the caller links them: collectImages returns streams
 * without decoding them, samplesToRgba needs a stream together with its unfiltered bytes, and
 * encodePng takes the resulting Rgba. The layout they share is four bytes per pixel, rows from top
 * to bottom without padding.
 */
#include "orvane/pdf/images.h"

#include <cmath>
#include <functional>
#include <set>

#include "orvane/common/checksum.h"
#include "orvane/common/deflate.h"

namespace orvane::pdf {

// Walks the XObject dictionaries of the page and its nested forms. It reads resources, not page
// content, so an image that is listed but never drawn is returned too.
std::vector<PageImageRef> collectImages(PdfDoc& doc, const PageRec& page) {
  std::vector<PageImageRef> out;
  // Object numbers. Tracking visited ones ends cycles between forms and lists an image shared by
  // several forms once.
  std::set<uint32_t> masks, visited;
  // Direct entries have no object number, so their name and depth identify them instead.
  std::set<std::pair<std::string, int>> visitedDirect;
  std::function<void(const Value&, int)> visit = [&](const Value& resources, int depth) {
    Value res = doc.resolve(resources);
    if (!res.isDict() || depth > kMaxFormDepth) return;
    Value xo = doc.resolve(res.dict()->get("XObject"));
    if (!xo.isDict()) return;
    for (const auto& [key, entry] : xo.dict()->items) {
      if (entry.isRef() ? !visited.insert(entry.ref().num).second : !visitedDirect.insert({key, depth}).second) continue;
      Value x = doc.resolve(entry);
      if (!x.isStream()) continue;
      const Dict& d = *x.stream()->dict;
      if (d.get("Subtype").isName("Image")) {
        // Only references are collected, since Mask can also be an array of color ranges.
        for (const char* m : {"SMask", "Mask"})
          if (d.get(m).isRef()) masks.insert(d.get(m).ref().num);
        out.push_back({key, x.stream(), entry.isRef() ? std::optional<uint32_t>(entry.ref().num) : std::nullopt});
      } else if (d.get("Subtype").isName("Form")) {
        visit(d.get("Resources"), depth + 1);
      }
    }
  };
  visit(doc.pageAttr(page, "Resources"), 0);
  std::vector<PageImageRef> kept;
  // Masks are filtered out after the walk because one may be listed before the image that uses it.
  // Direct images have no number to match and stay.
  for (auto& img : out)
    if (!img.refNum || !masks.count(*img.refNum)) kept.push_back(std::move(img));
  return kept;
}

// Expects data with all filters already undone. Returns nullopt for sizes, bit depths or color
// spaces it does not handle and for too little data, so a partial picture is never returned.
std::optional<Rgba> samplesToRgba(PdfDoc& doc, const PStream& image, const Bytes& data) {
  const Dict& d = *image.dict;
  // Reads the full key or, if absent, the short form used by inline images. A missing or
  // non-numeric value becomes 0, which the size and depth checks reject.
  auto num = [&](const char* a, const char* b) {
    Value v = doc.resolve(d.has(a) ? d.get(a) : d.get(b));
    return v.isNum() ? v.num() : 0.0;
  };
  double w = num("Width", "W"), h = num("Height", "H");
  if (!(w > 0) || !(h > 0) || w > 1e5 || h > 1e5) return std::nullopt;
  bool mask = doc.resolve(d.has("ImageMask") ? d.get("ImageMask") : d.get("IM")).isBool() &&
              std::get<bool>(doc.resolve(d.has("ImageMask") ? d.get("ImageMask") : d.get("IM")).v);
  // Stencil masks are 1 bit per sample by definition, whatever the dictionary says.
  int bpc = mask ? 1 : static_cast<int>(num("BitsPerComponent", "BPC"));
  if (bpc != 1 && bpc != 2 && bpc != 4 && bpc != 8) return std::nullopt;
  Value cs = doc.resolve(d.has("ColorSpace") ? d.get("ColorSpace") : d.get("CS"));
  int comps = 0;
  std::string palette;
  int baseComps = 3;
  auto simple = [](const std::string& n) {
    if (n == "DeviceGray" || n == "CalGray" || n == "G") return 1;
    if (n == "DeviceRGB" || n == "CalRGB" || n == "RGB") return 3;
    if (n == "DeviceCMYK" || n == "CMYK") return 4;
    return 0;
  };
  if (cs.isNull() || mask) {
    comps = 1;
  } else if (cs.isName()) {
    comps = simple(cs.name());
  } else if (cs.isArray() && !cs.array()->empty()) {
    const Array& a = *cs.array();
    Value kind = doc.resolve(a[0]);
    std::string k = kind.isName() ? kind.name() : "";
    if (k == "ICCBased") {
      Value prof = a.size() > 1 ? doc.resolve(a[1]) : Value();
      Value n = prof.isStream() ? doc.resolve(prof.stream()->dict->get("N")) : Value();
      // N is the profile's number of components; 3 is assumed if it is missing.
      comps = n.isNum() ? static_cast<int>(n.num()) : 3;
    } else if (k == "Indexed" || k == "I") {
      // Each sample is one palette index; baseComps is the number of bytes per palette entry.
      comps = 1;
      Value base = a.size() > 1 ? doc.resolve(a[1]) : Value();
      std::string bn = base.isName() ? base.name() : "";
      baseComps = bn == "DeviceGray" || bn == "CalGray" || bn == "G" ? 1 : bn == "DeviceCMYK" || bn == "CMYK" ? 4 : 3;
      Value lookup = a.size() > 3 ? doc.resolve(a[3]) : Value();
      if (lookup.isStream()) {
        Bytes l = doc.streamBytes(*lookup.stream());
        palette.assign(l.begin(), l.end());
      } else if (lookup.isStr()) {
        palette = lookup.str().bytes;
      } else {
        return std::nullopt;
      }
    } else if (k == "DeviceN") {
      Value names = a.size() > 1 ? doc.resolve(a[1]) : Value();
      comps = names.isArray() ? static_cast<int>(names.array()->size()) : 0;
    } else if (k == "Separation" || k == "CalGray") {
      comps = 1;
    } else if (k == "CalRGB" || k == "Lab") {
      comps = 3;
    }
  }
  // Also protects the fixed array v[32] below. Unknown color spaces arrive here with 0.
  if (comps <= 0 || comps > 32) return std::nullopt;
  auto W = static_cast<size_t>(w), H = static_cast<size_t>(h);
  // Rows are padded to whole bytes: 10 one-bit samples take (10 + 7) / 8 = 2 bytes.
  size_t rowBytes = (W * comps * bpc + 7) / 8;
  // Guarantees that the pixel loop stays within data.
  if (static_cast<double>(rowBytes) * static_cast<double>(H) > static_cast<double>(data.size())) return std::nullopt;
  Rgba out{static_cast<int>(W), static_cast<int>(H), Bytes(W * H * 4)};
  // In a stencil mask 0 marks the painted spots. Without a Decode entry these come out white: 0
  // becomes 255 and 1 becomes 0.
  bool invert = mask && comps == 1 && !d.has("Decode");
  int maxV = (1 << bpc) - 1;
  for (size_t y = 0; y < H; ++y) {
    const uint8_t* row = data.data() + y * rowBytes;
    for (size_t x = 0; x < W; ++x) {
      int v[32];
      for (int c = 0; c < comps; ++c) {
        size_t bit = (x * comps + c) * bpc;
        // Samples are packed from the high bit down and, at 1, 2, 4 or 8 bits, never cross a byte.
        // At 2 bits, sample 1 starts at bit 2 and is shifted right by 8 - 2 - 2 = 4.
        int raw = (row[bit / 8] >> (8 - bpc - bit % 8)) & maxV;
        // Stretches a sample to 0..255, so a 4-bit 9 becomes 9 * 255 / 15 = 153. Palette indexes
        // must stay unscaled.
        v[c] = palette.empty() ? raw * 255 / maxV : raw;
      }
      uint8_t* px = &out.data[(y * W + x) * 4];
      int r, g, b;
      if (!palette.empty()) {
        size_t at = static_cast<size_t>(v[0]) * baseComps;
        // An index beyond the palette reads as 0 instead of running past its end.
        auto p = [&](size_t i) { return at + i < palette.size() ? static_cast<uint8_t>(palette[at + i]) : 0; };
        if (baseComps == 1) r = g = b = p(0);
        else if (baseComps == 4) {
          double k = p(3) / 255.0;
          r = static_cast<int>(std::lround(255 * (1 - std::min(1.0, p(0) / 255.0 + k))));
          g = static_cast<int>(std::lround(255 * (1 - std::min(1.0, p(1) / 255.0 + k))));
          b = static_cast<int>(std::lround(255 * (1 - std::min(1.0, p(2) / 255.0 + k))));
        } else {
          r = p(0), g = p(1), b = p(2);
        }
      } else if (comps == 1) {
        r = g = b = invert ? 255 - v[0] : v[0];
      } else if (comps == 3) {
        r = v[0], g = v[1], b = v[2];
      } else if (comps == 4) {
        // Black is added to each ink and the sum limited to 1. Cyan 51 and black 102 are 0.2 +
        // 0.4, so red is 255 * 0.4 = 102.
        double k = v[3] / 255.0;
        r = static_cast<int>(std::lround(255 * (1 - std::min(1.0, v[0] / 255.0 + k))));
        g = static_cast<int>(std::lround(255 * (1 - std::min(1.0, v[1] / 255.0 + k))));
        b = static_cast<int>(std::lround(255 * (1 - std::min(1.0, v[2] / 255.0 + k))));
      } else {
        // For other component counts the first one is taken as ink: 0 is white, 255 black.
        r = g = b = 255 - v[0];
      }
      px[0] = static_cast<uint8_t>(r);
      px[1] = static_cast<uint8_t>(g);
      px[2] = static_cast<uint8_t>(b);
      px[3] = 255;
    }
  }
  return out;
}

// Requires image.data to hold width * height * 4 bytes, as samplesToRgba produces.
Bytes encodePng(const Rgba& image) {
  Bytes raw;
  size_t stride = static_cast<size_t>(image.width) * 4;
  for (int y = 0; y < image.height; ++y) {
    // PNG wants a filter type before each row; 0 means the bytes are stored unchanged.
    raw.push_back(0);
    raw.insert(raw.end(), image.data.begin() + static_cast<long>(y * stride), image.data.begin() + static_cast<long>((y + 1) * stride));
  }
  Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  auto chunk = [&](const char* type, const Bytes& body) {
    auto be = [&](uint32_t v) {
      for (int k = 3; k >= 0; --k) out.push_back(static_cast<uint8_t>(v >> (8 * k)));
    };
    // The length covers the body alone, whereas the checksum covers type and body. Numbers are
    // big-endian.
    be(static_cast<uint32_t>(body.size()));
    Bytes typed(type, type + 4);
    typed.insert(typed.end(), body.begin(), body.end());
    out.insert(out.end(), typed.begin(), typed.end());
    be(orvane::crc32(typed));
  };
  Bytes ihdr;
  for (uint32_t v : {static_cast<uint32_t>(image.width), static_cast<uint32_t>(image.height)})
    for (int k = 3; k >= 0; --k) ihdr.push_back(static_cast<uint8_t>(v >> (8 * k)));
  // 8 bits per channel, color type 6 (RGBA), then standard compression and filtering and no
  // interlacing.
  ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
  chunk("IHDR", ihdr);
  chunk("IDAT", orvane::deflateZlib(raw));
  chunk("IEND", {});
  return out;
}

}  // namespace orvane::pdf
