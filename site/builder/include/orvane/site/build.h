// The whole site build: catalogue, scripts and engines in; the site tree out.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "orvane/common/messages.h"

namespace orvane::site {

struct BuildOptions {
  std::filesystem::path repository;  // the source tree
  std::filesystem::path wasmBuild;   // build-wasm/
  std::filesystem::path out;         // build/site/
  std::filesystem::path reportDir;   // where site-version.json and the coverage report go
  std::filesystem::path dist;        // packaged editions (editions.json), if any
  std::string webOrigin;
  std::string accountOrigin;
  // The engines' message tables, joined to the French tables of the modules
  // they name (the builder's own list is engineMessageTables()).
  std::vector<MessageTable> engineMessages = {};
  // npm's packages (the repository's node_modules/), whose vendored parts
  // (stage.h, kVendoredParts) are published under vendor/; empty: none.
  std::filesystem::path nodeModules = {};
};

struct BuildReport {
  std::string assetVersion;
  size_t files = 0;    // in the site tree
  size_t pages = 0;    // HTML pages
  size_t written = 0;  // files whose content changed
  size_t sitemapAddresses = 0;
};

// Every engine's message table: the one list the site build and its
// dictionaries take the engines' French sentences from.
std::vector<MessageTable> engineMessageTables();

// Throws CatalogueError or std::runtime_error, with every problem found.
BuildReport buildSite(const BuildOptions& options);

}  // namespace orvane::site
