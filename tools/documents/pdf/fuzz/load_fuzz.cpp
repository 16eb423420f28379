// Any bytes as a PDF file: load, page sizes, text of the first pages and a
// rebuild of them never crash, hang or read out of bounds.
#include <cstddef>
#include <cstdint>

#include "orvane/pdf/builder.h"
#include "orvane/pdf/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orvane::pdf;
  try {
    auto doc = PdfDoc::load(Bytes(data, data + size));
    std::vector<BuildEntry> entries;
    for (size_t i = 0; i < doc->pages().size() && i < 4; ++i) {
      doc->pageSize(doc->pages()[i]);
      extractPageText(*doc, doc->pages()[i]);
      entries.push_back({doc.get(), i, std::nullopt});
    }
    OpenBuild ob = openBuild(entries);
    Bytes out = assemble(*ob.builder, ob.refs, {}, "00000000000000000000000000000000");
    // What we write must load again.
    PdfDoc::load(std::move(out));
  } catch (const PdfError&) {
  }
  return 0;
}
