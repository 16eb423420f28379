// orvane-cli data mail-merge and data org (listed in data_command.cpp's table):
//   mail-merge TEMPLATE TABLE -o OUT.pdf|OUT.zip [--docx] [--name-column C]
//   org OUTLINE -o OUT.svg|OUT.pdf
// The files written carry the creation time and identifiers of file_stamp.h.
#include <algorithm>
#include <fstream>
#include <iterator>
#include <ostream>

#include "commands.h"
#include "file_stamp.h"
#include "orvane/common/engine_error.h"
#include "orvane/data/merge.h"
#include "orvane/data/orgchart.h"

namespace orvane::cli {
namespace {

// Reports the failure itself, so callers only return kFailed.
bool readBytes(const std::string& path, Bytes& out, std::ostream& err) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    err << "orvane-cli data: cannot read " << path << '\n';
    return false;
  }
  out.assign(std::istreambuf_iterator<char>(in), {});
  return true;
}

// Tested once, after the write: a stream that failed to open stays failed and writes nothing, so
// both cases end here.
bool writeBytes(const std::string& path, std::string_view bytes, std::ostream& err) {
  std::ofstream file(path, std::ios::binary);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!file) {
    err << "orvane-cli data: cannot write " << path << '\n';
    return false;
  }
  return true;
}

// A view without a copy: it holds only while b exists and is not resized.
std::string_view asText(const Bytes& b) { return {reinterpret_cast<const char*>(b.data()), b.size()}; }

// Compares without regard to case by lowering the end of s, so OUT.PDF matches ".pdf"; tail itself
// must be given in lower case. The lambda takes an unsigned char because tolower is undefined for
// negative values.
bool endsWith(const std::string& s, std::string_view tail) {
  if (s.size() < tail.size()) return false;
  std::string end = s.substr(s.size() - tail.size());
  std::transform(end.begin(), end.end(), end.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return end == tail;
}

// Positional arguments and the options of a data subcommand.
struct Parsed {
  // In command-line order: template then table for mail-merge, the outline alone for org.
  std::vector<std::string> positional;
  std::string out, nameColumn;
  bool docx = false;
};

// False on a wrong command line (the dispatcher prints the usage).
bool parse(Args args, Parsed& p, bool merge) {
  // The merge flag opens the options that only mail-merge has; for org they reach the leading-dash
  // test and are refused. An -o without a value ends there too.
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "-o" && i + 1 < args.size()) p.out = args[++i];
    else if (merge && args[i] == "--name-column" && i + 1 < args.size()) p.nameColumn = args[++i];
    else if (merge && args[i] == "--docx") p.docx = true;
    else if (!args[i].empty() && args[i][0] == '-') return false;
    else p.positional.push_back(args[i]);
  }
  return p.positional.size() == (merge ? 2u : 1u) && !p.out.empty();
}

}  // namespace

