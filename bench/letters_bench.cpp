// The administrative documents natively, on the requests the pages send: the
// preview of a 60-row deadline table, of a letter with a 20 KB paragraph and
// of one with a 5,000-character unbroken word, and the PDF of a 600-instalment
// debt schedule. It first writes those requests into bench/letters/, for
// letters-wasm.bench.mjs to run the same bytes in the wasm build.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "orvane/paperwork/letters.h"

namespace {

// Builds four requests once, saves them, then times the engine on each. Three go to adminDocument;
// the fourth is the "pdf" part of an adminDocument answer, completed with fixed values and given
// to adminPdf. The engine is therefore already called during setup, when requests() first runs
// from main.
const std::filesystem::path kDir = "bench/letters";
using nlohmann::json;

// The letters differ only in their reason, so a difference in time between them comes from that
// text.
json letter(const std::string& reason) {
  return {{"tool", "letter-cancel"}, {"today", "2026-01-10"}, {"words", json::object()},
          {"state", {{"senderName", "Karim Alaoui"}, {"recipientName", "Maroc Télécom"}, {"sent", "2026-01-31"}, {"noticeAmount", 1},
                     {"noticeUnit", "months"}, {"reason", reason}}}};
}

struct Requests {
  std::string table60, paragraph20k, word5000, pdf600;
  Requests() {
    json rows = json::array();
    for (int i = 0; i < 60; ++i)
      rows.push_back({{"label", "Échéance " + std::to_string(i + 1)}, {"start", "2026-01-31"}, {"amount", i + 1}, {"unit", i % 2 ? "months" : "working"}});
    table60 = json{{"tool", "deadline-calc"}, {"today", "2026-01-10"}, {"words", json::object()}, {"state", {{"rows", rows}}}}.dump();
    // The length is counted in bytes, where each accented letter takes two in UTF-8. Whole
    // sentences are added, so the text ends at or just past 20,000.
    std::string paragraph;
    while (paragraph.size() < 20000) paragraph += "Le contrat a été souscrit pour une durée indéterminée et reconduit tacitement. ";
    paragraph20k = letter(paragraph).dump();
    // With no space anywhere, the text offers no ordinary place to break a line.
    word5000 = letter(std::string(5000, 'W')).dump();
    // Counted monthly from February 2026, the 600th due date falls in January 2076.
    const json debt{{"tool", "debt-acknowledgment"}, {"today", "2026-01-10"}, {"words", json::object()},
                    {"state", {{"debtorName", "Karim Alaoui"}, {"creditorName", "Samira Bennani"}, {"amount", 1000}, {"loanDate", "2026-01-05"},
                               {"repayment", "mensuel"}, {"count", 600}, {"firstDue", "2026-02-05"}}}};
    // The PDF request is derived from the engine's own answer, so a change in what adminDocument
    // returns also changes the input of the PDF benchmark. An answer that is not valid JSON makes
    // parse throw, and no benchmark runs.
    json pdf = json::parse(orvane::paperwork::adminDocument(debt.dump()))["pdf"];
    // Constants rather than the current clock and a random identifier, so these fields are the
    // same in each run's saved request.
    pdf["now"] = 1768483800;
    pdf["offset"] = 60;
    pdf["id"] = "00112233445566778899aabbccddeeff";
    pdf600 = pdf.dump();
    std::filesystem::create_directories(kDir);
    for (const auto& [name, text] : {std::pair{"table-60.json", &table60}, {"paragraph-20k.json", &paragraph20k},
                                     {"word-5000.json", &word5000}, {"pdf-600.json", &pdf600}})
      std::ofstream(kDir / name, std::ios::binary) << *text;
  }
};

const Requests& requests() {
  static const Requests r;
  return r;
}

void BM_Table60(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(orvane::paperwork::adminDocument(requests().table60));
}
void BM_Paragraph20k(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(orvane::paperwork::adminDocument(requests().paragraph20k));
}
void BM_Word5000(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(orvane::paperwork::adminDocument(requests().word5000));
}
// Times adminPdf alone: the adminDocument call that produced its input was made once, in the
// constructor.
void BM_Pdf600(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(orvane::paperwork::adminPdf(requests().pdf600));
}

BENCHMARK(BM_Table60)->Name("preview-table-60")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Paragraph20k)->Name("preview-paragraph-20k")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Word5000)->Name("preview-word-5000")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pdf600)->Name("pdf-600")->Unit(benchmark::kMillisecond);

}  // namespace

// The files are written before the options are read, so even a run filtered to one benchmark
// refreshes all four.
int main(int argc, char** argv) {
  requests();  // the request files, before anything is timed
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
