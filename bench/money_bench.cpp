// The appraisal and receivables engines natively, on the requests their pages
// send on each keystroke: a project of 20 flows (every rate scanned over
// −90 % … +1 000 % when the flows change sign more than once) and the aged
// balance of 5,000 receivables across 500 customers. It first writes those
// requests into bench/money/, for money-wasm.bench.mjs to run the same bytes
// in the wasm build.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "orvane/finance/investment.h"
#include "orvane/finance/receivables.h"

namespace {

const std::filesystem::path kDir = "bench/money";

// 20 flows after the investment; `alternating` makes them change sign many times (the full scan).
std::string projectRequest(bool alternating) {
  nlohmann::json request{{"taux", 8}, {"flux", {-10000}}};
  for (int k = 1; k <= 20; ++k) request["flux"].push_back(alternating && k % 3 == 0 ? -1500.0 : 1200.0 + 10 * k);
  return request.dump();
}

// 5,000 receivables of 500 customers, due dates spread over a year around the as-of date.
std::string agingRequest() {
  nlohmann::json request{{"arrete", "2026-02-15"}, {"pas", 30}, {"provisions", {0, 5, 10, 25, 50}}, {"creances", nlohmann::json::array()}};
  for (int i = 0; i < 5000; ++i) {
    const int day = 1 + (i * 7) % 28, month = 1 + (i * 5) % 12;
    request["creances"].push_back({{"client", "Client " + std::to_string(i % 500)}, {"montant", 100 + (i * 37) % 9000 + 0.25 * (i % 4)},
                                   {"echeance", (month <= 3 ? "2026-" : "2025-") + std::string(month < 10 ? "0" : "") + std::to_string(month) + "-" +
                                                    (day < 10 ? "0" : "") + std::to_string(day)}});
  }
  return request.dump();
}

struct Requests {
  std::string single, several, aging;
  Requests() : single(projectRequest(false)), several(projectRequest(true)), aging(agingRequest()) {
    std::filesystem::create_directories(kDir);
    for (const auto& [name, text] : {std::pair{"npv-20.json", &single}, {"npv-20-several.json", &several}, {"aging-5000.json", &aging}})
      std::ofstream(kDir / name, std::ios::binary) << *text;
  }
};

const Requests& requests() {
  static const Requests r;
  return r;
}

void BM_Npv(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(orvane::finance::appraisalJson(requests().single));
}
void BM_NpvSeveral(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(orvane::finance::appraisalJson(requests().several));
}
void BM_Aging(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(orvane::finance::agingJson(requests().aging));
}

BENCHMARK(BM_Npv)->Name("npv-20")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NpvSeveral)->Name("npv-20-several")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Aging)->Name("aging-5000")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  requests();  // the request files, before anything is timed
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
