// Inputs shared by the tests of the compression and container primitives:
// real files of the machine (a C header, this very program) and generated
// data of the shapes documents contain.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace orvane::testing {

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
