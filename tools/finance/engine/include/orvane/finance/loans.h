// Loans and the cost of credit: one schedule engine for every loan page, the
// rate solver behind the effective annual rate, and the inversion that gives
// a borrowing capacity. Computation in full precision; amounts are rounded to
// the cent only where a real payment is fixed (the schedule's rows).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::finance {

// Limits of a loan request (listed in the domain's README).
inline constexpr double kLoanMaxCapital = 1e12;  // mille milliards
inline constexpr double kLoanMaxRate = 100;      // % a year
inline constexpr double kLoanMaxInsurance = 20;  // % a year
inline constexpr int kLoanMaxPeriods = 12000;    // 1,000 years of monthly payments

enum class LoanMode { annuity, constantPrincipal, interestOnly };  // "annuite", "capital", "infine"
enum class InsuranceBase { initial, remaining };                    // "initial", "restant"

// capital × rate ÷ (1 − (1 + rate)^−periods); capital ÷ periods at a rate of
// 0; 0 for no period.
double levelPayment(double capital, double periodicRate, double periods);

struct LoanRequest {
  double capital = 0;
  double annualRatePercent = 0;
  int periods = 0;
  int perYear = 12;
  LoanMode mode = LoanMode::annuity;
  double deferred = 0;  // principal payments deferred (its whole part counts)
  double insurancePercent = 0;
  InsuranceBase insuranceBase = InsuranceBase::initial;
};

struct ScheduleRow {
  int k = 0;
  double interest = 0, principal = 0, insurance = 0, due = 0, total = 0, rest = 0;
};

struct ScheduleTotals {
  double interest = 0, principal = 0, insurance = 0, due = 0, total = 0;
};

struct ScheduleChecks {
  bool closesAtZero = false, principalMatches = false, interestMatches = false;
  double lastGap = 0;
};

struct Schedule {
  std::vector<ScheduleRow> rows;
  ScheduleTotals totals;
  double nominal = 0;      // the constant payment collected (annuity mode), else 0
  double theoretical = 0;  // levelPayment before rounding (annuity mode), else 0
  double rate = 0;         // periodic rate
  int deferred = 0;        // deferred periods applied
  ScheduleChecks checks;
  bool passed() const { return checks.closesAtZero && checks.principalMatches && checks.interestMatches; }
};

// Throws EngineError (kLoanMessages) for a request out of bounds.
Schedule buildSchedule(const LoanRequest& request);

struct YearGroup {
  int year = 0, count = 0;
  double interest = 0, principal = 0, insurance = 0, due = 0, total = 0, rest = 0;
};
std::vector<YearGroup> groupByYear(const std::vector<ScheduleRow>& rows, int perYear);

// Σ F_k ÷ (1 + rate)^k.
double npvFlows(const std::vector<double>& flows, double rate);

struct RateSolution {
  double rate = 0;
  int iterations = 0;
  double residual = 0;  // npvFlows at rate
  bool bisection = false;
};
// The periodic rate cancelling the flows: Newton-Raphson from the guess (80
// iterations), then bisection on [−0.9, 10] when Newton stops or does not
// converge; nothing when the bisection brackets no root.
std::optional<RateSolution> solveRate(const std::vector<double>& flows, double guess = 0.01);

struct EffectiveRates {
  double i = 0;  // nominal periodic rate
  double payment = 0, perPeriodPayment = 0, totalPaid = 0, totalCost = 0;
  std::vector<double> flows;
  std::optional<RateSolution> sol;
  std::optional<double> actuarial, proportional;  // annual rates as fractions
};
EffectiveRates effectiveRates(double capital, double annualRatePercent, int periods, int perYear, double upfront = 0,
                              double perPeriod = 0, double balloon = 0);

struct Capacity {
  double maxPayment = 0;  // income × ratio − charges
  bool possible = false;  // maxPayment > 0
  int months = 0;
  double i = 0, k = 0, insuranceRate = 0;  // monthly rates and annuity coefficient
  double capital = 0, insurance = 0, creditPayment = 0, creditCost = 0, budget = 0;
};
Capacity borrowCapacity(double income, double charges, double ratioPercent, double annualRatePercent, double years,
                        double insurancePercent, double deposit);

// The coarse calls of the pages and the command line, JSON in and out
// (numbers as JavaScript writes them). Requests:
//   schedule: { capital, taux, periodes, parAn, mode, differe, assurance, baseAssurance }
//     → { rows: [[k, interest, principal, insurance, due, total, rest]…], totals, nominal,
//         theoretical, rate, deferred, checks, years: [{ year, count, … }] }
//   payment: { capital, taux, annees, assurance } → the monthly loan's figures and yearly lines
//   capacity: { revenu, charges, ratio, taux, annees, assurance, apport }
//   apr: { capital, taux, periodes, parAn, fraisInitiaux, fraisPeriodiques, residuel }
// A request of another shape throws loanRequestUnreadable; bounds throw
// their own codes.
std::string scheduleJson(std::string_view request);
std::string paymentJson(std::string_view request);
std::string capacityJson(std::string_view request);
std::string aprJson(std::string_view request);

}  // namespace orvane::finance
