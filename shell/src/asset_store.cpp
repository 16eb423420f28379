/*
 * Answers lookups in the linked store and unpacks its entries. A request path is decoded to a key,
 * resolveKey tries that key and its fallbacks through the caller's exists test, and the entry
 * found for the key leads to its compressed bytes and its slice of the page hashes. The table is
 * only read here, and offsets and counts are checked against its bounds before use.
 */
#include "orvane/shell/asset_store.h"

#include <brotli/decode.h>

#include <algorithm>
#include <cstdlib>

namespace orvane::shell {

const StoreEntry* StoreTable::find(std::string_view key) const {
  // Relies on entries being sorted by key; lower_bound gives the first key not less than the one
  // sought, so equality still has to be tested.
  auto it = std::lower_bound(entries.begin(), entries.end(), key,
                             [](const StoreEntry& entry, std::string_view k) { return entry.key < k; });
  return it != entries.end() && it->key == key ? &*it : nullptr;
}

std::span<const std::string_view> StoreTable::hashesOf(const StoreEntry& entry) const {
  // Subtracting after the first test cannot wrap, whereas adding the two numbers could.
  if (entry.firstHash > pageHashes.size() || entry.hashCount > pageHashes.size() - entry.firstHash) return {};
  return pageHashes.subspan(entry.firstHash, entry.hashCount);
}

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Length of the valid UTF-8 sequence at `s[i]`, or 0.
size_t utf8Length(std::string_view s, size_t i) {
  auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  if (c < 0x80) return 1;
  size_t n;
  uint32_t cp;
  if ((c & 0xE0) == 0xC0) { n = 2; cp = c & 0x1F; }
  else if ((c & 0xF0) == 0xE0) { n = 3; cp = c & 0x0F; }
  else if ((c & 0xF8) == 0xF0) { n = 4; cp = c & 0x07; }
  else return 0;
  if (i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(i + k) & 0x3F);
  }
  static constexpr uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  // Rejects overlong forms, surrogates and values past the Unicode range. The bytes C0 AF decode
  // to 0x2F, below the two-byte minimum of 0x80, so they are not accepted as a slash.
  if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

}  // namespace

std::string decodeRequestPath(std::string_view path) {
  // Cut before decoding, so an escaped %3F stays in the key as a question mark.
  if (auto cut = path.find_first_of("?#"); cut != std::string_view::npos) path = path.substr(0, cut);
  if (!path.empty() && path.back() == '/') path.remove_suffix(1);
  std::string bytes;
  bytes.reserve(path.size());
  for (size_t i = 0; i < path.size(); ++i) {
    if (path[i] == '%' && i + 2 < path.size()) {
      int hi = hexValue(path[i + 1]), lo = hexValue(path[i + 2]);
      if (hi >= 0 && lo >= 0) {
        bytes.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    bytes.push_back(path[i]);
  }
  std::string text;
  text.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    size_t n = utf8Length(bytes, i);
    if (n == 0) {
      text += "\xEF\xBF\xBD";
      // Advances one byte only, so a valid character right after a bad byte is kept.
      ++i;
    } else {
      text.append(bytes, i, n);
      i += n;
    }
  }
  if (!text.empty() && text.front() == '/') text.erase(0, 1);
  return text.empty() ? "index.html" : text;
}

std::optional<std::string> resolveKey(std::string_view requestPath,
                                      const std::function<bool(std::string_view)>& exists) {
  std::string key = decodeRequestPath(requestPath);
  // For /tools/ the order is tools, tools.html, tools/index.html, index.html.
  for (std::string candidate : {key, key + ".html", key + "/index.html", std::string("index.html")}) {
    if (exists(candidate)) return candidate;
  }
  return std::nullopt;
}

std::optional<Decompressed> decompress(const StoreTable& store, const StoreEntry& entry) {
  if (entry.offset > store.blobSize || entry.compressedSize > store.blobSize - entry.offset) return std::nullopt;
  // One exact allocation, handed to the response without a copy.
  char* out = static_cast<char*>(std::malloc(entry.size == 0 ? 1 : entry.size));
  if (out == nullptr) return std::nullopt;
  size_t decoded = entry.size;
  BrotliDecoderResult result = BrotliDecoderDecompress(entry.compressedSize, store.blob + entry.offset, &decoded,
                                                       reinterpret_cast<uint8_t*>(out));
  // The recorded size is the buffer's capacity, so longer output fails in the decoder and shorter
  // output is caught by the comparison.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != entry.size) {
    std::free(out);
    return std::nullopt;
  }
  return Decompressed{out, decoded};
}

}  // namespace orvane::shell
