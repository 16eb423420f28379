// The PDF engine against qpdf on the same files, in one run: load and count
// the pages of a 2,000-page file with object streams; merge 20 files of 200
// pages; split a 1,000-page file into single pages (and the engine's part
// of it, the files left unwritten). Also the composer's
// 10,000-row table (no qpdf counterpart). qpdf runs as a process, so its
// figures include its start-up (a few milliseconds).
//
// First, peak memory: a copy of every page of files of 1,000, 2,000 and
// 4,000 pages, each in a fresh process (this program with --peak FILE), so
// that its peak is its own.
// pdf-wasm.bench.mjs then runs the same work in the wasm build under node.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "orvane/common/sha256.h"
#include "orvane/pdf/builder.h"
#include "orvane/pdf/compose.h"

using namespace orvane::pdf;
namespace fs = std::filesystem;

namespace {

const fs::path kDir = fs::path("bench") / "pdf";

// The time and identifier of every file written here: fixed, so that each
// run writes the same bytes.
constexpr int64_t kNow = 1782864000;  // 2026-07-01T00:00:00Z
const std::string kId = "0123456789abcdef0123456789abcdef";

BuildOpts stamped() {
  BuildOpts opts;
  opts.now = kNow;
  opts.id = kId;
  return opts;
}

Bytes readFile(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(f), {});
}
void writeFile(const fs::path& p, const Bytes& b) {
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<long>(b.size()));
}

Bytes textPages(int n) {
  std::vector<Page> pages;
  for (int i = 0; i < n; ++i) {
    Page p;
    for (int l = 0; l < 30; ++l)
      p.text(40, 40 + 20 * l, "Page " + std::to_string(i + 1) + ", ligne " + std::to_string(l + 1) + " : du texte.");
    pages.push_back(std::move(p));
  }
  return buildPdf(pages, stamped());
}

void sh(const std::string& command) {
  if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

// The corpus: our composer writes the pages, qpdf rewrites them with object streams.
void makeCorpus() {
  fs::create_directories(kDir);
  for (auto [n, name] : {std::pair{2000, "p2000"}, {200, "p200"}, {1000, "p1000"}, {4000, "p4000"}}) {
    fs::path plain = kDir / (std::string(name) + "-plain.pdf");
    if (fs::exists(kDir / (std::string(name) + ".pdf"))) continue;
    writeFile(plain, textPages(n));
    sh("qpdf --object-streams=generate " + plain.string() + " " + (kDir / (std::string(name) + ".pdf")).string());
  }
}

template <class F>
void timed(benchmark::State& state, F&& work) {
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    work();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
}

void loadCount(benchmark::State& state, bool qpdf) {
  fs::path f = kDir / "p2000.pdf";
  timed(state, [&] {
    if (qpdf) {
      sh("qpdf --show-npages " + f.string() + " > /dev/null");
    } else {
      auto doc = PdfDoc::load(readFile(f));
      benchmark::DoNotOptimize(doc->pages().size());
    }
  });
}

// The engine's merge of 20 copies of `f`.
Bytes mergeCopies(const fs::path& f) {
  std::vector<std::unique_ptr<PdfDoc>> docs;
  std::vector<BuildEntry> entries;
  for (int i = 0; i < 20; ++i) {
    docs.push_back(PdfDoc::load(readFile(f)));
    for (size_t p = 0; p < docs.back()->pages().size(); ++p) entries.push_back({docs.back().get(), p, std::nullopt});
  }
  OpenBuild ob = openBuild(entries);
  return assemble(*ob.builder, ob.refs, {}, kId);
}

void merge(benchmark::State& state, bool qpdf) {
  fs::path f = kDir / "p200.pdf", out = kDir / "merged.pdf";
  timed(state, [&] {
    if (qpdf) {
      std::string cmd = "qpdf --empty --pages";
      for (int i = 0; i < 20; ++i) cmd += " " + f.string();
      sh(cmd + " -- " + out.string());
    } else {
      writeFile(out, mergeCopies(f));
    }
  });
}

void split(benchmark::State& state, bool qpdf) {
  fs::path f = kDir / "p1000.pdf", dir = kDir / "split";
  timed(state, [&] {
    fs::remove_all(dir);
    fs::create_directories(dir);
    if (qpdf) {
      sh("qpdf --split-pages " + f.string() + " " + (dir / "page.pdf").string());
    } else {
      auto doc = PdfDoc::load(readFile(f));
      std::vector<std::vector<size_t>> onePerPage;
      for (size_t p = 0; p < doc->pages().size(); ++p) onePerPage.push_back({p});
      std::vector<SplitFile> files = split(*doc, onePerPage, {}, std::vector(onePerPage.size(), kId));
      for (size_t p = 0; p < files.size(); ++p) writeFile(dir / ("page-" + std::to_string(p + 1) + ".pdf"), files[p].bytes);
    }
  });
}

// The engine's part of a split: the files in memory, none written.
void splitUnwritten(benchmark::State& state) {
  auto doc = PdfDoc::load(readFile(kDir / "p1000.pdf"));
  std::vector<std::vector<size_t>> onePerPage;
  for (size_t p = 0; p < doc->pages().size(); ++p) onePerPage.push_back({p});
  const std::vector ids(onePerPage.size(), kId);
  timed(state, [&] { benchmark::DoNotOptimize(split(*doc, onePerPage, {}, ids).size()); });
}

// The composer's 10,000-row table; `pageCount` gets its number of pages.
Bytes composedTable(size_t& pageCount) {
  std::vector<Page> pages(1);
  TableOpt t;
  t.columns = {{"Date", 1, "left"}, {"Libellé", 3, "left"}, {"Montant", 1, "right"}};
  for (int i = 0; i < 10000; ++i)
    t.rows.push_back({"2026-01-" + std::to_string(i % 28 + 1), "Opération numéro " + std::to_string(i),
                      std::to_string(i * 7 % 1000) + ",00 €"});
  t.newPage = [] { return Page(); };
  drawTable(pages, t);
  pageCount = pages.size();
  return buildPdf(pages, stamped());
}

void composeTable(benchmark::State& state) {
  timed(state, [&] {
    size_t pageCount = 0;
    Bytes out = composedTable(pageCount);
    state.counters["pages"] = static_cast<double>(pageCount);
    benchmark::DoNotOptimize(out.data());
  });
}

// The SHA-256 of what the engine writes for the work above (time and
// identifier fixed): a change of the output bytes shows from one run to
// the next. The split's files are digested one after the other.
void printOutputDigests() {
  auto hex = [](const Bytes& b) { return orvane::toHex(orvane::sha256(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()))); };
  std::printf("sha256 merge_20x200 %s\n", hex(mergeCopies(kDir / "p200.pdf")).c_str());
  auto doc = PdfDoc::load(readFile(kDir / "p1000.pdf"));
  std::vector<std::vector<size_t>> onePerPage;
  for (size_t p = 0; p < doc->pages().size(); ++p) onePerPage.push_back({p});
  orvane::Sha256 all;
  for (const SplitFile& f : split(*doc, onePerPage, {}, std::vector(onePerPage.size(), kId)))
    all.update(std::string_view(reinterpret_cast<const char*>(f.bytes.data()), f.bytes.size()));
  std::printf("sha256 split_1000 %s\n", orvane::toHex(all.finish()).c_str());
  size_t pageCount = 0;
  std::printf("sha256 compose_table_10000_rows %s\n", hex(composedTable(pageCount)).c_str());
  std::fflush(stdout);
}

