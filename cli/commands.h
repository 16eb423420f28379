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
  const char* usage;    // arguments, as shown by --help
  const char* summary;  // one line
  int (*run)(Args args, std::istream& in, std::ostream& out, std::ostream& err);
};

// Exit statuses.
inline constexpr int kOk = 0;
inline constexpr int kFailed = 1;    // the work failed (bad input, unreadable file)
inline constexpr int kBadUsage = 2;  // the command line itself is wrong

// Runs the whole command line (without the program name).
int run(Args args, std::istream& in, std::ostream& out, std::ostream& err);

// One function per subcommand, defined in <name>_command.cpp.
int numberCommand(Args args, std::istream& in, std::ostream& out, std::ostream& err);
int zipCommand(Args args, std::istream& in, std::ostream& out, std::ostream& err);
int deflateCommand(Args args, std::istream& in, std::ostream& out, std::ostream& err);
int inflateCommand(Args args, std::istream& in, std::ostream& out, std::ostream& err);
int csvCommand(Args args, std::istream& in, std::ostream& out, std::ostream& err);
int pdfCommand(Args args, std::istream& in, std::ostream& out, std::ostream& err);
int officeCommand(Args args, std::istream& in, std::ostream& out, std::ostream& err);
int vatCommand(Args args, std::istream& in, std::ostream& out, std::ostream& err);
// text_command.cpp
int diffCommand(Args args, std::istream& in, std::ostream& out, std::ostream& err);
int jsonCommand(Args args, std::istream& in, std::ostream& out, std::ostream& err);
int cssCommand(Args args, std::istream& in, std::ostream& out, std::ostream& err);
int invisibleCommand(Args args, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace orvane::cli
