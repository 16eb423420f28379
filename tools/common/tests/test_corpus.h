// Inputs shared by the tests of the compression and container primitives:
// real files of the machine (a C header, this very program) and generated
// data of the shapes documents contain.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace orvane::testing {

// Debian's python (zipfile and expat come with it); another python3 may come
// first on PATH.
constexpr char kPython[] = "/usr/bin/python3";

struct Shell {
  int status;
  std::string output;
};

inline Shell run(const std::string& command) {
  std::string output;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return {-1, ""};
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  return {pclose(pipe), output};
}

class TempDir {
 public:
  TempDir() {
    path_ = std::filesystem::temp_directory_path() / ("orvane-formats-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
  std::string str() const { return path_.string(); }

 private:
  static inline int counter_ = 0;
  std::filesystem::path path_;
};

inline void writeFile(const std::filesystem::path& path, std::span<const uint8_t> data) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}


inline std::vector<uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline std::vector<uint8_t> randomBytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> out(n);
  for (auto& b : out) b = static_cast<uint8_t>(rng());
  return out;
}

// Spreadsheet-like XML: repetitive markup with varying numbers.
inline std::vector<uint8_t> sheetXml(size_t rows, uint32_t seed) {
  std::mt19937 rng(seed);
  std::string s = "<?xml version=\"1.0\"?><sheetData>";
  for (size_t r = 1; r <= rows; ++r) {
    s += "<row r=\"" + std::to_string(r) + "\">";
    for (char c = 'A'; c <= 'F'; ++c) {
      s += "<c r=\"" + std::string(1, c) + std::to_string(r) + "\" t=\"n\"><v>" + std::to_string(rng() % 100000) +
           "</v></c>";
    }
    s += "</row>";
  }
  s += "</sheetData>";
  return {s.begin(), s.end()};
}

}  // namespace orvane::testing
