// Office Open XML files without outside libraries: workbooks (.xlsx, read and
// write), word-processing documents (.docx, read and write) and presentations
// (.pptx, write, and read back their text), over the ZIP and XML primitives of
// tools/common. See ../../README.md for the forms of dates, times and durations.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "orvane/common/deflate.h"
#include "orvane/office/messages.h"

namespace orvane::office {

// Format errors of the Office readers, by code of their message table
// (messages.h: notWorkbook, noReadableSheet, notDocument); archive errors are
// the ZipError of tools/common.
class OoxmlError : public EngineError {
 public:
  explicit OoxmlError(std::string_view code) : EngineError(tableError(kOfficeMessages, code)) {}
};

// ---- Bounds -----------------------------------------------------------------
// Every cap of the readers and writers, in one place (listed in the README).
// Decompression is capped by the InflateLimits given to each reader
// (tools/common: 512 MiB of output, 250:1 above 64 MiB), archives by the
// ZIP reader's own checks.
inline constexpr uint32_t kMaxRows = 1048576;        // rows of a sheet; cells past them are not written
inline constexpr uint32_t kMaxColumns = 16384;       // columns, A to XFD; likewise, and as many widths at most
inline constexpr int64_t kMaxRowNumber = 9999999;    // a row's "r" read as given up to this; past it, the next row
inline constexpr size_t kMaxRefLetters = 3;          // letters of a cell reference's column (parseRef)
inline constexpr size_t kMaxRefDigits = 7;           // digits of its row
inline constexpr size_t kMaxColumnLetters = 12;      // letters colIndex reads before it stops
inline constexpr size_t kMaxSheetName = 31;          // bytes of a sheet name, never cutting a UTF-8 sequence
inline constexpr int kMaxSheetNameTries = 100000;    // " (2)", " (3)" … tried to make a sheet name unique
inline constexpr double kMaxSerial = 2958465.99999;  // the last serial number that is still a date (9999-12-31)

// ---- Texts the engine writes -------------------------------------------------
// The names it gives (defaultSheet "Feuille{index}", defaultSlide "Diapositive
// {index}", blankLayout "Vierge", textBoxName "Zone {index}") and the phrases of
// the missing-features report, by key. A page passes the table of its language
// (the keys of _ooxml's labels); a key it lacks keeps the engine's French text.
class Labels {
 public:
  using Texts = std::map<std::string, std::string, std::less<>>;
  Labels() = default;
  explicit Labels(Texts texts) : texts_(std::move(texts)) {}
  // The text of `key` with "{name}" replaced by `value`.
  std::string text(std::string_view key, std::string_view name = {}, std::string_view value = {}) const;

