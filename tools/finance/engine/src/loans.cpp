/*
 * Computes loan schedules, payments, borrowing capacity and effective rates, and serves each
 * through a JSON call. Requests are read by strict field helpers, computed by functions that pass
 * through checkLoan before the main work, and written with JsonWriter. paymentJson reuses
 * buildSchedule, so its rounded payment and interest match the schedule's. Effective rates turn
 * the loan into a list of flows and solve for the rate that brings their present value to zero, by
 * Newton's method first and bisection if that gives up.
 */
#include "orvane/finance/loans.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "orvane/common/js_number.h"
#include "orvane/common/messages.h"
#include "orvane/finance/messages.h"
#include "orvane/finance/money.h"

namespace orvane::finance {

// Level payment, unrounded: 1000 at 0.1 over 2 periods gives 100 / (1 - 1/1.21), about 576.19. A
// zero rate would make this 0 / 0, so the capital is then shared evenly.
double levelPayment(double capital, double periodicRate, double periods) {
  if (periods <= 0) return 0;
  if (periodicRate == 0) return capital / periods;
  return capital * periodicRate / (1 - std::pow(1 + periodicRate, -periods));
}

namespace {

// Throws on the first value out of range. The comparisons on doubles are negated so that NaN is
// refused as well. A capital of 0 is refused, a rate of 0 is accepted.
void checkLoan(double capital, double ratePercent, int periods, double insurancePercent) {
  if (!(capital > 0 && capital <= kLoanMaxCapital)) throw tableError(kLoanMessages, "loanCapitalOutOfRange");
  if (!(ratePercent >= 0 && ratePercent <= kLoanMaxRate)) throw tableError(kLoanMessages, "loanRateOutOfRange", {{"max", static_cast<int>(kLoanMaxRate)}});
  if (periods < 1 || periods > kLoanMaxPeriods) throw tableError(kLoanMessages, "loanPeriodsOutOfRange", {{"max", kLoanMaxPeriods}});
  if (!(insurancePercent >= 0 && insurancePercent <= kLoanMaxInsurance))
    throw tableError(kLoanMessages, "loanInsuranceOutOfRange", {{"max", static_cast<int>(kLoanMaxInsurance)}});
}

}  // namespace

// Rounds each row to the cent as it goes, so the figures shown add up, and lets the last row
// settle the difference. For 1000 at 10 % over 2 yearly periods, nominal is 576.19: the first row
// pays 100 of interest and 476.19 of principal, the second 52.38 and the 523.81 left.
Schedule buildSchedule(const LoanRequest& q) {
  checkLoan(q.capital, q.annualRatePercent, q.periods, q.insurancePercent);
  if (q.perYear != 12 && q.perYear != 4 && q.perYear != 2 && q.perYear != 1) throw tableError(kLoanMessages, "loanRequestUnreadable");
  Schedule s;
  const int n = q.periods;
  const double i = q.annualRatePercent / 100 / q.perYear;
  const double insuranceRate = q.insurancePercent / 100 / q.perYear;
  // A non-finite deferral counts as none, which also keeps the clamp and the cast below well
  // defined.
  const double wanted = std::isfinite(q.deferred) ? std::trunc(q.deferred) : 0;
  // At most n - 1, so at least one period amortises and the divisions by amortising cannot hit
  // zero.
  const int deferred = static_cast<int>(std::clamp(wanted, 0.0, static_cast<double>(n - 1)));
  const int amortising = n - deferred;
  s.rate = i;
  s.deferred = deferred;
  double flat = 0;
  // The interest-only mode sets neither nominal nor flat; its principal falls entirely on the last
  // row.
  if (q.mode == LoanMode::annuity) {
    s.theoretical = levelPayment(q.capital, i, amortising);
    s.nominal = cents(s.theoretical);
  } else if (q.mode == LoanMode::constantPrincipal) {
    flat = cents(q.capital / amortising);
  }
  s.rows.reserve(static_cast<size_t>(n));
  double balance = q.capital;
  for (int k = 1; k <= n; ++k) {
    const bool last = k == n;
    ScheduleRow row;
    row.k = k;
    row.interest = cents(balance * i);
    double principal = 0;
    // Tested first, so the last row repays the whole balance in each mode. Earlier rows pay
    // nothing while deferred or interest-only, and otherwise never more than what is owed.
    if (last) principal = balance;
    else if (k <= deferred || q.mode == LoanMode::interestOnly) principal = 0;
    else if (q.mode == LoanMode::constantPrincipal) principal = std::min(flat, balance);
    else principal = std::min(cents(s.nominal - row.interest), balance);
    row.principal = std::max(principal, 0.0);
    // On the remaining-balance base, insurance is charged on the balance before this row's
    // repayment, like the interest. Both must therefore be computed before balance is reduced.
    row.insurance = cents((q.insuranceBase == InsuranceBase::initial ? q.capital : balance) * insuranceRate);
    row.due = cents(row.interest + row.principal);
    balance = cents(balance - row.principal);
    row.rest = balance;
    row.total = cents(row.due + row.insurance);
    s.rows.push_back(row);
  }
  ScheduleTotals& t = s.totals;
  for (const ScheduleRow& row : s.rows) {
    t.interest += row.interest;
    t.principal += row.principal;
    t.insurance += row.insurance;
    t.due += row.due;
    t.total += row.total;
  }
  // Rounds away the binary drift of the sums. The values go in by position, in the order
  // ScheduleTotals declares them.
  t = {cents(t.interest), cents(t.principal), cents(t.insurance), cents(t.due), cents(t.total)};
  // Exact equality works here because the amounts have been rounded to the cent.
  s.checks.closesAtZero = !s.rows.empty() && s.rows.back().rest == 0;
  s.checks.principalMatches = t.principal == cents(q.capital);
  s.checks.interestMatches = t.interest == cents(t.due - q.capital);
  // How far the last payment departs from the one before it, the trace left by rounding or by a
  // final lump sum; 0 for a single row.
  s.checks.lastGap = s.rows.size() > 1 ? cents(s.rows.back().due - s.rows[s.rows.size() - 2].due) : 0;
  return s;
}

// Expects rows in ascending k, since a row is compared with the latest group alone. Years are
// counted from the start of the loan: with 12 a year, k = 12 falls in year 1 and k = 13 in year 2.
std::vector<YearGroup> groupByYear(const std::vector<ScheduleRow>& rows, int perYear) {
  std::vector<YearGroup> years;
  if (perYear < 1) return years;
  for (const ScheduleRow& row : rows) {
    const int year = (row.k - 1) / perYear + 1;
    if (years.empty() || years.back().year != year) years.push_back({.year = year});
    YearGroup& g = years.back();
    g.interest = cents(g.interest + row.interest);
    g.principal = cents(g.principal + row.principal);
    g.insurance = cents(g.insurance + row.insurance);
    g.due = cents(g.due + row.due);
    g.total = cents(g.total + row.total);
    // Overwritten by each row, so it ends as the balance after the group's last payment.
    g.rest = row.rest;
    ++g.count;
  }
  return years;
}

double npvFlows(const std::vector<double>& flows, double rate) {
  // The discount factor 1 ÷ (1 + rate)^k kept as a running product: one
  // division a flow instead of a power (the solver calls this hundreds of times).
  const double step = 1 / (1 + rate);
  double factor = 1, sum = 0;
  for (double flow : flows) {
    sum += flow * factor;
    factor *= step;
  }
  return sum;
}

namespace {

// Newton's iteration from r. An empty result means that it gave up, not that no rate exists.
std::optional<RateSolution> newton(const std::vector<double>& flows, double r) {
  for (int iteration = 1; iteration <= 80; ++iteration) {
    // The value and its derivative Σ −k F_k ÷ (1 + r)^(k + 1) in one pass.
    const double step = 1 / (1 + r);
    double factor = 1, value = 0, derivative = 0;
    for (size_t k = 0; k < flows.size(); ++k) {
      value += flows[k] * factor;
      // Advanced between the two sums on purpose: the derivative needs one more power of the
      // discount than the value.
      factor *= step;
      derivative -= static_cast<double>(k) * flows[k] * factor;
    }
    if (!std::isfinite(value) || !std::isfinite(derivative) || derivative == 0) return std::nullopt;
    const double next = r - value / derivative;
    // A step to -100 % or below leaves the domain where discounting makes sense, so the attempt
    // ends there.
    if (!std::isfinite(next) || next <= -0.999999) return std::nullopt;
    if (std::fabs(next - r) < 1e-12) return RateSolution{next, iteration, npvFlows(flows, next), false};
    r = next;
  }
  return std::nullopt;  // not converged: the bisection decides
}

// Searches between -90 % and 1000 % a period. Without opposite signs at the two ends nothing is
// enclosed, and the result is empty.
std::optional<RateSolution> bisection(const std::vector<double>& flows) {
  double low = -0.9, high = 10;
  double lowValue = npvFlows(flows, low);
  const double highValue = npvFlows(flows, high);
  if (!std::isfinite(lowValue) || !std::isfinite(highValue)) return std::nullopt;
  if ((lowValue > 0 && highValue > 0) || (lowValue < 0 && highValue < 0)) return std::nullopt;
  double middle = (low + high) / 2;
  for (int iteration = 1; iteration <= 300; ++iteration) {
    middle = (low + high) / 2;
    const double value = npvFlows(flows, middle);
    if (std::fabs(value) < 1e-10 || high - low < 1e-14) return RateSolution{middle, iteration, value, true};
    // The root lies in the half whose ends differ in sign. lowValue follows low; the value at high
    // is not needed again.
    if ((lowValue < 0) != (value < 0)) {
      high = middle;
    } else {
      low = middle;
      lowValue = value;
    }
  }
  return RateSolution{middle, 300, npvFlows(flows, middle), true};
}

}  // namespace

// The guess affects Newton's method alone. The last field of the result records which method
// answered.
std::optional<RateSolution> solveRate(const std::vector<double>& flows, double guess) {
  if (auto found = newton(flows, guess)) return found;
  return bisection(flows);
}

// Flows are seen from the borrower's side: money received is positive, payments are negative. The
// rate found is per payment period.
EffectiveRates effectiveRates(double capital, double annualRatePercent, int periods, int perYear, double upfront,
                              double perPeriod, double balloon) {
  // Insurance plays no part in this computation, hence the 0.
  checkLoan(capital, annualRatePercent, periods, 0);
  if (perYear < 1 || perYear > 12) throw tableError(kLoanMessages, "loanRequestUnreadable");
  for (double fee : {upfront, perPeriod, balloon})
    if (!(fee >= 0 && fee <= kLoanMaxCapital)) throw tableError(kLoanMessages, "loanFeesOutOfRange");
  EffectiveRates e;
  e.i = annualRatePercent / 100 / perYear;
  double sinking = 0;
  // The part of each instalment that the balloon makes unnecessary. For 1000 at 10 % over 2
  // periods with a balloon of 200, it is 20 / 0.21 = 95.24, so the payment falls from 576.19 to
  // 480.95 and 200 is still owed at the end.
  if (balloon > 0) sinking = e.i == 0 ? balloon / periods : balloon * e.i / (std::pow(1 + e.i, periods) - 1);
  e.payment = levelPayment(capital, e.i, periods) - sinking;
  e.perPeriodPayment = e.payment + perPeriod;
  // One entry more than the periods: index 0 is the net amount received, and the last entry holds
  // both a payment and the balloon.
  e.flows.assign(static_cast<size_t>(periods) + 1, -e.perPeriodPayment);
  e.flows[0] = capital - upfront;
  e.flows.back() -= balloon;
  // Without fees the loan's own periodic rate is already the solution, which makes it a close
  // starting point.
  e.sol = solveRate(e.flows, e.i == 0 ? 0.005 : e.i);
  if (e.sol) {
    // The first compounds, the second multiplies: 0.01 a month gives about 12.68 % and 12 %.
    e.actuarial = std::pow(1 + e.sol->rate, perYear) - 1;
    e.proportional = e.sol->rate * perYear;
  }
  e.totalPaid = e.payment * periods + perPeriod * periods + balloon;
  e.totalCost = e.totalPaid + upfront - capital;
  return e;
}

Capacity borrowCapacity(double income, double charges, double ratioPercent, double annualRatePercent, double years,
                        double insurancePercent, double deposit) {
  Capacity c;
  // An income of 3000, a ratio of 35 and charges of 250 leave 800 a month.
  c.maxPayment = income * ratioPercent / 100 - charges;
  c.months = static_cast<int>(jsRound(years * 12));
  // The capital is the unknown here, so 1 stands in to have the other limits checked.
  checkLoan(1, annualRatePercent, c.months, insurancePercent);
  c.possible = c.maxPayment > 0;
  // Nothing can be borrowed: the remaining fields keep their initial values, and the deposit is
  // not added to the budget.
  if (!c.possible) return c;
  c.i = annualRatePercent / 100 / 12;
  // Payment per unit of capital, the same formula as levelPayment with a capital of 1.
  c.k = c.i == 0 ? 1.0 / c.months : c.i / (1 - std::pow(1 + c.i, -c.months));
  c.insuranceRate = insurancePercent / 100 / 12;
  // Insurance on the initial capital makes the payment C × k + C × a.
  c.capital = c.maxPayment / (c.k + c.insuranceRate);
  c.insurance = c.capital * c.insuranceRate;
  c.creditPayment = c.maxPayment - c.insurance;
  // Interest is what the credit payments bring in beyond the capital; insurance over the whole
  // term is added to it.
  c.creditCost = c.creditPayment * c.months - c.capital + c.insurance * c.months;
  c.budget = c.capital + deposit;
  return c;
}

// ---- the JSON calls ------------------------------------------------------

namespace {

// A JSON object written field by field, numbers as JavaScript writes them.
class JsonWriter {
 public:
  // The comma goes before the bracket if one is due; first_ is then set so that the first item
  // inside gets none.
  JsonWriter& open(char bracket = '{') { separate(); text_ += bracket; first_ = true; return *this; }
  JsonWriter& close(char bracket = '}') { text_ += bracket; first_ = false; return *this; }
  // Setting first_ keeps a comma from slipping between the name and its value. Names are written
  // without escaping, so they must not contain quotes or backslashes.
  JsonWriter& key(std::string_view name) { separate(); text_ += '"'; text_ += name; text_ += "\":"; first_ = true; return *this; }
  JsonWriter& number(double value) { separate(); text_ += numberToString(value); return *this; }
  // An amount to the cent (the schedule's figures): the same text, written faster.
  JsonWriter& amount(double value) { separate(); text_ += amountToString(value); return *this; }
  // A value already written as JSON.
  JsonWriter& raw(std::string_view json) { separate(); text_ += json; return *this; }
  JsonWriter& boolean(bool value) { separate(); text_ += value ? "true" : "false"; return *this; }
  JsonWriter& text(std::string_view ascii) { separate(); text_ += '"'; text_ += ascii; text_ += '"'; return *this; }
  JsonWriter& field(std::string_view name, double value) { return key(name).number(value); }
  JsonWriter& null() { separate(); text_ += "null"; return *this; }
  // Moves the text out, so the writer is finished after this call.
  std::string take() { return std::move(text_); }

