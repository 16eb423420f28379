// The exports of a finance table: the CSV a European spreadsheet opens with
// a double click, and the paginated PDF laid out through the page composer.
// The page gives the texts already formatted in its language, the labels of
// the frame (in English on Arabic pages, which the standard fonts cannot
// print), its long date and the time and identifier of the file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvane::finance {

struct ExportColumn {
  std::string label;
  bool numeric = false;  // "n": aligned to the end
  double weight = 1;     // relative width in the PDF
};

struct ExportTable {
  std::vector<ExportColumn> columns;
  std::vector<std::vector<std::string>> rows;
  std::optional<std::vector<std::string>> foot;
  std::string title, subtitle;
  std::vector<std::pair<std::string, std::string>> meta;  // the hypotheses recalled
  bool landscape = false;
  std::vector<std::string> notes;
  std::string mention;             // the notice in the footer
  std::string pageLabel = "Page";  // the frame's word before "n / N"
  std::string dateLabel;           // today's date in the page's long style
  std::string lang = "fr-FR";
  int64_t now = 0;  // seconds since 1970-01-01 UTC
  std::string id;   // the file identifier, 32 hexadecimal digits
};

// Rows of a table beyond which an export is refused (tableTooLarge).
inline constexpr size_t kExportMaxRows = 200000;

// Semicolons, CR LF after every line, a byte-order mark; a text cell whose
// first character after leading spaces or line breaks is =, +, - or @ gets an
// apostrophe (the common CSV writer's guard); labels, then rows, then totals.
std::string tableCsv(const std::vector<ExportColumn>& columns, const std::vector<std::vector<std::string>>& rows,
                     const std::optional<std::vector<std::string>>& foot);

// A text as the standard PDF fonts print it: figure, thin, hair and narrow
// no-break spaces become no-break spaces, zero-width characters, direction
// marks and the soft hyphen go, the non-breaking hyphen becomes "-".
std::string pdfSafe(std::string_view text);

// The distinct characters of the texts (after pdfSafe) that the standard
// fonts cannot print and would show as "?", in order of first appearance.
std::vector<std::string> unprintableCharacters(const std::vector<std::string_view>& texts);
// Every text of the table that goes into its PDF.
std::vector<std::string_view> tableTexts(const ExportTable& table);

std::vector<uint8_t> pdfTable(const ExportTable& table);

// The pages' calls. The request (JSON): { columns: [{ label, align ("n"), w }],
// rows, foot, title, subtitle, meta: [[label, value]…], landscape, notes,
// mention, page, date, lang, now, id }.
ExportTable exportTableOf(std::string_view request);
std::string tableCsvJson(std::string_view request);  // the CSV text
// A JSON header { "unprintable": [characters…] } followed by the PDF bytes.
std::vector<uint8_t> tablePdfFrame(std::string_view request);

}  // namespace orvane::finance
