// Workbooks of 100,000 and 1,000,000 cells: write and read time, the peak
// memory of each size (each in its own process, so the peaks compare), and
// the reading time as a ratio to python3-openpyxl's read-only mode on the
// same file, in the same run. The reading figures go to bench/office.json for
// office-wasm.bench.mjs.
//
//   office_bench [CELLS…]   (default 100000 1000000), run from the build directory.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "orvane/common/sha256.h"
#include "orvane/office/office.h"

namespace office = orvane::office;
using Clock = std::chrono::steady_clock;

namespace {

double seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Ten columns: numbers, texts (a tenth of them repeated), dates, booleans.
office::WriteBook book(size_t cells) {
  office::WriteBook b;
  b.created = "2026-07-01T00:00:00Z";  // fixed: the same workbook in every run
  office::WriteSheet s;
  s.name = "Données";
  s.cells.reserve(cells);
  for (size_t k = 0; k < cells; ++k) {
    office::CellAt at;
    at.r = static_cast<uint32_t>(k / 10);
    at.c = static_cast<uint32_t>(k % 10);
    office::Cell& c = at.cell;
    c.hasValue = true;
    switch (at.c) {
      case 1: case 2: c.t = office::CellType::text, c.text = "ligne " + std::to_string(k % 1000); break;
      case 3: c.t = office::CellType::date, c.text = "2026-07-" + std::to_string(10 + k % 19); break;
      case 4: c.t = office::CellType::boolean, c.number = k % 2; break;
      default: c.number = static_cast<double>(k) * 1.25;
    }
    s.cells.push_back(std::move(at));
  }
  b.sheets.push_back(std::move(s));
  return b;
}

// Each step in a child process of its own, so that its peak memory (ru_maxrss) is its own.
struct Step {
  double seconds = 0;
  size_t count = 0;  // bytes written, or cells read
  double peakMiB = 0;
};

template <typename Work>
Step inChild(Work work) {
  int pipe[2];
  if (::pipe(pipe) != 0) std::exit(1);
  pid_t child = fork();
  if (child == 0) {
    ::close(pipe[0]);
    auto start = Clock::now();
    size_t count = work();
    Step step{seconds(start), count, 0};
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    step.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024;
    if (::write(pipe[1], &step, sizeof step) != static_cast<ssize_t>(sizeof step)) std::_Exit(1);
    std::_Exit(0);
  }
  ::close(pipe[1]);
  Step step;
  ssize_t got = ::read(pipe[0], &step, sizeof step);
  ::close(pipe[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (got != static_cast<ssize_t>(sizeof step) || status != 0) std::exit(1);
  return step;
}

orvane::Bytes readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return orvane::Bytes(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<size_t> sizes;
  for (int k = 1; k < argc; ++k) sizes.push_back(std::strtoull(argv[k], nullptr, 10));
  if (sizes.empty()) sizes = {100000, 1000000};
  std::printf("%10s %10s %9s %9s %10s %10s %13s %9s\n", "cells", "bytes", "write s", "read s", "write MiB", "read MiB",
              "openpyxl ro s", "ratio");
  std::string json = "[";
  for (size_t cells : sizes) {
    std::string path = "bench/office-" + std::to_string(cells) + ".xlsx";
    Step write = inChild([&] {
      orvane::Bytes bytes = office::writeXlsx(book(cells));
      std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
      return bytes.size();
    });
    // Reading starts from the file, as a page starts from the picked file's bytes.
    Step read = inChild([&] { return office::readXlsx(readFile(path)).sheets[0].cells.size(); });
    std::string py = "/usr/bin/python3 -c \"import openpyxl,sys,time; t=time.perf_counter(); wb=openpyxl.load_workbook(sys.argv[1], read_only=True); "
                     "n=sum(1 for row in wb.worksheets[0].iter_rows(values_only=True) for v in row if v is not None); "
                     "print(time.perf_counter()-t, n)\" " + path;
    double pyTime = 0;
    size_t pyCells = 0;
    if (FILE* p = popen(py.c_str(), "r")) {
      if (std::fscanf(p, "%lf %zu", &pyTime, &pyCells) != 2) pyTime = 0;
      pclose(p);
    }
    std::printf("%10zu %10zu %9.3f %9.3f %10.1f %10.1f %13.3f %9.2f%s\n", read.count, write.count, write.seconds, read.seconds,
                write.peakMiB, read.peakMiB, pyTime, pyTime > 0 ? pyTime / read.seconds : 0,
                pyCells == read.count ? "" : "  (openpyxl counted another number of cells)");
    char entry[256];
    std::snprintf(entry, sizeof entry, "%s{\"cells\":%zu,\"file\":\"%s\",\"readSeconds\":%.4f,\"readPeakMiB\":%.1f}",
                  json.size() > 1 ? "," : "", read.count, path.c_str(), read.seconds, read.peakMiB);
    json += entry;
  }
  // The SHA-256 of each workbook written (its time fixed): a change of the
  // output bytes shows from one run to the next.
  for (size_t cells : sizes) {
    orvane::Bytes bytes = readFile("bench/office-" + std::to_string(cells) + ".xlsx");
    std::printf("sha256 write_%zu %s\n", cells,
                orvane::toHex(orvane::sha256(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))).c_str());
  }
  // For office-wasm.bench.mjs, which compares the wasm build with these figures.
  std::ofstream("bench/office.json") << json << "]\n";
  return 0;
}
