/*
 * Turns mounted site trees into three files for the linker: a blob of Brotli streams, an assembly
 * file that embeds it and a C++ table that indexes it. The run starts by fixing the key order;
 * then each file is read, typed, hashed if it is a page or a script, compressed and appended to
 * the blob, while its table row records where it landed. Page hashes share one flat list, which
 * rows address by start and count. The three outputs are written only after the last file is
 * processed, so an earlier failure leaves them untouched.
 */
#include "orvane/store/generator.h"

#include "orvane/common/base64.h"

#include <brotli/encode.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include "orvane/common/sha256.h"
#include "orvane/shell/content_type.h"
#include "orvane/shell/policy.h"

namespace orvane::store {

namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void writeIfChanged(const fs::path& path, std::string_view content) {
  std::error_code ec;
  // The error_code overload makes a missing file count as changed instead of throwing, and
  // comparing sizes first spares reading a file that must differ.
  if (fs::exists(path, ec) && fs::file_size(path, ec) == content.size() && readFile(path) == content) return;
  // Unique per process: two stores may be generated at once into one cache.
  fs::path temporary = path;
  temporary += ".tmp" + std::to_string(::getpid());
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out) throw std::runtime_error("cannot write " + temporary.string());
  }
  // The temporary sits beside the target, so the rename replaces it in one step and no reader
  // meets a half-written file. The stream's scope has ended by now, which flushed its last bytes.
  fs::rename(temporary, path);
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Only the text is folded, so the needle must be given in lower case. A start past the end finds
// nothing.
size_t findNoCase(std::string_view text, std::string_view needle, size_t from) {
  if (needle.size() > text.size()) return std::string_view::npos;
  for (size_t i = from; i + needle.size() <= text.size(); ++i) {
    bool match = true;
    for (size_t k = 0; k < needle.size() && match; ++k) match = lower(text[i + k]) == needle[k];
    if (match) return i;
  }
  return std::string_view::npos;
}

// Whether a start tag's attribute text names `attribute` (outside quoted values).
bool hasAttribute(std::string_view tag, std::string_view attribute) {
  char quote = 0;
  for (size_t i = 0; i < tag.size(); ++i) {
    char c = tag[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '"' || c == '\'') {
      quote = c;
      continue;
    }
    // A name must start the text or follow a separator, so data-src does not count as src: a
    // hyphen precedes it.
    bool boundaryBefore = i == 0 || tag[i - 1] == ' ' || tag[i - 1] == '\t' || tag[i - 1] == '\n' ||
                          tag[i - 1] == '\r' || tag[i - 1] == '/';
    if (!boundaryBefore || i + attribute.size() > tag.size()) continue;
    bool match = true;
    for (size_t k = 0; k < attribute.size() && match; ++k) match = lower(tag[i + k]) == attribute[k];
    if (!match) continue;
    size_t after = i + attribute.size();
    if (after == tag.size() || tag[after] == '=' || tag[after] == ' ' || tag[after] == '\t' ||
        tag[after] == '\n' || tag[after] == '/' || tag[after] == '>') {
      return true;
    }
  }
  return false;
}

// A C++ string literal; octal escapes (never more than three digits).
std::string literal(std::string_view text) {
  std::string out = "\"";
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    // Question marks are escaped too, so no trigraph can form. Escapes are padded to three digits
    // so that a following digit cannot join them: byte 1 and then the character 7 give \0017, read
    // back as \001 and 7.
    if (c >= 0x20 && c < 0x7F && ch != '"' && ch != '\\' && ch != '?') {
      out += ch;
    } else {
      char buf[6];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    }
  }
  return out + "\"";
}

}  // namespace

Mount parseMount(std::string_view text) {
  size_t eq = text.find('=');
  // Finding '=' proves the text is not empty, so text[0] can be read. The split is at the first
  // '=', so /a=b=c mounts b=c at /a.
  if (eq == std::string_view::npos || eq == 0 || text[0] != '/' || eq + 1 == text.size()) {
    throw std::invalid_argument("a mount is written /SITE/PATH=FILE-OR-DIRECTORY");
  }
  return {std::string(text.substr(0, eq)), fs::path(std::string(text.substr(eq + 1)))};
}

