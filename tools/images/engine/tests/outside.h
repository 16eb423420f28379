// The outside programs the images tests compare against: ImageMagick decodes
// the fixtures, poppler and qpdf read back what the writer wrote.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "orvane/images/raster.h"

namespace orvane::images::testing {

inline std::string fixture(const std::string& name) { return ORVANE_SOURCE_DIR "/tests/fixtures/images/" + name; }

inline std::vector<uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The command's standard output; its exit status in `status`.
inline std::string run(const std::string& command, int* status = nullptr) {
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) throw std::runtime_error("cannot run " + command);
  std::string out;
  char buffer[65536];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  const int code = pclose(pipe);
  if (status != nullptr) *status = code;
  return out;
}

// A picture decoded by ImageMagick, after its own operations (`-rotate 2`,
// `-auto-orient` …), as 8-bit RGBA with its size.
inline Raster decode(const std::string& path, const std::string& operations = "") {
  const std::string size = run("convert '" + path + "' " + operations + " -format '%w %h' info:");
  uint32_t width = 0, height = 0;
  if (std::sscanf(size.c_str(), "%u %u", &width, &height) != 2) throw std::runtime_error("no size for " + path);
  const std::string pixels = run("convert '" + path + "' " + operations + " -depth 8 rgba:-");
  return Raster::of(width, height, {reinterpret_cast<const uint8_t*>(pixels.data()), pixels.size()});
}

}  // namespace orvane::images::testing
