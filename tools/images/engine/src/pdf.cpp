/*
 * Builds a PDF with one page per JPEG, embedding the JPEG bytes undecoded and adding a text layer
 * where recognised text is given. layoutPage places a picture on its page; writeImagesPdfPieces
 * writes the objects through Writer, which counts the picture bytes but leaves them out. Object 1
 * is the catalogue, 2 the page tree, and picture i takes 3 + 3i for its page and the next two for
 * content and image. Offsets are recorded in writing order, so objects must be written by
 * ascending number without gaps. writeImagesPdf joins the pieces with whole JPEGs.
 */
#include "orvane/images/pdf.h"

#include <algorithm>
#include <cstdio>

#include "orvane/common/js_number.h"
#include "orvane/images/bounds.h"
#include "orvane/images/jpeg.h"
#include "orvane/images/messages.h"

namespace orvane::images {

PageOrientation pageOrientationOf(const std::string& code) {
  if (code == "p") return PageOrientation::portrait;
  if (code == "l") return PageOrientation::landscape;
  return PageOrientation::automatic;
}

PageLayout layoutPage(uint32_t pixelWidth, uint32_t pixelHeight, PageOrientation orientation, double margin) {
  // At least 1, so that the divisions giving the scale never meet a zero.
  const double w = std::max<uint32_t>(1, pixelWidth), h = std::max<uint32_t>(1, pixelHeight);
  // A square picture stays on a portrait page, as automatic needs w > h: 4000 × 3000 turns the
  // page, 3000 × 3000 does not.
  const bool landscape =
      orientation == PageOrientation::landscape || (orientation == PageOrientation::automatic && w > h);
  PageLayout page;
  page.pageWidth = landscape ? kA4Height : kA4Width;
  page.pageHeight = landscape ? kA4Width : kA4Height;
  // The negated test also catches NaN. A margin that would leave no room for the picture counts as
  // none.
  if (!(margin >= 0) || 2 * margin >= std::min(page.pageWidth, page.pageHeight)) margin = 0;
  // The smaller ratio keeps the whole picture within the margins at its own proportions. A small
  // picture is enlarged until one side fills the room.
  const double scale = std::min((page.pageWidth - 2 * margin) / w, (page.pageHeight - 2 * margin) / h);
  page.width = w * scale;
  page.height = h * scale;
  page.x = (page.pageWidth - page.width) / 2;
  page.y = (page.pageHeight - page.height) / 2;
  return page;
}

namespace {

std::string fixed2(double v) { return toFixed(v, 2); }

// Writes the file as text pieces around the pictures' bytes, which it only
// counts: the offsets of the cross-reference table include them.
class Writer {
 public:
  // All text passes through here, which keeps offset_ equal to the position in the finished file.
  void text(std::string_view s) {
    pieces_.back().append(s);
    offset_ += s.size();
  }

  // "N 0 obj", the dictionary, the stream when there is one, "endobj".
  void object(uint32_t number, const std::string& dictionary) {
    // Recorded before the text is added, since the table must point at the start of "N 0 obj".
    offsets_.push_back(offset_);
    text(std::to_string(number) + " 0 obj\n" + dictionary + "\nendobj\n");
  }
  void stream(uint32_t number, const std::string& dictionary, std::string_view data) {
    offsets_.push_back(offset_);
    text(std::to_string(number) + " 0 obj\n" + dictionary + "\nstream\n");
    text(data);
    text("\nendstream\nendobj\n");
  }
  // A stream whose `length` bytes the caller puts between this piece and the next.
  void streamHole(uint32_t number, const std::string& dictionary, uint64_t length) {
    offsets_.push_back(offset_);
    text(std::to_string(number) + " 0 obj\n" + dictionary + "\nstream\n");
    // Starts a new piece and moves offset_ past bytes that are never stored here: with the hole at
    // 600 and a length of 10000, the next text counts from 10600.
    pieces_.emplace_back();
    offset_ += length;
    text("\nendstream\nendobj\n");
  }

  // The classic cross-reference table (20-byte rows) and the trailer.
  std::vector<std::string> finish() {
    // Taken before the table is written, because startxref must name where it begins. The size
    // below is one more than the objects written, for the free entry 0.
    const uint64_t xref = offset_;
    const size_t size = offsets_.size() + 1;
    text("xref\n0 " + std::to_string(size) + "\n0000000000 65535 f \n");
    char row[32];
    for (uint64_t offset : offsets_) {
      // Ten digits, five digits, the letter, the spaces and the newline make the 20 bytes. The
      // catalogue follows the 19-byte header, so its row reads "0000000019 00000 n ".
      std::snprintf(row, sizeof row, "%010llu 00000 n \n", static_cast<unsigned long long>(offset));
      text(row);
    }
    text("trailer\n<< /Size " + std::to_string(size) + " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) +
         "\n%%EOF\n");
    // Moves the pieces out, so nothing may be written through this object afterwards.
    return std::move(pieces_);
  }

