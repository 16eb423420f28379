// Picture documents (the flattened file) and the searchable copy's text
// layer: see raster.h.
#include "orvane/pdfworkshop/raster.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "orvane/pdf/text.h"

namespace orvane::pdfworkshop {

using pdf::Value;

namespace {

std::string fixed(double v, int decimals) {
  std::string out;
  pdf::writeFixed(out, v, decimals);
  return out;
}

// White space as JavaScript's \s reads it, so that the layer's words are the
// ones the page's text shows.
bool isSpace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
         c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

}  // namespace

// Adds one page of w by h points that shows the JPEG over its whole area. Here width and height
// are the picture's pixels and go only into the image dictionary; they play no part in the
// placement. The checks run before b_ is touched, so a refused call leaves the document as it was.
void PictureDocument::addPage(double w, double h, int width, int height, Bytes jpeg) {
  if (!(std::isfinite(w) && std::isfinite(h) && w > 0 && h > 0) || width <= 0 || height <= 0)
    throw std::invalid_argument("picture page size must be positive");
  // The length test comes first so that the two byte reads stay in range. Only the JPEG start
  // marker FF D8 is looked at; the picture is not decoded.
  if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) throw std::invalid_argument("page picture is no JPEG");
  auto image = pdf::newDict();
  image->set("Type", pdf::name("XObject"));
  image->set("Subtype", pdf::name("Image"));
  image->set("Width", Value(width));
  image->set("Height", Value(height));
  image->set("ColorSpace", pdf::name("DeviceRGB"));
  image->set("BitsPerComponent", Value(8));
  image->set("Filter", pdf::name("DCTDecode"));
  // The bytes go in as they came, because DCTDecode is JPEG's own coding: no pixel is encoded
  // again. The move empties the parameter, so nothing below may read it.
  Ref picture = b_.addStream(image, std::move(jpeg));
  // PDF draws an image into the unit square, so the matrix has to stretch that square to the page:
  // 300 by 400 gives "300.0000 0 0 400.0000 0 0 cm".
  std::string content = "q " + fixed(w, 4) + " 0 0 " + fixed(h, 4) + " 0 0 cm /Im0 Do Q\n";
  auto xobjects = pdf::newDict();
  xobjects->set("Im0", Value(picture));
  auto resources = pdf::newDict();
  resources->set("XObject", Value(xobjects));
  auto page = pdf::newDict();
  page->set("Type", pdf::name("Page"));
  page->set("MediaBox", Value(pdf::newArray({Value(0), Value(0), Value(w), Value(h)})));
  page->set("Resources", Value(resources));
  page->set("Contents", Value(b_.addStream(pdf::newDict(), Bytes(content.begin(), content.end()))));
  refs_.push_back(b_.add(Value(page)));
}

Bytes PictureDocument::finish(const std::string& title, const std::string& subject, const std::string& id) {
  if (refs_.empty()) throw std::invalid_argument("a picture document needs a page");
  return pdf::assemble(b_, refs_, {{"Title", title}, {"Subject", subject}}, id);
}

// Turns recognised text into one line: a run of white space becomes one space, with none at either
// end. A character outside WinAnsi counts as white space and sets unsupported, so it parts the
// words around it instead of joining them.
LayerText layerText(std::string_view utf8) {
  LayerText out;
  std::string& t = out.text;
  bool pendingSpace = false;
  for (char32_t c : pdf::utf8ToCodePoints(utf8.substr(0, kMaxLayerTextBytes))) {
    bool blank = isSpace(c);
    if (!blank && pdf::winAnsiCode(c) < 0) {
      out.unsupported = true;
      blank = true;
    }
    if (blank) {
      // A space is owed only once there is text, which drops leading blanks. It is written by the
      // next visible character, so trailing blanks never appear.
      pendingSpace = !t.empty();
      continue;
    }
    if (pendingSpace) t += ' ';
    pendingSpace = false;
    pdf::appendUtf8(t, c);
  }
  return out;
}

