/*
 * Answers a request path from an immutable table: resolveKey turns the path into a key that the
 * caller's predicate accepts, find locates its entry by binary search, and decompress expands that
 * entry's slice of the blob into a new buffer. Lookups depend on the entries being sorted by key
 * in string_view order.
 */
#include "orvane/shell/asset_store.h"

#include <brotli/decode.h>

#include "orvane/common/text_codec.h"

#include <algorithm>
#include <cstdlib>

namespace orvane::shell {

const StoreEntry* StoreTable::find(std::string_view key) const {
  auto it = std::lower_bound(entries.begin(), entries.end(), key,
                             [](const StoreEntry& entry, std::string_view k) { return entry.key < k; });
  // lower_bound stops at the first key not less than the one sought, so an absent key lands on its
  // neighbour or on end().
  return it != entries.end() && it->key == key ? &*it : nullptr;
}

std::span<const std::string_view> StoreTable::hashesOf(const StoreEntry& entry) const {
  // Comparing the count with what remains avoids adding first: with 10 hashes, firstHash 8 and
  // hashCount 3, 3 > 2 yields an empty span.
  if (entry.firstHash > pageHashes.size() || entry.hashCount > pageHashes.size() - entry.firstHash) return {};
  return pageHashes.subspan(entry.firstHash, entry.hashCount);
}

std::string decodeRequestPath(std::string_view path) {
  // Cutting before decoding keeps an escaped "%3F" as part of the path.
  if (auto cut = path.find_first_of("?#"); cut != std::string_view::npos) path = path.substr(0, cut);
  if (!path.empty() && path.back() == '/') path.remove_suffix(1);
  // A malformed escape stays as written; bytes that are not UTF-8 become U+FFFD.
  std::string text = toWellFormedUtf8(percentDecodeLenient(path));
  if (!text.empty() && text.front() == '/') text.erase(0, 1);
  return text.empty() ? "index.html" : text;
}

std::optional<std::string> resolveKey(std::string_view requestPath,
                                      const std::function<bool(std::string_view)>& exists) {
  std::string key = decodeRequestPath(requestPath);
  // "/a/?x" tries "a", "a.html", "a/index.html", then "index.html".
  for (std::string candidate : {key, key + ".html", key + "/index.html", std::string("index.html")}) {
    if (exists(candidate)) return candidate;
  }
  return std::nullopt;
}

std::optional<Decompressed> decompress(const StoreTable& store, const StoreEntry& entry) {
  if (entry.offset > store.blobSize || entry.compressedSize > store.blobSize - entry.offset) return std::nullopt;
  // One exact allocation, handed to the response without a copy.
  char* out = static_cast<char*>(std::malloc(entry.size == 0 ? 1 : entry.size));
  // malloc(0) may return null, so an empty file requests one byte and null here means only a
  // failed allocation.
  if (out == nullptr) return std::nullopt;
  size_t decoded = entry.size;
  BrotliDecoderResult result = BrotliDecoderDecompress(entry.compressedSize, store.blob + entry.offset, &decoded,
                                                       reinterpret_cast<uint8_t*>(out));
  // A stream that decodes to fewer bytes than recorded is rejected too.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != entry.size) {
    std::free(out);
    return std::nullopt;
  }
  return Decompressed{out, decoded};
}

}  // namespace orvane::shell