// Settles the command line, the output kind and the time before reading a file, and writes the
// output only after the whole merge has succeeded, so an exception from the engine leaves an
// existing output untouched.
int mailMergeCommandOfData(Args args, std::istream&, std::ostream& out, std::ostream& err) {
  Parsed p;
  if (!parse(args, p, true)) return kBadUsage;
  data::MergeRequest r;
  // The ending and --docx choose the output together: .zip holds PDF or .docx files, while .pdf
  // with --docx matches neither branch and is refused.
  if (endsWith(p.out, ".pdf") && !p.docx) r.output = data::MergeRequest::Output::pdf1;
  else if (endsWith(p.out, ".zip")) r.output = p.docx ? data::MergeRequest::Output::docxzip : data::MergeRequest::Output::pdfzip;
  else {
    err << "orvane-cli data mail-merge: -o takes OUT.pdf, or OUT.zip (PDF files, or .docx files with --docx)\n";
    return kBadUsage;
  }
  // fromEnvironment has already explained a refused value on err.
  std::optional<FileStamp> stamp = FileStamp::fromEnvironment(err);
  if (!stamp) return kBadUsage;
  Bytes tpl, table;
  if (!readBytes(p.positional[0], tpl, err) || !readBytes(p.positional[1], table, err)) return kFailed;
  try {
    r.tpl = std::string(asText(tpl));
    r.table = data::readMergeFile(table, ',');
    // Column 0 stays in use without --name-column or when no header matches. Names are compared in
    // folded form, and of several matches the last one is kept.
    r.namingColumn = 0;
    for (size_t c = 0; c < r.table.headers.size(); ++c)
      if (!p.nameColumn.empty() && data::foldName(r.table.headers[c]) == data::foldName(p.nameColumn)) r.namingColumn = static_cast<int>(c);
    r.now = stamp->now();
    r.created = stamp->created();
    // Lists what sets this output apart: both inputs' bytes, the kind and the naming column. An
    // option added later that changes the output belongs here too, or two different files would
    // share a reproducible identifier.
    r.id = stamp->fileId({"data mail-merge", asText(tpl), asText(table), p.docx ? "docx" : "pdf", p.nameColumn});
    std::vector<std::string> fields = data::templateFields(r.tpl);
    // The check concerns the PDF's standard fonts, so .docx output skips it. It only warns, and
    // the merge goes on.
    if (r.output != data::MergeRequest::Output::docxzip) {
      data::Unprintable u = data::findUnprintable(r.tpl, r.table, data::linkFields(fields, r.table.headers));
      if (!u.chars.empty()) {
        err << "orvane-cli data mail-merge: the PDF's standard fonts cannot print";
        for (const std::string& c : u.chars) err << ' ' << c;
        err << " (written as \"?\"; --docx keeps them); records:";
        // Record indexes start at 0 and are shown from 1, so records 0 and 4 are printed as 1 and
        // 5; the list stops after twenty.
        for (size_t i = 0; i < std::min<size_t>(u.records.size(), 20); ++i) err << ' ' << u.records[i] + 1;
        if (u.records.size() > 20) err << " …";
        err << '\n';
      }
    }
    if (r.table.rowsLeftOut > 0) err << "orvane-cli data mail-merge: " << r.table.rowsLeftOut << " rows beyond the first " << data::kMergeMaxRecords << " records left out\n";
    data::MergeResult result = data::runMerge(r);
    if (!writeBytes(p.out, asText(result.bytes), err)) return kFailed;
    // Printed only once the file is written; the page count is left out when it is 0.
    out << result.documents << " documents";
    if (result.pages > 0) out << ", " << result.pages << " pages";
    out << '\n';
    return kOk;
  } catch (const std::exception& e) {
    err << "orvane-cli data mail-merge: " << e.what() << '\n';
    return kFailed;
  }
}

int orgCommandOfData(Args args, std::istream&, std::ostream& out, std::ostream& err) {
  Parsed p;
  if (!parse(args, p, false)) return kBadUsage;
  const bool pdf = endsWith(p.out, ".pdf");
  if (!pdf && !endsWith(p.out, ".svg")) {
    err << "orvane-cli data org: -o takes OUT.svg or OUT.pdf (a PNG is drawn from the SVG by the page, or by rsvg-convert)\n";
    return kBadUsage;
  }
  // Checked for an SVG as well, although only the PDF branch uses the time and the identifier.
  std::optional<FileStamp> stamp = FileStamp::fromEnvironment(err);
  if (!stamp) return kBadUsage;
  Bytes outline;
  if (!readBytes(p.positional[0], outline, err)) return kFailed;
  try {
    data::OrgChart chart = data::layoutOrgChart(data::parseOutline(asText(outline)), {});
    if (!pdf) {
      if (!writeBytes(p.out, data::orgChartSvg(chart), err)) return kFailed;
    } else {
      // Characters the PDF fonts lack are reported, and the file is still written.
      std::vector<std::string> missing = data::orgChartUnprintable(chart);
      if (!missing.empty()) {
        err << "orvane-cli data org: the PDF's standard fonts cannot print";
        for (const std::string& c : missing) err << ' ' << c;
        err << " (written as \"?\"; an SVG keeps them)\n";
      }
      Bytes file = data::orgChartPdf(chart, {}, stamp->now(), stamp->fileId({"data org", asText(outline)}));
      if (!writeBytes(p.out, asText(file), err)) return kFailed;
    }
    out << chart.tree.nodes.size() << " boxes, " << chart.levels << " levels\n";
    return kOk;
  } catch (const std::exception& e) {
    err << "orvane-cli data org: " << e.what() << '\n';
    return kFailed;
  }
}

}  // namespace orvane::cli
