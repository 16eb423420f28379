// The mail merge: a text template with {{fields}}, a table of records, and
// one document per record composed as PDF (one file, or a ZIP of files) or
// as .docx files in a ZIP. The template's lines are classified into blocks
// before any value is put in, so that a value never changes the structure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "orvane/common/deflate.h"

namespace orvane::data {

// Bounds: records beyond kMergeMaxRecords are left out at a row boundary and
// counted; a longer template or a larger file is refused.
inline constexpr size_t kMergeMaxRecords = 20000;
inline constexpr size_t kMergeMaxTemplateBytes = 200000;
inline constexpr size_t kMergeMaxTableBytes = 64u << 20;
inline constexpr size_t kMergeMaxNameChars = 60;

struct MergeTable {
  std::vector<std::string> headers;               // trimmed; "Colonne N" (labels) when empty
  std::vector<std::vector<std::string>> records;  // one text per header
  size_t rowsLeftOut = 0;                         // records beyond kMergeMaxRecords
  std::string sheetName;                          // a workbook's first sheet
  bool workbook = false;
};

// Rows of cells (the first one the header row) as a table: rows entirely
// blank are skipped, a missing cell is empty. `columnLabel` holds "{index}".
MergeTable tableFromRows(std::vector<std::vector<std::string>> rows, std::string_view columnLabel = "Colonne {index}");
// Pasted text: CSV with its separator guessed, read whole.
MergeTable readMergeText(std::string_view text, std::string_view columnLabel = "Colonne {index}");
// A file: a workbook (starts with "PK") gives its first sheet's values as
// texts (numbers with `decimal` as their decimal mark); anything else is
// decoded (byte-order mark, UTF-8, Windows-1252) and read as pasted text.
MergeTable readMergeFile(std::span<const uint8_t> bytes, char decimal = ',', std::string_view columnLabel = "Colonne {index}");

// The template's field names in order of first appearance, without repeats.
std::vector<std::string> templateFields(std::string_view tpl);
// A name as fields and columns are matched: lower-cased, accents removed
// (canonical decomposition without the marks U+0300–U+036F), trimmed.
std::string foldName(std::string_view name);
// For each field, the index of the first column whose folded name equals
// the field's, or -1.
std::vector<int> linkFields(const std::vector<std::string>& fields, const std::vector<std::string>& headers);

enum class BlockKind { title, head, bullet, para, gap };
struct MergeBlock {
  BlockKind kind;
  std::string text;  // a value's line feeds are line breaks inside its block
};

// The template's blocks, classified on the template's own lines: the first
// non-blank line is the title; "-", "*" or "•" and a space make a bullet; a
// line under 70 characters equal to its upper-case form, with an upper-case
// letter, outside its fields, is a section heading; a blank line a gap.
std::vector<MergeBlock> templateBlocks(std::string_view tpl);

// The record's document: each block's fields replaced by the record's value
// of their column (`links` as linkFields gives for `fields`).
std::vector<MergeBlock> mergeRecord(const std::vector<MergeBlock>& blocks, const std::vector<std::string>& fields,
                                    const std::vector<int>& links, const std::vector<std::string>& record);

// Narrow and thin spaces (U+202F, U+2009, U+200A, U+2007) as no-break
// spaces, which the standard fonts print.
std::string printableSpaces(std::string_view text);

// What the standard fonts cannot print, found before anything is generated:
// the distinct characters (at most `limit`, in order of first appearance)
// of the template and of every record's linked values, after
// printableSpaces, and the records (zero-based) holding any.
struct Unprintable {
  std::vector<std::string> chars;
  bool inTemplate = false;
  std::vector<size_t> records;
};
Unprintable findUnprintable(std::string_view tpl, const MergeTable& table, const std::vector<int>& links, size_t limit = 12);

// One file name per record for the archives: the naming column's value, or
// "document-N" when empty, made safe and cut to 60 characters; a name
// already taken, ignoring case (also one written with a suffix), gets "-2",
// "-3", … until it is free.
std::vector<std::string> archiveNames(const MergeTable& table, int namingColumn);

struct MergeRequest {
  std::string tpl;
  MergeTable table;
  int namingColumn = 0;  // for the archives
  enum class Output { pdf1, pdfzip, docxzip } output = Output::pdf1;
  std::string pdfTitle = "Fusion et publipostage";
  std::string pdfSubject = "Documents {count}";
  std::string lang = "fr-FR";
  int64_t now = 0;        // seconds since 1970, the caller's clock
  std::string created;    // the same as "YYYY-MM-DDTHH:MM:SSZ"
  std::string id;         // 32 lowercase hex digits; each file's own is derived from it
};
struct MergeResult {
  Bytes bytes;
  size_t documents = 0, pages = 0;
  std::vector<std::string> names;  // the archives' entries
};
// Refuses (EngineError) unlinked fields and a table without records.
MergeResult runMerge(const MergeRequest& request);

}  // namespace orvane::data
