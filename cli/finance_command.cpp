#include <cmath>
#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <ostream>
#include <set>

#include "commands.h"
#include "orvane/common/js_number.h"
#include "orvane/finance/loans.h"
#include "orvane/finance/table_export.h"

namespace orvane::cli {

namespace {

constexpr const char* kUsage =
    "usage: orvane-cli finance schedule --capital C --rate R --periods N [--per-year 12|4|2|1]\n"
    "                              [--mode annuite|capital|infine] [--deferred N]\n"
    "                              [--insurance R --insurance-base initial|restant] [--format json|csv]\n"
    "       orvane-cli finance payment  (the options of schedule: a monthly constant-payment loan)\n"
    "       orvane-cli finance capacity --income M [--charges M] --ratio R --rate R --years Y [--insurance R] [--deposit D]\n"
    "       orvane-cli finance apr --capital C --rate R --periods N [--per-year P] [--upfront F] [--per-period F] [--balloon B]\n"
    "Rates in percent a year (--rate 3.6). JSON on standard output: every row of a schedule, its totals and its checks.\n";

struct Parsed {
  std::map<std::string, std::string> options;
  std::string problem;
};

// --name value pairs, each name among `allowed`.
Parsed parseOptions(Args args, const std::set<std::string>& allowed) {
  Parsed parsed;
  for (size_t i = 0; i < args.size(); i += 2) {
    const std::string& name = args[i];
    if (name.rfind("--", 0) != 0 || !allowed.count(name.substr(2))) {
      parsed.problem = "unknown option '" + name + "'";
      return parsed;
    }
    if (i + 1 >= args.size()) {
      parsed.problem = name + " needs a value";
      return parsed;
    }
    parsed.options[name.substr(2)] = args[i + 1];
  }
  return parsed;
}

// The options as the engine's JSON request: numbers where numbers are expected.
bool addNumber(nlohmann::json& request, const Parsed& parsed, const std::string& option, const char* field, std::string& problem) {
  const auto found = parsed.options.find(option);
  if (found == parsed.options.end()) return true;
  char* end = nullptr;
  const double value = std::strtod(found->second.c_str(), &end);
  if (found->second.empty() || *end != '\0' || !std::isfinite(value)) {
    problem = "--" + option + ": '" + found->second + "' is not a number";
    return false;
  }
  request[field] = value;
  return true;
}

// Every row of a schedule as CSV (semicolons, CR LF, byte-order mark), numbers with a point.
std::string scheduleCsv(const nlohmann::json& schedule) {
  std::vector<finance::ExportColumn> columns;
  for (const char* label : {"k", "interest", "principal", "insurance", "due", "total", "rest"}) columns.push_back({label, true, 1});
  std::vector<std::vector<std::string>> rows;
  for (const auto& row : schedule["rows"]) {
    auto& line = rows.emplace_back();
    for (const auto& cell : row) line.push_back(numberToString(cell.get<double>()));
  }
  const auto& t = schedule["totals"];
  std::vector<std::string> foot{"total"};
  for (const char* name : {"interest", "principal", "insurance", "due", "total"}) foot.push_back(numberToString(t[name].get<double>()));
  foot.push_back("0");
  return finance::tableCsv(columns, rows, foot);
}

}  // namespace

// The loan pages' computations, by the same engine calls: the engine's JSON
// answer (or a schedule as CSV). A request the engine refuses is its
// EngineError: the French sentence, status 1.
int financeCommand(Args args, std::istream&, std::ostream& out, std::ostream& err) {
  auto usage = [&](const std::string& why) {
    err << "orvane-cli finance: " << why << '\n' << kUsage;
    return kBadUsage;
  };
  if (args.empty()) return usage("give a subcommand: schedule, payment, capacity or apr");
  const std::string sub = args[0];
  const Args rest = args.subspan(1);
  nlohmann::json request = nlohmann::json::object();
  std::string problem;
  auto require = [&](const Parsed& parsed, std::initializer_list<const char*> names) {
    for (const char* name : names)
      if (!parsed.options.count(name)) {
        problem = std::string("--") + name + " is required";
        return false;
      }
    return true;
  };

  if (sub == "schedule" || sub == "payment") {
    const Parsed parsed = parseOptions(rest, {"capital", "rate", "periods", "per-year", "mode", "deferred", "insurance", "insurance-base", "format"});
    if (!parsed.problem.empty()) return usage(parsed.problem);
    if (!require(parsed, {"capital", "rate", "periods"})) return usage(problem);
    const bool numbers = addNumber(request, parsed, "capital", "capital", problem) && addNumber(request, parsed, "rate", "taux", problem) &&
                         addNumber(request, parsed, "periods", "periodes", problem) && addNumber(request, parsed, "per-year", "parAn", problem) &&
                         addNumber(request, parsed, "deferred", "differe", problem) && addNumber(request, parsed, "insurance", "assurance", problem);
    if (!numbers) return usage(problem);
    if (parsed.options.count("mode")) request["mode"] = parsed.options.at("mode");
    if (parsed.options.count("insurance-base")) request["baseAssurance"] = parsed.options.at("insurance-base");
    const std::string format = parsed.options.count("format") ? parsed.options.at("format") : "json";
    if (format != "json" && format != "csv") return usage("--format is json or csv, not '" + format + "'");
    if (sub == "payment") {
      if (request.value("parAn", 12.0) != 12 || request.value("mode", std::string("annuite")) != "annuite" || request.value("differe", 0.0) != 0)
        return usage("payment is a monthly constant-payment loan without deferral: use schedule for the others");
      if (format != "json") return usage("payment writes JSON only");
      nlohmann::json payment{{"capital", request["capital"]}, {"taux", request["taux"]}, {"annees", request["periodes"].get<double>() / 12},
                             {"assurance", request.value("assurance", 0.0)}};
      out << finance::paymentJson(payment.dump()) << '\n';
      return kOk;
    }
    const std::string answer = finance::scheduleJson(request.dump());
    if (format == "csv") out << scheduleCsv(nlohmann::json::parse(answer));
    else out << answer << '\n';
    return kOk;
  }
  if (sub == "capacity") {
    const Parsed parsed = parseOptions(rest, {"income", "charges", "ratio", "rate", "years", "insurance", "deposit"});
    if (!parsed.problem.empty()) return usage(parsed.problem);
    if (!require(parsed, {"income", "ratio", "rate", "years"})) return usage(problem);
    for (const auto& [option, field] : std::map<std::string, const char*>{{"income", "revenu"}, {"charges", "charges"}, {"ratio", "ratio"}, {"rate", "taux"},
                                                                          {"years", "annees"}, {"insurance", "assurance"}, {"deposit", "apport"}})
      if (!addNumber(request, parsed, option, field, problem)) return usage(problem);
    out << finance::capacityJson(request.dump()) << '\n';
    return kOk;
  }
  if (sub == "apr") {
    const Parsed parsed = parseOptions(rest, {"capital", "rate", "periods", "per-year", "upfront", "per-period", "balloon"});
    if (!parsed.problem.empty()) return usage(parsed.problem);
    if (!require(parsed, {"capital", "rate", "periods"})) return usage(problem);
    for (const auto& [option, field] : std::map<std::string, const char*>{{"capital", "capital"}, {"rate", "taux"}, {"periods", "periodes"}, {"per-year", "parAn"},
                                                                          {"upfront", "fraisInitiaux"}, {"per-period", "fraisPeriodiques"}, {"balloon", "residuel"}})
      if (!addNumber(request, parsed, option, field, problem)) return usage(problem);
    out << finance::aprJson(request.dump()) << '\n';
    return kOk;
  }
  return usage("unknown subcommand '" + sub + "'");
}

}  // namespace orvane::cli
