/*
 * Appraises a series of periodic cash flows and projects savings with compound interest, each with
 * its own JSON call. appraise gathers net present value, internal rates of return, profitability
 * and payback. It picks the root search by counting sign changes: singleIrr for exactly one,
 * allIrr's scan of a fixed rate range otherwise. Rates are fractions inside these functions and
 * percentages in the requests, except in compound, which converts its own.
 */
#include "orvane/finance/investment.h"

#include <algorithm>
#include <cmath>

#include "request_fields.h"

namespace orvane::finance {

// The first flow is not discounted, so -100 then 110 at 0.1 gives 0. The rate must stay above -1,
// where the divisor reaches zero.
double npv(const std::vector<double>& flows, double rate) {
  double sum = 0;
  for (size_t k = 0; k < flows.size(); ++k) sum += flows[k] / std::pow(1 + rate, static_cast<double>(k));
  return sum;
}

// Zero flows are skipped, not treated as a sign: -100, 0, 50, -10 counts two changes.
int signChanges(const std::vector<double>& flows) {
  int changes = 0;
  double previous = 0;
  for (const double flow : flows) {
    if (flow == 0) continue;
    if (previous != 0 && (flow > 0) != (previous > 0)) ++changes;
    previous = flow;
  }
  return changes;
}

namespace {

// Bisection on [low, high] where f(low) and f(high) have opposite signs:
// at most 200 halvings, until the width is at most 1e-13.
template <class F>
double bisect(F f, double low, double high) {
  double fLow = f(low);
  for (int i = 0; i < 200 && high - low > 1e-13; ++i) {
    const double middle = (low + high) / 2;
    const double fMiddle = f(middle);
    if (fMiddle == 0) return middle;
    // The half kept is the one whose ends still differ in sign. Tracking the low end's value is
    // enough, since the high end then has the other sign.
    if ((fMiddle < 0) == (fLow < 0)) {
      low = middle;
      fLow = fMiddle;
    } else {
      high = middle;
    }
  }
  return (low + high) / 2;
}

}  // namespace

// Looks for roots between neighbouring points of an even grid. Two roots inside one step leave the
// sign unchanged and are not reported, so steps sets how close roots can be and still be told
// apart.
std::vector<double> allIrr(const std::vector<double>& flows, int steps) {
  std::vector<double> roots;
  if (steps < 1) return roots;
  const auto f = [&](double rate) { return npv(flows, rate); };
  const double width = (kIrrScanHigh - kIrrScanLow) / steps;
  double previousRate = kIrrScanLow;
  double previous = f(previousRate);
  if (previous == 0) roots.push_back(previousRate);
  for (int i = 1; i <= steps; ++i) {
    // Computed from the index rather than by adding width each time, which would accumulate
    // rounding error.
    const double rate = kIrrScanLow + width * i;
    const double value = f(rate);
    // A root exactly on a grid point is recorded here once; the next step sees previous == 0 and
    // does not bracket it again. An infinite previous value is no usable bracket either.
    if (value == 0) roots.push_back(rate);
    else if (std::isfinite(previous) && previous != 0 && previous * value < 0) roots.push_back(bisect(f, previousRate, rate));
    previousRate = rate;
    previous = value;
  }
  std::sort(roots.begin(), roots.end());
  return roots;
}

// By Descartes' rule of signs, one sign change means exactly one positive x, hence one rate above
// -100 %. Other counts return nothing.
std::optional<double> singleIrr(const std::vector<double>& flows) {
  if (signChanges(flows) != 1) return std::nullopt;
  // P(x) = Σ flow k × x^k with x = 1 ÷ (1 + rate) ∈ (0, +∞): its sign near 0
  // is the first non-zero flow's, far away the last one's. Bracket the root
  // by doubling or halving x from 1, then bisect on log x (the root may sit
  // near 0 for a huge rate or far out for a rate near −100 %).
  const auto p = [&](double logX) {
    const double x = std::exp(logX);
    double sum = 0;
    // Horner's scheme from the last flow down. The decrement inside the condition lets the
    // unsigned index reach 0 without wrapping.
    for (size_t k = flows.size(); k-- > 0;) sum = sum * x + flows[k];
    return sum;
  };
  // Dereferencing is sound because one sign change implies a non-zero flow.
  const double nearZeroSign = *std::find_if(flows.begin(), flows.end(), [](double v) { return v != 0; }) > 0 ? 1 : -1;
  // log x = 0 means x = 1, a zero rate, so this is the plain sum of the flows.
  const double atOne = p(0);
  if (atOne == 0) return 0.0;
  double low = 0, high = 0;
  // If the sum has the first flow's sign, the crossing is still ahead and the rate is negative:
  // -100, 50 sums to -50, the root is x = 2 and the rate -50 %. For -100, 110 the root lies below
  // 1 and the rate is positive.
  const bool rootBeyondOne = (atOne > 0) == (nearZeroSign > 0);
  const double stepLog = std::log(2.0) * (rootBeyondOne ? 1 : -1);
  // x from 2^−60 to 2^60: rates from about −100 % + 1e-18 to 1e18.
  int i = 1;
  for (; i <= 60; ++i) {
    const double value = p(stepLog * i);
    if (value == 0) return 1 / std::exp(stepLog * i) - 1;
    if ((value > 0) != (atOne > 0)) break;
  }
  if (i > 60) return std::nullopt;
  // The sign flipped between the last two steps, so they enclose the root. When halving, stepLog
  // is negative and the ends come out reversed, hence the swap.
  low = stepLog * (i - 1);
  high = stepLog * i;
  if (low > high) std::swap(low, high);
  return 1 / std::exp(bisect(p, low, high)) - 1;
}

// Time at which the cumulated flows first climb from below zero to zero or more, with the crossing
// period shared out in proportion. For -100, 60, 80 at rate 0, the total is -40 after period 1, so
// the result is 1 + 40/80 = 1.5. Empty when the total never climbs back, or never was negative.
std::optional<double> payback(const std::vector<double>& flows, double rate) {
  double cumulative = 0;
  for (size_t k = 0; k < flows.size(); ++k) {
    const double discounted = flows[k] / std::pow(1 + rate, static_cast<double>(k));
    const double previous = cumulative;
    cumulative += discounted;
    if (k > 0 && previous < 0 && cumulative >= 0 && discounted != 0) return static_cast<double>(k) - 1 + (-previous / discounted);
  }
  return std::nullopt;
}

Appraisal appraise(const std::vector<double>& flows, double rate) {
  Appraisal a;
  a.npv = npv(flows, rate);
  a.changes = signChanges(flows);
  if (a.changes == 1) {
    // Tells the reader that the search was not confined to allIrr's scan range.
    a.wholeRange = true;
    if (const auto root = singleIrr(flows)) a.roots = {*root};
  } else {
    a.roots = allIrr(flows);
  }
  // A single rate is given just when it is unambiguous; several roots, or none, leave it empty.
  if (a.roots.size() == 1) a.irr = a.roots[0];
  for (size_t k = 0; k < flows.size(); ++k) {
    const double discounted = flows[k] / std::pow(1 + rate, static_cast<double>(k));
    // A positive flow at time 0 is left out of the inflows, whereas outflows count from time 0 and
    // are stored as a positive amount.
    if (k > 0 && flows[k] > 0) a.pvIn += discounted;
    if (flows[k] < 0) a.pvOut -= discounted;
  }
  if (a.pvOut != 0) a.profitability = a.pvIn / a.pvOut;
  a.paybackSimple = payback(flows, 0);
  a.paybackDiscounted = payback(flows, rate);
  return a;
}

std::string appraisalJson(std::string_view text) {
  const auto request = request::parse(text);
  std::vector<double> flows;
  for (const auto& flow : request::array(request, "flux", kAppraisalMaxFlows)) {
    if (!flow.is_number() || !std::isfinite(flow.get<double>()) || std::fabs(flow.get<double>()) > kAppraisalMaxAmount) request::unreadable();
    flows.push_back(flow.get<double>());
  }
  if (flows.size() < 2) request::unreadable();
  const double rate = request::number(request, "taux", -100, kAppraisalMaxRatePercent) / 100;
  // The range above admits -100 itself, which would make 1 + rate zero.
  if (rate <= -1) request::unreadable();
  const Appraisal a = appraise(flows, rate);
  nlohmann::json rows = nlohmann::json::array();
  double cumulative = 0, discountedCumulative = 0;
  for (size_t k = 0; k < flows.size(); ++k) {
    const double factor = 1 / std::pow(1 + rate, static_cast<double>(k));
    cumulative += flows[k];
    discountedCumulative += flows[k] * factor;
    // Positional row: period, flow, discount factor, discounted flow, then the plain and
    // discounted running totals.
    rows.push_back({k, flows[k], factor, flows[k] * factor, cumulative, discountedCumulative});
  }
  // "residual" is the net present value at the rate found, near zero when the root is accurate,
  // and null without a rate.
  nlohmann::json answer{{"npv", a.npv},
                        {"changes", a.changes},
                        {"roots", a.roots},
                        {"wholeRange", a.wholeRange},
                        {"irr", request::maybe(a.irr)},
                        {"residual", a.irr ? nlohmann::json(npv(flows, *a.irr)) : nlohmann::json()},
                        {"profitability", request::maybe(a.profitability)},
                        {"paybackSimple", request::maybe(a.paybackSimple)},
                        {"paybackDiscounted", request::maybe(a.paybackDiscounted)},
                        {"pvIn", a.pvIn},
                        {"pvOut", a.pvOut},
                        {"sum", cumulative},
                        {"rows", rows}};
  return answer.dump();
}

// Deposits arrive at the end of each month, so the last one earns nothing. The totals come from
// closed formulas, the lines from a month-by-month run.
CompoundGrowth compound(double capital, double deposit, double annualRatePercent, double years) {
  CompoundGrowth g;
  g.months = static_cast<int>(std::lround(years * 12));
  g.monthlyRate = annualRatePercent / 100 / 12;
  g.growth = std::pow(1 + g.monthlyRate, g.months);
  g.fromCapital = capital * g.growth;
  // The formula would be 0 / 0 at a zero rate. Otherwise 100 a month for 12 months at 1 % gives
  // 100 × 0.126825 / 0.01, about 1268.25.
  g.fromDeposits = g.monthlyRate == 0 ? deposit * g.months : deposit * (g.growth - 1) / g.monthlyRate;
  g.final = g.fromCapital + g.fromDeposits;
  g.contributed = capital + deposit * g.months;
  g.interest = g.final - g.contributed;
  double balance = capital;
  for (int month = 1; month <= g.months; ++month) {
    balance = balance * (1 + g.monthlyRate) + deposit;
    // One line per full year plus the final month: 30 months give lines at 12, 24 and 30.
    if (month % 12 == 0 || month == g.months) {
      const double paid = capital + deposit * month;
      g.lines.push_back({month, paid, balance - paid, balance});
    }
  }
  return g;
}

std::string compoundJson(std::string_view text) {
  const auto request = request::parse(text);
  const double capital = request::number(request, "capital", -kAppraisalMaxAmount, kAppraisalMaxAmount);
  const double deposit = request::number(request, "versement", -kAppraisalMaxAmount, kAppraisalMaxAmount);
  const double rate = request::number(request, "taux", -100, 1000);
  // The shortest duration, 1/24 of a year, is half a month and rounds to one, so there is at least
  // one line.
  const double years = request::number(request, "annees", 1.0 / 24, 200);
  const CompoundGrowth g = compound(capital, deposit, rate, years);
  nlohmann::json lines = nlohmann::json::array();
  for (const auto& line : g.lines) lines.push_back({line.month, line.paid, line.interest, line.balance});
  nlohmann::json answer{{"months", g.months},           {"monthlyRate", g.monthlyRate}, {"growth", g.growth},
                        {"fromCapital", g.fromCapital}, {"fromDeposits", g.fromDeposits}, {"final", g.final},
                        {"contributed", g.contributed}, {"interest", g.interest},         {"lines", lines}};
  return answer.dump();
}

}  // namespace orvane::finance
