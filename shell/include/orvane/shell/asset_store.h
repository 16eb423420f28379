// The asset store: an immutable, sorted table from site path to the Brotli
// bytes of the file, linked into the program, and the lookup of a request
// path of the application origin.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace orvane::shell {

struct StoreEntry {
  std::string_view key;           // site path without the leading "/": "index.html", "tools/_ui"
  std::string_view contentType;   // recorded by the generator
  uint64_t offset;                // of the compressed bytes in the blob
  uint64_t compressedSize;
  uint64_t size;                  // once decompressed
  uint32_t firstHash;             // page's inline-script hashes: hashes[firstHash, firstHash + hashCount)
  uint32_t hashCount;
};

struct StoreTable {
  std::span<const StoreEntry> entries;    // sorted by key
  std::span<const std::string_view> pageHashes;
  std::span<const std::string_view> scriptFileHashes;
  std::span<const std::string_view> selfTestPages;  // default pages of --self-test
  const uint8_t* blob = nullptr;
  size_t blobSize = 0;

  // Exact-key lookup.
  const StoreEntry* find(std::string_view key) const;
  // The inline-script hashes of a page.
  std::span<const std::string_view> hashesOf(const StoreEntry& entry) const;
};

// The store linked into this program (defined by the generated store source).
const StoreTable& linkedStore();

// Request path to the decoded key: drops the query and fragment, one trailing
// "/", percent-decodes (a malformed escape stays as written; decoded bytes that
// are not UTF-8 become U+FFFD), drops the leading "/"; empty means "index.html".
std::string decodeRequestPath(std::string_view requestPath);

// The key that answers a request: the path, then path + ".html", then
// path + "/index.html", then "index.html". Returns std::nullopt only when not
// even "index.html" exists.
std::optional<std::string> resolveKey(std::string_view requestPath,
                                      const std::function<bool(std::string_view)>& exists);

// Decompressed bytes of an entry in one malloc'd buffer (freed with free()),
// or nullptr when the entry is corrupt or out of the blob's bounds.
struct Decompressed {
  char* data = nullptr;
  size_t size = 0;
};
std::optional<Decompressed> decompress(const StoreTable& store, const StoreEntry& entry);

}  // namespace orvane::shell
