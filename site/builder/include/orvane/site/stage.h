// The files of the site that come from elsewhere (module scripts, engines),
// the one asset version, and writing the site tree.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::site {

// Site files by address, without the leading "/" ("tools/_ui", "calcul-tva/index.html").
using SiteFiles = std::map<std::string, std::string>;

// A file published as it is (after the version rewrite): its address and source.
struct StagedFile {
  std::string address;
  std::filesystem::path source;
};

// Engines that exist only for tests and are never published.
inline constexpr std::string_view kTestOnlyEngines[] = {"probe"};

// Every module script: site/frame/*.js, account/page/*.js and tools/<domain>/*.js, published as
// tools/<name> without extension. Throws std::runtime_error when two files
// define the same module.
std::vector<StagedFile> collectModules(const std::filesystem::path& repository);

// Every engine of the wasm build (engines/<domain>.mjs and .wasm), published
// under engines/, test-only engines left out.
std::vector<StagedFile> collectEngines(const std::filesystem::path& wasmBuild);

std::string readFile(const std::filesystem::path& path);

// The asset version: a digest of every file's address and content, so that
// any change gives a new version. Twelve hexadecimal digits.
std::string assetVersion(const SiteFiles& files);

// The offline cache's name for a version.
std::string offlineCacheName(std::string_view version);

// Sets the query of every quoted site address carrying one ("/tools/_ui?v=…")
// to `version`; leaves everything else as it is.
std::string rewriteVersionQueries(std::string_view text, std::string_view version);

// Makes `root` hold exactly `files`: writes those whose content changed (so
// that unchanged files keep their time and later steps skip them) and
// removes every other file. Returns how many files were written.
size_t writeSite(const SiteFiles& files, const std::filesystem::path& root);

}  // namespace orvane::site
