// orvane-cli office xlsx-to-csv|csv-to-xlsx|txt-to-docx|docx-text|pptx-text:
// Office files from the command line, through the same engine as the pages.
// The files written carry the creation time of file_stamp.h.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>

#include "commands.h"
#include "file_stamp.h"
#include "orvane/common/csv.h"
#include "orvane/common/js_number.h"
#include "orvane/office/office.h"

namespace orvane::cli {
namespace {

// Each subcommand loads its whole input file into memory and passes the bytes to the office
// engine. The two extractors and the CSV export print to standard output, while the two converters
// build a book or document in memory and write it out in one go. officeCommand picks the
// subcommand from the first argument, and the positional paths must come before the options. Bad
// arguments end in kBadUsage and a failed read or write in kFailed, with messages on the error
// stream so that standard output carries only converted content.
constexpr char kUsage[] =
    "usage: orvane-cli office xlsx-to-csv IN.xlsx [--sheet N|NAME] [--sep SEP]\n"
    "       orvane-cli office csv-to-xlsx IN.csv OUT.xlsx [--sep SEP] [--sheet NAME]\n"
    "       orvane-cli office txt-to-docx IN.txt OUT.docx\n"
    "       orvane-cli office docx-text IN.docx\n"
    "       orvane-cli office pptx-text IN.pptx\n";

// An open that fails leaves the stream in a failed state and turns the write into a no-op, so the
// single test after the write covers both cases. An existing file is replaced.
bool writeFile(const std::string& path, const Bytes& bytes, std::ostream& err) {
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!file) {
    err << "orvane-cli office: cannot write " << path << '\n';
    return false;
  }
  return true;
}

bool readFile(const std::string& path, Bytes& out, std::ostream& err) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    err << "orvane-cli office: cannot read " << path << '\n';
    return false;
  }
  out.assign(std::istreambuf_iterator<char>(in), {});
  return true;
}

// Accepts names that are awkward to quote in a shell, including the two characters backslash and
// t. Anything else is returned unchanged, so a literal separator passes straight through.
std::string sepOf(const std::string& name) {
  if (name == "tab" || name == "\\t") return "\t";
  if (name == "comma") return ",";
  if (name == "semicolon") return ";";
  if (name == "pipe") return "|";
  return name;
}

// The options after the positional arguments: --sheet and --sep.
bool options(Args args, size_t from, std::string& sheet, std::string& sep, std::ostream& err) {
  for (size_t i = from; i < args.size(); ++i) {
    // An option given last, without a value, fails this test and is reported as an unknown
    // argument. When an option is repeated, the last value wins.
    if ((args[i] == "--sheet" || args[i] == "--sep") && i + 1 < args.size()) {
      (args[i] == "--sheet" ? sheet : sep) = args[i + 1];
      ++i;
    } else {
      err << "orvane-cli office: unknown argument '" << args[i] << "'\n" << kUsage;
      return false;
    }
  }
  return true;
}

int xlsxToCsv(Args args, std::ostream& out, std::ostream& err) {
  std::string sheetName, sep = ";";
  Bytes bytes;
  // options prints its own message and usage, so usage is printed here only when the input path is
  // absent.
  if (args.size() < 2 || !options(args, 2, sheetName, sep, err)) return args.size() < 2 ? (err << kUsage, kBadUsage) : kBadUsage;
  if (!readFile(args[1], bytes, err)) return kFailed;
  office::Workbook book = office::readXlsx(bytes);
  const office::Sheet* sheet = &book.sheets[0];
  if (!sheetName.empty()) {
    sheet = nullptr;
    for (size_t k = 0; k < book.sheets.size(); ++k) {
      // The loop doesn't stop at a match, so the last one wins: if the first sheet is named "2",
      // "--sheet 2" still selects the second sheet. Numbers count from 1.
      if (book.sheets[k].name == sheetName || std::to_string(k + 1) == sheetName) sheet = &book.sheets[k];
    }
    if (!sheet) {
      err << "orvane-cli office: no sheet '" << sheetName << "'\n";
      return kFailed;
    }
  }
  // Row by row, so that a cell far from the others never makes the whole grid.
  std::vector<const office::CellAt*> cells;
  // The highest column index plus one, used as the width of every row so that all lines have the
  // same number of fields.
  uint32_t cols = 0;
  for (const auto& c : sheet->cells) cells.push_back(&c), cols = std::max(cols, c.c + 1);
  // The merge below needs row order. Stability keeps cells at the same position in their original
  // order, so the later one with a value overwrites the earlier.
  std::stable_sort(cells.begin(), cells.end(),
                   [](const office::CellAt* a, const office::CellAt* b) { return a->r != b->r ? a->r < b->r : a->c < b->c; });
  uint32_t rows = cells.empty() ? 0 : cells.back()->r + 1;
  std::string csvSep = sepOf(sep);
  size_t next = 0;
  for (uint32_t r = 0; r < rows && out; ++r) {
    std::vector<std::vector<CsvCell>> line(1, std::vector<CsvCell>(cols));
    // next only moves forward through the sorted cells, so each is visited once. With cells at A1
    // and C3, rows and cols are both 3, and the second row consumes nothing and goes out as three
    // empty cells.
    for (; next < cells.size() && cells[next]->r == r; ++next) {
      const office::Cell& c = cells[next]->cell;
      if (!c.hasValue) continue;
      CsvCell& cell = line[0][cells[next]->c];
      if (c.t == office::CellType::number) cell = CsvCell::of(c.number);
      else if (c.t == office::CellType::boolean) cell = CsvCell::of(std::string(c.number != 0 ? "TRUE" : "FALSE"));
      else cell = CsvCell::of(c.text);
    }
    out << toCsv(line, csvSep) << "\r\n";
  }
  return out ? kOk : kFailed;
}

