// orvane-cli data SUBCOMMAND …: the data tools on tables and documents, on the
// same engine calls as their pages. One line per subcommand in the table below
// (mail-merge and org are in data_office_command.cpp).
#include <cstdlib>
#include <fstream>
#include <optional>
#include <istream>
#include <iterator>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "commands.h"
#include "orvane/common/engine_error.h"
#include "orvane/common/civil_date.h"
#include "orvane/data/chart.h"
#include "orvane/data/compare.h"
#include "orvane/data/csvjson.h"
#include "orvane/data/fakedata.h"
#include "orvane/data/pivot.h"
#include "orvane/data/table_report.h"
#include "orvane/office/office.h"

namespace orvane::cli {
namespace {

using Run = int (*)(Args, std::istream&, std::ostream&, std::ostream&);

// Ties a subcommand's name to its usage text and handler. dataCommand prints the usage after
// "orvane-cli data ", so the text begins with the name itself. A handler gets the arguments after
// the name and can return kBadUsage without printing the usage.
struct DataCommand {
  const char* name;
  const char* usage;
  Run run;
};

// A file's bytes, or standard input for none or "-"; false when it cannot be read.
bool readInput(const std::string& path, std::istream& in, std::string& text) {
  // Parsed leaves input empty when the command line names no file, so a subcommand with an
  // optional IN passes it here untested.
  if (path.empty() || path == "-") {
    text.assign(std::istreambuf_iterator<char>(in), {});
    return true;
  }
  // Binary mode hands the bytes to the engine as they are on disk, CR LF line ends included.
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  text.assign(std::istreambuf_iterator<char>(file), {});
  return true;
}

// Turns a separator typed as a word into its character; a shell passes \t as two characters, hence
// the second spelling of tab. "auto" becomes the empty string, which is also what json-to-csv
// passes when --sep is absent. Another word is returned unchanged.
std::string separatorNamed(const std::string& name) {
  if (name == "tab" || name == "\\t") return "\t";
  if (name == "comma") return ",";
  if (name == "semicolon") return ";";
  if (name == "pipe") return "|";
  return name == "auto" ? "" : name;
}

// Options common to the subcommands: one input path and --name [value] pairs.
struct Parsed {
  // Empty when no path was given; "-" is kept as typed and left to readInput.
  std::string input;
  // In command-line order, repeats included. A flag is stored with an empty value, so its presence
  // is what counts.
  std::vector<std::pair<std::string, std::string>> options;
  // Once false it stays false, and the other fields may then be incomplete: callers test it before
  // running anything.
  bool ok = true;
};

// Sorts the arguments into options that take a value, plain flags and one input path. For
// json-to-csv, "--sep ; in.csv --bom" gives the pairs (--sep, ;) and (--bom, empty) and the input
// in.csv. An unknown option or a second path clears ok, and the caller answers with kBadUsage.
Parsed parse(Args args, std::initializer_list<const char*> valued, std::initializer_list<const char*> flags) {
  Parsed p;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto is = [&](std::initializer_list<const char*> names) {
      for (const char* n : names) if (a == n) return true;
      return false;
    };
    // The value is taken whatever it looks like, even with a leading dash. A valued option at the
    // end of the line fails this test and, since it begins with a dash, is refused as unknown. A
    // lone "-" is one character long, so it passes as the input path.
    if (is(valued) && i + 1 < args.size()) p.options.emplace_back(a, args[++i]);
    else if (is(flags)) p.options.emplace_back(a, "");
    else if (a.size() > 1 && a[0] == '-') p.ok = false;
    else if (p.input.empty()) p.input = a;
    else p.ok = false;
  }
  return p;
}

// Gives the value of the first option with this name, or null when it was not given; a flag that
// was given yields a pointer to an empty string. The pointer leads into p.options, so it holds
// only while p exists and is not added to.
const std::string* option(const Parsed& p, const char* name) {
  for (const auto& [n, v] : p.options) if (n == name) return &v;
  return nullptr;
}

// Returns kFailed so that a handler can report and leave in one statement. dataCommand uses it for
// an EngineError too, which gives both kinds of failure the same form.
int failed(std::ostream& err, const char* sub, const std::string& message) {
  err << "orvane-cli data " << sub << ": " << message << "\n";
  return kFailed;
}

// The JSON goes to standard output and the counts to standard error, so the output can be piped
// without the summary in it.
int csvToJsonCommand(Args args, std::istream& in, std::ostream& out, std::ostream& err) {
  Parsed p = parse(args, {"--sep", "--prefix"}, {"--no-header", "--text"});
  if (!p.ok) return kBadUsage;
  std::string text;
  if (!readInput(p.input, in, text)) return failed(err, "csv-to-json", "cannot read " + p.input);
  data::CsvToJsonOptions options;
  if (const std::string* sep = option(p, "--sep")) options.sep = separatorNamed(*sep);
  if (const std::string* prefix = option(p, "--prefix")) options.prefix = *prefix;
  // Header and typing are on by default, so each field is the absence of the flag that turns it
  // off.
  options.header = option(p, "--no-header") == nullptr;
  options.typed = option(p, "--text") == nullptr;
  data::CsvToJson r = data::csvToJson(text, options);
  // An empty result leaves standard output empty instead of writing a blank line.
  out << r.json << (r.json.empty() ? "" : "\n");
  err << r.records << " records, " << r.columns << " columns\n";
  // The stream is tested after the writes, so output it could not take ends in kFailed although
  // the conversion succeeded.
  return out ? kOk : kFailed;
}

int jsonToCsvCommand(Args args, std::istream& in, std::ostream& out, std::ostream& err) {
  Parsed p = parse(args, {"--sep"}, {"--bom"});
  if (!p.ok) return kBadUsage;
  std::string text;
  if (!readInput(p.input, in, text)) return failed(err, "json-to-csv", "cannot read " + p.input);
  const std::string* sep = option(p, "--sep");
  data::JsonToCsv r = data::jsonToCsv(text, sep ? separatorNamed(*sep) : "");
  // The UTF-8 byte-order mark has meaning only as the first bytes of the output, so it goes before
  // the CSV.
  if (option(p, "--bom")) out << "\xEF\xBB\xBF";
  out << r.csv << "\r\n";
  err << r.lines << " lines, " << r.columns << " columns\n";
  return out ? kOk : kFailed;
}

// Unlike readInput, this gives "-" no special meaning. It serves the subcommands that need a named
// file, because readTableFile is given the name along with the bytes.
bool readFile(const std::string& path, std::vector<uint8_t>& bytes) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  bytes.assign(std::istreambuf_iterator<char>(file), {});
  return true;
}

