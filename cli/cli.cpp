/*
 * Turns a command line into a call of one subcommand, driven by a single table of names, usages,
 * summaries and functions. The first argument is looked up in the table and the remaining ones go
 * to the function found, whose return value becomes the exit status. The help texts are printed
 * from the same table, and commands() hands it to callers such as the completion generator, so a
 * new entry shows up in all of them. Exceptions that derive from std::exception end here as a
 * message and a failure status.
 */
#include <array>
#include <ostream>

#include <orvane/settings.h>

#include "commands.h"

namespace orvane::cli {
namespace {

// Every subcommand, in the order --help lists them.
constexpr std::array kCommands = {
    Command{"number", "[--fixed DIGITS | --round] VALUE", "writes a number exactly as the pages do", numberCommand},
    Command{"zip", "create OUT.zip FILE... | list ZIP | extract ZIP DIR", "writes, lists or extracts a ZIP archive", zipCommand},
    Command{"deflate", "[--raw] [--level N]", "compresses standard input (zlib format, or raw DEFLATE)", deflateCommand},
    Command{"inflate", "[--raw]", "decompresses a zlib (or raw DEFLATE) stream from standard input", inflateCommand},
    Command{"csv", "[--from SEP] [--to SEP] [--bom]", "rewrites CSV from standard input with another separator", csvCommand},
    Command{"pdf", "info FILE | merge -o OUT IN... | pages IN RANGES -o OUT | split IN OUTDIR | text IN | images IN OUTDIR\n"
                   "       | rotate IN ANGLE [RANGES] -o OUT | number IN [OPTIONS] -o OUT | watermark IN TEXT [OPTIONS] -o OUT\n"
                   "       | compress IN -o OUT | metadata IN [--set ENTRIES | --clear] [-o OUT] | fields IN | fill IN VALUES -o OUT\n"
                   "       | redact-pages IN [RANGES] -o OUT   (orvane-cli pdf help: what each takes)",
            "reads, merges, selects, splits PDF files, extracts their text and images, and the PDF workshop's operations on one file", pdfCommand},
    Command{"office", "xlsx-to-csv IN [--sheet S] [--sep SEP] | csv-to-xlsx IN OUT | txt-to-docx IN OUT | docx-text IN | pptx-text IN", "converts workbooks to and from CSV, text to a document, prints the text of a document or presentation", officeCommand},
    Command{"sheet", "recalc IN.xlsx|IN.csv [--sheet N] [--out OUT.csv] [--raw] [--locale L]", "evaluates every formula of a sheet as the spreadsheet editor does and writes the values as CSV", sheetCommand},
    Command{"vat", "add|remove AMOUNT RATE", "adds VAT to an amount excluding tax or removes it from an amount including tax", vatCommand},
    Command{"finance",
            "schedule --capital C --rate R --periods N [--per-year 12|4|2|1] [--mode annuite|capital|infine] [--deferred N] "
            "[--insurance R --insurance-base initial|restant] [--format json|csv] | payment (the options of schedule) | "
            "capacity --income M [--charges M] --ratio R --rate R --years Y [--insurance R] [--deposit D] | "
            "apr --capital C --rate R --periods N [--per-year P] [--upfront F] [--per-period F] [--balloon B] | "
            "npv --flows F0,F1,... --rate R | irr --flows F0,F1,... | depreciation --value V --years Y --service DATE [...] | "
            "late-penalty --as-of DATE --invoices AMOUNT@DATE,... [...] | aging --as-of DATE [...] < RECEIVABLES.csv (SUB --help for each)",
            "loan schedules closed to the cent, the monthly payment, the borrowing capacity and the effective annual rate "
            "(rates in percent a year; JSON with every row, the totals and the checks); net present value and every internal rate, "
            "depreciation plans, late-payment penalties and the aged balance of receivables (JSON or CSV)",
            financeCommand},
    Command{"words", "AMOUNT [--currency EUR|MAD]", "writes an amount in French words, as an acknowledgment of debt or a cheque does", wordsCommand},
    Command{"deadline", "DATE N days|working|weeks|months|years [--start-counts]", "computes a deadline from a start date and a duration, with the rule applied (JSON)", deadlineCommand},
    Command{"qr", "TEXT -o OUT.png|OUT.svg [--level L|M|Q|H] | --wifi NAME [--security WPA|WEP|nopass] [--key-file F] [--hidden] -o OUT", "writes a QR code as PNG or SVG, also for a Wi-Fi network", qrCommand},
    Command{"jwt", "[--secret-file F] < TOKEN", "decodes a JSON Web Token read on standard input and checks its HMAC signature", jwtCommand},
    Command{"dossier", "create OUT.zip FILE... | verify IN.zip", "gathers files into a proof dossier, or checks an exported one against its manifest", dossierCommand},
    Command{"hash", "[--algo SHA-1|SHA-256|SHA-384|SHA-512] FILE", "writes the digest of a file, read in pieces", hashCommand},
    Command{"diff", "A B [--words] [--ignore-space]", "compares two texts line by line (and the changed words)", diffCommand},
    Command{"json", "format|compact|check [FILE]", "indents, compacts or checks JSON, numbers and key order as written", jsonCommand},
    Command{"css", "minify [--keep-long] [FILE]", "minifies a style sheet", cssCommand},
    Command{"invisible", "scan|clean [OPTIONS] [FILE]", "lists or removes invisible characters and look-alike letters", invisibleCommand},
    Command{"data", "csv-to-json [IN] [--sep SEP] [--no-header] [--text] | json-to-csv [IN] [--sep SEP] [--bom] | "
            "diff A B [--key COLUMN] [--position] | pivot IN --rows COLUMN [--columns COLUMN] [--values COLUMN] [--agg OP] | "
            "chart [IN] --kind KIND -o OUT.svg | fake [--rows N] [--fields F] [--format csv|json|sql] [--seed S] | "
            "mail-merge TEMPLATE TABLE -o OUT [--docx] [--name-column C] | org OUTLINE -o OUT",
            "the data tools: CSV and JSON, comparison, pivot, chart, test data; a template filled with each row of a table "
            "(one PDF, a ZIP of PDFs or of .docx files); an organisation chart (SVG, PDF)", dataCommand},
};

// Takes the stream as a parameter because the same text answers a request for help and a missing
// command.
void printHelp(std::ostream& out) {
  out << "usage: orvane-cli COMMAND [ARGUMENTS]\n\n"
         "Orvane's offline tools from the command line. Nothing leaves this machine.\n\n"
         "commands:\n";
  // The usage is printed as it stands. An entry that spans several lines, such as pdf, carries its
  // own line breaks and indentation, which must match the two spaces and the name written here.
  for (const Command& command : kCommands) {
    out << "  " << command.name << ' ' << command.usage << "\n      " << command.summary << '\n';
  }
  out << "\noptions:\n"
         "  --help     print this help and exit (COMMAND --help: the usage of one command)\n"
         "  --version  print the version and exit\n";
  // These numbers are plain text, not built from kOk, kFailed and kBadUsage, so a change to those
  // constants has to be repeated here.
  out << "\nErrors go to standard error; the exit status is 0 on success, 1 when the work failed, 2 for a wrong "
         "command line.\nWith SOURCE_DATE_EPOCH set (seconds since 1970-01-01 UTC), the files written take that time, "
         "and two runs on the same inputs write the same bytes.\n";
}

}  // namespace

// The span points into a constant array with static storage, so it stays valid for the whole run
// and the caller has nothing to free.
std::span<const Command> commands() { return kCommands; }

// Works on the arguments without the program's name and writes only to the streams it is given, so
// a caller can run it on string streams and read the result. The help and version requests are
// settled before the table is searched.
int run(Args args, std::istream& in, std::ostream& out, std::ostream& err) {
  // The test for an empty list has to come first, since the other tests, and all the code below,
  // read args[0].
  if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    // Help that was asked for is a result: it goes to out with status 0. With no argument at all
    // the command line is wrong, so the same text goes to err with status 2, and a pipe reading
    // the output gets nothing.
    printHelp(args.empty() ? err : out);
    return args.empty() ? kBadUsage : kOk;
  }
  if (args[0] == "--version") {
    out << "orvane-cli " << settings::kVersion << '\n';
    return kOk;
  }
  // Names must match exactly, without abbreviations or a change of case. Each path inside the
  // match returns, so the loop runs to its end only when no name fits.
  for (const Command& command : kCommands) {
    if (args[0] == command.name) {
      // Only the argument right after the name counts. "orvane-cli finance npv --help" therefore
      // reaches financeCommand with {"npv", "--help"}, and "pdf help" reaches pdfCommand, because
      // the bare word is not tested here.
      if (args.size() > 1 && (args[1] == "--help" || args[1] == "-h")) {
        out << "usage: orvane-cli " << command.name << ' ' << command.usage << '\n' << command.summary << '\n';
        return kOk;
      }
      // A command reports a wrong command line through its return value, while a thrown exception
      // always becomes kFailed. What the command wrote to out before throwing stays written.
      try {
        // Drops the subcommand's name: {"vat", "add", "100", "20"} gives the function {"add",
        // "100", "20"}. With the name alone it receives an empty span, so each function must check
        // the size itself. The span is a view of the caller's strings, not a copy.
        return command.run(args.subspan(1), in, out, err);
      } catch (const std::exception& e) {
        err << "orvane-cli " << command.name << ": " << e.what() << '\n';
        return kFailed;
      }
    }
  }
  // The status is 2 rather than 1, since no work was started.
  err << "orvane-cli: unknown command '" << args[0] << "' (see orvane-cli --help)\n";
  return kBadUsage;
}

}  // namespace orvane::cli
