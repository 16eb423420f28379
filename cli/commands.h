// The subcommands of orvane-cli. Each is a function of its arguments (after
// the subcommand's name) that writes its result to `out`, its errors to `err`,
// and returns the process's exit status.
#pragma once

#include <iosfwd>
#include <span>
#include <string>

namespace orvane::cli {

using Args = std::span<const std::string>;

struct Command {
  const char* name;
  // Arguments, as shown by --help; the manual page and the shell completion are
  // made from it too (README.md: words in lower case are literal, `|` separates
  // the forms, options begin with "-").
  const char* usage;
  const char* summary;  // one line
  int (*run)(Args args, std::istream& in, std::ostream& out, std::ostream& err);
};

// Exit statuses.
inline constexpr int kOk = 0;
inline constexpr int kFailed = 1;    // the work failed (bad input, unreadable file)
inline constexpr int kBadUsage = 2;  // the command line itself is wrong

// Runs the whole command line (without the program name).
int run(Args args, std::istream& in, std::ostream& out, std::ostream& err);

// Every subcommand, in the order --help lists them.
std::span<const Command> commands();

// One function per subcommand, defined in <name>_command.cpp.
int numberCommand(Args args, std::istream& in, std::ostream& out, std::ostream& err);
int zipCommand(Args args, std::istream& in, std::ostream& out, std::ostream& err);
int deflateCommand(Args args, std::istream& in, std::ostream& out, std::ostream& err);
int inflateCommand(Args args, std::istream& in, std::ostream& out, std::ostream& err);
int csvCommand(Args args, std::istream& in, std::ostream& out, std::ostream& err);
int pdfCommand(Args args, std::istream& in, std::ostream& out, std::ostream& err);
int officeCommand(Args args, std::istream& in, std::ostream& out, std::ostream& err);
int vatCommand(Args args, std::istream& in, std::ostream& out, std::ostream& err);
int wordsCommand(Args args, std::istream& in, std::ostream& out, std::ostream& err);
int deadlineCommand(Args args, std::istream& in, std::ostream& out, std::ostream& err);
int financeCommand(Args args, std::istream& in, std::ostream& out, std::ostream& err);
int qrCommand(Args args, std::istream& in, std::ostream& out, std::ostream& err);
int jwtCommand(Args args, std::istream& in, std::ostream& out, std::ostream& err);
int dossierCommand(Args args, std::istream& in, std::ostream& out, std::ostream& err);
int hashCommand(Args args, std::istream& in, std::ostream& out, std::ostream& err);
int sheetCommand(Args args, std::istream& in, std::ostream& out, std::ostream& err);
int diffCommand(Args args, std::istream& in, std::ostream& out, std::ostream& err);
int jsonCommand(Args args, std::istream& in, std::ostream& out, std::ostream& err);
int cssCommand(Args args, std::istream& in, std::ostream& out, std::ostream& err);
int invisibleCommand(Args args, std::istream& in, std::ostream& out, std::ostream& err);
int dataCommand(Args args, std::istream& in, std::ostream& out, std::ostream& err);
// Subcommands of data with files of their own.
int mailMergeCommandOfData(Args args, std::istream& in, std::ostream& out, std::ostream& err);
int orgCommandOfData(Args args, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace orvane::cli