 private:
  void separate() {
    if (!first_) text_ += ',';
    first_ = false;
  }
  std::string text_;
  bool first_ = true;
};

nlohmann::json readRequest(std::string_view request) {
  // The last argument turns parse exceptions off. Malformed text yields a discarded value, which
  // is not an object and meets the same error as a wrong type.
  auto json = nlohmann::json::parse(request, nullptr, false);
  if (!json.is_object()) throw tableError(kLoanMessages, "loanRequestUnreadable");
  return json;
}

// The fallback covers an absent field alone. A field present with another type, null included, is
// an error even when a fallback exists.
double numberField(const nlohmann::json& request, const char* name, std::optional<double> fallback = std::nullopt) {
  const auto found = request.find(name);
  if (found != request.end() && found->is_number()) return found->get<double>();
  if (found == request.end() && fallback) return *fallback;
  throw tableError(kLoanMessages, "loanRequestUnreadable");
}

std::string textField(const nlohmann::json& request, const char* name, const char* fallback) {
  const auto found = request.find(name);
  if (found == request.end()) return fallback;
  if (!found->is_string()) throw tableError(kLoanMessages, "loanRequestUnreadable");
  return found->get<std::string>();
}

int countField(const nlohmann::json& request, const char* name, std::optional<double> fallback = std::nullopt) {
  const double value = numberField(request, name, fallback);
  // The bound comes before the cast, which would be undefined for a value too large for int.
  if (!(value >= 0 && value <= 1e9) || value != std::trunc(value)) throw tableError(kLoanMessages, "loanPeriodsOutOfRange", {{"max", kLoanMaxPeriods}});
  return static_cast<int>(value);
}

void writeSchedule(JsonWriter& out, const Schedule& s, int perYear) {
  out.key("rows").open('[');
  for (const ScheduleRow& r : s.rows) {
    // Positional row: number, interest, principal, insurance, due, total, balance left. Here total
    // precedes the balance.
    out.open('[').number(r.k).amount(r.interest).amount(r.principal).amount(r.insurance).amount(r.due).amount(r.total).amount(r.rest).close(']');
  }
  out.close(']');
  const ScheduleTotals& t = s.totals;
  out.key("totals").open().key("interest").amount(t.interest).key("principal").amount(t.principal).key("insurance").amount(t.insurance)
      .key("due").amount(t.due).key("total").amount(t.total).close();
  out.field("nominal", s.nominal).field("theoretical", s.theoretical).field("rate", s.rate).field("deferred", s.deferred);
  out.key("checks").open().key("closesAtZero").boolean(s.checks.closesAtZero).key("principalMatches").boolean(s.checks.principalMatches)
      .key("interestMatches").boolean(s.checks.interestMatches).field("lastGap", s.checks.lastGap).key("passed").boolean(s.passed()).close();
  out.key("years").open('[');
  for (const YearGroup& g : groupByYear(s.rows, perYear)) {
    out.open().field("year", g.year).field("count", g.count).key("interest").amount(g.interest).key("principal").amount(g.principal)
        .key("insurance").amount(g.insurance).key("due").amount(g.due).key("total").amount(g.total).key("rest").amount(g.rest).close();
  }
  out.close(']');
}

}  // namespace

// Absent fields fall back to a monthly annuity without deferral, insured on the initial capital at
// 0 %. Unknown words are refused.
static LoanRequest loanRequestOf(const nlohmann::json& json) {
  LoanRequest q;
  q.capital = numberField(json, "capital");
  q.annualRatePercent = numberField(json, "taux");
  q.periods = countField(json, "periodes");
  q.perYear = countField(json, "parAn", 12);
  const std::string mode = textField(json, "mode", "annuite");
  if (mode == "annuite") q.mode = LoanMode::annuity;
  else if (mode == "capital") q.mode = LoanMode::constantPrincipal;
  else if (mode == "infine") q.mode = LoanMode::interestOnly;
  else throw tableError(kLoanMessages, "loanRequestUnreadable");
  q.deferred = numberField(json, "differe", 0);
  q.insurancePercent = numberField(json, "assurance", 0);
  const std::string base = textField(json, "baseAssurance", "initial");
  if (base == "initial") q.insuranceBase = InsuranceBase::initial;
  else if (base == "restant") q.insuranceBase = InsuranceBase::remaining;
  else throw tableError(kLoanMessages, "loanRequestUnreadable");
  return q;
}

std::string scheduleJson(std::string_view request) {
  const LoanRequest q = loanRequestOf(readRequest(request));
  const Schedule s = buildSchedule(q);
  JsonWriter out;
  out.open();
  writeSchedule(out, s, q.perYear);
  out.close();
  return out.take();
}

std::string paymentJson(std::string_view request) {
  const auto json = readRequest(request);
  LoanRequest q;
  q.capital = numberField(json, "capital");
  q.annualRatePercent = numberField(json, "taux");
  const double years = numberField(json, "annees");
  const double insurancePercent = numberField(json, "assurance", 0);
  // Clamped to one past the limit, not to the limit, so that an excessive duration still fails
  // checkLoan while the cast stays in range.
  q.periods = static_cast<int>(std::clamp(jsRound(years * 12), 0.0, kLoanMaxPeriods + 1.0));
  checkLoan(q.capital, q.annualRatePercent, q.periods, insurancePercent);
  // The payment and the totals are the schedule's: the same answer as the schedule page's.
  const Schedule s = buildSchedule(q);
  const int months = q.periods;
  // Kept out of q and left unrounded, so the schedule's own insurance column does not supply these
  // totals.
  const double insurance = q.capital * insurancePercent / 100 / 12;
  JsonWriter out;
  out.open().field("months", months).field("rate", s.rate).field("payment", s.nominal).field("theoretical", s.theoretical)
      .field("factor", std::pow(1 + s.rate, -months)).field("insurance", insurance).field("allIn", s.nominal + insurance)
      .field("totalInterest", s.totals.interest).field("totalInsurance", insurance * months)
      .field("totalRepaid", s.totals.due + insurance * months).field("creditCost", s.totals.interest + insurance * months);
  // The yearly listing: month by month in full precision from the rounded payment.
  out.key("years").open('[');
  double balance = q.capital, yearInterest = 0, yearPrincipal = 0;
  for (int month = 1; month <= months; ++month) {
    const double interest = balance * s.rate;
    // Unlike buildSchedule, no last row settles the balance here, so rounding of the payment can
    // leave a small remainder at the end.
    const double principal = std::min(s.nominal - interest, balance);
    balance = std::max(0.0, balance - principal);
    yearInterest += interest;
    yearPrincipal += principal;
    if (month % 12 == 0 || month == months) {
      // Integer division gives the year number: months 1 to 12 give 1, month 13 gives 2.
      out.open('[').number((month + 11) / 12).number(yearInterest).number(yearPrincipal).number(balance).close(']');
      yearInterest = yearPrincipal = 0;
    }
  }
  out.close(']').close();
  return out.take();
}

std::string capacityJson(std::string_view request) {
  const auto json = readRequest(request);
  // Arguments go by position in borrowCapacity's order; income, ratio, rate and years have no
  // fallback and must be present.
  const Capacity c = borrowCapacity(numberField(json, "revenu"), numberField(json, "charges", 0), numberField(json, "ratio"),
                                    numberField(json, "taux"), numberField(json, "annees"), numberField(json, "assurance", 0),
                                    numberField(json, "apport", 0));
  JsonWriter out;
  out.open().field("maxPayment", c.maxPayment).key("possible").boolean(c.possible).field("months", c.months).field("i", c.i)
      .field("k", c.k).field("insuranceRate", c.insuranceRate).field("capital", c.capital).field("insurance", c.insurance)
      .field("creditPayment", c.creditPayment).field("creditCost", c.creditCost).field("budget", c.budget).close();
  return out.take();
}

std::string aprJson(std::string_view request) {
  const auto json = readRequest(request);
  const EffectiveRates e = effectiveRates(numberField(json, "capital"), numberField(json, "taux"), countField(json, "periodes"),
                                          countField(json, "parAn", 12), numberField(json, "fraisInitiaux", 0),
                                          numberField(json, "fraisPeriodiques", 0), numberField(json, "residuel", 0));
  JsonWriter out;
  out.open().field("i", e.i).field("payment", e.payment).field("perPeriodPayment", e.perPeriodPayment).field("totalPaid", e.totalPaid)
      .field("totalCost", e.totalCost);
  out.key("flows").open('[');
  // The flows between the first and the last are all the same payment: written once, repeated.
  const std::string repeated = e.flows.size() > 2 ? numberToString(e.flows[1]) : "";
  for (size_t k = 0; k < e.flows.size(); ++k) {
    // The first and last flows are written on their own, as they include the capital and the
    // balloon. With a single period there is no middle flow, and repeated goes unused.
    if (k > 0 && k + 1 < e.flows.size() && e.flows[k] == e.flows[1]) out.raw(repeated);
    else out.number(e.flows[k]);
  }
  out.close(']');
  out.key("sol");
  if (e.sol) {
    out.open().field("rate", e.sol->rate).field("iterations", e.sol->iterations).field("residual", e.sol->residual)
        .key("method").text(e.sol->bisection ? "dichotomie" : "Newton-Raphson").close();
    // Both rates are set together with sol, so they can be read here without a test.
    out.field("actuarial", *e.actuarial).field("proportional", *e.proportional);
  } else {
    // Writes the same three names as the other branch, with null, so the answer keeps its shape
    // when no rate is found.
    out.null().key("actuarial").null().key("proportional").null();
  }
  out.close();
  return out.take();
}

}  // namespace orvane::finance
