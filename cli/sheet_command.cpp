// orvane-cli sheet recalc: a workbook's sheet or a CSV loaded as the
// spreadsheet editor loads it, every formula evaluated by the formula engine,
// and the values written as CSV (";" between fields, CR LF between rows), as
// the editor shows them or, with --raw, unformatted.
#include <fstream>
#include <iterator>
#include <ostream>

#include "commands.h"
#include "orvane/common/js_number.h"
#include "orvane/data/book.h"

namespace orvane::cli {
namespace {

constexpr char kUsage[] =
    "usage: orvane-cli sheet recalc IN.xlsx|IN.csv [--sheet N] [--out OUT.csv] [--raw] [--locale fr|en|es|ar|pt|de]\n";

// A field quoted when it holds the separator, a quote or a line break.
std::string field(const std::string& s) {
  // Plain fields stay as they are. Otherwise the field is wrapped in quotes and each inner quote
  // doubled: a;"b" becomes "a;""b""".
  if (s.find_first_of(";\"\r\n") == std::string::npos) return s;
  std::string out = "\"";
  for (char c : s) {
    out += c;
    if (c == '"') out += '"';
  }
  return out + '"';
}

// Text without the display format. A boolean keeps its truth in the number member, and any kind
// not listed gives an empty field.
std::string rawText(const data::Value& v) {
  switch (v.kind) {
    case data::Value::Kind::number: return numberToString(v.number);
    case data::Value::Kind::boolean: return v.number ? "TRUE" : "FALSE";
    case data::Value::Kind::error: return std::string(data::errText(v.err));
    case data::Value::Kind::text: return data::toUtf8(v.text);
    default: return {};
  }
}

}  // namespace

// The path is fixed at position 1 and options follow from 2. The sheet is loaded, fully evaluated,
// then written row by row into one string, so nothing reaches out or the file before the whole CSV
// is ready.
int sheetCommand(Args args, std::istream&, std::ostream& out, std::ostream& err) {
  if (args.size() < 2 || args[0] != "recalc") {
    err << kUsage;
    return kBadUsage;
  }
  std::string input = args[1], output, locale = "fr";
  size_t sheetIndex = 0;
  bool raw = false;
  for (size_t i = 2; i < args.size(); i++) {
    if (args[i] == "--raw") {
      raw = true;
    } else if ((args[i] == "--sheet" || args[i] == "--out" || args[i] == "--locale") && i + 1 < args.size()) {
      const std::string& value = args[++i];
      // i has already moved to the value, so the option's name is one place back.
      if (args[i - 1] == "--out") {
        output = value;
      } else if (args[i - 1] == "--locale") {
        locale = value;
      } else {
        // The order of the tests protects stoul: at most six characters, all digits, can neither
        // overflow nor throw. "0" passes those tests and is refused by the last one.
        if (value.empty() || value.size() > 6 || value.find_first_not_of("0123456789") != std::string::npos || std::stoul(value) < 1) {
          err << "orvane-cli sheet: --sheet takes a sheet number from 1\n";
          return kBadUsage;
        }
        // Users count sheets from 1 and loadFile from 0, so "3" becomes 2; the message below adds
        // the 1 back.
        sheetIndex = std::stoul(value) - 1;
      }
    } else {
      err << kUsage;
      return kBadUsage;
    }
  }
  std::ifstream in(input, std::ios::binary);
  if (!in) {
    err << "orvane-cli sheet: cannot read " << input << '\n';
    return kFailed;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  data::PageStyle style = data::pageStyle(locale);
  data::LoadedSheet loaded;
  try {
    // An out_of_range from the loader is read as a sheet number the file doesn't have; other
    // exceptions leave this command.
    loaded = data::loadFile(bytes, input, style, {}, sheetIndex);
  } catch (const std::out_of_range&) {
    err << "orvane-cli sheet: " << input << " has no sheet " << sheetIndex + 1 << '\n';
    return kFailed;
  }
  // Only a warning: the columns that were loaded are still calculated and the status can still be
  // kOk.
  if (loaded.columnsNotLoaded) err << "orvane-cli sheet: " << loaded.columnsNotLoaded << " columns beyond P were not loaded\n";
  data::Sheet sheet(loaded.raw, style.marks, {}, data::kEditorColumns);
  // Must run before the bounds and values are read, as both come from the evaluated sheet.
  sheet.evaluateAll();
  data::UsedBounds used = data::usedBounds(sheet);
  std::string csv;
  for (int32_t r = 0; r < used.rows; r++) {
    for (int32_t c = 0; c < used.cols; c++) {
      if (c) csv += ';';
      const data::Value& v = sheet.value(r, c);
      // Formats belong to columns, so c alone picks the one that applies.
      csv += field(raw ? rawText(v) : data::display(v, loaded.formats[c]));
    }
    csv += "\r\n";
  }
  if (output.empty()) {
    out << csv;
    return kOk;
  }
  std::ofstream file(output, std::ios::binary);
  file << csv;
  if (!file) {
    err << "orvane-cli sheet: cannot write " << output << '\n';
    return kFailed;
  }
  return kOk;
}

}  // namespace orvane::cli