int csvToXlsx(Args args, std::ostream& err) {
  std::string sheetName, sep;
  if (args.size() < 3) return err << kUsage, kBadUsage;
  if (!options(args, 3, sheetName, sep, err)) return kBadUsage;
  // Checked before any file is touched, so a bad stamp setting leaves the output path alone.
  std::optional<FileStamp> stamp = FileStamp::fromEnvironment(err);
  if (!stamp) return kBadUsage;
  Bytes bytes;
  if (!readFile(args[1], bytes, err)) return kFailed;
  std::string text(bytes.begin(), bytes.end());
  if (sep.empty()) sep = guessSep(text);
  office::WriteBook book;
  book.created = stamp->created();
  office::WriteSheet sheet;
  sheet.name = sheetName;
  auto rows = parseCsv(text, sepOf(sep));
  for (size_t r = 0; r < rows.size(); ++r) {
    for (size_t c = 0; c < rows[r].size(); ++c) {
      const std::string& v = rows[r][c];
      if (v.empty()) continue;
      office::Cell cell;
      cell.hasValue = true;
      char* end = nullptr;
      double n = std::strtod(v.c_str(), &end);
      // strtod also takes leading spaces, hexadecimal, "inf" and "nan"; this character set keeps
      // those as text.
      bool plain = v.find_first_not_of("0123456789.-+eE") == std::string::npos;
      // A code such as a postal code or an identifier ("0042") keeps its zeros as text.
      size_t digits = v.find_first_not_of("-+");
      // "-0042" has a zero followed by a digit and stays text, while "0" and "0.5" can still
      // become numbers.
      bool leadingZero = digits != std::string::npos && digits + 1 < v.size() && v[digits] == '0' &&
                         std::isdigit(static_cast<unsigned char>(v[digits + 1]));
      // The whole field must be consumed: for "2024-01-31" strtod stops after 2024, which leaves
      // it to the date test. The finite test keeps "1e999" as text.
      if (plain && !leadingZero && end == v.c_str() + v.size() && std::isfinite(n)) {
        cell.number = n;
      } else if (office::dateToSerial(v) && v.find('-') != std::string::npos) {
        cell.t = office::CellType::date;
        cell.text = v;
      } else {
        cell.t = office::CellType::text;
        cell.text = v;
      }
      sheet.cells.push_back({static_cast<uint32_t>(r), static_cast<uint32_t>(c), std::move(cell)});
    }
  }
  book.sheets.push_back(std::move(sheet));
  return writeFile(args[2], office::writeXlsx(book), err) ? kOk : kFailed;
}

// One paragraph per line of the text (a final line feed ends the last line;
// carriage returns before line feeds dropped); the title is the file's name.
int txtToDocx(Args args, std::ostream& err) {
  if (args.size() != 3) return err << kUsage, kBadUsage;
  std::optional<FileStamp> stamp = FileStamp::fromEnvironment(err);
  if (!stamp) return kBadUsage;
  Bytes bytes;
  if (!readFile(args[1], bytes, err)) return kFailed;
  office::WriteDoc doc;
  doc.title = std::filesystem::path(args[1]).stem().string();
  doc.created = stamp->created();
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  while (!text.empty()) {
    // Without a further line feed, find returns npos and the minimum makes the rest the last line.
    // "a\r\n\nb" gives "a", an empty paragraph and "b".
    size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    office::Block paragraph;
    // A blank line still adds a paragraph, with no runs, so the spacing of the text is kept.
    if (!line.empty()) {
      office::Run run;
      run.text = line;
      paragraph.runs.push_back(std::move(run));
    }
    doc.blocks.push_back(std::move(paragraph));
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return writeFile(args[2], office::writeDocx(doc), err) ? kOk : kFailed;
}

}  // namespace

int officeCommand(Args args, std::istream&, std::ostream& out, std::ostream& err) {
  if (args.empty()) return err << kUsage, kBadUsage;
  const std::string& what = args[0];
  if (what == "xlsx-to-csv") return xlsxToCsv(args, out, err);
  if (what == "csv-to-xlsx") return csvToXlsx(args, err);
  if (what == "txt-to-docx") return txtToDocx(args, err);
  if ((what == "docx-text" || what == "pptx-text") && args.size() == 2) {
    Bytes bytes;
    if (!readFile(args[1], bytes, err)) return kFailed;
    if (what == "docx-text") {
      office::Document doc = office::readDocx(bytes);
      out << doc.text << '\n';
      // The phrase is only a notice on the error stream; the exit status doesn't change.
      if (auto phrase = office::phraseNonLu(doc.absent)) err << *phrase << '\n';
    } else {
      auto slides = office::readPptxText(bytes);
      for (size_t k = 0; k < slides.size(); ++k) {
        // A blank line goes between slides, not before the first, and a slide without text still
        // gets its separator.
        if (k) out << '\n';
        for (const std::string& t : slides[k]) out << t << '\n';
      }
    }
    return out ? kOk : kFailed;
  }
  err << kUsage;
  return kBadUsage;
}

}  // namespace orvane::cli