// A column named by its header, or by its letter (A, B …) when no header has that name.
std::optional<size_t> columnNamed(const std::vector<std::string>& headers, const std::string& name) {
  // An exact header wins over a letter: if the third column is headed "B", the name B gives index
  // 2. Of two equal headers the first is taken.
  for (size_t i = 0; i < headers.size(); ++i) if (headers[i] == name) return i;
  // The sign is tested before the cast, as a negative index would become a huge size_t. The
  // alphabet test keeps a name with a digit or a space from being taken for a column letter.
  int64_t letter = office::colIndex(name);
  if (letter >= 0 && static_cast<size_t>(letter) < headers.size() && name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") == std::string::npos) return static_cast<size_t>(letter);
  return std::nullopt;
}

// Reads its own arguments because it takes two paths, where parse accepts one. Tables that differ
// give kFailed, as an unreadable file does, but only a finished comparison writes the report and
// the counts.
int diffCommandOfData(Args args, std::istream&, std::ostream& out, std::ostream& err) {
  std::vector<std::string> files;
  data::CompareOptions options;
  std::string key;
  for (size_t i = 0; i < args.size(); ++i) {
    // A --key with nothing after it matches no branch before the last, since it begins with a
    // dash, and ends in kBadUsage. So does an empty argument.
    if (args[i] == "--key" && i + 1 < args.size()) key = args[++i];
    else if (args[i] == "--position") options.byKey = false;
    else if (args[i] == "--no-header") options.header = false;
    else if (args[i] == "--exact") options.numbers = false;
    else if (!args[i].empty() && args[i][0] != '-') files.push_back(args[i]);
    else return kBadUsage;
  }
  if (files.size() != 2) return kBadUsage;
  std::vector<uint8_t> a, b;
  if (!readFile(files[0], a)) return failed(err, "diff", "cannot read " + files[0]);
  if (!readFile(files[1], b)) return failed(err, "diff", "cannot read " + files[1]);
  data::TableFile ta = data::readTableFile(a, files[0]), tb = data::readTableFile(b, files[1]);
  if (!key.empty()) {
    // The key is looked up in A's headers only and becomes a column index. This has to follow the
    // argument loop, because --no-header may come after --key on the line.
    std::vector<std::string> headers = data::tableHeaders(ta.rows, options.header);
    std::optional<size_t> column = columnNamed(headers, key);
    if (!column) return failed(err, "diff", "no column " + key + " in " + files[0]);
    options.keyColumn = *column;
  }
  options.rowWord = "row";
  data::Comparison c = data::compareTables(ta.rows, tb.rows, options);
  data::ReportWords words;
  words.columns = {"Type", "Key", "Column", "Value in A", "Value in B"};
  words.changed = "Changed cell", words.removed = "Removed row", words.added = "Added row", words.duplicate = "Duplicate row in B";
  words.colRemoved = "Removed column", words.colAdded = "Added column", words.present = "present", words.absent = "absent";
  out << toCsv(data::textRows(data::comparisonReport(c, words)), ";") << "\r\n";
  err << c.diffs.size() << " changed cells, " << c.added.size() << " added rows, " << c.removed.size() << " removed rows, "
      << c.duplicates.size() << " duplicate rows, " << c.colsAdded.size() + c.colsRemoved.size() << " different columns\n";
  return c.same() ? kOk : kFailed;
}

// The table's first row is read as headers, and the row, column and value fields are found in it
// by header or letter. Only --rows is required.
int pivotCommandOfData(Args args, std::istream&, std::ostream& out, std::ostream& err) {
  Parsed p = parse(args, {"--rows", "--columns", "--values", "--agg"}, {});
  if (!p.ok || p.input.empty() || !option(p, "--rows")) return kBadUsage;
  std::vector<uint8_t> bytes;
  if (!readFile(p.input, bytes)) return failed(err, "pivot", "cannot read " + p.input);
  data::TableFile table = data::readTableFile(bytes, p.input);
  data::PivotOptions options;
  std::vector<std::string> headers = data::tableHeaders(table.rows, true);
  // Gives nullopt both for an option left out and for a name that matches no column; the callers
  // tell the two apart by asking option again.
  auto field = [&](const char* flag) -> std::optional<size_t> {
    const std::string* name = option(p, flag);
    return name ? columnNamed(headers, *name) : std::nullopt;
  };
  std::optional<size_t> rowField = field("--rows");
  if (!rowField) return failed(err, "pivot", "no column " + *option(p, "--rows"));
  options.rowField = *rowField;
  options.colField = field("--columns");
  options.valueField = field("--values");
  // An absent --columns or --values is accepted; one that was given but not found stops here, so
  // the pivot is not built without a field the user asked for.
  if ((option(p, "--columns") && !options.colField) || (option(p, "--values") && !options.valueField)) return failed(err, "pivot", "unknown column");
  if (const std::string* agg = option(p, "--agg")) {
    std::optional<data::PivotOp> op = data::pivotOp(*agg);
    if (!op) return kBadUsage;
    options.op = *op;
  }
  options.pageDecimalComma = false;
  options.emptyKey = "(empty)";
  options.valueKey = "Value";
  data::Pivot pv = data::buildPivot(table.rows, options);
  // keyOrder gives positions, not sorted keys: if rows is {2, 0, 1}, the first line shows
  // rowKeys[2] with cells[2] and rowTotals[2]. It is given the same emptyKey as buildPivot so that
  // it can recognise that key.
  std::vector<size_t> rows = data::keyOrder(pv.rowKeys, options.emptyKey), cols = data::keyOrder(pv.colKeys, options.emptyKey);
  data::ReportRows report;
  // A combination without a value becomes an absent cell, which stays distinct from a computed 0.
  auto cell = [](const std::optional<double>& v) { return v ? CsvCell::of(*v) : CsvCell::absent(); };
  // head refers into report, and a later emplace_back may move the rows, so each line is filled
  // before the next is added.
  std::vector<CsvCell>& head = report.emplace_back();
  head.push_back(CsvCell::of(pv.headers[options.rowField]));
  for (size_t c : cols) head.push_back(CsvCell::of(pv.colKeys[c]));
  head.push_back(CsvCell::of("Total"));
  for (size_t r : rows) {
    std::vector<CsvCell>& line = report.emplace_back();
    line.push_back(CsvCell::of(pv.rowKeys[r]));
    for (size_t c : cols) line.push_back(cell(pv.cells[r][c]));
    line.push_back(cell(pv.rowTotals[r]));
  }
  std::vector<CsvCell>& total = report.emplace_back();
  total.push_back(CsvCell::of("Total"));
  // Follows the column order of the header line, so each total stands under its own key, with the
  // grand total under "Total".
  for (size_t c : cols) total.push_back(cell(pv.colTotals[c]));
  total.push_back(cell(pv.grand));
  out << toCsv(report, ";") << "\r\n";
  err << pv.rowsRead << " rows read, " << pv.excluded << " excluded (not a number)" << (pv.reading.ambiguous ? ", decimal mark ambiguous" : "") << "\n";
  return kOk;
}

// The SVG goes to the -o file, so standard output is unused and -o is required.
int chartCommandOfData(Args args, std::istream& in, std::ostream&, std::ostream& err) {
  Parsed p = parse(args, {"--kind", "-o", "--title", "--unit", "--width", "--height"}, {});
  const std::string* output = option(p, "-o");
  if (!p.ok || !output) return kBadUsage;
  std::string text;
  if (!readInput(p.input, in, text)) return failed(err, "chart", "cannot read " + p.input);
  // A named file goes through readTableFile and is written back as semicolon CSV, so that it
  // reaches readTableText below in the same form as text from standard input.
  if (!p.input.empty() && p.input != "-") {
    std::vector<uint8_t> bytes(text.begin(), text.end());
    data::TableFile t = data::readTableFile(bytes, p.input);
    text = toCsv(data::textRows(t.rows), ";");
  }
  data::ChartOptions options;
  if (const std::string* kind = option(p, "--kind")) {
    std::optional<data::ChartKind> k = data::chartKind(*kind);
    if (!k) return kBadUsage;
    options.kind = *k;
  }
  if (const std::string* title = option(p, "--title")) options.title = *title;
  if (const std::string* unit = option(p, "--unit")) options.unit = *unit;
  if (const std::string* w = option(p, "--width")) options.width = std::atoi(w->c_str());
  if (const std::string* h = option(p, "--height")) options.height = std::atoi(h->c_str());
  data::Chart chart = data::drawChart(data::chartData(data::readTableText(text).rows, false), options);
  // Opened only once the chart is drawn: an EngineError from the data or the drawing leaves an
  // existing output file as it was.
  std::ofstream file(*output, std::ios::binary);
  file << chart.svg;
  if (!file) return failed(err, "chart", "cannot write " + *output);
  err << chart.plotted << " values plotted\n";
  return kOk;
}

int fakeCommandOfData(Args args, std::istream&, std::ostream& out, std::ostream& err) {
  Parsed p = parse(args, {"--rows", "--fields", "--format", "--seed", "--table", "--today"}, {"--french"});
  if (!p.ok || !p.input.empty()) return kBadUsage;
  data::FakeOptions options;
  const std::string* fields = option(p, "--fields");
  std::string list = fields ? *fields : "id,prenom,nom,email,ville,montant,statut";
  // Splits at commas and skips empty names: "a,,b" gives a and b. After the last name comma equals
  // list.size(), so start passes the end and the loop stops.
  for (size_t start = 0; start <= list.size();) {
    size_t comma = std::min(list.find(',', start), list.size());
    if (comma > start) options.fields.push_back(list.substr(start, comma - start));
    start = comma + 1;
  }
  if (const std::string* rows = option(p, "--rows")) options.rows = std::atoi(rows->c_str());
  if (const std::string* format = option(p, "--format")) {
    if (*format != "csv" && *format != "json" && *format != "sql") return kBadUsage;
    options.format = *format;
  }
  if (const std::string* seed = option(p, "--seed")) options.seed = *seed;
  options.englishColumns = option(p, "--french") == nullptr;
  // Without --table, the name follows the language chosen by --french, so englishColumns has to be
  // set first.
  options.table = option(p, "--table") ? *option(p, "--table") : options.englishColumns ? "customers" : "clients";
  // The recent-date field counts back from --today (YYYY-MM-DD), else from SOURCE_DATE_EPOCH's day, else 1970-01-01.
  if (const std::string* today = option(p, "--today")) options.today = *today;
  else if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH")) options.today = isoDate(std::atoll(epoch) / 86400);
  else options.today = "1970-01-01";
  data::FakeData d = data::generateFakeData(options);
  // CSV ends with CR LF and JSON with LF; the SQL text is written as generated.
  out << d.text << (options.format == "sql" ? "" : options.format == "csv" ? "\r\n" : "\n");
  err << d.records << " records, " << d.fields << " fields\n";
  return kOk;
}

// The order here is the order of the general usage. Names must differ, because dataCommand runs
// the first match.
constexpr DataCommand kDataCommands[] = {
    {"csv-to-json", "csv-to-json [IN] [--sep SEP|auto] [--no-header] [--text] [--prefix WORD]", csvToJsonCommand},
    {"json-to-csv", "json-to-csv [IN] [--sep SEP] [--bom]", jsonToCsvCommand},
    {"diff", "diff A B [--key COLUMN] [--position] [--no-header] [--exact]", diffCommandOfData},
    {"pivot", "pivot IN --rows COLUMN [--columns COLUMN] [--values COLUMN] [--agg sum|count|countUnique|avg|min|max|median]", pivotCommandOfData},
    {"chart", "chart [IN] --kind bar|barh|stack|line|area|pie|donut|scatter -o OUT.svg [--title T] [--unit U] [--width W] [--height H]", chartCommandOfData},
    {"fake", "fake [--rows N] [--fields F,…] [--format csv|json|sql] [--seed S] [--table NAME] [--today YYYY-MM-DD] [--french]", fakeCommandOfData},
    {"mail-merge", "mail-merge TEMPLATE.txt TABLE.csv|TABLE.xlsx -o OUT.pdf|OUT.zip [--docx] [--name-column C]", mailMergeCommandOfData},
    {"org", "org OUTLINE.txt -o OUT.svg|OUT.pdf", orgCommandOfData},
};

}  // namespace

// Finds the subcommand by exact name and runs it. Its own usage line follows a kBadUsage, the
// whole list a missing or unknown name. An EngineError from a handler becomes a message and
// kFailed.
int dataCommand(Args args, std::istream& in, std::ostream& out, std::ostream& err) {
  if (!args.empty()) {
    for (const DataCommand& c : kDataCommands) {
      if (args[0] != c.name) continue;
      try {
        int status = c.run(args.subspan(1), in, out, err);
        if (status == kBadUsage) err << "usage: orvane-cli data " << c.usage << "\n";
        return status;
      } catch (const EngineError& e) {
        return failed(err, c.name, e.what());
      }
    }
  }
  err << "usage:\n";
  for (const DataCommand& c : kDataCommands) err << "  orvane-cli data " << c.usage << "\n";
  return kBadUsage;
}

}  // namespace orvane::cli
