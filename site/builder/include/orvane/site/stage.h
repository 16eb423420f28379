// Staging of the site's scripts and engines into the built site tree, at the
// addresses the pages request, with the one asset version in every query.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::site {

// A file of the built site: its address (path under the site root) and the
// file it comes from.
struct StagedFile {
  std::string address;
  std::filesystem::path source;
};

// Engines that exist only for tests and are never published.
inline constexpr std::string_view kTestOnlyEngines[] = {"probe"};

// Every module script: site/frame/*.js and tools/<domain>/*.js, published as
// /tools/<name> without extension. Throws std::runtime_error when two files
// define the same module.
std::vector<StagedFile> collectModules(const std::filesystem::path& repository);

// Every engine of the wasm build (engines/<domain>.mjs and .wasm), published
// under /engines/, test-only engines left out.
std::vector<StagedFile> collectEngines(const std::filesystem::path& wasmBuild);

// The asset version: a digest of every file's address and content, so that
// any change gives a new version. Twelve hexadecimal digits.
std::string assetVersion(const std::vector<StagedFile>& files);

// The offline cache's name for a version.
std::string offlineCacheName(std::string_view version);

// Sets the query of every quoted site address carrying one ("/tools/_ui?v=…")
// to `version`; leaves everything else as it is.
std::string rewriteVersionQueries(std::string_view text, std::string_view version);

// Writes the files into `siteRoot` (rewriting the queries of scripts), removes
// files of the staged directories that no longer have a source, and leaves
// files whose content did not change untouched. Returns the version.
std::string stageSite(const std::vector<StagedFile>& files, const std::filesystem::path& siteRoot);

}  // namespace orvane::site
