// orvane-cli diff, json, css and invisible: the text engine's tools for
// scripts. Text comes from files or standard input and goes to standard
// output; the engine's messages (in French, as the pages show them) go to
// standard error.
#include <fstream>
#include <istream>
#include <iterator>
#include <ostream>

#include "commands.h"
#include "orvane/common/messages.h"
#include "orvane/textdev/css_minify.h"
#include "orvane/textdev/diff.h"
#include "orvane/textdev/invisible.h"
#include "orvane/textdev/json_format.h"
#include "orvane/textdev/text_messages.h"

namespace orvane::cli {
namespace {

using namespace orvane::textdev;

// An empty path or "-" means standard input, which is how commands treat a missing FILE. Returns
// false only when a named file cannot be opened; an empty file succeeds with empty text. Binary
// mode leaves line endings as they are.
bool readAll(const std::string& path, std::istream& in, std::string& text) {
  if (path.empty() || path == "-") {
    text.assign(std::istreambuf_iterator<char>(in), {});
    return true;
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  text.assign(std::istreambuf_iterator<char>(file), {});
  return true;
}

// Returns the status as well as printing, so callers can reject an argument with a single return
// statement.
int usage(std::ostream& err, const char* command, const std::string& why, const char* line) {
  err << "orvane-cli " << command << ": " << why << "\nusage: orvane-cli " << command << ' ' << line << '\n';
  return kBadUsage;
}

// A file's last line feed ends its last line; it does not start an empty one.
std::string_view withoutFinalNewline(const std::string& text) {
  // The result points into `text`, which must outlive it. Only one line feed goes: "a\n\n" becomes
  // "a\n", so a real empty last line is still compared.
  std::string_view view(text);
  if (!view.empty() && view.back() == '\n') view.remove_suffix(1);
  return view;
}

}  // namespace

// diff A B [--words] [--ignore-space]: the rows of the comparison page's
// report; with --words, a modified pair of lines marks its changed words
// [-removed-] and {+added+}.
int diffCommand(Args args, std::istream& in, std::ostream& out, std::ostream& err) {
  static constexpr char kUsage[] = "A B [--words] [--ignore-space]";
  std::vector<std::string> files;
  DiffOptions options{.ignoreSpace = false, .words = false};
  for (const std::string& arg : args) {
    // Options may stand before, between or after the files. A lone "-" fails the size test below
    // and is kept as a file, which readAll takes as standard input.
    if (arg == "--words") options.words = true;
    else if (arg == "--ignore-space") options.ignoreSpace = true;
    else if (arg.size() > 1 && arg[0] == '-') return usage(err, "diff", "unknown option '" + arg + "'", kUsage);
    else files.push_back(arg);
  }
  if (files.size() != 2) return usage(err, "diff", "give the two files to compare", kUsage);
  std::string texts[2];
  for (int i = 0; i < 2; ++i) {
    if (!readAll(files[i], in, texts[i])) {
      err << "orvane-cli diff: cannot read " << files[i] << '\n';
      return kFailed;
    }
  }
  // The views refer to `texts`, which stays alive until the rows have been printed.
  TextDiff diff = diffTexts(withoutFinalNewline(texts[0]), withoutFinalNewline(texts[1]), options);
  // Checked before any row is printed, so a refused comparison leaves standard output empty.
  if (diff.limited) {
    err << "orvane-cli diff: more than " << kDiffMaxLines << " lines on a side\n";
    return kFailed;
  }
  for (const DiffRow& row : diff.rows) {
    std::string number = std::to_string(row.number);
    // Right-aligns the number in five columns: 42 gets three spaces. The size test matters because
    // the subtraction is unsigned and would wrap to a huge count for a six-digit number.
    out << row.mark << std::string(number.size() < 5 ? 5 - number.size() : 0, ' ') << number << "  ";
    // A row is printed either whole or part by part; when it has parts, they supply all of its
    // text and row.text is not used.
    if (row.parts.empty()) out << row.text;
    for (const DiffPart& part : row.parts) {
      // Unchanged parts are printed bare. The row's mark picks the brackets for the others:
      // "quinze" on a '-' row gives [-quinze-], and "trente" on a '+' row gives {+trente+}.
      if (!part.changed) out << part.text;
      else if (row.mark == '-') out << "[-" << part.text << "-]";
      else out << "{+" << part.text << "+}";
    }
    out << '\n';
  }
  err << diff.added << " added, " << diff.removed << " removed, " << diff.kept << " unchanged\n";
  return kOk;
}

// json format|compact|check [FILE]: the JSON formatter, numbers and key order
// as written; duplicate keys are reported on standard error.
int jsonCommand(Args args, std::istream& in, std::ostream& out, std::ostream& err) {
  static constexpr char kUsage[] = "format|compact|check [FILE]";
  // This must come first, since args[0] is read just below.
  if (args.empty() || args.size() > 2) return usage(err, "json", "give the operation and at most one file", kUsage);
  JsonLayout layout;
  if (args[0] == "format") layout = JsonLayout::indented;
  else if (args[0] == "compact") layout = JsonLayout::compact;
  else if (args[0] == "check") layout = JsonLayout::validateOnly;
  else return usage(err, "json", "the operation is format, compact or check, not '" + args[0] + "'", kUsage);
  std::string text;
  // Without a file the empty path selects standard input, which readAll does not fail on, so
  // args[1] exists whenever the error message is printed.
  if (!readAll(args.size() == 2 ? args[1] : "", in, text)) {
    err << "orvane-cli json: cannot read " << args[1] << '\n';
    return kFailed;
  }
  JsonFormatted result = formatJson(text, layout);
  // Returning here keeps standard output empty on invalid input, so a script does not pick up
  // partial JSON.
  if (result.error) {
    const JsonProblem& e = *result.error;
    err << "orvane-cli json: line " << e.place.line << ", column " << e.place.column << ": "
        << fillMessage(messageOf(kJsonMessages, e.code).french, e.params) << '\n';
    return kFailed;
  }
  // Duplicates are only warnings: the formatted text is still written and the status stays kOk.
  for (const JsonDuplicate& d : result.duplicates) {
    err << "orvane-cli json: duplicate key \"" << d.key << "\" at line " << d.place.line << ", column " << d.place.column << '\n';
  }
  // The count can exceed the list: with 12 counted and 10 listed, this reports 2 more. The
  // comparison also keeps the unsigned subtraction from wrapping.
  if (result.duplicateCount > result.duplicates.size()) {
    err << "orvane-cli json: " << result.duplicateCount - result.duplicates.size() << " more duplicate keys\n";
  }
  if (layout != JsonLayout::validateOnly) out << result.output << '\n';
  return kOk;
}

// css minify [--keep-long] [FILE]: the minified sheet.
int cssCommand(Args args, std::istream& in, std::ostream& out, std::ostream& err) {
  static constexpr char kUsage[] = "minify [--keep-long] [FILE]";
  if (args.empty() || args[0] != "minify") return usage(err, "css", "the operation is minify", kUsage);
  bool shorten = true;
  std::string path;
  // The option may come before or after the file. If no file is given, path stays empty and the
  // sheet is read from standard input.
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--keep-long") shorten = false;
    else if (path.empty()) path = args[i];
    else return usage(err, "css", "give at most one file", kUsage);
  }
  std::string sheet;
  if (!readAll(path, in, sheet)) {
    err << "orvane-cli css: cannot read " << path << '\n';
    return kFailed;
  }
  CssMinified result = minifyCss(sheet, shorten);
  out << result.css << '\n';
  return kOk;
}

// invisible scan|clean [options] [FILE]: the invisible characters found (one
// line each: code point, family, count, first position in UTF-16 units), or
// the cleaned text.
int invisibleCommand(Args args, std::istream& in, std::ostream& out, std::ostream& err) {
  static constexpr char kUsage[] =
      "scan|clean [--keep-parasites] [--keep-direction] [--keep-spaces] [--replace-typographic] [--keep-look-alikes] [FILE]";
  if (args.empty() || (args[0] != "scan" && args[0] != "clean")) return usage(err, "invisible", "the operation is scan or clean", kUsage);
  CleanOptions options;
  std::string path;
  // Each option flips one default: the --keep- ones switch a kind of cleaning off, and
  // --replace-typographic switches one on. As in diff, a lone "-" is taken as the file.
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--keep-parasites") options.parasites = false;
    else if (a == "--keep-direction") options.direction = false;
    else if (a == "--keep-spaces") options.spaceVariants = false;
    else if (a == "--replace-typographic") options.typographic = true;
    else if (a == "--keep-look-alikes") options.lookAlikes = false;
    else if (a.size() > 1 && a[0] == '-') return usage(err, "invisible", "unknown option '" + a + "'", kUsage);
    else if (path.empty()) path = a;
    else return usage(err, "invisible", "give at most one file", kUsage);
  }
  std::string text;
  if (!readAll(path, in, text)) {
    err << "orvane-cli invisible: cannot read " << path << '\n';
    return kFailed;
  }
  // One pass gives both the list of findings and the cleaned text; the operation only decides
  // which is printed.
  InvisibleScan scan = scanInvisible(text, options);
  // No line feed is added, unlike json and css, so the output is exactly the cleaned text. The
  // summary on standard error belongs to scan alone.
  if (args[0] == "clean") {
    out << scan.cleaned;
    return kOk;
  }
  // Indexed by the numeric value of the family, so the order here must match that enumeration;
  // reordering either one would mislabel the rows.
  static constexpr const char* kFamilies[] = {"parasite", "direction", "typographic", "space-variant"};
  for (const InvisibleFound& f : scan.found) {
    std::string hex;
    // Takes the lowest hex digit first and inserts each at the front, going on until at least four
    // are written. 0xA0 gives "0", "A0", then two padding zeros: "00A0". Longer code points keep
    // all their digits, as in "1F600".
    for (char32_t v = f.codePoint; v != 0 || hex.size() < 4; v >>= 4) hex.insert(hex.begin(), "0123456789ABCDEF"[v & 0xF]);
    // A finding without a family is a look-alike and shows the Latin letter it resembles: U+0430
    // prints "look-alike:a".
    out << "U+" << hex << '\t'
        << (f.family ? kFamilies[static_cast<int>(*f.family)] : std::string("look-alike:") + f.latin) << '\t' << f.count
        << '\t' << f.first << '\n';
  }
  err << scan.parasites << " stray, " << scan.deceptive << " deceptive, " << scan.typographic << " typographic\n";
  return kOk;
}

}  // namespace orvane::cli
