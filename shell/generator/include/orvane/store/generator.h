// The asset-store generator: turns a site tree into the Brotli entries linked
// into the shell (a blob included with .incbin and a sorted table), with the
// content type of each entry and the hashes the security policy needs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::store {

// A site path prefix ("/" or "/engines/") mounted on a directory, or a site
// path ("/tools/_engine") mounted on one file.
struct Mount {
  std::string sitePath;
  std::filesystem::path source;
};
Mount parseMount(std::string_view text);  // "PREFIX=PATH"; throws std::invalid_argument

struct SourceFile {
  std::string key;  // site path without the leading "/"
  std::filesystem::path source;
};
// Every regular file under the mounts, sorted by key. Throws
// std::runtime_error on a missing mount or a key given twice.
std::vector<SourceFile> collectFiles(const std::vector<Mount>& mounts);

// The hash sources ('sha256-…') of a page's inline script elements, in order.
std::vector<std::string> inlineScriptHashes(std::string_view html);
// The hash source of a file's bytes.
std::string hashSource(std::string_view bytes);

// Brotli at `quality`, cached in `cacheDir` by content digest (empty: no cache).
std::string compressCached(std::string_view bytes, int quality, const std::filesystem::path& cacheDir);

struct Options {
  std::vector<Mount> mounts;
  std::filesystem::path outDir;
  std::filesystem::path cacheDir;
  int quality = 11;
  std::vector<std::string> selfTestPages;
};
struct Summary {
  size_t entries = 0;
  uint64_t bytes = 0;
  uint64_t compressedBytes = 0;
};
// Writes outDir/store.bin, store.S and store_table.cpp; a file whose content
// did not change is left untouched so that nothing relinks.
Summary generate(const Options& options);

}  // namespace orvane::store