// The boxes are in pixels with y running down, scale is pixels per point and pageHeight is in
// points. The divisions need a positive scale, which addLayer checks before it calls.
TextLayer ocrTextLayer(const std::vector<OcrWord>& words, std::string_view wholeText, double pageHeight,
                       double scale) {
  TextLayer layer;
  std::string ops;
  const size_t count = std::min(words.size(), kMaxLayerWords);
  for (size_t i = 0; i < count; ++i) {
    const OcrWord& w = words[i];
    LayerText t = layerText(w.text);
    layer.unsupported = layer.unsupported || t.unsupported;
    if (t.text.empty() || !(std::isfinite(w.x0) && std::isfinite(w.y0) && std::isfinite(w.x1) && std::isfinite(w.y1)))
      continue;
    const double x = std::max(0.0, w.x0 / scale);
    // PDF's y runs up from the bottom, so the box's lower edge y1 is taken from the page height:
    // 842 - 240 / 2 = 722. A box reaching past the left or bottom edge starts at 0.
    const double y = std::max(0.0, pageHeight - w.y1 / scale);
    const double size = std::clamp((w.y1 - w.y0) / scale, 4.0, 72.0);
    // Stretched to the box, so that selection and search land on the word seen.
    const double natural = pdf::textWidth(t.text, size);
    const double boxWidth = (w.x1 - w.x0) / scale;
    // Tz is a percentage of the natural width. A box 1 point wide for text of 25 points asks for 4
    // and is held at 10; a box without width keeps 100.
    const double stretch = natural > 0 && boxWidth > 0 ? std::clamp(100 * boxWidth / natural, 10.0, 1000.0) : 100.0;
    ops += "/Focr " + fixed(size, 3) + " Tf " + fixed(stretch, 3) + " Tz 1 0 0 1 " + fixed(x, 3) + " " + fixed(y, 3) + " Tm " +
           pdf::pdfString(t.text) + " Tj\n";
    ++layer.operations;
  }
  // The whole text serves only when no word was given at all. Words that were given but all
  // skipped do not bring it in.
  if (count == 0) {
    LayerText t = layerText(wholeText);
    layer.unsupported = layer.unsupported || t.unsupported;
    if (!t.text.empty()) {
      ops += "/Focr 10 Tf 1 0 0 1 0 " + fixed(pageHeight - 14, 3) + " Tm " + pdf::pdfString(t.text) + " Tj\n";
      ++layer.operations;
    }
  }
  // Rendering mode 3: invisible text over what the page shows.
  if (layer.operations > 0) layer.content = "BT /Focr 1 Tf 3 Tr 0 g\n" + ops + "ET\n";
  return layer;
}

SearchableCopy::SearchableCopy(PdfDoc& doc) {
  std::vector<pdf::BuildEntry> entries;
  for (size_t i = 0; i < doc.pages().size(); ++i) {
    entries.push_back({&doc, i, std::nullopt});
    sizes_.push_back(doc.pageSize(doc.pages()[i]));
  }
  if (entries.empty()) throw std::invalid_argument("a searchable copy needs a page");
  build_ = pdf::openBuild(entries);
  layered_.assign(sizes_.size(), false);
}

TextLayer SearchableCopy::addLayer(size_t page, const std::vector<OcrWord>& words, std::string_view wholeText,
                                   double scale) {
  if (page >= sizes_.size() || layered_[page]) throw std::invalid_argument("no such page, or layered already");
  if (!(std::isfinite(scale) && scale > 0)) throw std::invalid_argument("scale must be positive");
  pdf::ViewerFrame f = pdf::viewerFrame(sizes_[page]);
  TextLayer layer = ocrTextLayer(words, wholeText, f.H, scale);
  // Marked even when the layer turns out empty, so a page can be handed in only once, whatever its
  // recognition found.
  layered_[page] = true;
  if (layer.content.empty()) return layer;
  pdf::overlay(*build_.builder, build_.refs[page], "q " + f.cm + "\n" + layer.content + "Q\n",
               {{"Font", {{"Focr", Value(pdf::stdFont("Helvetica"))}}}}, false);
  ++searchable_;
  return layer;
}

// Call this after the last addLayer: the subject speaks of a text layer only if some page has
// received one by now.
Bytes SearchableCopy::finish(const std::string& title, const std::string& id) {
  const char* subject = searchable_ > 0 ? "PDF avec calque texte créé localement par OCR"
                                        : "PDF image créé localement ; texte OCR fourni séparément";
  return pdf::assemble(*build_.builder, build_.refs, {{"Title", title}, {"Subject", subject}}, id);
}

}  // namespace orvane::pdfworkshop
