// Text for the standard fonts (WinAnsi, Helvetica widths), page selections,
// file-name stems, the content tokenizer and text extraction.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "orvane/pdf/doc.h"

namespace orvane::pdf {

// The WinAnsi code of a code point, or -1 outside the table.
int winAnsiCode(uint32_t cp);
// The code point of a WinAnsi code, or 0 when unmapped.
uint32_t winAnsiChar(uint8_t code);

// Text is UTF-8; one byte per UTF-16 code unit ("?" outside the table).
std::string winAnsiBytes(std::string_view utf8);
bool fitsWinAnsi(std::string_view utf8);
double textWidth(std::string_view utf8, double size, bool bold = false);
// The width in thousandths of the font size: a whole number, so the units of
// a concatenation are exactly the sum of its parts' (textWidth = units × size / 1000).
double textUnits(std::string_view utf8, bool bold = false);
std::string pdfString(std::string_view utf8);
// The same written at `at`, which has room for pdfStringRoom(utf8) bytes
// (each UTF-8 byte gives at most one byte, escaped in at most four); returns the end.
inline size_t pdfStringRoom(std::string_view utf8) { return 4 * utf8.size() + 2; }
char* formatPdfString(char* at, std::string_view utf8);

// Zero-based page indexes, or PdfError with the French message.
std::vector<size_t> parseRanges(std::string_view spec, size_t total);
std::string baseName(std::string_view name);

struct ContentOp {
  std::string op;
  std::vector<Value> operands;
};
std::vector<ContentOp> tokenizeContent(std::span<const uint8_t> data);

// The page's text, lines joined by line feeds (UTF-8). Text inside Form
// XObjects is read too, down to kMaxFormDepth levels.
std::string extractPageText(PdfDoc& doc, const PageRec& page);

}  // namespace orvane::pdf
