// The PDF workshop: a plan of pages taken from loaded documents (which page
// of which source, with an added rotation), and what an export makes of it,
// built once from the original pages: the treatments over the whole
// document (form filling, page numbers, watermark, visual signature,
// information entries), compression, split into groups, whole-page
// redaction, text and image extraction. Requests and options are JSON, read
// the same way by the wasm layer and the command line.
#pragma once
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "orvane/pdf/builder.h"
#include "orvane/pdfworkshop/messages.h"

namespace orvane::pdfworkshop {

using pdf::Bytes;
using pdf::PdfDoc;
using pdf::Ref;
using nlohmann::json;

inline constexpr size_t kMaxGroups = 400;        // files one split may produce
inline constexpr size_t kMaxImageFiles = 300;    // files one image extraction may produce
inline constexpr size_t kMaxFieldDepth = 32;     // levels of form-field tree walked
inline constexpr size_t kMaxWatermarkCopies = 4000;  // copies of a tiled watermark on one page

struct PlanPage {
  size_t source = 0;  // index into the plan's sources
  size_t page = 0;    // index into that source's pages
  int rot = 0;        // rotation added by the user: 0, 90, 180 or 270
};

struct Plan {
  std::vector<PdfDoc*> sources;
  std::vector<PlanPage> pages;
};

// The plan of a request's "pages": [[source, page, rot] ...]; every index is
// checked against the sources (std::invalid_argument otherwise).
Plan planOf(std::vector<PdfDoc*> sources, const json& pages);

// Plan indexes of `list` that are integers within `count`, repeats dropped,
// in the order given.
std::vector<size_t> validPositions(const json& list, size_t count);

// The page as the output shows it: the source page's size with its own
// rotation plus the added one.
pdf::PageSize outputSize(const Plan& plan, size_t position);

struct Finished {
  Bytes bytes;
  pdf::StructureReport report;
};

struct JpegCandidate {
  uint32_t object;  // its number in the build
  int width, height;
};

// One export under construction: the kept pages imported once, rotations
// and information entries set; treatments then draw over the copies.
class WorkshopBuild {
 public:
  // `metadata`: the information entries the user typed (Title, Author,
  // Subject, Keywords, Creator), or null when metadata is not edited; with
  // "clear" true, the source's own entries are dropped first. The title is
  // the default Title (none when empty).
  WorkshopBuild(const Plan& plan, const std::string& title, const json& metadata);

  // The treatments of `treatments` ({ formulaires, numerotation, filigrane,
  // signature }: each absent, null or its options), in that order. `today`
  // is the signature's default date (YYYY-MM-DD, from the caller's clock).
  void applyTreatments(const json& treatments, const std::string& today);
  size_t fillForms(const json& values);  // the number of fields written
  void numberPages(const json& options);
  void watermark(const json& options);
  void sign(const json& options, const std::string& today);

  // Compression's structure pass: streams that are not images, without a
  // filter and longer than 512 bytes, deflated where that is smaller.
  size_t compressStreams();
  // The JPEG pictures a canvas can decode and re-encode faithfully; the
  // other images are counted in `keptImages`.
  std::vector<JpegCandidate> jpegCandidates();
  Bytes jpegBytes(uint32_t object) const;
  // Puts a re-encoded picture in place of `object` when it is smaller.
  bool replaceJpeg(uint32_t object, Bytes jpeg, int width, int height);
  size_t keptImages = 0;

  // An information entry set by the caller (the command line's CreationDate).
  void setInfoEntry(const std::string& key, const std::string& value);

  Finished finish(const std::string& id);

  // Treatments whose text left the WinAnsi set: numerotation, filigrane, signature.
  std::vector<std::string> warnings;

 private:
  void warnUnlessWinAnsi(const std::string& text, const char* treatment);
  std::vector<size_t> targets(const json& options, const char* goneCode, bool lastByDefault);
  Plan plan_;
  pdf::OpenBuild build_;
  std::vector<pdf::PageSize> sizes_;
  std::vector<std::pair<std::string, std::string>> info_;
  std::optional<Ref> formCopy_;  // the first source's form dictionary, copied
};

// The whole export: build, treatments, assembly. Compression is not part of
// it (its pictures need a canvas): treatments.compression is refused.
Finished buildPlan(const Plan& plan, const json& treatments, const std::string& title, const std::string& today,
                   const std::string& id);

// Split: the groups ([{ label, pages }]) checked before anything is built
// (none, more than 400, a group without a valid page: an EngineError), each
// given as its valid plan indexes with its label (default its number).
struct Group {
  std::string label;
  std::vector<size_t> positions;
};
std::vector<Group> checkGroups(const json& groups, size_t planSize);
// One group's file: its pages with their rotations and information entries.
Finished buildGroup(const Plan& plan, const Group& group, const std::string& title, const json& metadata,
                    const std::string& id);
// "TITLE-LABEL.pdf", every run of characters other than letters, digits,
// ".", "_" and "-" replaced by "-".
std::string groupFileName(const std::string& title, const std::string& label);

// Whole-page redaction: a new file where each kept page is a black page of
// its viewer size; nothing of the sources is copied.
Bytes redactWholePages(const Plan& plan, const std::string& title, const std::string& id);

// Form fields of every source.
struct FormField {
  std::string key;  // "SOURCE:NAME"
  size_t source = 0;
  std::string name, type, value;
  uint32_t refNum = 0;
  std::vector<std::string> options;   // Ch
  std::vector<std::string> onStates;  // Btn: each widget's on-state names, in order, without repeats
};
std::vector<FormField> listFields(const std::vector<PdfDoc*>& sources);
json fieldsJson(const std::vector<FormField>& fields);

// Text extraction: a page's text with the formatting ("paragraphes" joins
// lines inside paragraphs), then the pages joined with the separator
// ("titre", "aucun", else an empty line).
std::string pageText(PdfDoc& doc, size_t page, const std::string& formatting);
struct PageText {
  size_t position;  // plan index
  std::string text;
};
struct TextResult {
  std::string text;
  size_t pages = 0, emptyPages = 0, words = 0, characters = 0;  // characters: UTF-16 units, as the page counts
  std::string ocrStatus;                                        // text, ocrPartial, ocrUnavailable
};
TextResult joinTexts(const std::vector<PageText>& pieces, const std::string& separator);

// Image extraction, page by page: each picture once per object, JPEG as
// stored, other samples as PNG; at most 300 files, the rest counted.
class ImageExtraction {
 public:
  ImageExtraction(std::string title, double minDimension);
  void addPage(size_t source, PdfDoc& doc, size_t page, size_t position);
  struct File {
    std::string name;
    Bytes bytes;
  };
  std::vector<File> files;
  size_t pages = 0, filtered = 0, unsupported = 0, leftOut = 0;
  std::vector<std::string> codecs;  // unsupported codecs met, in order
  json summary() const;             // { files, pages, filtered, unsupported, codecs, leftOut, archive }
  Bytes output() const;             // one file's bytes, a ZIP of several, or nothing

 private:
  std::string title_;
  double minDimension_;
  std::set<std::pair<size_t, uint32_t>> seen_;  // (source, object number) taken
};

}  // namespace orvane::pdfworkshop