std::vector<SourceFile> collectFiles(const std::vector<Mount>& mounts) {
  std::map<std::string, fs::path> files;
  auto add = [&](std::string key, const fs::path& source) {
    // emplace keeps the first source and reports the clash, so overlapping mounts stop the run
    // instead of one silently hiding the other.
    if (!files.emplace(key, source).second) throw std::runtime_error("site path given twice: /" + key);
  };
  for (const Mount& mount : mounts) {
    std::string prefix = mount.sitePath.substr(1);
    if (fs::is_regular_file(mount.source)) {
      add(prefix, mount.source);
    } else if (fs::is_directory(mount.source)) {
      // With the slash added, /engines on a directory holding a/b.js gives the key engines/a/b.js.
      // A prefix of "/" is empty by now and must stay so, or keys would start with a slash.
      if (!prefix.empty() && prefix.back() != '/') prefix += '/';
      for (const auto& item : fs::recursive_directory_iterator(mount.source)) {
        if (!item.is_regular_file()) continue;
        add(prefix + fs::relative(item.path(), mount.source).generic_string(), item.path());
      }
    } else {
      throw std::runtime_error("nothing to mount at " + mount.source.string());
    }
  }
  std::vector<SourceFile> out;
  // The map iterates in byte order of the keys, the order StoreTable::find needs for its binary
  // search.
  for (auto& [key, source] : files) out.push_back({key, source});
  return out;
}

std::string hashSource(std::string_view bytes) {
  auto digest = sha256(bytes);
  return "'sha256-" + base64(digest.data(), digest.size()) +
         "'";
}

std::vector<std::string> inlineScriptHashes(std::string_view html) {
  std::vector<std::string> hashes;
  size_t at = 0;
  while ((at = findNoCase(html, "<script", at)) != std::string_view::npos) {
    size_t nameEnd = at + 7;
    // The name must end here, so a longer one such as <scripts is skipped.
    if (nameEnd < html.size() && html[nameEnd] != '>' && html[nameEnd] != ' ' && html[nameEnd] != '\t' &&
        html[nameEnd] != '\n' && html[nameEnd] != '\r' && html[nameEnd] != '/') {
      at = nameEnd;
      continue;
    }
    size_t tagEnd = html.find('>', nameEnd);
    if (tagEnd == std::string_view::npos) break;
    size_t close = findNoCase(html, "</script", tagEnd + 1);
    if (close == std::string_view::npos) break;
    if (!hasAttribute(html.substr(nameEnd, tagEnd - nameEnd), "src")) {
      // The hash covers the exact bytes between the tags, whitespace included, because the browser
      // hashes the same text. In <script>a</script> tagEnd is 7 and close is 9, so one byte is
      // taken from position 8.
      hashes.push_back(hashSource(html.substr(tagEnd + 1, close - tagEnd - 1)));
    }
    at = close + 8;
  }
  return hashes;
}

std::string compressCached(std::string_view bytes, int quality, const fs::path& cacheDir) {
  fs::path cached;
  if (!cacheDir.empty()) {
    // Quality is part of the name because the same bytes compress differently at each level;
    // without it a changed --quality would return old results.
    cached = cacheDir / (toHex(sha256(bytes)) + "-q" + std::to_string(quality) + ".br");
    std::error_code ec;
    if (fs::is_regular_file(cached, ec)) return readFile(cached);
  }
  std::string out(BrotliEncoderMaxCompressedSize(bytes.size()), '\0');
  // Brotli's bound is 0 when the size computation overflows, so a buffer is sized by hand.
  if (out.empty()) out.resize(bytes.size() + 1024);
  // Goes in as the buffer's capacity and comes back as the compressed length, to which the buffer
  // is then cut.
  size_t size = out.size();
  if (!BrotliEncoderCompress(quality, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, bytes.size(),
                             reinterpret_cast<const uint8_t*>(bytes.data()), &size,
                             reinterpret_cast<uint8_t*>(out.data()))) {
    throw std::runtime_error("Brotli compression failed");
  }
  out.resize(size);
  if (!cached.empty()) {
    fs::create_directories(cacheDir);
    writeIfChanged(cached, out);
  }
  return out;
}

