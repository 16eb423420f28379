// Files made from rendered pages, and the OCR text layer laid over kept
// pages. The page renders and recognises (pdf.js, Tesseract); the engine
// writes: a new file of page pictures that carries nothing of the source
// (flattening, zone redaction, text additions), and the searchable copy of
// a document, whose own pages stay with an invisible text layer over them.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "orvane/pdf/builder.h"

namespace orvane::pdfworkshop {

using pdf::Bytes;
using pdf::PdfDoc;
using pdf::Ref;

inline constexpr size_t kMaxLayerWords = 20000;     // words laid over one page
inline constexpr size_t kMaxLayerTextBytes = 65536;  // UTF-8 bytes of one word or of a page's whole text

// A new file of page pictures: each page one JPEG drawn over its whole
// media box, under a new page tree and catalogue.
class PictureDocument {
 public:
  // w, h: the page in points; width, height: the picture in pixels. A
  // picture that is no JPEG, or a size that is not positive, is refused.
  void addPage(double w, double h, int width, int height, Bytes jpeg);
  size_t pages() const { return refs_.size(); }
  // Information: Producer "Orvane", Title, Subject; nothing else.
  Bytes finish(const std::string& title, const std::string& subject, const std::string& id);

 private:
  pdf::PdfBuilder b_;
  std::vector<Ref> refs_;
};

// OCR text prepared for the standard fonts: white-space runs collapsed to
// one space and trimmed, each character outside WinAnsi made a space (and
// `unsupported` set), collapsed and trimmed again. The caller normalises to
// NFC first (Unicode normalisation stays in the page).
struct LayerText {
  std::string text;
  bool unsupported = false;
};
LayerText layerText(std::string_view utf8);

// One recognised word: its text and its box in pixels of the rendered
// surface (origin top-left), rendered at `scale` pixels per point.
struct OcrWord {
  std::string text;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// The invisible text layer of one page, in its upright viewer space (points,
// origin bottom-left): each word at its box's left and bottom, its size the
// box's height (4 to 72), stretched (Tz) to the box's width so that a
// reader's selection covers the word seen. With no word, the page's whole
// text is one line at the top. `content` is empty when nothing is left.
struct TextLayer {
  std::string content;
  size_t operations = 0;
  bool unsupported = false;
};
TextLayer ocrTextLayer(const std::vector<OcrWord>& words, std::string_view wholeText, double pageHeight,
                       double scale);

// A document's own pages (an intact copy: vector text, links, bookmarks and
// form fields stay) with text layers laid over them.
class SearchableCopy {
 public:
  explicit SearchableCopy(PdfDoc& doc);
  size_t pageCount() const { return sizes_.size(); }
  // Lays the layer over page `page` (zero-based); returns what was laid.
  TextLayer addLayer(size_t page, const std::vector<OcrWord>& words, std::string_view wholeText, double scale);
  size_t searchablePages() const { return searchable_; }
  Bytes finish(const std::string& title, const std::string& id);

 private:
  pdf::OpenBuild build_;
  std::vector<pdf::PageSize> sizes_;
  std::vector<bool> layered_;
  Ref font_{};
  size_t searchable_ = 0;
};

}  // namespace orvane::pdfworkshop
