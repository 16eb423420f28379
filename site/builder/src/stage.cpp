/*
 * Gathers the files the site publishes, derives a version from content, and writes the result to
 * disk. The three collect functions return pairs of site address and source path without reading
 * the files, in a sorted order that does not depend on the file system. assetVersion condenses a
 * set of files into a short version, and rewriteVersionQueries puts such a version into the
 * addresses inside a text. writeSite then makes the output folder match the given files, touching
 * only what differs.
 */
#include "orvane/site/stage.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include "orvane/common/sha256.h"

namespace fs = std::filesystem;

namespace orvane::site {
namespace {

// Also decides where an old version ends in rewriteVersionQueries, so a version must consist of
// these characters only; otherwise part of it would be left behind on the next rewrite.
bool isVersionChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
}

bool isAddressChar(char c) { return isVersionChar(c) || c == '/'; }

}  // namespace

// Binary mode keeps the bytes exact, which the size comparison in writeIfChanged and the hash
// depend on. An empty file gives an empty string; one that cannot be opened throws.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// Leaves an unchanged file alone, so that its time stays and later steps skip it.
static bool writeIfChanged(const fs::path& path, const std::string& content) {
  // The cheap size test comes first, so the old file is read only when the sizes match.
  std::error_code error;
  if (fs::exists(path, error) && fs::file_size(path, error) == content.size() && readFile(path) == content) return false;
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  if (!out) throw std::runtime_error("cannot write " + path.string());
  return true;
}

// The published address is the bare file name without folder or extension: tools/a/b.js becomes
// "tools/b". All folders thus share one set of names, which is why a duplicate stops the build.
std::vector<StagedFile> collectModules(const fs::path& repository) {
  std::vector<fs::path> directories{repository / "site" / "frame", repository / "account" / "page"};
  for (const auto& entry : fs::directory_iterator(repository / "tools")) {
    if (entry.is_directory()) directories.push_back(entry.path());
  }
  // Finds duplicates and sorts by name at once.
  std::map<std::string, fs::path> byName;
  for (const auto& directory : directories) {
    // The two fixed folders may be absent and are then skipped; a missing tools folder already
    // throws above.
    if (!fs::is_directory(directory)) continue;
    for (const auto& entry : fs::directory_iterator(directory)) {
      if (!entry.is_regular_file() || entry.path().extension() != ".js") continue;
      std::string name = entry.path().stem().string();
      auto [at, added] = byName.emplace(name, entry.path());
      if (!added) {
        throw std::runtime_error("module " + name + " is defined twice: " + at->second.string() + " and " +
                                 entry.path().string());
      }
    }
  }
  std::vector<StagedFile> files;
  for (const auto& [name, source] : byName) files.push_back({"tools/" + name, source});
  return files;
}

// Without an engines folder the list is empty and the build can go on without engines.
std::vector<StagedFile> collectEngines(const fs::path& wasmBuild) {
  std::vector<StagedFile> files;
  const fs::path directory = wasmBuild / "engines";
  if (!fs::is_directory(directory)) return files;
  for (const auto& entry : fs::directory_iterator(directory)) {
    const auto extension = entry.path().extension();
    if (!entry.is_regular_file() || (extension != ".mjs" && extension != ".wasm")) continue;
    // The name without extension, so a test-only engine loses both its .mjs and its .wasm file.
    const std::string domain = entry.path().stem().string();
    if (std::find(std::begin(kTestOnlyEngines), std::end(kTestOnlyEngines), domain) != std::end(kTestOnlyEngines)) {
      continue;
    }
    files.push_back({"engines/" + entry.path().filename().string(), entry.path()});
  }
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.address < b.address; });
  return files;
}

std::vector<StagedFile> collectVendored(const fs::path& nodeModules) {
  std::vector<StagedFile> files;
  for (const VendoredPart& part : kVendoredParts) {
    const fs::path source = nodeModules / part.source;
    // An address ending in "/" stands for a folder whose matching files are published under it;
    // any other address names a single file.
    if (!part.address.ends_with('/')) {
      if (!fs::is_regular_file(source)) throw std::runtime_error("vendored file missing (run ./orvane setup): " + source.string());
      files.push_back({std::string(part.address), source});
      continue;
    }
    if (!fs::is_directory(source)) throw std::runtime_error("vendored folder missing (run ./orvane setup): " + source.string());
    std::vector<StagedFile> folder;
    for (const auto& entry : fs::directory_iterator(source)) {
      const std::string name = entry.path().filename().string();
      if (entry.is_regular_file() && name.ends_with(part.ending) && !name.starts_with("LICENSE"))
        folder.push_back({std::string(part.address) + name, entry.path()});
    }
    // Also catches a folder that has files but none with the expected ending.
    if (folder.empty()) throw std::runtime_error("vendored folder empty: " + source.string());
    files.insert(files.end(), folder.begin(), folder.end());
  }
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.address < b.address; });
  return files;
}

// Covers addresses as well as contents, so a rename changes the version too. The address "a/b"
// with content "hi" enters the hash as "3:a/b2:hi". The first 12 hex digits, 48 bits, are kept.
std::string assetVersion(const SiteFiles& files) {
  Sha256 hash;
  for (const auto& [address, content] : files) {
    // Length-prefixed, so that no two different sets give the same stream.
    hash.update(std::to_string(address.size()) + ":" + address + std::to_string(content.size()) + ":");
    hash.update(content);
  }
  return toHex(hash.finish()).substr(0, 12);
}

std::string offlineCacheName(std::string_view version) { return "orvane-" + std::string(version); }

// Replaces the version after "?v=" in quoted site addresses: with version "abc", "/tools/x?v=old"
// becomes "/tools/x?v=abc". Here copied marks how much of the input has reached the output.
std::string rewriteVersionQueries(std::string_view text, std::string_view version) {
  std::string out;
  out.reserve(text.size());
  size_t copied = 0;
  for (size_t at = text.find("?v="); at != std::string_view::npos; at = text.find("?v=", at + 3)) {
    // The address before the query must be a quoted site address: "/…".
    size_t start = at;
    while (start > 0 && isAddressChar(text[start - 1])) --start;
    bool quoted = start > 0 && (text[start - 1] == '"' || text[start - 1] == '\'' || text[start - 1] == '`');
    // Skipped matches need no copying: the text stays between copied and the next match and goes
    // out with it. A full address with a scheme is skipped, as ":" stops the walk back before a
    // quote is reached.
    if (!quoted || start == at || text[start] != '/') continue;
    size_t end = at + 3;
    while (end < text.size() && isVersionChar(text[end])) ++end;
    out.append(text.substr(copied, at + 3 - copied));
    out.append(version);
    copied = end;
  }
  out.append(text.substr(copied));
  return out;
}

// Returns how many files were new or changed; removals are not counted. Any file under root that
// is missing from files is deleted, so root must be a folder used for nothing else.
size_t writeSite(const SiteFiles& files, const fs::path& root) {
  size_t written = 0;
  for (const auto& [address, content] : files) written += writeIfChanged(root / address, content) ? 1 : 0;
  // Whatever this build did not produce (a removed module, a renamed page) goes.
  if (fs::is_directory(root)) {
    // Collected first and removed afterwards, so that the folder does not change while it is being
    // walked.
    std::vector<fs::path> stale;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      // generic_string uses "/" on each platform, which is how the addresses are written.
      if (entry.is_regular_file() && !files.count(fs::relative(entry.path(), root).generic_string())) {
        stale.push_back(entry.path());
      }
    }
    for (const auto& path : stale) fs::remove(path);
  }
  return written;
}

}  // namespace orvane::site