Summary generate(const Options& options) {
  fs::create_directories(options.outDir);
  std::vector<SourceFile> files = collectFiles(options.mounts);
  Summary summary;
  std::string blob;
  std::vector<std::string> pageHashes, fileHashes;
  std::ostringstream entries;
  for (const SourceFile& file : files) {
    std::string bytes = readFile(file.source);
    std::string_view type = shell::contentTypeFor(file.key, bytes);
    // Taken before this file adds its hashes. A page with two inline scripts after three earlier
    // hashes records first 3, count 2; a file that is not a page records count 0.
    size_t firstHash = pageHashes.size();
    if (type.starts_with("text/html")) {
      for (std::string& hash : inlineScriptHashes(bytes)) pageHashes.push_back(std::move(hash));
    } else if (type == shell::kScriptType) {
      fileHashes.push_back(hashSource(bytes));
    }
    std::string compressed = compressCached(bytes, options.quality, options.cacheDir);
    // The row must be built before the blob grows, since the blob's current size is this entry's
    // offset.
    entries << "  {" << literal(file.key) << ", " << literal(type) << ", " << blob.size() << "u, "
            << compressed.size() << "u, " << bytes.size() << "u, " << firstHash << "u, "
            << pageHashes.size() - firstHash << "u},\n";
    blob += compressed;
    // Keep entries 16-byte aligned; cheap and tidy for readers of the blob.
    blob.resize((blob.size() + 15) / 16 * 16, '\0');
    ++summary.entries;
    summary.bytes += bytes.size();
    summary.compressedBytes += compressed.size();
  }
  auto list = [](const std::vector<std::string>& items) {
    std::string out;
    for (const std::string& item : items) out += "  " + literal(item) + ",\n";
    return out;
  };
  std::ostringstream table;
  table << "// Generated by orvane-store-gen: the asset store's table.\n"
        << "#include <array>\n#include \"orvane/shell/asset_store.h\"\n\n"
        << "extern \"C\" const uint8_t orvane_store_blob[];\nextern \"C\" const uint8_t orvane_store_blob_end[];\n\n"
        << "namespace orvane::shell {\nnamespace {\n"
        << "constexpr std::array<StoreEntry, " << files.size() << "> kEntries{{\n" << entries.str() << "}};\n"
        << "constexpr std::array<std::string_view, " << pageHashes.size() << "> kPageHashes{{\n"
        << list(pageHashes) << "}};\n"
        << "constexpr std::array<std::string_view, " << fileHashes.size() << "> kScriptFileHashes{{\n"
        << list(fileHashes) << "}};\n"
        << "constexpr std::array<std::string_view, " << options.selfTestPages.size() << "> kSelfTestPages{{\n"
        << list(options.selfTestPages) << "}};\n"
        << "}  // namespace\n\n"
        << "const StoreTable& linkedStore() {\n"
        << "  static const StoreTable table{kEntries, kPageHashes, kScriptFileHashes, kSelfTestPages,\n"
        << "      orvane_store_blob, static_cast<size_t>(orvane_store_blob_end - orvane_store_blob)};\n"
        << "  return table;\n}\n\n}  // namespace orvane::shell\n";

  fs::path blobPath = fs::absolute(options.outDir / "store.bin");
  std::string quotedPath;
  for (char c : blobPath.string()) {
    if (c == '"' || c == '\\') quotedPath += '\\';
    quotedPath += c;
  }
  std::ostringstream assembly;
  // The digest makes store.S change whenever the blob does. The .incbin path alone would stay the
  // same, and writeIfChanged would leave the file's timestamp old, so a build that goes by
  // timestamps could keep the earlier object.
  assembly << "/* Generated by orvane-store-gen: links store.bin (sha256 " << toHex(sha256(blob))
           << "). */\n"
           << "  .section .rodata.orvane_store,\"a\"\n  .balign 16\n"
           << "  .globl orvane_store_blob\n  .hidden orvane_store_blob\norvane_store_blob:\n"
           << "  .incbin \"" << quotedPath << "\"\n"
           << "  .globl orvane_store_blob_end\n  .hidden orvane_store_blob_end\norvane_store_blob_end:\n"
           << "  .byte 0\n"
           << "  .section .note.GNU-stack,\"\",@progbits\n";

  writeIfChanged(blobPath, blob);
  writeIfChanged(options.outDir / "store_table.cpp", table.str());
  writeIfChanged(options.outDir / "store.S", assembly.str());
  return summary;
}

}  // namespace orvane::store
