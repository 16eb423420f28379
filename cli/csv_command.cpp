// orvane-cli csv [--from SEP] [--to SEP] [--bom]: CSV from standard input
// rewritten with another separator (default: guessed → ";"), CR LF line ends,
// text that would run as a formula guarded with an apostrophe.
#include <istream>
#include <iterator>
#include <ostream>

#include "commands.h"
#include "orvane/common/csv.h"

namespace orvane::cli {
namespace {

bool separator(const std::string& name, std::string& sep) {
  if (name == "tab" || name == "\\t") sep = "\t";
  else if (name == "comma") sep = ",";
  else if (name == "semicolon") sep = ";";
  else if (name == "pipe") sep = "|";
  else sep = name;
  return !sep.empty();
}

}  // namespace

int csvCommand(Args args, std::istream& in, std::ostream& out, std::ostream& err) {
  std::string from, to = ";";
  bool bom = false;
  for (size_t i = 0; i < args.size(); ++i) {
    bool hasValue = i + 1 < args.size();
    if (args[i] == "--from" && hasValue && separator(args[i + 1], from)) {
      ++i;
    } else if (args[i] == "--to" && hasValue && separator(args[i + 1], to)) {
      ++i;
    } else if (args[i] == "--bom") {
      bom = true;
    } else {
      err << "orvane-cli csv: unknown argument '" << args[i]
          << "'\nusage: orvane-cli csv [--from SEP] [--to SEP] [--bom]   (SEP: a character, tab, comma, semicolon, pipe)\n";
      return kBadUsage;
    }
  }
  std::string text(std::istreambuf_iterator<char>(in), {});
  if (from.empty()) from = guessSep(text);
  std::vector<std::vector<CsvCell>> rows;
  for (CsvRow& row : parseCsv(text, from)) {
    std::vector<CsvCell> cells;
    for (std::string& cell : row) cells.push_back(CsvCell::of(std::move(cell)));
    rows.push_back(std::move(cells));
  }
  if (bom) out << "\xEF\xBB\xBF";
  out << toCsv(rows, to);
  if (!rows.empty()) out << "\r\n";
  return out ? kOk : kFailed;
}

}  // namespace orvane::cli
