/*
 * Turns the command line into a JSON request for the finance engine and prints the JSON answer, or
 * a CSV built from it. financeCommand computes the loan subcommands itself and passes the names
 * found in moneyUsages to moneyCommand. Both read the options with parseOptions and copy the
 * numbers with addNumber into the engine's French field names, so --rate becomes "taux". A wrong
 * command line is answered with a reason, a usage text and kBadUsage; exceptions from the engine
 * are not caught here and go up to the caller.
 */
#include <cmath>
#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <ostream>
#include <set>
#include <sstream>

#include "commands.h"
#include "orvane/common/civil_date.h"
#include "orvane/common/csv.h"
#include "orvane/common/js_number.h"
#include "orvane/finance/depreciation.h"
#include "orvane/finance/investment.h"
#include "orvane/finance/loans.h"
#include "orvane/finance/receivables.h"
#include "orvane/finance/table_export.h"

namespace orvane::cli {

namespace {

// Printed after the reason for a wrong loan command line; the subcommands served by moneyCommand
// print their own text from moneyUsages instead.
constexpr const char* kUsage =
    "usage: orvane-cli finance schedule --capital C --rate R --periods N [--per-year 12|4|2|1]\n"
    "                              [--mode annuite|capital|infine] [--deferred N]\n"
    "                              [--insurance R --insurance-base initial|restant] [--format json|csv]\n"
    "       orvane-cli finance payment  (the options of schedule: a monthly constant-payment loan)\n"
    "       orvane-cli finance capacity --income M [--charges M] --ratio R --rate R --years Y [--insurance R] [--deposit D]\n"
    "       orvane-cli finance apr --capital C --rate R --periods N [--per-year P] [--upfront F] [--per-period F] [--balloon B]\n"
    "       orvane-cli finance npv|irr|depreciation|late-penalty|aging --help   (investment, depreciation and receivables)\n"
    "Rates in percent a year (--rate 3.6). JSON on standard output: every row of a schedule, its totals and its checks.\n";

struct Parsed {
  // Keys are without the leading dashes. A repeated option keeps its last value.
  std::map<std::string, std::string> options;
  // Empty on success. Otherwise parsing stopped at the first mistake and options holds only what
  // came before it.
  std::string problem;
};

// --name value pairs, each name among `allowed`.
Parsed parseOptions(Args args, const std::set<std::string>& allowed) {
  Parsed parsed;
  // Steps by two because each name takes a value. The value is not inspected, so one that begins
  // with a dash, such as the flows -100,230,-132, needs no special form.
  for (size_t i = 0; i < args.size(); i += 2) {
    const std::string& name = args[i];
    // rfind from position 0 tests for the prefix only. It must come first: substr(2) would throw
    // on an argument shorter than two characters.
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
  // Copies one option into the request under the engine's field name. An absent option counts as
  // success and leaves the field out, so required options are checked separately. It returns false
  // only for text that is not a finite number, with the reason in problem.
  const auto found = parsed.options.find(option);
  if (found == parsed.options.end()) return true;
  char* end = nullptr;
  const double value = std::strtod(found->second.c_str(), &end);
  // strtod stops at the first character it cannot use, so "12abc" leaves end on the a and is
  // refused. An empty text needs its own test, as end would then already be at the terminator.
  // isfinite refuses "inf", "nan" and values too large, such as 1e999.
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
  // The labels stand in the order of the cells in the engine's rows, which are copied below by
  // position.
  for (const char* label : {"k", "interest", "principal", "insurance", "due", "total", "rest"}) columns.push_back({label, true, 1});
  std::vector<std::vector<std::string>> rows;
  for (const auto& row : schedule["rows"]) {
    auto& line = rows.emplace_back();
    // get<double> throws on a cell that is not a number, so the rows are expected to be wholly
    // numeric.
    for (const auto& cell : row) line.push_back(numberToString(cell.get<double>()));
  }
  const auto& t = schedule["totals"];
  std::vector<std::string> foot{"total"};
  for (const char* name : {"interest", "principal", "insurance", "due", "total"}) foot.push_back(numberToString(t[name].get<double>()));
  // The seventh cell, under "rest": the foot is then as wide as the labels, with "total" under k
  // and five sums between.
  foot.push_back("0");
  return finance::tableCsv(columns, rows, foot);
}

// ---- investment appraisal, depreciation and receivables --------------------

// Each subcommand's own usage, shown by `finance SUB --help` and after a wrong command line.
const std::map<std::string, std::string>& moneyUsages() {
  // Built on the first call and kept, so the reference that moneyCommand holds stays valid. The
  // keys also decide which subcommands financeCommand passes on; a new one needs an entry in
  // moneyCommand's allowed table too, or the at() there throws.
  static const std::map<std::string, std::string> usages{
      {"npv",
       "usage: orvane-cli finance npv --flows F0,F1,...,Fn --rate R [--format json|csv]\n"
       "Flows by period from 0 (the investment as a negative flow 0), the discount rate in percent a period.\n"
       "JSON: the net present value, every internal rate (fractions), profitability, both paybacks, and the\n"
       "discounting table; CSV: that table (period, flow, factor, discounted, cumulative, discounted cumulative).\n"
       "Example: orvane-cli finance npv --flows -10000,3000,3000,3000,3000 --rate 8\n"},
      {"irr",
       "usage: orvane-cli finance irr --flows F0,F1,...,Fn [--format json|csv]\n"
       "Every internal rate of return of the flows: with one sign change the single rate, anywhere above -100 %;\n"
       "otherwise every root between -90 % and +1000 %. JSON { changes, wholeRange, roots } (fractions);\n"
       "CSV: one rate a line, in percent.\n"
       "Example: orvane-cli finance irr --flows -100,230,-132   (10 % and 20 %)\n"},
      {"depreciation",
       "usage: orvane-cli finance depreciation --value V [--residual R] --years Y [--method lineaire|degressif|decroissant]\n"
       "                                       [--coefficient C] --service YYYY-MM-DD [--first-month 1-12] [--format json|csv]\n"
       "The depreciation plan: straight-line with a prorata in days (lineaire, default), declining balance with a\n"
       "prorata in whole months and the switch to straight-line (degressif, --coefficient typed: no tax scale is\n"
       "built in), or the sum of the years' digits (decroissant). --first-month: the fiscal year's first month.\n"
       "Example: orvane-cli finance depreciation --value 12000 --years 5 --service 2026-04-01\n"},
      {"late-penalty",
       "usage: orvane-cli finance late-penalty --as-of YYYY-MM-DD --invoices AMOUNT@YYYY-MM-DD[,AMOUNT@YYYY-MM-DD...]\n"
       "                                       [--rate R] [--base 365|360] [--fee F] [--from next-day|due-day] [--format json|csv]\n"
       "Late-payment penalties (rate in percent a year, typed: no legal rate is built in) and the fixed recovery fee\n"
       "per late invoice, at the statement date. CSV: amount, due date, days late, penalty, fee, total, daily cost.\n"
       "Example: orvane-cli finance late-penalty --as-of 2026-02-15 --invoices 12000@2026-01-01 --rate 12 --fee 40\n"},
      {"aging",
       "usage: orvane-cli finance aging --as-of YYYY-MM-DD [--step 15|30|60] [--provisions P0,P1,P2,P3,P4] [--format json|csv] < RECEIVABLES.csv\n"
       "The aged balance of receivables read on standard input: a CSV whose columns are those of the aged-balance\n"
       "page's rows, customer, invoice, amount, due date (separator ; , tab or |, guessed; amounts with a point;\n"
       "dates YYYY-MM-DD; a first line whose amount is not a number is a header). Rows without an amount above 0\n"
       "or a valid date are skipped. Provision rates in percent by bracket. CSV out: the balance by customer.\n"
       "Example file:\n"
       "  customer;invoice;amount;due\n"
       "  Dupont;F-0001;12000;2026-01-01\n"
       "  Martin;F-0002;5000.50;2026-01-20\n"},
  };
  return usages;
}

// "a,b,c" as numbers, or a problem.
bool numberList(const std::string& text, std::vector<double>& values, std::string& problem, const char* option) {
  // Appends to values, so callers pass an empty vector. "-100,230,-132" gives three numbers; the
  // first bad item stops the reading and is named in problem.
  std::stringstream stream(text);
  std::string item;
  // getline yields nothing after a final comma, so "1,2," is read as two numbers, while "1,,2"
  // yields an empty item that is refused.
  while (std::getline(stream, item, ',')) {
    char* end = nullptr;
    const double value = std::strtod(item.c_str(), &end);
    if (item.empty() || *end != '\0' || !std::isfinite(value)) {
      problem = std::string("--") + option + ": '" + item + "' is not a number";
      return false;
    }
    values.push_back(value);
  }
  // An empty text produces no item at all, so the loop never sees it and it is reported here.
  if (values.empty()) problem = std::string("--") + option + " is empty";
  return !values.empty();
}

using Cells = std::vector<nlohmann::json>;

// Rows of JSON values as CSV (semicolons, CR LF, byte-order mark): numbers as
// numbers (written as JavaScript writes them and never guarded, so that a
// negative flow stays a number), texts through the common writer's formula
// guard, null as an empty cell; labels, rows, then the totals.
std::string jsonCsv(std::initializer_list<const char*> labels, const std::vector<Cells>& rows, const Cells& foot) {
  std::vector<std::vector<CsvCell>> cells;
  auto& head = cells.emplace_back();
  for (const char* label : labels) head.push_back(CsvCell::of(std::string(label)));
  const auto add = [&](const Cells& row) {
    auto& line = cells.emplace_back();
    // A value that is neither a number nor a text becomes an absent cell, so a boolean would be
    // left blank like a null.
    for (const auto& value : row) {
      if (value.is_number()) line.push_back(CsvCell::of(value.get<double>()));
      else if (value.is_string()) line.push_back(CsvCell::of(value.get<std::string>()));
      else line.push_back(CsvCell::absent());
    }
  };
  for (const auto& row : rows) add(row);
  add(foot);
  return "\xEF\xBB\xBF" + toCsv(cells, ";") + "\r\n";
}

// The investment, depreciation and receivables subcommands: the pages' engine calls.
int moneyCommand(const std::string& sub, Args rest, std::istream& in, std::ostream& out, std::ostream& err) {
  // The subcommand must be a key of moneyUsages, which financeCommand checks before calling; at()
  // throws otherwise.
  const std::string& usageText = moneyUsages().at(sub);
  // Writes the reason and this subcommand's usage, then gives kBadUsage, so that each check below
  // can be a single return.
  auto usage = [&](const std::string& why) {
    err << "orvane-cli finance " << sub << ": " << why << '\n' << usageText;
    return kBadUsage;
  };
  // Help counts only as the sole argument, and goes to standard output with kOk. Next to other
  // options it is refused below as an unknown option.
  if (rest.size() == 1 && rest[0] == "--help") {
    out << usageText;
    return kOk;
  }
  // The options each subcommand takes; its keys must match those of moneyUsages.
  static const std::map<std::string, std::set<std::string>> allowed{
      {"npv", {"flows", "rate", "format"}},
      {"irr", {"flows", "format"}},
      {"depreciation", {"value", "residual", "years", "method", "coefficient", "service", "first-month", "format"}},
      {"late-penalty", {"as-of", "invoices", "rate", "base", "fee", "from", "format"}},
      {"aging", {"as-of", "step", "provisions", "format"}},
  };
  const Parsed parsed = parseOptions(rest, allowed.at(sub));
  if (!parsed.problem.empty()) return usage(parsed.problem);
  // An absent option reads as an empty text. Where absent and empty have to differ, as with the
  // format below, options.count is asked first.
  const auto option = [&](const char* name) { return parsed.options.count(name) ? parsed.options.at(name) : std::string(); };
  const std::string format = parsed.options.count("format") ? option("format") : "json";
  if (format != "json" && format != "csv") return usage("--format is json or csv, not '" + format + "'");
  nlohmann::json request = nlohmann::json::object();
  std::string problem;
  // Stops at the first missing name and leaves the message in problem for usage. It tests presence
  // only; the value is checked where it is used.
  auto required = [&](std::initializer_list<const char*> names) {
    for (const char* name : names)
      if (!parsed.options.count(name)) {
        problem = std::string("--") + name + " is required";
        return false;
      }
    return true;
  };

  // Both subcommands use the same engine call: npv prints the whole answer, irr only the parts
  // about rates.
  if (sub == "npv" || sub == "irr") {
    if (!required(sub == "npv" ? std::initializer_list<const char*>{"flows", "rate"} : std::initializer_list<const char*>{"flows"})) return usage(problem);
    std::vector<double> flows;
    if (!numberList(option("flows"), flows, problem, "flows")) return usage(problem);
    // One flow alone leaves nothing to set against period 0.
    if (flows.size() < 2) return usage("--flows needs at least two flows (period 0 and one more)");
    request["flux"] = flows;
    // irr has no --rate, so its request keeps this 0; for npv the required rate replaces it on the
    // next line.
    request["taux"] = 0;
    if (sub == "npv" && !addNumber(request, parsed, "rate", "taux", problem)) return usage(problem);
    const auto answer = nlohmann::json::parse(finance::appraisalJson(request.dump()));
    if (sub == "irr") {
      if (format == "csv") {
        // The engine gives fractions, so a root of 0.2 is written as 20. This list has no header
        // and no byte-order mark.
        for (const auto& root : answer["roots"]) out << numberToString(root.get<double>() * 100) << '\n';
      } else {
        out << nlohmann::json{{"changes", answer["changes"]}, {"wholeRange", answer["wholeRange"]}, {"roots", answer["roots"]}}.dump() << '\n';
      }
      return kOk;
    }
    if (format == "csv") {
      std::vector<Cells> rows;
      // Each row is an array copied whole, so the labels below must follow the engine's order of
      // cells.
      for (const auto& row : answer["rows"]) rows.push_back(Cells(row.begin(), row.end()));
      // The foot repeats the sum under "cumulative" and the net present value under "discounted
      // cumulative", where a running total ends. The factor has no total and stays empty.
      out << jsonCsv({"period", "flow", "factor", "discounted", "cumulative", "discounted cumulative"}, rows,
                     {"total", answer["sum"], nullptr, answer["npv"], answer["sum"], answer["npv"]});
    } else {
      out << answer.dump() << '\n';
    }
    return kOk;
  }
  // Checks the options, asks the engine for a plan and prints it. The method and the service date
  // are tested here so that a mistake is answered with the usage text.
  if (sub == "depreciation") {
    if (!required({"value", "years", "service"})) return usage(problem);
    if (!addNumber(request, parsed, "value", "valeur", problem) || !addNumber(request, parsed, "residual", "residuel", problem) ||
        !addNumber(request, parsed, "years", "annees", problem) || !addNumber(request, parsed, "coefficient", "coefficient", problem) ||
        !addNumber(request, parsed, "first-month", "premierMois", problem))
      return usage(problem);
    // An absent --first-month stays out of the request. One that was given must be whole, so 4.5
    // is refused, and is sent counted from 0: month 4 (April) goes out as 3.
    if (request.contains("premierMois")) {
      const double month = request["premierMois"].get<double>();
      if (month < 1 || month > 12 || month != std::floor(month)) return usage("--first-month is a month from 1 to 12");
      request["premierMois"] = month - 1;
    }
    if (request.contains("coefficient") && request["coefficient"].get<double>() < 1) return usage("--coefficient is at least 1");
    // Set before the test below, so the default and a typed method pass through the same check.
    request["mode"] = parsed.options.count("method") ? option("method") : "lineaire";
    if (request["mode"] != "lineaire" && request["mode"] != "degressif" && request["mode"] != "decroissant")
      return usage("--method is lineaire, degressif or decroissant");
    request["miseEnService"] = option("service");
    if (!parseIsoDate(option("service"))) return usage("--service: '" + option("service") + "' is not a date YYYY-MM-DD");
    const auto answer = nlohmann::json::parse(finance::depreciationJson(request.dump()));
    // The command line was well formed but the figures leave no plan, hence kFailed without the
    // usage text.
    if (answer["plan"].is_null()) {
      err << "orvane-cli finance depreciation: nothing to depreciate (the value must exceed the residual value and the years be above 0)\n";
      return kFailed;
    }
    if (format == "csv") {
      std::vector<Cells> rows;
      // These rows are objects, unlike those of npv, so the cells are picked by name; their order
      // here has to match the labels below.
      for (const auto& row : answer["plan"]["rows"]) rows.push_back({row["label"], row["basis"], row["rate"], row["annuity"], row["cum"], row["nbv"], row["method"]});
      const auto& total = answer["plan"]["total"];
      // The total stands under "annuity" and again under "cumulative", where the running sum ends.
      // Columns without a meaningful total stay empty.
      out << jsonCsv({"year", "basis", "rate", "annuity", "cumulative", "net book value", "method"}, rows, {"total", nullptr, nullptr, total, total, nullptr, nullptr});
    } else {
      out << answer.dump() << '\n';
    }
    return kOk;
  }
  if (sub == "late-penalty") {
    if (!required({"as-of", "invoices"})) return usage(problem);
    if (!parseIsoDate(option("as-of"))) return usage("--as-of: '" + option("as-of") + "' is not a date YYYY-MM-DD");
    request["arrete"] = option("as-of");
    if (!addNumber(request, parsed, "rate", "taux", problem) || !addNumber(request, parsed, "base", "base", problem) ||
        !addNumber(request, parsed, "fee", "indemnite", problem))
      return usage(problem);
    // addNumber stores a double, but the JSON library compares numbers by value, so 365.0 equals
    // 365 here. Without --base the field is left out and the test is skipped.
    if (request.contains("base") && request["base"] != 365 && request["base"] != 360) return usage("--base is 365 or 360");
    // An absent option reads as 0 and passes.
    if (request.value("taux", 0.0) < 0 || request.value("indemnite", 0.0) < 0) return usage("--rate and --fee are 0 or more");
    const std::string from = parsed.options.count("from") ? option("from") : "next-day";
    if (from != "next-day" && from != "due-day") return usage("--from is next-day or due-day");
    // The engine takes a boolean: true for next-day, which is also the default, and false for
    // due-day.
    request["lendemain"] = from == "next-day";
    std::stringstream list(option("invoices"));
    std::string item;
    // Kept beside the request because the CSV takes the due dates from here, not from the engine's
    // answer.
    std::vector<std::string> dues;
    request["factures"] = nlohmann::json::array();
    while (std::getline(list, item, ',')) {
      // Splits at the first @: 12000@2026-01-01 gives the amount text 12000 and the date after it.
      const size_t at = item.find('@');
      char* end = nullptr;
      // A named string, because end points into it and is read after strtod returns.
      const std::string amountText = item.substr(0, at);
      const double amount = std::strtod(amountText.c_str(), &end);
      // The missing @ is tested first: without one, amountText would be the whole item and a bare
      // number would look like a valid amount.
      if (at == std::string::npos || amountText.empty() || *end != '\0' || !std::isfinite(amount) || !parseIsoDate(item.substr(at + 1)))
        return usage("--invoices: '" + item + "' is not AMOUNT@YYYY-MM-DD");
      request["factures"].push_back({{"montant", amount}, {"echeance", item.substr(at + 1)}});
      dues.push_back(item.substr(at + 1));
    }
    if (dues.empty()) return usage("--invoices is empty");
    const auto answer = nlohmann::json::parse(finance::latePenaltyJson(request.dump()));
    if (format == "csv") {
      std::vector<Cells> rows;
      for (size_t i = 0; i < dues.size(); ++i) {
        // Pairs the answer with dues by position, which relies on the engine keeping the invoices
        // in the order they were sent.
        const auto& r = answer["rows"][i];
        rows.push_back({r["amount"], dues[i], r["days"], r["penalty"], r["fee"], r["total"], r["dailyCost"]});
      }
      const auto& t = answer["totals"];
      // The first column holds the sum of the amounts, so the word "total" goes under "due", which
      // has nothing to add up.
      out << jsonCsv({"amount", "due", "days late", "penalty", "fee", "total", "daily cost"}, rows,
                     {t["amount"], "total", nullptr, t["penalty"], t["fee"], t["total"], t["dailyCost"]});
    } else {
      out << answer.dump() << '\n';
    }
    return kOk;
  }
  // aging
  if (!required({"as-of"})) return usage(problem);
  if (!parseIsoDate(option("as-of"))) return usage("--as-of: '" + option("as-of") + "' is not a date YYYY-MM-DD");
  request["arrete"] = option("as-of");
  if (!addNumber(request, parsed, "step", "pas", problem)) return usage(problem);
  // The step is optional; only a value that was given is held to the three choices.
  if (request.contains("pas") && request["pas"] != 15 && request["pas"] != 30 && request["pas"] != 60) return usage("--step is 15, 30 or 60");
  if (parsed.options.count("provisions")) {
    std::vector<double> rates;
    if (!numberList(option("provisions"), rates, problem, "provisions")) return usage(problem);
    // The count is fixed because each rate belongs to a bracket by its position, so a short list
    // could not be matched to them.
    if (rates.size() != 5) return usage("--provisions gives five rates, one per bracket");
    for (const double rate : rates)
      if (rate < 0 || rate > 100) return usage("--provisions: rates from 0 to 100");
    request["provisions"] = rates;
  }
  // Read whole before parsing, as the separator is guessed from the text itself.
  const std::string text(std::istreambuf_iterator<char>(in), {});
  request["creances"] = nlohmann::json::array();
  size_t skipped = 0;
  for (const CsvRow& row : parseCsv(text, guessSep(text))) {
    // Tested before a row is added. Going past the limit ends the command instead of giving a
    // balance of only part of the receivables.
    if (request["creances"].size() >= finance::kReceivablesMaxRows) {
      err << "orvane-cli finance aging: more than " << finance::kReceivablesMaxRows << " receivables\n";
      return kFailed;
    }
    char* end = nullptr;
    // end stays null for a row with fewer than four cells; the size test that opens the next
    // condition keeps it from being dereferenced.
    const double amount = row.size() >= 4 ? std::strtod(row[2].c_str(), &end) : 0;
    // A header line needs no rule of its own: its amount cell "amount" is not a number, so it is
    // skipped and counted like any other unreadable row.
    const bool readable = row.size() >= 4 && !row[2].empty() && *end == '\0' && std::isfinite(amount) && amount > 0 &&
                          std::fabs(amount) <= finance::kReceivablesMaxAmount && parseIsoDate(row[3]);
    if (!readable) {
      ++skipped;
      continue;
    }
    // The invoice number in row[1] is not sent, since the balance is drawn up by customer.
    request["creances"].push_back({{"client", row[0]}, {"montant", amount}, {"echeance", row[3]}});
  }
  // Goes to standard error, so the JSON or CSV stays whole while the user still learns that rows
  // were left out.
  if (skipped > 0) err << "orvane-cli finance aging: " << skipped << " line(s) without an amount above 0 and a date YYYY-MM-DD skipped (a header line included)\n";
  const auto answer = nlohmann::json::parse(finance::agingJson(request.dump()));
  if (format == "csv") {
    std::vector<Cells> rows;
    for (const auto& c : answer["clients"]) {
      // Builds the line in label order: the customer, the bracket amounts, the total and the
      // average age. The labels below allow for five amounts, "not due" and four brackets.
      auto& line = rows.emplace_back(Cells{c["client"]});
      line.insert(line.end(), c["cells"].begin(), c["cells"].end());
      line.push_back(c["total"]);
      line.push_back(c["avgAge"]);
    }
    Cells foot{"total"};
    // The foot is laid out like a customer's line, with the bracket totals in place of one
    // customer's amounts.
    foot.insert(foot.end(), answer["buckets"].begin(), answer["buckets"].end());
    foot.push_back(answer["total"]);
    foot.push_back(answer["avgAge"]);
    out << jsonCsv({"customer", "not due", "bracket 1", "bracket 2", "bracket 3", "bracket 4", "total", "average age"}, rows, foot);
  } else {
    out << answer.dump() << '\n';
  }
  return kOk;
}

}  // namespace

// The loan pages' computations, by the same engine calls: the engine's JSON
// answer (or a schedule as CSV). A request the engine refuses is its
// EngineError: the French sentence, status 1.
int financeCommand(Args args, std::istream& in, std::ostream& out, std::ostream& err) {
  // Adds the loan usage text to the reason; moneyCommand has its own version for its subcommands.
  auto usage = [&](const std::string& why) {
    err << "orvane-cli finance: " << why << '\n' << kUsage;
    return kBadUsage;
  };
  if (args.empty()) return usage("give a subcommand: schedule, payment, capacity, apr, npv, irr, depreciation, late-penalty or aging");
  const std::string sub = args[0];
  const Args rest = args.subspan(1);
  // Tested before the request is built: those subcommands parse their own options and are the ones
  // that may read standard input.
  if (moneyUsages().count(sub)) return moneyCommand(sub, rest, in, out, err);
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
    // payment accepts all of schedule's options so that one it cannot honour, such as --per-year
    // 4, gets the explanation below instead of "unknown option".
    const Parsed parsed = parseOptions(rest, {"capital", "rate", "periods", "per-year", "mode", "deferred", "insurance", "insurance-base", "format"});
    if (!parsed.problem.empty()) return usage(parsed.problem);
    if (!require(parsed, {"capital", "rate", "periods"})) return usage(problem);
    // The chain stops at the first bad number, so problem describes that one.
    const bool numbers = addNumber(request, parsed, "capital", "capital", problem) && addNumber(request, parsed, "rate", "taux", problem) &&
                         addNumber(request, parsed, "periods", "periodes", problem) && addNumber(request, parsed, "per-year", "parAn", problem) &&
                         addNumber(request, parsed, "deferred", "differe", problem) && addNumber(request, parsed, "insurance", "assurance", problem);
    if (!numbers) return usage(problem);
    // The mode and the insurance base are passed on as typed, without a check against the choices
    // in the usage text.
    if (parsed.options.count("mode")) request["mode"] = parsed.options.at("mode");
    if (parsed.options.count("insurance-base")) request["baseAssurance"] = parsed.options.at("insurance-base");
    const std::string format = parsed.options.count("format") ? parsed.options.at("format") : "json";
    if (format != "json" && format != "csv") return usage("--format is json or csv, not '" + format + "'");
    if (sub == "payment") {
      // Absent options read as what payment stands for: twelve periods a year, constant payments
      // and no deferral. Only an explicit departure from these is refused.
      if (request.value("parAn", 12.0) != 12 || request.value("mode", std::string("annuite")) != "annuite" || request.value("differe", 0.0) != 0)
        return usage("payment is a monthly constant-payment loan without deferral: use schedule for the others");
      if (format != "json") return usage("payment writes JSON only");
      // The payment engine takes years, so 240 monthly periods become 20 and 18 become 1.5. It
      // gets a request of its own, with the insurance at 0 when not given.
      nlohmann::json payment{{"capital", request["capital"]}, {"taux", request["taux"]}, {"annees", request["periodes"].get<double>() / 12},
                             {"assurance", request.value("assurance", 0.0)}};
      out << finance::paymentJson(payment.dump()) << '\n';
      return kOk;
    }
    // The JSON answer is printed as received and parsed only when a CSV has to be built from it.
    const std::string answer = finance::scheduleJson(request.dump());
    if (format == "csv") out << scheduleCsv(nlohmann::json::parse(answer));
    else out << answer << '\n';
    return kOk;
  }
  if (sub == "capacity") {
    const Parsed parsed = parseOptions(rest, {"income", "charges", "ratio", "rate", "years", "insurance", "deposit"});
    if (!parsed.problem.empty()) return usage(parsed.problem);
    if (!require(parsed, {"income", "ratio", "rate", "years"})) return usage(problem);
    // Pairs each option with its engine field. A std::map runs in alphabetical order, so of two
    // bad numbers the one reported is the first by name (charges before income), whatever their
    // order on the command line.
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
    // The same pairing for apr. The optional fees and the balloon stay out of the request when not
    // given.
    for (const auto& [option, field] : std::map<std::string, const char*>{{"capital", "capital"}, {"rate", "taux"}, {"periods", "periodes"}, {"per-year", "parAn"},
                                                                          {"upfront", "fraisInitiaux"}, {"per-period", "fraisPeriodiques"}, {"balloon", "residuel"}})
      if (!addNumber(request, parsed, option, field, problem)) return usage(problem);
    out << finance::aprJson(request.dump()) << '\n';
    return kOk;
  }
  // Reached only when no branch above matched, as each of them returns.
  return usage("unknown subcommand '" + sub + "'");
}

}  // namespace orvane::cli
