// The twelve-month cash-flow plan natively: a plan of 50 lines (30 recurring,
// 20 one-off) and its workbook. It first writes the request into
// bench/cashflow/, for cashflow-wasm.bench.mjs to run the same bytes in the
// wasm build.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "orvane/finance/cashflow.h"

namespace {

// Makes one JSON request with a fixed number pattern and passes that same text to two engine
// calls, one for the plan and one for the workbook. The text is built on the first call of
// request(), which also saves it to disk, and later calls return the stored string. Both
// benchmarks therefore work on identical bytes, and the two timings can be compared.
std::string planRequest() {
  nlohmann::json request{{"solde", 12000}, {"delaiClients", 45}, {"delaiFournisseurs", 30}, {"tva", 20}, {"declaration", "trimestrielle"},
                         {"decouvert", 5000}, {"pret", {{"montant", 40000}, {"taux", 4.5}, {"duree", 60}}}, {"cree", "2027-01-02T10:00:00Z"}};
  for (int k = 0; k < 30; ++k) {
    // The first push_back turns the missing key into an array. With k = 4 the line is an expense
    // of 1348, starting in month 5, with growth 3 and no VAT; every third line from k = 0 is a
    // receipt.
    request["recurrentes"].push_back({{"sens", k % 3 == 0 ? "recette" : "depense"}, {"nom", "Ligne récurrente " + std::to_string(k + 1)},
                                      {"montant", 800 + 137 * k}, {"debut", 1 + k % 12}, {"croissance", (k % 5) * 0.75}, {"tva", k % 4 != 0}});
  }
  for (int k = 0; k < 20; ++k) {
    // Even k gives a negative amount and odd k a positive one: k = 0 is -1500 in month 1, k = 1 is
    // 1750 in month 2. Months wrap, so k = 12 falls in month 1 again.
    request["ponctuelles"].push_back({{"nom", "Opération " + std::to_string(k + 1)}, {"montant", (k % 2 ? 1 : -1) * (1500 + 250 * k)},
                                      {"mois", 1 + k % 12}, {"tva", k % 3 == 0}});
  }
  nlohmann::json months = nlohmann::json::array();
  for (const char* m : {"janv. 27", "févr. 27", "mars 27", "avr. 27", "mai 27", "juin 27", "juil. 27", "août 27", "sept. 27", "oct. 27", "nov. 27", "déc. 27"})
    months.push_back(m);
  // A braced list whose elements are all pairs starting with a string becomes a JSON object; the
  // plain lists of labels and column headings stay arrays, in the order written.
  request["libelles"] = {
      {"titre", "Plan de trésorerie"}, {"feuille", "Trésorerie"}, {"mois", months}, {"jours", "jours"}, {"oui", "oui"}, {"non", "non"},
      {"lignes", {"Trésorerie de début de mois", "Ventes facturées HT", "Encaissements TTC", "Décaissements TTC", "TVA reversée", "Échéance d'emprunt", "Variation du mois", "Trésorerie de fin de mois"}},
      {"hypotheses", {{"titre", "Hypothèses"}, {"solde", "Solde de départ"}, {"delaiClients", "Délai clients"}, {"delaiFournisseurs", "Délai fournisseurs"},
                      {"tva", "Taux de TVA"}, {"declaration", "Déclaration de TVA"}, {"echeance", "Échéance mensuelle d'emprunt"}, {"periode", "Trimestrielle"}}},
      {"recurrentes", {{"titre", "Lignes récurrentes"}, {"colonnes", {"Nature", "Poste", "Montant mensuel HT", "À partir du mois", "Croissance", "TVA"}},
                       {"recette", "Recette"}, {"depense", "Dépense"}}},
      {"ponctuelles", {{"titre", "Opérations ponctuelles"}, {"colonnes", {"Opération", "Montant", "Mois", "TVA"}}}}};
  return request.dump();
}

const std::string& request() {
  static const std::string text = [] {
    std::string r = planRequest();
    std::filesystem::create_directories("bench/cashflow");
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // text is returned. The path is relative to the working directory.
    std::ofstream("bench/cashflow/plan-50.json", std::ios::binary) << r;
    return r;
  }();
  return text;
}

void BM_Plan(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(orvane::finance::planJson(request()));
}
void BM_Workbook(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(orvane::finance::planWorkbook(request()));
}

}  // namespace

BENCHMARK(BM_Plan)->Name("plan-50")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Workbook)->Name("workbook-50")->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
