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
  const double w = std::max<uint32_t>(1, pixelWidth), h = std::max<uint32_t>(1, pixelHeight);
  const bool landscape =
      orientation == PageOrientation::landscape || (orientation == PageOrientation::automatic && w > h);
  PageLayout page;
  page.pageWidth = landscape ? kA4Height : kA4Width;
  page.pageHeight = landscape ? kA4Width : kA4Height;
  if (!(margin >= 0) || 2 * margin >= std::min(page.pageWidth, page.pageHeight)) margin = 0;
  const double scale = std::min((page.pageWidth - 2 * margin) / w, (page.pageHeight - 2 * margin) / h);
  page.width = w * scale;
  page.height = h * scale;
  page.x = (page.pageWidth - page.width) / 2;
  page.y = (page.pageHeight - page.height) / 2;
  return page;
}

namespace {

std::string fixed2(double v) { return toFixed(v, 2); }

class Writer {
 public:
  explicit Writer(size_t expected) { out_.reserve(expected); }

  void text(std::string_view s) { out_.insert(out_.end(), s.begin(), s.end()); }
  void bytes(std::span<const uint8_t> b) { out_.insert(out_.end(), b.begin(), b.end()); }

  // "N 0 obj", the dictionary, the stream when there is one, "endobj".
  void object(uint32_t number, const std::string& dictionary, std::span<const uint8_t> stream = {},
              bool isStream = false) {
    offsets_.push_back(out_.size());
    text(std::to_string(number) + " 0 obj\n" + dictionary + "\n");
    if (isStream) {
      text("stream\n");
      bytes(stream);
      text("\nendstream\n");
    }
    text("endobj\n");
  }

  // The classic cross-reference table (20-byte rows) and the trailer.
  std::vector<uint8_t> finish() {
    const size_t xref = out_.size();
    const size_t size = offsets_.size() + 1;
    text("xref\n0 " + std::to_string(size) + "\n0000000000 65535 f \n");
    char row[24];
    for (size_t offset : offsets_) {
      std::snprintf(row, sizeof row, "%010zu 00000 n \n", offset);
      text(row);
    }
    text("trailer\n<< /Size " + std::to_string(size) + " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) +
         "\n%%EOF\n");
    return std::move(out_);
  }

 private:
  std::vector<uint8_t> out_;
  std::vector<size_t> offsets_;
};

const char* colourSpace(uint32_t components) {
  if (components == 3) return "/DeviceRGB";
  if (components == 1) return "/DeviceGray";
  throw tableError(kImagesMessages, "imagesJpegUnreadable");
}

std::span<const uint8_t> asBytes(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

}  // namespace

std::vector<uint8_t> writeImagesPdf(std::span<const PdfPicture> pictures) {
  if (pictures.empty()) throw tableError(kImagesMessages, "imagesNoPage");
  if (pictures.size() > kMaxPages) throw tableError(kImagesMessages, "imagesTooManyPages", {{"max", kMaxPages}});
  size_t expected = 1024;
  for (const PdfPicture& picture : pictures) expected += picture.jpeg.size() + 512;
  Writer pdf(expected);
  // The header, then a comment of bytes above 127 so that transfer programs treat the file as binary.
  pdf.text("%PDF-1.4\n%\xC3\xA2\xC3\xA3\xC3\x8F\xC3\x93\n");
  pdf.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  std::string kids;
  for (size_t i = 0; i < pictures.size(); ++i) kids += (i ? " " : "") + std::to_string(3 + 3 * i) + " 0 R";
  pdf.object(2, "<< /Type /Pages /Count " + std::to_string(pictures.size()) + " /Kids [" + kids + "] >>");
  for (size_t i = 0; i < pictures.size(); ++i) {
    const PdfPicture& picture = pictures[i];
    const JpegInfo info = readJpegInfo(picture.jpeg);
    const PageLayout& at = picture.layout;
    const uint32_t page = uint32_t(3 + 3 * i);
    pdf.object(page, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + fixed2(at.pageWidth) + " " +
                         fixed2(at.pageHeight) + "] /Resources << /XObject << /Im0 " + std::to_string(page + 2) +
                         " 0 R >> >> /Contents " + std::to_string(page + 1) + " 0 R >>");
    const std::string content = "q " + fixed2(at.width) + " 0 0 " + fixed2(at.height) + " " + fixed2(at.x) + " " +
                                fixed2(at.y) + " cm /Im0 Do Q";
    pdf.object(page + 1, "<< /Length " + std::to_string(content.size()) + " >>", asBytes(content), true);
    pdf.object(page + 2,
               "<< /Type /XObject /Subtype /Image /Width " + std::to_string(info.width) + " /Height " +
                   std::to_string(info.height) + " /ColorSpace " + colourSpace(info.components) +
                   " /BitsPerComponent 8 /Filter /DCTDecode /Length " + std::to_string(picture.jpeg.size()) + " >>",
               picture.jpeg, true);
  }
  return pdf.finish();
}

}  // namespace orvane::images
