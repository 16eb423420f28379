// The text engine natively on the inputs of its speed goals, which it also
// writes for the wasm comparison (text-tools-wasm.bench.mjs): 3,000 against
// 3,000 lines with 5 % edits, 1 MB through the invisible-character scan and
// through the CSS minifier, and a 50 MB JSON document formatted.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "orvane/textdev/css_minify.h"
#include "orvane/textdev/diff.h"
#include "orvane/textdev/invisible.h"
#include "orvane/textdev/json_format.h"

namespace {

using namespace orvane::textdev;
namespace fs = std::filesystem;

// The benchmarks and main read the same instance, so the files written for the wasm comparison
// hold the very bytes measured here.
struct Inputs {
  std::string diffA, diffB, prose, sheet, json;
};

// One generator with a fixed seed feeds the diff, prose and sheet inputs in that order, so an
// extra draw in an early section changes everything drawn after it. The mapping done by
// uniform_int_distribution is left to the standard library, so two libraries may build different
// texts from the same seed.
Inputs makeInputs() {
  Inputs in;
  std::mt19937 random(2027);
  std::uniform_int_distribution<int> word(0, 999), edit(0, 99);
  auto line = [&] {
    std::string l = "Article " + std::to_string(word(random)) + " :";
    for (int w = 0; w < 10; ++w) l += " mot" + std::to_string(word(random));
    return l;
  };
  // Out of 100 values of the edit draw, 0 and 1 remove a line, 2 and 3 replace it and 4 inserts
  // one after it, which makes the 5 % of edits.
  int linesB = 0;
  for (int i = 0; i < 3000; ++i) {
    std::string l = line();
    in.diffA += l + "\n";
    int e = edit(random);
    if (e < 2) continue;                          // removed
    in.diffB += (e < 4 ? line() : l) + "\n";      // replaced or kept
    // The count goes up for every line written to B, whatever the draw. The limit of 3,000 only
    // holds back insertions.
    if (++linesB < 3000 && e == 4) in.diffB += line() + "\n", ++linesB;  // inserted
  }
  // Both texts lose their last line feed, so neither ends with an empty line.
  in.diffA.pop_back();
  in.diffB.pop_back();
  // 1 MB of French prose sprinkled with invisible characters and a look-alike.
  while (in.prose.size() < (1 << 20)) {
    in.prose += "Le contrat prend effet\u00a0le 1er mars ; la facture\u202f: 1\u202f250 €. ";
    // About 3 sentences in 100 get this word, which hides a zero-width space, a Cyrillic letter in
    // place of the Latin "a" and a left-to-right mark.
    if (word(random) < 30) in.prose += "pa\u200byp\u0430l\u200e ";
  }
  while (in.sheet.size() < (1 << 20)) {
    int n = word(random);
    in.sheet += "/* bloc " + std::to_string(n) + " */\n.carte-" + std::to_string(n) +
                " :hover > a, .nav .lien-" + std::to_string(n) +
                " {\n  color : #FFFFFF ;\n  margin: calc(100% - 2 * 1rem + 4px) 0.5em;\n  background: url( img/fond.png ) no-repeat;\n}\n"
                "@media screen and (max-width: 600px) { .carte { padding: 0.75rem 1.25rem; } }\n";
  }
  in.json = "[";
  for (int i = 0; in.json.size() < (50u << 20); ++i) {
    if (i) in.json += ",";
    // Values that a parse into doubles would alter: an id above 2^53, 1e400 beyond the range of a
    // double, the final zero of 1.50, and a key given twice.
    in.json += "{\"id\": " + std::to_string(12345678901234567ull + i) + ", \"nom\": \"Client n\\u00b0 " + std::to_string(i) +
               "\", \"montant\": 1e400, \"lignes\": [1.50, 2.25, {\"code\": \"A\", \"code\": \"B\"}], \"actif\": true}";
  }
  in.json += "]";
  return in;
}

// Built on the first call, which main makes before any benchmark runs, so no timing includes it.
const Inputs& inputs() {
  static const Inputs in = makeInputs();
  return in;
}

void BM_Diff3000(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(diffTexts(inputs().diffA, inputs().diffB, {}).rows.size());
}
void BM_Invisible1MB(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(scanInvisible(inputs().prose, {}).cleaned.size());
}
void BM_Css1MB(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(minifyCss(inputs().sheet, true).css.size());
}
void BM_Json50MB(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(formatJson(inputs().json, JsonLayout::indented).output.size());
}

BENCHMARK(BM_Diff3000)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Invisible1MB)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Css1MB)->Unit(benchmark::kMillisecond)->MinTime(1.0);
// A fixed count keeps the library from searching for one by repeating passes over 50 MB.
BENCHMARK(BM_Json50MB)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

// The inputs are written before the benchmark options are read, so a filtered run rewrites them
// too. The path is relative to the working directory.
int main(int argc, char** argv) {
  fs::create_directories("bench/text-inputs");
  const Inputs& in = inputs();
  // The first pair sets the element type for the others. The pairs hold pointers, so the large
  // strings are not copied.
  for (auto [name, text] : {std::pair{"diff-a.txt", &in.diffA}, {"diff-b.txt", &in.diffB}, {"prose.txt", &in.prose},
                            {"sheet.css", &in.sheet}, {"big.json", &in.json}}) {
    std::ofstream(fs::path("bench/text-inputs") / name, std::ios::binary) << *text;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