// Loads `file` and copies all its pages into a new file; returns this
// process's peak resident memory in MiB (run in a fresh process: --peak FILE).
double peakOfIntactCopy(const fs::path& file) {
  auto doc = PdfDoc::load(readFile(file));
  std::vector<BuildEntry> entries;
  for (size_t p = 0; p < doc->pages().size(); ++p) entries.push_back({doc.get(), p, std::nullopt});
  OpenBuild ob = openBuild(entries);
  Bytes out = assemble(*ob.builder, ob.refs, {}, kId);
  benchmark::DoNotOptimize(out.data());
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--peak") {
    std::printf("%.1f\n", peakOfIntactCopy(argv[2]));
    return 0;
  }
  makeCorpus();
  std::printf("peak memory of an intact copy (native, one process each)\n%8s %10s %10s\n", "pages", "file MB", "peak MiB");
  for (auto [pages, name] : {std::pair{1000, "p1000"}, {2000, "p2000"}, {4000, "p4000"}}) {
    fs::path f = kDir / (std::string(name) + ".pdf");
    std::string peak;
    if (FILE* p = popen((fs::read_symlink("/proc/self/exe").string() + " --peak " + f.string()).c_str(), "r")) {
      char buf[64] = {};
      if (std::fgets(buf, sizeof buf, p)) peak = buf;
      pclose(p);
    }
    std::printf("%8d %10.2f %10s", pages, static_cast<double>(fs::file_size(f)) / 1e6, peak.empty() ? "failed\n" : peak.c_str());
  }
  std::fflush(stdout);
  for (int round = 0; round < 2; ++round) {
    for (bool q : {false, true}) {
      std::string who = q ? "qpdf" : "orvane";
      benchmark::RegisterBenchmark(("load_count_2000/" + who).c_str(), [q](benchmark::State& s) { loadCount(s, q); })
          ->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark(("merge_20x200/" + who).c_str(), [q](benchmark::State& s) { merge(s, q); })
          ->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark(("split_1000/" + who).c_str(), [q](benchmark::State& s) { split(s, q); })
          ->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
      if (!q)
        benchmark::RegisterBenchmark("split_1000_unwritten/orvane", splitUnwritten)
            ->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
    }
  }
  // Five single runs: the comparison takes the best, as it does of the wasm
  // build's warm runs (a mean would count the first run's fresh heap).
  for (int round = 0; round < 5; ++round)
    benchmark::RegisterBenchmark("compose_table_10000_rows/orvane", composeTable)
        ->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  printOutputDigests();
  return 0;
}
