// The finance and paperwork engines natively, on the requests the pages send:
// a 1,200-period schedule, the rate solver over 1,200 flows, the CSV of
// 100,000 rows, the table PDF of 5,000 rows and a 1,000-step calculation note.
// It first writes those requests into bench/finance/, for finance-wasm.bench.mjs
// to run the same bytes in the wasm build.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "orvane/common/frame.h"
#include "orvane/finance/loans.h"
#include "orvane/finance/table_export.h"
#include "orvane/paperwork/note.h"

namespace {

// Prepares five inputs, saves each to disk and times one engine call on each. The constructor of
// Requests does all the building, and requests() keeps the single instance that the benchmarks
// read. main calls requests() before the runs, so the timed loops only fetch a reference to text
// that already exists. This path is a namespace-scope object, initialised before main and so ready
// when the constructor uses it.
const std::filesystem::path kDir = "bench/finance";

// Every row has the same text except its number in the first cell, so the size of the request
// grows steadily with the row count. Rows and footer have six cells, one for each column.
std::string tableRequest(size_t rows) {
  nlohmann::json request{{"title", "Calendrier d'amortissement du prêt"}, {"subtitle", "200 000,00 € à un taux nominal de 3,000 %"},
                         {"mention", "Ce calcul est un outil de simulation."}, {"date", "2 janvier 2027"}, {"landscape", true},
                         {"now", 1798848000}, {"id", "00112233445566778899aabbccddeeff"}};
  for (const char* label : {"N°", "Date de paiement", "Paiement (EUR)", "Intérêts (EUR)", "Principal remboursé (EUR)", "Principal restant dû (EUR)"})
    request["columns"].push_back({{"label", label}, {"align", "n"}});
  // Set explicitly so that a request for zero rows still carries an empty array instead of lacking
  // the key.
  request["rows"] = nlohmann::json::array();
  for (size_t k = 1; k <= rows; ++k)
    request["rows"].push_back({std::to_string(k), "15/02/2027", "1\u202f109,20", "-498,48", "610,72", "198\u202f780,08"});
  request["foot"] = {"Total général", "", "266\u202f206,43", "66\u202f206,43", "200\u202f000,00", "0,00"};
  return request.dump();
}

// Puts a JSON header first in the frame, then the texts as separate fields. The header holds flags
// and null results, while the wording travels outside the JSON. The order of the bytes() calls is
// the order of the fields, so moving one shifts those after it.
std::string noteRequest(size_t steps) {
  nlohmann::json header{{"locale", "fr"}, {"date", "2027-01-02"}, {"now", 1798848000}, {"id", "00112233445566778899aabbccddeeff"},
                        {"resultat", nullptr}, {"hypotheses", nlohmann::json::array()}, {"etapes", nlohmann::json::array()},
                        {"prudence", true}};
  // Nine hypotheses here match the nine groups of three texts written below; the steps likewise
  // have one header entry and four texts each. Change both loops together.
  for (int i = 0; i < 9; ++i) header["hypotheses"].push_back({{"saisie", i % 2 == 0}, {"valeur", nullptr}});
  for (size_t i = 0; i < steps; ++i) header["etapes"].push_back({{"resultat", nullptr}});
  orvane::FrameWriter frame;
  frame.bytes(header.dump());
  // Six general texts, the last one empty but still passed to the writer to hold its place.
  for (const char* text : {"Tableau d'amortissement d'un prêt", "Échéancier d'un emprunt de 200 000,00 €.", "Tableau d'amortissement d'un pret",
                           "Paiement constant", "1 109,20 €", ""})
    frame.bytes(std::string_view(text));
  for (int i = 0; i < 9; ++i) frame.bytes(std::string_view("Capital emprunté")).bytes(std::string_view("200 000,00")).bytes(std::string_view("€"));
  for (size_t i = 0; i < steps; ++i)
    frame.bytes("Échéance " + std::to_string(i + 1)).bytes(std::string_view("intérêts 498,48 + principal 610,72")).bytes(std::string_view("1 109,20"))
        .bytes(std::string_view("€"));
  frame.bytes(std::string_view("Ce tableau est une simulation."));
  // Kept in a named variable because begin() and end() must come from the same container. The
  // resulting string is binary data, not text to print.
  const auto bytes = frame.take();
  return std::string(bytes.begin(), bytes.end());
}

struct Requests {
  std::string schedule, apr, csv, pdf, note;
  Requests() {
    schedule = R"({"capital":300000,"taux":4.1,"periodes":1200,"parAn":12,"assurance":0.3,"baseAssurance":"restant"})";
    apr = R"({"capital":300000,"taux":4.1,"periodes":1200,"parAn":12,"fraisInitiaux":1500,"fraisPeriodiques":12})";
    // The CSV and PDF inputs come from the same builder and differ only in their number of rows.
    csv = tableRequest(100000);
    pdf = tableRequest(5000);
    note = noteRequest(1000);
    std::filesystem::create_directories(kDir);
    // The first element is spelled std::pair to give the list its type. It holds pointers, so the
    // large texts are not copied just to be written.
    for (const auto& [name, text] : {std::pair{"schedule-1200.json", &schedule}, {"apr-1200.json", &apr}, {"csv-100k.json", &csv},
                                     {"pdf-5000.json", &pdf}, {"note-1000.bin", &note}})
      std::ofstream(kDir / name, std::ios::binary) << *text;
  }
};

const Requests& requests() {
  // Built once, on the first call, and kept until the program ends, so references and views into
  // it stay valid.
  static const Requests r;
  return r;
}

void BM_Schedule(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(orvane::finance::scheduleJson(requests().schedule));
}
void BM_Solver(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(orvane::finance::aprJson(requests().apr));
}
void BM_Csv(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(orvane::finance::tableCsvJson(requests().csv));
}
void BM_TablePdf(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(orvane::finance::tablePdfFrame(requests().pdf));
}
void BM_Note(benchmark::State& state) {
  const std::string& note = requests().note;
  // A view over the stored bytes, made once outside the loop; only the engine call is repeated.
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(note.data()), note.size());
  for (auto _ : state) benchmark::DoNotOptimize(orvane::paperwork::noteFrame(bytes));
}

BENCHMARK(BM_Schedule)->Name("schedule-1200")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Solver)->Name("solver-1200")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Csv)->Name("csv-100k")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TablePdf)->Name("table-pdf-5000")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Note)->Name("note-1000")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  requests();  // the request files, before anything is timed
  benchmark::Initialize(&argc, argv);
  // The BENCHMARK lines above register their functions before main starts, so this finds them,
  // less those a command-line filter leaves out.
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
