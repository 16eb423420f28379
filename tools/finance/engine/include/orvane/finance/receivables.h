// What customers owe and what waiting costs: late-payment penalties,
// discounting bills at a bank, the annual rate of an early-payment discount,
// the aged balance of receivables, and the payment days (balance-sheet ratio
// and count-back). No legal rate, fee or provision rate is written here:
// every one of them is typed by the user.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::finance {

inline constexpr double kReceivablesMaxAmount = 1e12;
inline constexpr size_t kReceivablesMaxRows = 100000;
inline constexpr double kReceivablesMaxDays = 36500;

struct LateInvoice {
  double amount = 0;
  int64_t due = 0, asOf = 0;  // days since 1970-01-01
  int64_t days = 0;           // days late
  double penalty = 0, fee = 0, total = 0, dailyCost = 0;
};

// The penalty of one invoice: days late counted from the day after the due
// date (or from the due date itself), penalty and fee to the cent, and what
// one more day would add (0 for an invoice not yet due).
LateInvoice lateInvoice(double amount, int64_t due, int64_t asOf, double ratePercent, double base = 365, double flatFee = 0, bool nextDay = true);

struct DiscountedBill {
  double nominal = 0, days = 0, billedDays = 0, interest = 0, commission = 0, vat = 0, agios = 0, net = 0;
  std::optional<double> realRate;  // agios ÷ net × base ÷ days to run, when net and days are positive
};

DiscountedBill discountEffect(double nominal, double days, double bankDays, double ratePercent, double base = 360, double commission = 0,
                              double vatPercent = 0, double minimumInterest = 0);

struct SettlementDiscount {
  double perPeriod = 0, gap = 0, annual = 0;
};

// Nothing unless normal − early > 0 and 0 < discount < 100 %.
std::optional<SettlementDiscount> settlementDiscount(double discountPercent, double earlyDays, double normalDays, double base = 360);

// The bracket of a receivable `daysLate` days late with brackets of `step` days: 0 (not due) … 4 (beyond 3 steps).
int bucketOf(int64_t daysLate, int step);

struct Receivable {
  std::string client;  // empty: the page's "customer not given"
  double amount = 0;
  int64_t due = 0;
};

struct AgingClient {
  std::string client;
  double cells[5] = {0, 0, 0, 0, 0};
  double total = 0, overdue = 0, weighted = 0;
  std::optional<double> avgAge;
  size_t first = 0;  // the index of its first receivable, for a stable order
};

struct Aging {
  double buckets[5] = {0, 0, 0, 0, 0};
  std::vector<AgingClient> clients;      // decreasing total
  struct Line { size_t index; int64_t days; int bucket; };
  std::vector<Line> detail;              // the receivables counted, in input order
  double total = 0, overdue = 0, provision = 0, weighted = 0;
  std::optional<double> avgAge, top1, top3, overdueShare, beyondShare;  // shares as fractions; beyond: brackets 3 and 4
  double sumBuckets = 0, sumClients = 0;
  bool bucketsClose = false, clientsClose = false;
};

// Receivables with an amount above 0 are counted; provision rates in percent by bracket.
Aging buildAging(const std::vector<Receivable>& rows, int64_t asOf, int step, const double provisionPercent[5]);

// outstanding ÷ annual flow × days; nothing when the flow is not positive.
std::optional<double> ratioDays(double outstanding, double annualFlow, double days = 365);

struct CountBackMonth {
  double sales = 0;
  int days = 0;
};

struct CountBack {
  double days = 0;
  struct Step { size_t month; int days; double sales, consumed, share, counted, left; };
  std::vector<Step> steps;
  double unabsorbed = 0;
  bool complete = false;
};

// Months from the most recent: each absorbs what is left of the receivables.
CountBack countBack(double outstanding, const std::vector<CountBackMonth>& months);

// The pages' calls (JSON in and out, dates "YYYY-MM-DD", rates in percent,
// absent values null; the aged balance's detail as [index, days late,
// bracket] arrays). See the README for the fields.
std::string latePenaltyJson(std::string_view request);
std::string discountJson(std::string_view request);
std::string agingJson(std::string_view request);
std::string paymentDaysJson(std::string_view request);

}  // namespace orvane::finance
