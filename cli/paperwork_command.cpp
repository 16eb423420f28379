/*
 * Answers two paperwork questions from the command line: an amount put into words, and a deadline
 * counted from a start date. Each command separates its options from the positional arguments,
 * checks both, then hands the engine one JSON text and reads JSON text back. Arguments that fail
 * these checks give the usage on err and kBadUsage before the engine is called.
 */
#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <ostream>

#include "commands.h"
#include "orvane/paperwork/letters.h"

namespace orvane::cli {

namespace {

// The whole text must be the number: strtod stops at the first character it can't use, so "12abc"
// leaves end on 'a' and is refused. Empty text needs its own test because end would then already
// stand on the terminator. isfinite refuses "nan", "inf" and overflows such as "1e999".
bool readNumber(const std::string& text, double& value) {
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return !text.empty() && *end == '\0' && std::isfinite(value);
}

}  // namespace

// An amount in French words, as the acknowledgment of debt writes it.
// A negative amount is the engine's EngineError: its French sentence, status 1.
int wordsCommand(Args args, std::istream&, std::ostream& out, std::ostream& err) {
  auto usage = [&](const std::string& why) {
    err << "orvane-cli words: " << why << "\nusage: orvane-cli words AMOUNT [--currency EUR|MAD]\n";
    return kBadUsage;
  };
  std::string currency = "EUR";
  std::vector<std::string> rest;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--currency") {
      if (i + 1 >= args.size()) return usage("--currency needs a code");
      // The increment consumes the code, so it isn't also taken for the amount; a repeated option
      // keeps the last code.
      currency = args[++i];
      if (currency != "EUR" && currency != "MAD") return usage("the currency is EUR or MAD, not '" + currency + "'");
    } else {
      rest.push_back(args[i]);
    }
  }
  double amount = 0;
  if (rest.size() != 1) return usage("give one amount");
  if (!readNumber(rest[0], amount)) return usage("'" + rest[0] + "' is not a number");
  out << nlohmann::json::parse(paperwork::adminWords(nlohmann::json{{"amount", amount}, {"currency", currency}}.dump()))["words"].get<std::string>()
      << '\n';
  return kOk;
}

// A deadline from a start date, a duration and its unit, with the rule
// sentence the pages show (JSON: date, long, clamped, rule).
int deadlineCommand(Args args, std::istream&, std::ostream& out, std::ostream& err) {
  auto usage = [&](const std::string& why) {
    err << "orvane-cli deadline: " << why
        << "\nusage: orvane-cli deadline DATE N days|working|weeks|months|years [--start-counts]\n";
    return kBadUsage;
  };
  bool startCounts = false;
  std::vector<std::string> rest;
  for (const std::string& arg : args) {
    if (arg == "--start-counts") startCounts = true;
    else rest.push_back(arg);
  }
  if (rest.size() != 3) return usage("give the start date, the duration and its unit");
  if (!paperwork::parseISO(rest[0])) return usage("'" + rest[0] + "' is not a date written YYYY-MM-DD that exists");
  double amount = 0;
  if (!readNumber(rest[1], amount)) return usage("'" + rest[1] + "' is not a number");
  const std::string& unit = rest[2];
  if (unit != "days" && unit != "working" && unit != "weeks" && unit != "months" && unit != "years")
    return usage("the unit is days, working, weeks, months or years, not '" + unit + "'");
  // Only "days" is renamed, to the engine's "calendar"; the other four units pass through under
  // the name typed.
  const std::string answer = paperwork::adminDeadline(
      nlohmann::json{{"start", rest[0]}, {"amount", amount}, {"unit", unit == "days" ? "calendar" : unit}, {"startCounts", startCounts}}.dump());
  // The engine's answer is JSON text, so no result arrives as the four letters null, not as an
  // empty string.
  if (answer == "null") return usage("the deadline falls outside the years 1 to 9999");
  out << answer << '\n';
  return kOk;
}

}  // namespace orvane::cli
