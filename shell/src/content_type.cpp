/*
 * Chooses a content type in two separate ways. Site files go through an exact extension table,
 * then the extensionless script paths, then the leading bytes; users' files go through a different
 * table and signature list that yield no HTML, SVG or script type. Both fall back to
 * application/octet-stream, and the returned views point at string literals, so they stay valid
 * for the whole run.
 */
#include "orvane/shell/content_type.h"

#include <array>
#include <string>
#include <utility>

namespace orvane::shell {

namespace {

// substr clamps the length, so input shorter than the prefix compares unequal instead of failing.
bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// Only the last path segment counts: "v1.2/x" has no extension, "a.tar.gz" gives "gz", and a
// leading dot as in ".txt" does not start one.
std::string_view extensionOf(std::string_view path) {
  auto slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  auto dot = name.rfind('.');
  return dot == std::string_view::npos || dot == 0 ? std::string_view{} : name.substr(dot + 1);
}

// Changes only A to Z, whatever the locale, and leaves the bytes of multi-byte characters alone.
std::string asciiLower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace

std::string_view contentTypeFor(std::string_view path, std::string_view bytes) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 9> kText{{
      {"html", "text/html; charset=utf-8"},
      {"js", kScriptType},
      {"mjs", kScriptType},
      {"json", "application/json"},
      {"svg", "image/svg+xml"},
      {"css", "text/css; charset=utf-8"},
      {"csv", "text/csv; charset=utf-8"},
      {"txt", "text/plain; charset=utf-8"},
      {"webmanifest", "application/octet-stream"},
  }};
  std::string_view ext = extensionOf(path);
  // The match is case-sensitive: "A.HTML" misses this table and is judged by its bytes.
  for (const auto& [e, type] : kText) {
    if (ext == e) return type;
  }
  std::string_view p = startsWith(path, "/") ? path.substr(1) : path;
  // The empty-extension test lets "tools/x.wasm" reach the signatures, while "tools/x" is a script
  // whatever its bytes are.
  if (ext.empty() && (startsWith(p, "tools/") || startsWith(p, "i18n-modules/") || startsWith(p, "recherche/") ||
                      p == "sw")) {
    return kScriptType;
  }
  // Signatures containing a NUL carry an explicit length; built from the bare literal, "\0asm"
  // would become an empty prefix and match every file.
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kSignatures{{
      {"\x89PNG\r\n\x1A\n", "image/png"},
      {std::string_view("\0asm", 4), "application/wasm"},
      {"\x1F\x8B", "application/gzip"},
      {"wOF2", "font/woff2"},
      {"wOFF", "font/woff"},
      {std::string_view("\0\x01\0\0", 4), "font/ttf"},
      {"OTTO", "font/otf"},
      {"true", "font/ttf"},
  }};
  for (const auto& [signature, type] : kSignatures) {
    if (startsWith(bytes, signature)) return type;
  }
  return "application/octet-stream";
}

std::string_view openedFileType(std::string_view path, std::string_view head) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 19> kKinds{{
      {"pdf", "application/pdf"},
      {"png", "image/png"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"webp", "image/webp"},
      {"gif", "image/gif"},
      {"bmp", "image/bmp"},
      {"avif", "image/avif"},
      {"heic", "image/heic"},
      {"heif", "image/heif"},
      {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
      {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
      {"pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
      {"csv", "text/csv"},
      {"txt", "text/plain"},
      {"json", "application/json"},
      {"stl", "model/stl"},
      {"obj", "model/obj"},
      {"zip", "application/zip"},
  }};
  // Here case is folded, so "doc.PDF" is found as "pdf". A known extension wins without a look at
  // the content.
  const std::string ext = asciiLower(extensionOf(path));
  for (const auto& [e, type] : kKinds) {
    if (ext == e) return type;
  }
  if (startsWith(head, "%PDF-")) return "application/pdf";
  if (startsWith(head, "\x89PNG\r\n\x1A\n")) return "image/png";
  if (startsWith(head, "\xFF\xD8\xFF")) return "image/jpeg";
  if (startsWith(head, "GIF8")) return "image/gif";
  // RIFF is a container shared with other formats, so bytes 8 to 11 must name WEBP. The size test
  // comes first because substr(8) throws on a view shorter than 8 bytes.
  if (head.size() >= 12 && startsWith(head, "RIFF") && head.substr(8, 4) == "WEBP") return "image/webp";
  // Office documents are ZIP archives, so a .docx file stripped of its extension is reported as
  // application/zip.
  if (startsWith(head, "PK\x03\x04")) return "application/zip";
  return "application/octet-stream";
}

}  // namespace orvane::shell
