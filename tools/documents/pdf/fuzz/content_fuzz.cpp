// Any bytes as a content stream: the tokenizer, and the text extraction of a
// page whose fonts use a WinAnsi table with Differences and a ToUnicode map.
#include <cstddef>
#include <cstdint>
#include <string>

#include "orvane/pdf/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orvane::pdf;
  tokenizeContent(std::span<const uint8_t>(data, size));
  // The same bytes as the content of a page and as a ToUnicode map.
  std::string content(reinterpret_cast<const char*>(data), size);
  std::string file = "%PDF-1.7\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
                     "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
                     "3 0 obj << /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << /Font << /F1 5 0 R /F2 6 0 R >> "
                     "/XObject << /X 4 0 R >> >> >> endobj\n"
                     "4 0 obj << /Subtype /Form /Length " + std::to_string(size) + " >>\nstream\n" + content +
                     "\nendstream endobj\n"
                     "5 0 obj << /Type /Font /Encoding << /Differences [1 /eacute /uni20AC /a 300 /b] >> >> endobj\n"
                     "6 0 obj << /Type /Font /Subtype /Type0 /ToUnicode 4 0 R >> endobj\ntrailer << /Root 1 0 R >>\n";
  try {
    auto doc = PdfDoc::load(Bytes(file.begin(), file.end()));
    extractPageText(*doc, doc->pages()[0]);
  } catch (const PdfError&) {
  }
  return 0;
}
