// The images-to-PDF layout and its own small PDF writer: one JPEG per A4
// page, written directly (classic cross-reference table, DCT pictures, no
// information dictionary), not through the PDF engine of tools/documents.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "orvane/pdfworkshop/raster.h"

namespace orvane::images {

inline constexpr double kA4Width = 595.28;
inline constexpr double kA4Height = 841.89;

enum class PageOrientation { automatic, portrait, landscape };

// "p", "l", or anything else for automatic.
PageOrientation pageOrientationOf(const std::string& code);

struct PageLayout {
  double pageWidth = 0, pageHeight = 0;  // points
  double x = 0, y = 0, width = 0, height = 0;  // the picture's box, from the bottom-left
};

// A4, landscape for `landscape` or for `automatic` when the picture is wider
// than high; the picture scaled to fit inside the margins (the smaller of the
// two ratios) and centred. A margin that leaves no room is taken as 0.
PageLayout layoutPage(uint32_t pixelWidth, uint32_t pixelHeight, PageOrientation orientation, double margin);

struct PdfPicture {
  std::span<const uint8_t> jpeg;
  PageLayout layout;
};

// The file: header with its binary comment, catalogue (1), page tree (2),
// then page, content and picture per page; the pictures' pixel sizes and
// colour spaces are read from each JPEG's frame header.
std::vector<uint8_t> writeImagesPdf(std::span<const PdfPicture> pictures);

// What the OCR recognised on a picture: its words, boxes in the picture's
// pixels (origin top-left), and its whole text (laid as one line when no
// word has a box).
struct PictureText {
  std::vector<pdfworkshop::OcrWord> words;
  std::string text;
};

// A picture known by the start of its JPEG (up to its frame header at
// least) and its whole length, with the text recognised on it, if any.
struct PdfPictureHead {
  std::span<const uint8_t> head;
  uint64_t length = 0;
  PageLayout layout;
  const PictureText* text = nullptr;
};

// What was laid over each page: text operations, and whether characters
// fell outside the standard fonts' set (left out of the layer).
struct PageTextLayer {
  size_t operations = 0;
  bool unsupported = false;
};

struct PdfPieces {
  // pictures.size() + 1 pieces: the file is piece 0, JPEG 0, piece 1, JPEG
  // 1 … the last piece. The page joins them in a Blob, so that the
  // pictures are never copied again.
  std::vector<std::string> pieces;
  std::vector<PageTextLayer> layers;
};

// The same file without the JPEG bytes. A page with recognised text gets
// the invisible text layer over its picture (the words mapped from the
// picture's pixels to where the picture lies on the page), and the file a
// standard Helvetica font, its last object.
PdfPieces writeImagesPdfPieces(std::span<const PdfPictureHead> pictures);

}  // namespace orvane::images
