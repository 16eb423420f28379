// The writing side of the engine: the writer (writer.cpp), the importer of
// objects from parsed documents (importer.cpp), the assembly of imported pages
// into a new file with its document structure (assembly.cpp, with
// destinations.cpp and outline.cpp), splitting (split.cpp), the report of what
// was kept (report.cpp), overlays (overlay.cpp) and standard fonts (fonts.cpp).
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>

#include "orvane/pdf/doc.h"

namespace orvane::pdf {

struct StructureReport {
  bool present = false;
  int signets = 0;           // bookmarks read
  int signetsConserves = 0;  // bookmarks written
  std::vector<std::string> signetsPerdus;  // titles of bookmarks dropped (UTF-8)
  std::vector<std::string> repris;         // catalogue keys copied
  std::vector<std::string> nonRepris;      // catalogue keys not copied
};

// The report in readable form as JSON (keys turned into the French labels of
// kStructureLabels), or "null" when nothing was read or listed. With
// `withCodes`, "codes" also gives the labels' codes ({ repris, perdus }, in
// the same order), for pages that show them in their language.
std::string bilanStructure(const StructureReport& r, bool withCodes = false);

class PdfBuilder;

struct ImportOptions {
  // Keys dropped from copied dictionaries. "Parent" is dropped only from page
  // dictionaries and page-tree nodes (form fields and annotations keep it);
  // every other key at every level.
  std::set<std::string> drop{"Parent"};
};

class Importer {
 public:
  explicit Importer(PdfBuilder& b) : builder_(b) {}
  Value importValue(PdfDoc& doc, const Value& v, const ImportOptions& opts = {}, int depth = 0);
  void lier(PdfDoc& doc, uint32_t num, Ref ref);
  std::optional<Ref> refPour(PdfDoc& doc, uint32_t num) const;

 private:
  PdfBuilder& builder_;
  std::unordered_map<const PdfDoc*, std::unordered_map<uint32_t, Ref>> tables_;
};

struct Origin {
  PdfDoc* doc;
  size_t page;  // index in doc.pages()
  Ref ref;
};

class PdfBuilder {
 public:
  Ref reserve();
  void set(Ref r, Value v);
  Value get(const Value& v) const;  // the stored value, or v itself when no reference
  Ref add(Value v);
  Ref addStream(DictP dict, Bytes data);
  Value deref(const Value& v) const;
  // The file's bytes. `id`, the file identifier, is 32 lowercase hex digits,
  // given by the caller (the engine reads no random source); anything else
  // is refused (std::invalid_argument).
  Bytes build(Ref root, std::optional<Ref> info, const std::string& id) const;
  size_t size() const { return slots_.size(); }

  std::vector<Origin> origins;
  std::unique_ptr<Importer> importer;
  StructureReport report;

 private:
  std::vector<std::optional<Value>> slots_{std::nullopt};
};

// A standalone copy of a page: inherited attributes written into it.
Ref importPage(PdfDoc& doc, const PageRec& page, PdfBuilder& b, Importer& imp, const ImportOptions& opts = {},
               std::optional<Ref> into = std::nullopt);

struct BuildEntry {
  PdfDoc* doc;
  size_t page;
  std::optional<ImportOptions> opts;
};
struct OpenBuild {
  std::unique_ptr<PdfBuilder> builder;
  std::vector<Ref> refs;
};
OpenBuild openBuild(const std::vector<BuildEntry>& entries, const ImportOptions& opts = {});

// Times are seconds since 1970-01-01 UTC, from 0 to kLatestTime (dates keep
// four-digit years), in 64 bits whatever the platform's time_t.
inline constexpr int64_t kLatestTime = 253402300799;  // 9999-12-31T23:59:59Z
// A time as an information dictionary's dates: "D:YYYYMMDDHHMMSSZ".
std::string pdfDate(int64_t time);
// A time as an XMP packet's dates: "YYYY-MM-DDTHH:MM:SS.000Z".
std::string xmpDate(int64_t time);

// The final file: page tree, catalogue with the structure pass, information
// dictionary (Producer "Orvane", then `info`, text values); `id` as `build` takes it.
Bytes assemble(PdfBuilder& b, const std::vector<Ref>& pageRefs,
               const std::vector<std::pair<std::string, std::string>>& info, const std::string& id);

// Splitting: one file per group of pages of `doc` (zero-based indexes, in
// the order given), each assembled on its own as `assemble` does, with its
// report. `ids`: one file identifier per group (as `build` takes it).
struct SplitFile {
  Bytes bytes;
  StructureReport report;
};
std::vector<SplitFile> split(PdfDoc& doc, const std::vector<std::vector<size_t>>& groups,
                             const std::vector<std::pair<std::string, std::string>>& info,
                             const std::vector<std::string>& ids);

void overlay(PdfBuilder& b, Ref page, const std::string& content,
             const std::vector<std::pair<std::string, std::vector<std::pair<std::string, Value>>>>& extra,
             bool below);

struct ViewerFrame {
  double W, H;
  std::string cm;
};
ViewerFrame viewerFrame(const PageSize& s);

DictP stdFont(const std::string& name);

}  // namespace orvane::pdf
