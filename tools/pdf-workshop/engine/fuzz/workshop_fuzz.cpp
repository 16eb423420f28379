// Any bytes as a workshop source: the form fields listed and filled (every
// button on, every text field written), an export with rotation, numbers,
// watermark and signature, compression's structure pass and its picture
// list, and image extraction never crash, hang or read out of bounds; what
// is written loads again.
#include <cstddef>
#include <cstdint>

#include "orvane/pdfworkshop/workshop.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orvane::pdfworkshop;
  try {
    auto doc = PdfDoc::load(Bytes(data, data + size));
    Plan plan{{doc.get()}, {}};
    for (size_t i = 0; i < doc->pages().size() && i < 4; ++i) plan.pages.push_back({0, i, static_cast<int>(90 * i % 360)});
    if (plan.pages.empty()) return 0;
    json values = json::object();
    for (const FormField& f : listFields({doc.get()})) values[f.key] = f.type == "Btn" ? json(true) : json("x");
    WorkshopBuild build(plan, "t", {{"Title", "T"}});
    build.applyTreatments({{"formulaires", {{"values", values}}},
                           {"numerotation", {{"format", "pnsn"}}},
                           {"filigrane", {{"text", "W"}, {"layout", "mosaique"}}},
                           {"signature", {{"name", "N"}}}},
                          "2027-01-01");
    build.compressStreams();
    for (const JpegCandidate& c : build.jpegCandidates()) build.replaceJpeg(c.object, Bytes{0xFF, 0xD8}, 1, 1);
    PdfDoc::load(build.finish("00000000000000000000000000000000").bytes);
    ImageExtraction images("f", 0);
    for (size_t i = 0; i < plan.pages.size(); ++i) images.addPage(0, *doc, i, i);
    images.output();
  } catch (const orvane::EngineError&) {
  }
  return 0;
}
