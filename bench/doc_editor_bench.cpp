// The word processor's file work natively: a 10,000-paragraph .docx (about
// 300 pages, written by python-docx) read, then written again from its
// blocks. doc-editor.bench.mjs makes the file first and compares the wasm
// build's times with these.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "orvane/office/office.h"

namespace {

std::vector<uint8_t> document;

void readBench(benchmark::State& state) {
  for (auto _ : state) {
    auto doc = orvane::office::readDocx(document);
    benchmark::DoNotOptimize(doc.blocks.data());
  }
}

void writeBench(benchmark::State& state) {
  orvane::office::WriteDoc out;
  out.title = "bench";
  out.created = "2027-01-01T00:00:00Z";
  out.blocks = orvane::office::readDocx(document).blocks;
  for (auto _ : state) {
    auto bytes = orvane::office::writeDocx(out);
    benchmark::DoNotOptimize(bytes.data());
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (argc < 2) throw std::invalid_argument("usage: doc_editor_bench FILE.docx [benchmark options]");
  std::ifstream in(argv[1], std::ios::binary);
  document.assign(std::istreambuf_iterator<char>(in), {});
  benchmark::RegisterBenchmark("docx_read_10000", readBench)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("docx_write_10000", writeBench)->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
