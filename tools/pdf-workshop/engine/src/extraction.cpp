// Text and image extraction over the plan's pages, without building a file.
#include <algorithm>
#include <cstdio>

#include "orvane/common/zip.h"
#include "orvane/pdf/images.h"
#include "orvane/pdf/text.h"
#include "orvane/pdfworkshop/workshop.h"

namespace orvane::pdfworkshop {

namespace {

// The same set as JavaScript's \s: it includes the no-break space and U+FEFF but not the
// zero-width space U+200B.
bool isSpace(char32_t c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v' || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 ||
         c == 0xFEFF;
}

std::string toUtf8(const std::u32string& s) {
  std::string out;
  for (char32_t c : s) pdf::appendUtf8(out, c);
  return out;
}

std::u32string trim(const std::u32string& s) {
  // The range is half-open; for text made only of spaces both ends meet and the result is empty.
  size_t a = 0, b = s.size();
  while (a < b && isSpace(s[a])) ++a;
  while (b > a && isSpace(s[b - 1])) --b;
  return s.substr(a, b - a);
}

}  // namespace

// Any formatting other than "paragraphes" returns the extracted text untouched. A page index out
// of range throws.
std::string pageText(PdfDoc& doc, size_t page, const std::string& formatting) {
  std::string text = pdf::extractPageText(doc, doc.pages().at(page));
  if (formatting != "paragraphes") return text;
  // Lines inside a paragraph joined: a line break is a space unless the
  // line ends a sentence (or is empty) or the next one starts with a space.
  std::u32string in = pdf::utf8ToCodePoints(text), out;
  static const std::u32string kEnds = U".!?:;\u00BB\"\n";
  for (size_t i = 0; i < in.size(); ++i) {
    // "the\ncat.\nNext" becomes "the cat.\nNext". In "a\n\nb" both breaks stay, the first because
    // a space character follows it, the second because a newline precedes it. A break at either
    // end of the text is kept too.
    if (in[i] == '\n' && i > 0 && kEnds.find(in[i - 1]) == std::u32string::npos && i + 1 < in.size() &&
        !isSpace(in[i + 1]))
      out += ' ';
    else
      out += in[i];
  }
  return toUtf8(out);
}

TextResult joinTexts(const std::vector<PageText>& pieces, const std::string& separator) {
  TextResult r;
  r.pages = pieces.size();
  std::u32string all;
  for (size_t i = 0; i < pieces.size(); ++i) {
    std::u32string t = pdf::utf8ToCodePoints(pieces[i].text);
    // Tested before any heading is added, so a heading cannot hide an empty page.
    if (trim(t).empty()) ++r.emptyPages;
    if (i > 0) all += separator == "aucun" ? U"\n" : U"\n\n";
    // Headings count as text: "— Page 1 —" adds four words to the total.
    if (separator == "titre") all += pdf::utf8ToCodePoints("— Page " + std::to_string(pieces[i].position + 1) + " —\n");
    all += t;
  }
  all = trim(all);
  r.text = toUtf8(all);
  // Counts UTF-16 units, as a JavaScript string length does: a code point from 0x10000 up counts
  // as 2.
  for (char32_t c : all) r.characters += c >= 0x10000 ? 2 : 1;
  bool inWord = false;
  for (char32_t c : all) {
    if (isSpace(c)) inWord = false;
    else if (!inWord) {
      inWord = true;
      ++r.words;
    }
  }
  // With no pieces at all, 0 equals 0 and the status is "ocrUnavailable".
  r.ocrStatus = r.emptyPages == r.pages ? "ocrUnavailable" : r.emptyPages ? "ocrPartial" : "text";
  return r;
}

// A negative minimum becomes 0, which turns the size filter off.
ImageExtraction::ImageExtraction(std::string title, double minDimension)
    : title_(std::move(title)), minDimension_(std::max(0.0, minDimension)) {}

// Called page by page; files, counters and seen_ build up across calls. The source index is part
// of the seen_ key because object numbers are unique only within one document.
void ImageExtraction::addPage(size_t source, PdfDoc& doc, size_t page, size_t position) {
  ++pages;
  int rank = 0;
  for (const pdf::PageImageRef& img : pdf::collectImages(doc, doc.pages().at(page))) {
    const pdf::Dict& d = *img.stream->dict;
    pdf::Value wv = doc.resolve(d.get("Width")), hv = doc.resolve(d.get("Height"));
    double w = wv.isNum() ? wv.num() : 0, h = hv.isNum() ? hv.num() : 0;
    // Runs before the seen_ check, so a small picture is counted again on each page that shows it.
    // A missing Width or Height reads as 0 and fails any minimum.
    if (minDimension_ > 0 && (w < minDimension_ || h < minDimension_)) {
      ++filtered;
      continue;
    }
    // One picture shown on many pages is one object: taken once. Two
    // pictures of the same size and length are two objects: both taken.
    if (img.refNum && !seen_.insert({source, *img.refNum}).second) continue;
    // Past the limit pictures are counted but not decoded.
    if (files.size() >= kMaxImageFiles) {
      ++leftOut;
      continue;
    }
    Bytes bytes;
    std::string ext;
    int width = static_cast<int>(w), height = static_cast<int>(h);
    try {
      pdf::Decoded decoded = doc.decodeStream(*img.stream);
      if (decoded.codec == "DCTDecode" || decoded.codec == "DCT") {
        // JPEG data is written out as it is, without re-encoding.
        bytes = std::move(decoded.data);
        ext = "jpg";
      } else if (!decoded.codec.empty()) {
        // Bytes stay empty for a codec not handled here, so the picture is counted as unsupported
        // below.
        if (std::find(codecs.begin(), codecs.end(), decoded.codec) == codecs.end()) codecs.push_back(decoded.codec);
      } else if (auto rgba = pdf::samplesToRgba(doc, *img.stream, decoded.data)) {
        width = rgba->width;
        height = rgba->height;
        bytes = pdf::encodePng(*rgba);
        ext = "png";
      }
    } catch (const EngineError&) {
      // A picture that fails to decode is counted as unsupported, and the page's other pictures
      // still come out.
      bytes.clear();
    }
    if (bytes.empty()) {
      ++unsupported;
      continue;
    }
    char name[64];
    // The rank rises only for files written, so skipped pictures leave no gap: the first on
    // position 0, at 640 by 480, gets "-p001-01-640x480.".
    std::snprintf(name, sizeof name, "-p%03zu-%02d-%dx%d.", position + 1, ++rank, width, height);
    files.push_back({title_ + name + ext, std::move(bytes)});
  }
}

json ImageExtraction::summary() const {
  json names = json::array();
  for (const File& f : files) names.push_back(f.name);
  // "archive" must follow the same rule as output, which returns a zip only for more than one
  // file.
  return {{"files", files.size()}, {"names", names},         {"pages", pages},         {"filtered", filtered},
          {"unsupported", unsupported}, {"codecs", codecs}, {"leftOut", leftOut}, {"archive", files.size() > 1}};
}

Bytes ImageExtraction::output() const {
  if (files.empty()) return {};
  // A single picture is returned as its own bytes, not as a zip.
  if (files.size() == 1) return files[0].bytes;
  std::vector<ZipInput> entries;
  for (const File& f : files) entries.push_back({f.name, f.bytes});
  return storedZip(entries);
}

}  // namespace orvane::pdfworkshop
