// Small archives built in the tests from XML texts.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "orvane/common/zip.h"

namespace office_test {

// Adds nothing to the given parts, so a test can leave out whatever it wants the reader to miss.
inline orvane::Bytes zipOf(const std::vector<std::pair<std::string, std::string>>& parts) {
  std::vector<orvane::ZipInput> entries;
  for (const auto& [name, text] : parts) entries.push_back({name, orvane::asBytes(text)});
  return orvane::writeZip(entries);
}

// A missing part gives an empty string, so pair a search for absent text with one that must
// succeed.
inline std::string partOf(const orvane::Bytes& zip, const std::string& name) {
  for (auto& f : orvane::readZip(zip)) {
    if (f.name == name) return std::string(f.data.begin(), f.data.end());
  }
  return {};
}

}  // namespace office_test
