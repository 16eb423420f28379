// Splitting a restaurant bill with an optional tip, in equal shares or by
// what each person consumed. The tip is always computed on the bill itself;
// rounding the shares up to the whole euro collects more than the total, and
// that extra is returned in both modes so that the page can show it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orvane::finance {

// Limits of a request; the page checks them before calling, so a request
// beyond them is a fault (requestUnreadable).
inline constexpr double kBillMaxAmount = 1e12;  // per amount, in size
inline constexpr double kBillMaxTipPercent = 100;
inline constexpr double kBillMaxPeople = 100000;

struct BillSplit {
  double bill = 0;        // the bill, or the sum of the consumptions
  double tip = 0;         // bill × rate
  double total = 0;       // bill + tip
  double rawShare = 0;    // equal shares: total ÷ people; by consumption: bill ÷ people (the average)
  std::vector<double> shares;  // what each person pays (one for equal shares), rounded up when asked
  double collected = 0;   // what the shares bring in
  double extra = 0;       // max(0, collected − total): what rounding adds to the tip
  double people = 0;
};

// Equal shares: people is a whole number ≥ 1; the share is total ÷ people,
// or its ceiling in whole euros when rounding; collected = share × people.
BillSplit splitEqually(double bill, double people, double tipPercent, bool roundUp);

// By consumption: each person pays amount × (1 + rate), rounded up to the
// whole euro when asked; collected is the sum of what they pay.
BillSplit splitByConsumption(const std::vector<double>& amounts, double tipPercent, bool roundUp);

// The page's call. Request (JSON):
//   { "mode": "egal", "addition": n, "personnes": n, "taux": n, "arrondi": bool }
//   { "mode": "detail", "montants": [n, …], "taux": n, "arrondi": bool }
// Answer: { "mode", "addition", "pourboire", "total", "partBrute", "parts": [n, …],
//           "collecte", "supplement", "personnes" }, numbers written as JavaScript writes them.
// A request of another shape or beyond the limits throws requestUnreadable.
std::string billSplitJson(std::string_view request);

}  // namespace orvane::finance
