// orvane-cli data SUBCOMMAND …: the data tools on tables, on the same engine
// calls as their pages. One line per subcommand in the table below.
#include <fstream>
#include <istream>
#include <iterator>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "commands.h"
#include "orvane/common/engine_error.h"
#include "orvane/data/csvjson.h"

namespace orvane::cli {
namespace {

using Run = int (*)(Args, std::istream&, std::ostream&, std::ostream&);

struct DataCommand {
  const char* name;
  const char* usage;
  Run run;
};

// A file's bytes, or standard input for none or "-"; false when it cannot be read.
bool readInput(const std::string& path, std::istream& in, std::string& text) {
  if (path.empty() || path == "-") {
    text.assign(std::istreambuf_iterator<char>(in), {});
    return true;
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  text.assign(std::istreambuf_iterator<char>(file), {});
  return true;
}

std::string separatorNamed(const std::string& name) {
  if (name == "tab" || name == "\\t") return "\t";
  if (name == "comma") return ",";
  if (name == "semicolon") return ";";
  if (name == "pipe") return "|";
  return name == "auto" ? "" : name;
}

// Options common to the subcommands: one input path and --name [value] pairs.
struct Parsed {
  std::string input;
  std::vector<std::pair<std::string, std::string>> options;
  bool ok = true;
};

Parsed parse(Args args, std::initializer_list<const char*> valued, std::initializer_list<const char*> flags) {
  Parsed p;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto is = [&](std::initializer_list<const char*> names) {
      for (const char* n : names) if (a == n) return true;
      return false;
    };
    if (is(valued) && i + 1 < args.size()) p.options.emplace_back(a, args[++i]);
    else if (is(flags)) p.options.emplace_back(a, "");
    else if (a.size() > 1 && a[0] == '-') p.ok = false;
    else if (p.input.empty()) p.input = a;
    else p.ok = false;
  }
  return p;
}

const std::string* option(const Parsed& p, const char* name) {
  for (const auto& [n, v] : p.options) if (n == name) return &v;
  return nullptr;
}

int failed(std::ostream& err, const char* sub, const std::string& message) {
  err << "orvane-cli data " << sub << ": " << message << "\n";
  return kFailed;
}

int csvToJsonCommand(Args args, std::istream& in, std::ostream& out, std::ostream& err) {
  Parsed p = parse(args, {"--sep", "--prefix"}, {"--no-header", "--text"});
  if (!p.ok) return kBadUsage;
  std::string text;
  if (!readInput(p.input, in, text)) return failed(err, "csv-to-json", "cannot read " + p.input);
  data::CsvToJsonOptions options;
  if (const std::string* sep = option(p, "--sep")) options.sep = separatorNamed(*sep);
  if (const std::string* prefix = option(p, "--prefix")) options.prefix = *prefix;
  options.header = option(p, "--no-header") == nullptr;
  options.typed = option(p, "--text") == nullptr;
  data::CsvToJson r = data::csvToJson(text, options);
  out << r.json << (r.json.empty() ? "" : "\n");
  err << r.records << " records, " << r.columns << " columns\n";
  return out ? kOk : kFailed;
}

int jsonToCsvCommand(Args args, std::istream& in, std::ostream& out, std::ostream& err) {
  Parsed p = parse(args, {"--sep"}, {"--bom"});
  if (!p.ok) return kBadUsage;
  std::string text;
  if (!readInput(p.input, in, text)) return failed(err, "json-to-csv", "cannot read " + p.input);
  const std::string* sep = option(p, "--sep");
  data::JsonToCsv r = data::jsonToCsv(text, sep ? separatorNamed(*sep) : "");
  if (option(p, "--bom")) out << "\xEF\xBB\xBF";
  out << r.csv << "\r\n";
  err << r.lines << " lines, " << r.columns << " columns\n";
  return out ? kOk : kFailed;
}

constexpr DataCommand kDataCommands[] = {
    {"csv-to-json", "csv-to-json [IN] [--sep SEP|auto] [--no-header] [--text] [--prefix WORD]", csvToJsonCommand},
    {"json-to-csv", "json-to-csv [IN] [--sep SEP] [--bom]", jsonToCsvCommand},
};

}  // namespace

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
