// DEFLATE, CRC-32 and the XML tokenizer against zlib and pugixml.
//
// The corpus (112 MiB, generated here, deterministic) mixes in 256 KiB
// pieces the data documents carry: prose (35 %), spreadsheet XML (25 %), CSV
// (15 %), binary records (15 %) and incompressible bytes standing for
// pictures (10 %). `--corpus PATH` also writes it for the wasm comparison.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>
#include <fstream>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "orvane/common/checksum.h"
#include "orvane/common/deflate.h"
#include "orvane/common/xml.h"

namespace {

using orvane::Bytes;

// A xorshift generator with a fixed seed, so every run gets the same data. The state must not be
// zero, since shifts and XORs would then give zero for ever.
struct Rng {
  uint64_t s = 0x9E3779B97F4A7C15ull;
  uint64_t next() {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return s;
  }
  // Gives 0 to n - 1; `n` must not be zero.
  uint32_t below(uint32_t n) { return static_cast<uint32_t>(next() % n); }
  // Skewed towards small values, like word frequencies.
  uint32_t zipf(uint32_t n) {
    // The shift keeps 53 bits, as many as a double holds exactly, and the division brings them
    // into the range from 0 up to but not including 1. Cubing pulls the result down: with n =
    // 3000, u = 0.5 gives 375, so half of all draws fall on the first eighth of the words.
    double u = static_cast<double>(next() >> 11) / 9007199254740992.0;
    return static_cast<uint32_t>(u * u * u * n);
  }
};

std::vector<std::string> vocabulary(Rng& rng) {
  static const char* kSyllables[] = {"la", "re", "con", "tion", "men", "de", "pro", "ex", "in", "ver", "sa", "ti",
                                     "ment", "que", "por", "ble", "an", "ou", "é", "ge", "ri", "fac", "tu", "re"};
  std::vector<std::string> words;
  for (int i = 0; i < 3000; ++i) {
    std::string w;
    // One to four syllables. The 24 must equal the length of kSyllables.
    for (uint32_t k = 1 + rng.below(4); k > 0; --k) w += kSyllables[rng.below(24)];
    words.push_back(w);
  }
  return words;
}

// Whole sentences are added until the target is passed, then the text is cut to exactly `n` new
// bytes, even in the middle of a word. The other generators do the same, and corpus() relies on
// it.
void prose(std::string& out, size_t n, Rng& rng, const std::vector<std::string>& words) {
  size_t end = out.size() + n;
  while (out.size() < end) {
    for (uint32_t k = 5 + rng.below(15); k > 0; --k) {
      // The 3000 must not exceed the number of words made by vocabulary(), or the index would run
      // past the end.
      out += words[rng.zipf(3000)];
      out += ' ';
    }
    out += rng.below(4) == 0 ? ".\n" : ", ";
  }
  out.resize(end);
}

// `row` belongs to the caller, so row numbers go on rising from one piece to the next.
void sheetXml(std::string& out, size_t n, Rng& rng, uint64_t& row) {
  size_t end = out.size() + n;
  while (out.size() < end) {
    ++row;
    out += "<row r=\"" + std::to_string(row) + "\" spans=\"1:6\">";
    for (char c = 'A'; c <= 'F'; ++c) {
      std::string ref = std::string(1, c) + std::to_string(row);
      // Column B holds a shared-string index, skewed towards small numbers, and the other five
      // hold amounts. std::to_string writes six decimals, so 1234.56 becomes "1234.560000".
      if (c == 'B') {
        out += "<c r=\"" + ref + "\" s=\"1\" t=\"s\"><v>" + std::to_string(rng.zipf(500)) + "</v></c>";
      } else {
        out += "<c r=\"" + ref + "\" s=\"2\"><v>" + std::to_string(rng.below(1000000) / 100.0) + "</v></c>";
      }
    }
    out += "</row>";
  }
  out.resize(end);
}

void csv(std::string& out, size_t n, Rng& rng, const std::vector<std::string>& words) {
  size_t end = out.size() + n;
  while (out.size() < end) {
    out += "2024-" + std::to_string(1 + rng.below(12)) + "-" + std::to_string(1 + rng.below(28)) + ";" +
           words[rng.zipf(3000)] + ";" + std::to_string(rng.below(100000)) + "," + std::to_string(rng.below(100)) +
           ";EUR\r\n";
  }
  out.resize(end);
}

void records(std::string& out, size_t n, Rng& rng, uint32_t& id) {
  size_t end = out.size() + n;
  double value = 100;
  while (out.size() < end) {
    // The layout is 24 bytes: the id at 0, the flags at 4, the value at 8 and one small number at
    // 16. The rest stays zero, like padding in real records.
    char record[24] = {};
    ++id;
    // A random walk with steps from -1.00 to 0.99, so neighbouring values stay close. It starts at
    // 100 again in each piece, while `id` runs on through the corpus.
    value += static_cast<double>(rng.below(200)) / 100.0 - 1.0;
    uint16_t flags = static_cast<uint16_t>(rng.below(4));
    std::memcpy(record, &id, 4);
    std::memcpy(record + 4, &flags, 2);
    std::memcpy(record + 8, &value, 8);
    record[16] = static_cast<char>(rng.zipf(64));
    out.append(record, sizeof record);
  }
  out.resize(end);
}

const Bytes& corpus() {
  // Built on the first call and kept, so later calls cost only a reference.
  static const Bytes data = [] {
    Rng rng;
    auto words = vocabulary(rng);
    std::string out;
    constexpr size_t kPiece = 256 << 10, kTotal = 112u << 20;
    out.reserve(kTotal);
    uint64_t row = 0;
    uint32_t id = 0;
    // Each branch adds exactly one piece, and 112 MiB is 448 pieces of 256 KiB, so the loop ends
    // exactly at the total.
    while (out.size() < kTotal) {
      // The limits are running sums of the shares: 35, 35 + 25 = 60, 60 + 15 = 75 and 75 + 15 =
      // 90, which leaves 10 for random bytes. The kinds are drawn, so the real shares only come
      // near these.
      uint32_t kind = rng.below(100);
      if (kind < 35) prose(out, kPiece, rng, words);
      else if (kind < 60) sheetXml(out, kPiece, rng, row);
      else if (kind < 75) csv(out, kPiece, rng, words);
      else if (kind < 90) records(out, kPiece, rng, id);
      else for (size_t i = 0; i < kPiece; ++i) out.push_back(static_cast<char>(rng.next() >> 56));
    }
    return Bytes(out.begin(), out.end());
  }();
  return data;
}

const Bytes& zlibStream() {
  static const Bytes stream = [] {
    const Bytes& c = corpus();
    // compressBound gives room for the worst case. compress2 then sets `n` to the length really
    // written, and the buffer is cut to it. Both inflate benchmarks read this one stream.
    uLongf n = compressBound(c.size());
    Bytes out(n);
    compress2(out.data(), &n, c.data(), c.size(), 6);
    out.resize(n);
    return out;
  }();
  return stream;
}

// Callers pass the uncompressed size in both directions, which makes inflate and deflate rates
// comparable.
void report(benchmark::State& state, size_t bytes) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void InflateOrvane(benchmark::State& state) {
  const Bytes& c = corpus();
  orvane::InflateLimits limits;
  // Well above the 112 MiB that come out, so the output limit does not end the run early.
  limits.maxOutput = 1u << 30;
  for (auto _ : state) {
    auto r = orvane::inflateZlib(zlibStream(), limits, c.size());
    if (!r.ok() || r.data.size() != c.size()) state.SkipWithError("inflate failed");
    benchmark::DoNotOptimize(r.data.data());
  }
  report(state, c.size());
}

void InflateZlib(benchmark::State& state) {
  const Bytes& c = corpus();
  for (auto _ : state) {
    // The output buffer is created inside the timed loop, so its cost is part of the measured
    // time.
    Bytes out(c.size());
    uLongf n = out.size();
    if (uncompress(out.data(), &n, zlibStream().data(), zlibStream().size()) != Z_OK) state.SkipWithError("zlib failed");
    benchmark::DoNotOptimize(out.data());
  }
  report(state, c.size());
}

void DeflateOrvane(benchmark::State& state) {
  const Bytes& c = corpus();
  size_t size = 0;
  for (auto _ : state) {
    Bytes out = orvane::deflateZlib(c, static_cast<int>(state.range(0)));
    // The size outlives the loop to be shown as the "compressed" counter, so that speed can be
    // weighed against compression at the same level.
    size = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  // The round trip is checked once, outside the timing.
  if (orvane::inflateZlib(orvane::deflateZlib(c, static_cast<int>(state.range(0))), {1u << 30}, c.size()).data != c) {
    state.SkipWithError("round trip failed");
  }
  state.counters["compressed"] = static_cast<double>(size);
  report(state, c.size());
}

void DeflateZlib(benchmark::State& state) {
  const Bytes& c = corpus();
  size_t size = 0;
  for (auto _ : state) {
    // `n` goes in as the buffer's capacity and comes back as the compressed length, so it must be
    // set anew in each iteration.
    uLongf n = compressBound(c.size());
    Bytes out(n);
    compress2(out.data(), &n, c.data(), c.size(), static_cast<int>(state.range(0)));
    size = n;
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["compressed"] = static_cast<double>(size);
  report(state, c.size());
}

void Crc32Orvane(benchmark::State& state) {
  // Handing the checksum to DoNotOptimize keeps the compiler from dropping a call whose result is
  // otherwise unused.
  for (auto _ : state) benchmark::DoNotOptimize(orvane::crc32(corpus()));
  report(state, corpus().size());
}

void Crc32Zlib(benchmark::State& state) {
  // zlib takes a 32-bit length here; the corpus has 117,440,512 bytes, so the cast loses nothing.
  for (auto _ : state) benchmark::DoNotOptimize(::crc32(0, corpus().data(), static_cast<uInt>(corpus().size())));
  report(state, corpus().size());
}

// A 10 MB worksheet.
const std::string& sheet() {
  static const std::string xml = [] {
    Rng rng;
    uint64_t row = 0;
    std::string body;
    sheetXml(body, 10u << 20, rng, row);
    // sheetXml may cut the text in the middle of a row. Going back to the end of the last
    // "</row>", which is 6 characters long, keeps the document well formed for both parsers.
    body.resize(body.rfind("</row>") + 6);
    return std::string(orvane::kXmlDecl) +
           "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>" + body +
           "</sheetData></worksheet>";
  }();
  return xml;
}

void XmlOrvane(benchmark::State& state) {
  const std::string& xml = sheet();
  size_t tokens = 0;
  for (auto _ : state) {
    orvane::XmlTokenizer tokenizer(xml);
    orvane::XmlToken token;
    std::string text;
    // Reset in each iteration, so the counter shows the tokens of one pass and not of all passes.
    tokens = 0;
    while (tokenizer.next(token)) {
      ++tokens;
      // Everything unescaped, as a tree parser would.
      text.clear();
      if (token.kind == orvane::XmlKind::text) orvane::xmlUnescapeAppend(token.raw, text);
      for (const auto& a : token.attrs) orvane::xmlUnescapeAppend(a.raw, text);
      benchmark::DoNotOptimize(text.data());
    }
  }
  state.counters["tokens"] = static_cast<double>(tokens);
  report(state, xml.size());
}

void XmlPugixml(benchmark::State& state) {
  const std::string& xml = sheet();
  for (auto _ : state) {
    pugi::xml_document doc;
    // load_buffer leaves the input unchanged, so each iteration parses the same text, and its time
    // includes building the tree.
    if (!doc.load_buffer(xml.data(), xml.size())) state.SkipWithError("pugixml failed");
    benchmark::DoNotOptimize(doc.first_child());
  }
  report(state, xml.size());
}

// Ours and the reference alternate, three rounds, so that a change of load
// on the shared machine hits both; rates use CPU time. The ratios take each
// side's best round (see formats-wasm.bench.mjs).
void registerRounds() {
  using benchmark::RegisterBenchmark;
  for (int round = 1; round <= 3; ++round) {
    std::string r = "/round:" + std::to_string(round);
    RegisterBenchmark(("InflateOrvane" + r).c_str(), InflateOrvane)->Unit(benchmark::kMillisecond)->Iterations(3);
    RegisterBenchmark(("InflateZlib" + r).c_str(), InflateZlib)->Unit(benchmark::kMillisecond)->Iterations(3);
    for (int level : {6, 1, 9}) {
      // Level 6 runs in every round, levels 1 and 9 only in the first, which makes five pairs of
      // deflate runs in place of nine.
      if (level != 6 && round > 1) continue;
      std::string l = "/" + std::to_string(level);
      RegisterBenchmark(("DeflateOrvane" + l + r).c_str(), DeflateOrvane)->Arg(level)->Unit(benchmark::kMillisecond)->Iterations(1);
      RegisterBenchmark(("DeflateZlib" + l + r).c_str(), DeflateZlib)->Arg(level)->Unit(benchmark::kMillisecond)->Iterations(1);
    }
    RegisterBenchmark(("Crc32Orvane" + r).c_str(), Crc32Orvane)->Unit(benchmark::kMillisecond)->Iterations(10);
    RegisterBenchmark(("Crc32Zlib" + r).c_str(), Crc32Zlib)->Unit(benchmark::kMillisecond)->Iterations(10);
    RegisterBenchmark(("XmlOrvane" + r).c_str(), XmlOrvane)->Unit(benchmark::kMillisecond)->Iterations(10);
    RegisterBenchmark(("XmlPugixml" + r).c_str(), XmlPugixml)->Unit(benchmark::kMillisecond)->Iterations(10);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // --corpus PATH: write the corpus for the wasm comparison.
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    // The option and its path are kept out of `rest`, so the benchmark library never sees them.
    // With no path behind it, the option is passed on like any other argument. The benchmarks
    // still run after the corpus is written.
    if (std::strcmp(argv[i], "--corpus") == 0 && i + 1 < argc) {
      std::ofstream out(argv[++i], std::ios::binary);
      out.write(reinterpret_cast<const char*>(corpus().data()), static_cast<std::streamsize>(corpus().size()));
      continue;
    }
    rest.push_back(argv[i]);
  }
  int count = static_cast<int>(rest.size());
  // Built before any timing.
  benchmark::DoNotOptimize(corpus().data());
  // All three are built on first use; without these calls, the first benchmark to touch one would
  // have its construction timed.
  benchmark::DoNotOptimize(zlibStream().data());
  benchmark::DoNotOptimize(sheet().data());
  registerRounds();
  // Initialize takes the library's own options, such as a filter, out of the list, so it must come
  // before the run.
  benchmark::Initialize(&count, rest.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