 private:
  // Begins with one empty piece because text() appends to the last one.
  std::vector<std::string> pieces_{std::string()};
  std::vector<uint64_t> offsets_;
  uint64_t offset_ = 0;
};

// A component count other than 1 or 3, such as a four-channel JPEG, ends the whole document with
// an error.
const char* colourSpace(uint32_t components) {
  if (components == 3) return "/DeviceRGB";
  if (components == 1) return "/DeviceGray";
  throw tableError(kImagesMessages, "imagesJpegUnreadable");
}

}  // namespace

namespace {

// The text layer of a picture placed on its page: the words moved from the
// picture's pixels to pixels of the whole page at the picture's own scale.
pdfworkshop::TextLayer layerOver(const PictureText& text, const PageLayout& at, uint32_t pixelWidth) {
  // Pixels per point: 1000 pixels drawn 500 points wide give 2, so a picture 36 points from the
  // left edge has its words moved by 72 pixels. The layout's y counts from the page's bottom and
  // the words from the top, hence the subtraction for top.
  const double scale = pixelWidth / at.width;
  const double left = at.x * scale, top = (at.pageHeight - at.y - at.height) * scale;
  std::vector<pdfworkshop::OcrWord> words = text.words;
  for (auto& w : words) {
    w.x0 += left;
    w.x1 += left;
    w.y0 += top;
    w.y1 += top;
  }
  return pdfworkshop::ocrTextLayer(words, text.text, at.pageHeight, scale);
}

}  // namespace

PdfPieces writeImagesPdfPieces(std::span<const PdfPictureHead> pictures) {
  if (pictures.empty()) throw tableError(kImagesMessages, "imagesNoPage");
  if (pictures.size() > kMaxPages) throw tableError(kImagesMessages, "imagesTooManyPages", {{"max", kMaxPages}});
  Writer pdf;
  PdfPieces out;
  // The font of the text layers, after every page's objects: a file without OCR keeps its plain numbering.
  const std::string font = std::to_string(3 + 3 * pictures.size()) + " 0 R";
  // The header, then a comment of bytes above 127 so that transfer programs treat the file as binary.
  pdf.text("%PDF-1.4\n%\xC3\xA2\xC3\xA3\xC3\x8F\xC3\x93\n");
  pdf.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  std::string kids;
  // Two pictures give "3 0 R 6 0 R", and the font, if needed, becomes object 9.
  for (size_t i = 0; i < pictures.size(); ++i) kids += (i ? " " : "") + std::to_string(3 + 3 * i) + " 0 R";
  pdf.object(2, "<< /Type /Pages /Count " + std::to_string(pictures.size()) + " /Kids [" + kids + "] >>");
  bool anyLayer = false;
  for (size_t i = 0; i < pictures.size(); ++i) {
    const PdfPictureHead& picture = pictures[i];
    const JpegInfo info = readJpegInfo(picture.head);
    // length is the size of the whole file, which cannot be less than the head taken from it.
    if (picture.length < picture.head.size()) throw tableError(kImagesMessages, "imagesJpegUnreadable");
    const PageLayout& at = picture.layout;
    const pdfworkshop::TextLayer layer =
        picture.text != nullptr ? layerOver(*picture.text, at, info.width) : pdfworkshop::TextLayer{};
    // Added for a picture without text too, so that layers[i] always belongs to picture i.
    out.layers.push_back({layer.operations, layer.unsupported});
    anyLayer = anyLayer || layer.operations > 0;
    const uint32_t page = uint32_t(3 + 3 * i);
    pdf.object(page, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + fixed2(at.pageWidth) + " " +
                         fixed2(at.pageHeight) + "] /Resources << /XObject << /Im0 " + std::to_string(page + 2) +
                         " 0 R >>" + (layer.operations > 0 ? " /Font << /Focr " + font + " >>" : "") +
                         " >> /Contents " + std::to_string(page + 1) + " 0 R >>");
    // cm maps the image's unit square onto the placed rectangle. q and Q confine that matrix, so
    // the text layer appended after Q is not scaled by it.
    std::string content = "q " + fixed2(at.width) + " 0 0 " + fixed2(at.height) + " " + fixed2(at.x) + " " +
                          fixed2(at.y) + " cm /Im0 Do Q";
    if (layer.operations > 0) content += "\n" + layer.content;
    pdf.stream(page + 1, "<< /Length " + std::to_string(content.size()) + " >>", content);
    // /Length promises exactly picture.length bytes, and the later offsets count on them, so the
    // caller must insert neither more nor fewer.
    pdf.streamHole(page + 2,
                   "<< /Type /XObject /Subtype /Image /Width " + std::to_string(info.width) + " /Height " +
                       std::to_string(info.height) + " /ColorSpace " + colourSpace(info.components) +
                       " /BitsPerComponent 8 /Filter /DCTDecode /Length " + std::to_string(picture.length) + " >>",
                   picture.length);
  }
  // Comes after the loop because its number follows the last image's, and is left out when no page
  // refers to it.
  if (anyLayer) {
    pdf.object(uint32_t(3 + 3 * pictures.size()),
               "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  }
  out.pieces = pdf.finish();
  return out;
}

std::vector<uint8_t> writeImagesPdf(std::span<const PdfPicture> pictures) {
  std::vector<PdfPictureHead> heads;
  heads.reserve(pictures.size());
  for (const PdfPicture& picture : pictures) heads.push_back({picture.jpeg, picture.jpeg.size(), picture.layout});
  const std::vector<std::string> pieces = writeImagesPdfPieces(heads).pieces;
  size_t size = 0;
  for (const auto& piece : pieces) size += piece.size();
  for (const auto& picture : pictures) size += picture.jpeg.size();
  std::vector<uint8_t> out;
  out.reserve(size);
  for (size_t i = 0; i < pieces.size(); ++i) {
    out.insert(out.end(), pieces[i].begin(), pieces[i].end());
    // There is one piece more than there are pictures, so nothing follows the last.
    if (i < pictures.size()) out.insert(out.end(), pictures[i].jpeg.begin(), pictures[i].jpeg.end());
  }
  return out;
}

}  // namespace orvane::images
