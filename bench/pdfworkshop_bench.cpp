// The PDF workshop's exports natively, on pdf_bench's corpus (bench/pdf,
// written by pdf_bench first): merge 20 × 200 pages with page numbers and a
// watermark, and split 1,000 pages into 1,000 files (each group built as
// the split builds it), the files written.
// pdf-workshop.bench.mjs runs the same work in the wasm build and against
// qpdf, and prints the ratios.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "orvane/pdfworkshop/workshop.h"

using namespace orvane::pdfworkshop;
namespace fs = std::filesystem;

namespace {

const fs::path kDir = fs::path("bench") / "pdf";
const std::string kId = "0123456789abcdef0123456789abcdef";

Bytes readFile(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(f), {});
}
void writeFile(const fs::path& p, const Bytes& b) {
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<long>(b.size()));
}

// The treatments of the merge, as the page sends them.
const json kStamped = {{"numerotation", {{"format", "nsn"}, {"position", "bx"}}},
                       {"filigrane", {{"text", "CONFIDENTIEL"}, {"layout", "diag"}}}};

template <class F>
void timed(benchmark::State& state, F&& work) {
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    work();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
}

void mergeStamped(benchmark::State& state) {
  timed(state, [] {
    std::vector<std::unique_ptr<PdfDoc>> docs;
    Plan plan;
    for (size_t d = 0; d < 20; ++d) {
      docs.push_back(PdfDoc::load(readFile(kDir / "p200.pdf")));
      plan.sources.push_back(docs.back().get());
      for (size_t p = 0; p < docs.back()->pages().size(); ++p) plan.pages.push_back({d, p, 0});
    }
    writeFile(kDir / "workshop-merged.pdf", buildPlan(plan, kStamped, "fusion", "2026-07-01", kId).bytes);
  });
}

void split1000(benchmark::State& state) {
  fs::create_directories(kDir / "workshop-split");
  timed(state, [] {
    auto doc = PdfDoc::load(readFile(kDir / "p1000.pdf"));
    Plan plan{{doc.get()}, {}};
    for (size_t p = 0; p < doc->pages().size(); ++p) plan.pages.push_back({0, p, 0});
    // One group a page, built as the split builds each group; past the
    // page's 400-file limit, which only the split's check applies.
    for (size_t p = 0; p < plan.pages.size(); ++p) {
      Group g{std::to_string(p + 1), {p}};
      writeFile(kDir / "workshop-split" / groupFileName("p1000", g.label), buildGroup(plan, g, "p1000", json(), kId).bytes);
    }
  });
}

}  // namespace

BENCHMARK(mergeStamped)->Name("merge_20x200_stamped/orvane")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(split1000)->Name("split_1000/orvane")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
