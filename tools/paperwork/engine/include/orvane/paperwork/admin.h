// The administrative document base: a document is a list of blocks, which
// two renderers read (renderPdf, the A4 PDF on the standard Helvetica faces;
// renderText, the preview and the copied text at 92 columns), so that the
// shown text and the printed text cannot diverge. It holds the civil-date and
// deadline arithmetic on day numbers, the French formats of dates and amounts,
// the amount in French words, the checks of what the standard fonts print and
// the paginated page engine.
//
// Wording: every sentence the base and the tools write is a code of a
// message table (admin_words.h) with its French; the page passes the
// translations of its language as a JSON object, and `Words` reads a code
// there first, the French otherwise. A page that wants a French document
// (the Arabic pages' PDF) passes no translations.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orvane/common/messages.h"

namespace orvane::paperwork {

using Json = nlohmann::json;

// The wording of a document: translations (code → text) over French tables.
class Words {
 public:
  Words(const Json& translations, std::vector<const MessageTable*> tables) : translations_(translations), tables_(std::move(tables)) {}
  // The text of `code`, its {name} placeholders filled from `values`.
  std::string operator()(std::string_view code, const Json& values = Json::object()) const;
  // The French-only wording of the same tables.
  Words french() const { return Words(empty(), tables_); }

 private:
  static const Json& empty();
  const Json& translations_;
  std::vector<const MessageTable*> tables_;
};

// ---- Civil dates on day numbers (days since 1970-01-01) -------------------

// The trimmed text as YYYY-MM-DD of a date that exists; nothing otherwise.
std::optional<int64_t> parseISO(std::string_view text);
std::string isoOf(int64_t day);
int daysInMonthOf(int64_t year, int month);  // month counted from 1

struct ShiftedDate {
  int64_t day = 0;
  bool clamped = false;  // the start day did not exist in the target month
};
// The same day of the month n months (or years) later, the whole part of n;
// the month's last day, flagged, when that day does not exist there.
ShiftedDate addMonthsClamped(int64_t day, double months);
ShiftedDate addYears(int64_t day, double years);
bool isWeekend(int64_t day);
// Monday to Friday counted one at a time in the sign of n, the start day
// never counting; no public holiday deducted. n = 0 gives the start.
int64_t addWorkingDays(int64_t day, double n);
int64_t daysBetween(int64_t a, int64_t b);

struct Deadline {
  int64_t day = 0;
  bool clamped = false;
  std::string rule;  // the sentence shown beside the result
};
// Units: "months", "years", "weeks", "working", anything else calendar days.
// Nothing without a start or with a non-finite amount.
std::optional<Deadline> deadline(std::optional<int64_t> start, double amount, std::string_view unit, bool startCounts,
                                 const Words& words);

// ---- French document formats (fr-FR whatever the country) ------------------

std::string longDate(std::optional<int64_t> day);   // jeudi 15 janvier 2026
std::string plainDate(std::optional<int64_t> day);  // 15 janvier 2026, 1er septembre 2026
std::string shortDate(std::optional<int64_t> day);  // 15/01/2026
// 1 234,50 € (U+202F between groups, U+00A0 before the currency); "—" when not finite.
std::string money(double value, std::string_view currency = "EUR");
std::string num2(double value);     // exactly two decimals; a non-finite value as 0
std::string numAuto(double value);  // 12, 12,5, 12,25; "—" when not finite
// The amount in French words with the currency's words (EUR, MAD; any other
// code the EUR words). A negative or non-finite amount is refused (EngineError).
std::string amountInWords(double value, std::string_view currency = "EUR");

// Round half up to the cent (tools/common's money rounding), and the cent
// below: the base of a schedule whose last instalment takes the rest.
double round2(double value);
double floor2(double value);

// ---- Countries -------------------------------------------------------------

struct Country {
  std::string_view code, nameCode, currency;
};
inline constexpr Country kCountries[] = {
    {"ma", "countryMa", "MAD"}, {"fr", "countryFr", "EUR"}, {"be", "countryBe", "EUR"}, {"other", "countryOther", "EUR"}};
const Country& country(std::string_view code);  // unknown codes give "other"

// ---- What the standard fonts print ---------------------------------------

// Typographic spaces as U+00A0, U+2011 and U+2212 as "-", U+2044 as "/",
// invisible marks and direction controls removed.
std::string pdfSafe(std::string_view text);
// The distinct characters (first appearance order) that WinAnsi lacks,
// question mark and line break excluded.
std::vector<std::string> lostChars(std::string_view text);
// Lines filled word by word within `width` points at `size` (Helvetica
// metrics), explicit breaks kept, a word wider than the line cut into the
// longest prefixes that fit. Widths are summed character by character.
std::vector<std::string> wrapText(std::string_view text, double size, bool bold, double width);
// The text renderer's wrap: explicit breaks kept, breaks at single spaces.
std::string softWrap(std::string_view text, size_t width);

// ---- Documents -------------------------------------------------------------

// Absent blocks (null) removed, then a gap of 14 and the full prudence notice.
Json finalize(const Json& blocks, const Words& words);
// The preview and copied text of a block list, 92 columns.
std::string renderText(const Json& blocks, const Words& words);
// Parts joined by "-" (already decomposed by the page: combining marks are
// dropped), runs other than ASCII letters and digits one "-", lower case,
// 70 characters at most, "document" when empty; then the extension.
std::string fileName(const std::vector<std::string>& decomposedParts, std::string_view extension = "pdf");

struct DocOptions {
  double left = 22, right = 22, top = 18, bottom = 20;  // mm
  double size = 10.5, leading = 1.42;
  std::string title = "Document", footer;
  std::string pageWord = "page", ofWord = "sur";
};

struct TextOptions {
  double size = 0;  // 0: the document's body size
  bool bold = false, italic = false;
  double width = 0;  // 0: the text width
  std::optional<double> x;
  double leading = 0;  // 0: the document's
  std::optional<double> grey;
  std::string_view align = "left";
};

struct SignEntry {
  std::string title, hint, name;
};

// The A4 page engine: points, origin at the bottom left, a cursor y moving down.
class Doc {
 public:
  explicit Doc(DocOptions options = {});
  double width() const { return pageWidth - left_ - right_; }
  double y() const { return y_; }
  size_t pageCount() const { return pages_.size(); }
  void newPage();
  void need(double height);
  void gap(double height);
  void text(std::string_view text, const TextOptions& options = {});
  void rule(double lineWidth = 0.7, double grey = 0.78, std::optional<double> x = std::nullopt, std::optional<double> width = std::nullopt);
  void panel(std::string_view text);
  struct Column {
    double w = 0;  // fraction of the text width
    std::string align = "left";
  };
  void table(const std::vector<std::string>& head, const std::vector<std::vector<std::string>>& rows, const std::vector<Column>& cols,
             double size = 9.6);
  void signatures(const std::vector<SignEntry>& entries);
  // The file: footers written now that the page count is known, the
  // information Title, Creator, CreationDate (local time with its offset in
  // minutes east of UTC) and `extra`; `id` 32 hexadecimal digits.
  std::vector<uint8_t> bytes(int64_t now, int offsetMinutes, const std::string& id,
                             const std::vector<std::pair<std::string, std::string>>& extra = {});

  static constexpr double pageWidth = 595.28, pageHeight = 841.89;

 private:
  void writeLine(std::string_view line, double x, double y, double size, int font, std::optional<double> grey);
  void fillRect(double x, double y, double w, double h, double grey);
  void strokeLine(double x1, double y1, double x2, double y2, double width, double grey);
  std::string& content() { return pages_.back(); }
  DocOptions options_;
  double left_, right_, top_, bottom_;
  double y_ = 0;
  std::vector<std::string> pages_;
};

// The PDF of a block list on a fresh Doc (the engine's geometry per kind).
Doc renderPdf(const Json& blocks, const DocOptions& options, const Words& words);

// The creation date as PDF writes it with the local offset: D:20260115143000+01'00'.
std::string pdfLocalDate(int64_t now, int offsetMinutes);

// Bounds of a document request (adminTooLarge beyond them).
inline constexpr size_t kAdminMaxBlocks = 5000;
inline constexpr size_t kAdminMaxText = 200000;  // bytes of one text
inline constexpr size_t kAdminMaxRows = 5000;    // rows of one table

}  // namespace orvane::paperwork