 private:
  Texts texts_;
};

// ---- Cell references --------------------------------------------------------

// Bijective base 26: 0 → "A", 25 → "Z", 26 → "AA" (negative or fractional input floored, raised to 0).
std::string colName(double index);
// The inverse, case-insensitive, stopping at the first non-letter; "" → -1.
int64_t colIndex(std::string_view name);
// (0, 0) → "A1".
std::string cellRef(int64_t row, int64_t col);
struct Ref {
  int64_t r = 0;
  int64_t c = 0;
  bool operator==(const Ref&) const = default;
};
// Optional "$", one to three letters, optional "$", one to seven digits (trimmed); row 0 is refused.
std::optional<Ref> parseRef(std::string_view ref);

// ---- Serial dates -------------------------------------------------------------
// Day 1 = 1900-01-01, the nonexistent 1900-02-29 is day 60. Instants are
// milliseconds since 1970-01-01 UTC.

inline constexpr int64_t kMsPerDay = 86400000;
// Days between the 1904 and the 1900 systems' day 0.
inline constexpr double k1904Offset = 1462;

int64_t serialToDate(double serial);  // n − 1 above 59, from 1899-12-31, rounded to the millisecond
std::string isoDate(int64_t ms);      // "YYYY-MM-DD" of the UTC day
std::string isoDateTime(int64_t ms);  // "YYYY-MM-DDTHH:MM:SS" (".mmm" when not whole seconds)
std::string isoTime(int64_t ms);      // "HH:MM:SS" (".mmm" when not whole seconds) of the time of day
// "YYYY-MM-DD", "YYYY-MM-DDTHH:MM[:SS[.mmm]]" or "HH:MM[:SS[.mmm]]" → the serial; anything else → nullopt.
std::optional<double> dateToSerial(std::string_view text);

// ---- Number-format kinds --------------------------------------------------------

enum class NumKind : uint8_t { none, date, datetime, time, duration, money, pct, int_, num2 };
// "date", "datetime", "time", "duration", "money", "pct", "int", "num2"; none → "".
std::string_view kindName(NumKind kind);
// The kind of a number format from its identifier and, for a custom format, its code.
NumKind formatKind(int id, std::optional<std::string_view> customCode = std::nullopt);

// ---- Workbooks ------------------------------------------------------------------

enum class CellType : uint8_t { number, text, boolean, date, error };
char typeLetter(CellType t);  // n s b d e

struct Cell {
  CellType t = CellType::number;
  bool hasValue = false;  // false: no value (a formula without a cached value)
  double number = 0;      // number; boolean as 0 or 1
  std::string text;       // text, date form, error text
  bool hasFormula = false;
  std::string formula;  // without its leading "="
  int style = 0;
  NumKind fmt = NumKind::none;  // read only
};

struct CellAt {
  uint32_t r = 0;
  uint32_t c = 0;
  Cell cell;
};

struct ColWidth {
  uint32_t min = 1;
  uint32_t max = 1;
  double w = 0;
};

struct Sheet {
  std::string name;
  std::vector<CellAt> cells;  // sparse: only the stored cells, in the file's order
  std::vector<std::string> merges;
  std::vector<ColWidth> cols;
};

struct Workbook {
  std::vector<Sheet> sheets;
  bool date1904 = false;  // as found; dates are already converted
};

// A sheet without a name gets labels' defaultSheet.
Workbook readXlsx(std::span<const uint8_t> bytes, const InflateLimits& limits = {}, const Labels& labels = {});

// Shifts the relative references of a shared formula by (dr, dc).
std::string shiftFormula(std::string_view formula, int64_t dr, int64_t dc);

// The fixed style indexes of written workbooks.
namespace S {
inline constexpr int PLAIN = 0, BOLD = 1, HEADER = 2, DATE = 3, MONEY = 4, NUM2 = 5, PCT = 6, INT = 7, TITLE = 8,
                     WRAP = 9, MUTED = 10, DATETIME = 11, TIME = 12, DURATION = 13;
inline constexpr int COUNT = 14;
}  // namespace S

struct WriteSheet {
  std::string name;
  std::vector<CellAt> cells;  // any order; the writer sorts them
  std::vector<double> widths;  // per column from A; not finite or ≤ 0 → 12
  std::string freeze;          // the first unfrozen cell ("A2"), or empty
  std::vector<std::string> merges;
};

struct WriteBook {
  std::string title;
  std::vector<WriteSheet> sheets;
  // Formula cells that carry a value (computed at save time) write it beside
  // the formula; otherwise formulas are written without cached values.
  bool cachedValues = false;
  std::string created;  // required: W3CDTF "YYYY-MM-DDTHH:MM:SSZ", the caller's clock (the engine reads none)
  Labels labels;        // defaultSheet
};

// Sheet names as written: \ / ? * [ ] : replaced by spaces, leading and
// trailing apostrophes too, cut to 31 characters, unique without regard to
// case; a blank name gets labels' defaultSheet.
std::vector<std::string> sheetNames(const std::vector<std::string>& names, const Labels& labels = {});

Bytes writeXlsx(const WriteBook& book);

// ---- Documents --------------------------------------------------------------------

struct Run {
  std::string text;
  bool b = false, i = false, u = false;
  std::string color;  // hex, write only
  double size = 0;    // points, write only; 0 = default
  bool mono = false;  // write only
};

struct Block {
  std::string type = "p";  // p h1 h2 h3 title li ol table pagebreak
  std::vector<Run> runs;
  std::string align;       // left center right justify, or empty
  double spaceAfter = -1;  // points; < 0 = default
  std::vector<std::vector<std::string>> rows;  // tables
  bool header = false;
};

// What a document holds that a rewrite loses.
struct Absent {
  int revisions = 0;
  bool comments = false, footnotes = false, endnotes = false, headers = false, footers = false;
  int images = 0;
  bool links = false, formFields = false;
  int charts = 0;
  bool embeddedObjects = false, diagrams = false, textBoxes = false, equations = false;
  int sections = 1;  // more than one: the extra sections' page settings are lost
  bool any() const;
};

struct Document {
  std::vector<Block> blocks;
  std::string text;
  Absent absent;
};

Document readDocx(std::span<const uint8_t> bytes, const InflateLimits& limits = {});
// The sentence naming what is absent (missingDocumentFeatures and its items
// from `labels`); nullopt when nothing is.
std::optional<std::string> phraseNonLu(const Absent& absent, const Labels& labels = {});

struct WriteDoc {
  std::string title;
  std::vector<Block> blocks;
  std::string lang = "fr-FR";
  std::string created;  // required, as WriteBook's
};
Bytes writeDocx(const WriteDoc& doc);

// The office language of a page locale (fr en es ar pt de); default fr-FR.
std::string officeLang(std::string_view locale);

// ---- Presentations ------------------------------------------------------------------

struct Slide {
  std::string title;
  std::vector<std::string> bullets;
  bool cover = false;
  std::string subtitle;
};
struct Deck {
  std::string title;
  std::vector<Slide> slides;
  std::string lang = "fr-FR";
  std::string created;  // required, as WriteBook's
  Labels labels;  // defaultSlide, blankLayout, textBoxName
};
Bytes writePptx(const Deck& deck);
// Per slide (ppt/slides/slideN.xml in the order of N), its non-empty texts.
std::vector<std::vector<std::string>> readPptxText(std::span<const uint8_t> bytes, const InflateLimits& limits = {});

}  // namespace orvane::office
