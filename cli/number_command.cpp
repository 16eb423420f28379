/*
 * Reads one number from the arguments and prints it as text, with fixed digits or rounded. Options
 * are parsed first and move an index past themselves, so what is left must be the value. A wrong
 * command line gives kBadUsage with the usage text, a value that does not parse gives kFailed.
 */
#include <cmath>
#include <cstdlib>
#include <ostream>

#include "commands.h"
#include "orvane/common/js_number.h"

namespace orvane::cli {

int numberCommand(Args args, std::istream&, std::ostream& out, std::ostream& err) {
  auto usage = [&](const std::string& why) {
    err << "orvane-cli number: " << why << "\nusage: orvane-cli number [--fixed DIGITS | --round] VALUE\n";
    return kBadUsage;
  };
  enum class Mode { kText, kFixed, kRound } mode = Mode::kText;
  int digits = 0;
  size_t at = 0;
  if (at < args.size() && args[at] == "--round") {
    mode = Mode::kRound;
    ++at;
  } else if (at < args.size() && args[at] == "--fixed") {
    if (at + 1 >= args.size()) return usage("--fixed needs a number of digits");
    char* end = nullptr;
    long n = std::strtol(args[at + 1].c_str(), &end, 10);
    if (*end != '\0' || n < 0 || n > 100) return usage("the number of digits must be between 0 and 100");
    mode = Mode::kFixed;
    digits = static_cast<int>(n);
    at += 2;
  }
  // at is 0 without an option, 1 after --round and 2 after --fixed N, so this one test refuses
  // both a missing value and a surplus one.
  if (at + 1 != args.size()) return usage("give exactly one value");
  const std::string& text = args[at];
  char* end = nullptr;
  double value = std::strtod(text.c_str(), &end);
  // strtod has to reach the terminator: in "1,5" it stops at the comma and the value is refused.
  if (text.empty() || *end != '\0') {
    err << "orvane-cli number: '" << text << "' is not a number\n";
    return kFailed;
  }
  switch (mode) {
    case Mode::kText: out << numberToString(value); break;
    case Mode::kFixed: out << toFixed(value, digits); break;
    case Mode::kRound: out << numberToString(jsRound(value)); break;
  }
  out << '\n';
  return kOk;
}

}  // namespace orvane::cli
