/*
 * Reads and writes separated text and guesses its separator. parseCsv walks the text once,
 * switching between a quoted and an unquoted state. guessSep runs that same parser over a short
 * sample with each candidate, so quoted separators do not mislead it. toCsv quotes what parseCsv
 * would otherwise split.
 */
#include "orvane/common/csv.h"

#include "orvane/common/js_number.h"

namespace orvane {

std::vector<CsvRow> parseCsv(std::string_view text, std::string_view sep) {
  if (sep.empty()) sep = ",";
  // A byte order mark left in place would join the first field and stop its opening quote from
  // being recognised.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::vector<CsvRow> rows;
  CsvRow row;
  std::string field;
  bool quoted = false;
  bool fieldStart = true;
  auto endField = [&] {
    row.push_back(std::move(field));
    field.clear();
    fieldStart = true;
  };
  auto endRow = [&] {
    endField();
    // A row of one empty field is dropped, so blank lines and a final newline add no row.
    if (!(row.size() == 1 && row[0].empty())) rows.push_back(std::move(row));
    row.clear();
  };
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    char c = text[i];
    if (quoted) {
      if (c == '"') {
        // A doubled quote inside quotes stands for one quote: "a""b" reads as a"b.
        if (i + 1 < n && text[i + 1] == '"') {
          field.push_back('"');
          i += 2;
        } else {
          quoted = false;
          ++i;
        }
      } else {
        // Copy the run up to the next quote at once.
        size_t q = text.find('"', i);
        if (q == std::string_view::npos) q = n;
        field.append(text.data() + i, q - i);
        i = q;
      }
      continue;
    }
    // A quote opens a quoted field at its start; later it is an ordinary character, as in 5" pipe.
    if (c == '"' && fieldStart) {
      quoted = true;
      fieldStart = false;
      ++i;
    } else if (c == sep[0] && text.substr(i, sep.size()) == sep) {
      endField();
      i += sep.size();
    } else if (c == '\r') {
      // Dropped outside quotes, so CRLF and LF both end a row while a lone CR does not.
      ++i;
    } else if (c == '\n') {
      endRow();
      ++i;
    } else {
      field.push_back(c);
      fieldStart = false;
      ++i;
    }
  }
  // Closes a last row that has no newline, and keeps the text of an unclosed quote.
  endRow();
  return rows;
}

std::string guessSep(std::string_view text) {
  // The first six lines.
  std::string_view sample = text;
  int lines = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && ++lines == 6) {
      sample = text.substr(0, i);
      break;
    }
  }
  static constexpr std::string_view kCandidates[] = {";", ",", "\t", "|"};
  std::string_view best = ",";
  size_t bestScore = 0;
  for (std::string_view candidate : kCandidates) {
    std::vector<CsvRow> rows = parseCsv(sample, candidate);
    if (rows.empty() || rows[0].size() < 2) continue;
    size_t columns = rows[0].size();
    size_t same = 0;
    for (const CsvRow& r : rows) same += r.size() == columns ? 1 : 0;
    // The sample has at most six rows, so the agreement count cannot outweigh one extra column:
    // three columns in six equal rows score 36. On a tie the earlier candidate stays.
    size_t score = 10 * columns + same;
    if (score > bestScore) {
      bestScore = score;
      best = candidate;
    }
  }
  return std::string(best);
}

namespace {

bool looksLikeFormula(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
  return i < text.size() && (text[i] == '=' || text[i] == '+' || text[i] == '-' || text[i] == '@');
}

void appendCell(std::string& out, std::string_view value, std::string_view sep) {
  bool needsQuotes = value.find_first_of("\"\r\n") != std::string_view::npos ||
                     (!sep.empty() && value.find(sep) != std::string_view::npos);
  if (!needsQuotes) {
    out.append(value);
    return;
  }
  out.push_back('"');
  for (char c : value) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
}

}  // namespace

std::string toCsv(const std::vector<std::vector<CsvCell>>& rows, std::string_view sep) {
  std::string out;
  bool firstRow = true;
  for (const auto& row : rows) {
    if (!firstRow) out += "\r\n";
    firstRow = false;
    bool firstCell = true;
    for (const CsvCell& cell : row) {
      if (!firstCell) out.append(sep);
      firstCell = false;
      switch (cell.kind) {
        // The field stays empty but its separator is written, so later columns keep their place.
        case CsvCell::Kind::absent: break;
        case CsvCell::Kind::number: appendCell(out, numberToString(cell.number), sep); break;
        case CsvCell::Kind::text:
          // The apostrophe makes a spreadsheet take the cell as text: =A1 is written '=A1. Number
          // cells skip this, so -5 stays a number.
          if (looksLikeFormula(cell.text)) appendCell(out, "'" + cell.text, sep);
          else appendCell(out, cell.text, sep);
          break;
      }
    }
  }
  return out;
}

}  // namespace orvane
