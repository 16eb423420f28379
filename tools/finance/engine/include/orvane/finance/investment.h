// Investment appraisal and compound growth: the net present value of a list
// of flows by period, every internal rate of return, the paybacks, and the
// final value of savings with monthly deposits. Computation in full
// precision; the pages round for display.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::finance {

// Limits of a request (a request beyond them is a fault: the pages check first).
inline constexpr size_t kAppraisalMaxFlows = 1000;
inline constexpr double kAppraisalMaxAmount = 1e12;
inline constexpr double kAppraisalMaxRatePercent = 1e6;

// The interval scanned for the rates of a flow list that changes sign more than once.
inline constexpr double kIrrScanLow = -0.9;
inline constexpr double kIrrScanHigh = 10;

// Σ flow k ÷ (1 + rate)^k, rate as a fraction.
double npv(const std::vector<double>& flows, double rate);

// The number of sign changes, zeros ignored.
int signChanges(const std::vector<double>& flows);

// Every root of the net present value on [−90 %, +1 000 %]: a scan in `steps`
// equal steps, each bracket refined by bisection; increasing order.
std::vector<double> allIrr(const std::vector<double>& flows, int steps = 2000);

// The single rate of a list that changes sign once, anywhere on (−100 %, +∞):
// by Descartes' rule the polynomial in 1 ÷ (1 + rate) has exactly one
// positive root. Nothing for a list with another number of sign changes.
std::optional<double> singleIrr(const std::vector<double>& flows);

// The period (interpolated inside it) at which the cumulated flows discounted
// at `rate` first pass from negative to zero or above; nothing when never.
std::optional<double> payback(const std::vector<double>& flows, double rate);

struct Appraisal {
  double npv = 0;
  int changes = 0;
  std::vector<double> roots;
  bool wholeRange = false;             // one sign change: the root was sought on the whole open range
  std::optional<double> irr;           // the root when there is exactly one
  std::optional<double> profitability; // pvIn ÷ pvOut, nothing when pvOut is 0
  std::optional<double> paybackSimple, paybackDiscounted;
  double pvIn = 0, pvOut = 0;
};

Appraisal appraise(const std::vector<double>& flows, double rate);

// The page's call. Request: { "flux": [f0, f1, …], "taux": percent }.
// Answer: the appraisal (rates as fractions, absent values null), the
// residual net present value at the unique rate, and the table's rows
// [k, flow, factor, discounted, cumulative, discounted cumulative].
std::string appraisalJson(std::string_view request);

struct CompoundGrowth {
  int months = 0;
  double monthlyRate = 0, growth = 0;
  double fromCapital = 0, fromDeposits = 0, final = 0, contributed = 0, interest = 0;
  struct Line { int month; double paid, interest, balance; };
  std::vector<Line> lines;  // every 12 months and after the last month, computed month by month
};

// Savings of `capital` with `deposit` paid at the end of each month, compounded monthly.
CompoundGrowth compound(double capital, double deposit, double annualRatePercent, double years);

// Request: { "capital", "versement", "taux" (percent a year), "annees" }.
std::string compoundJson(std::string_view request);

}  // namespace orvane::finance
