/*
 * Splits a bill and its tip, either into equal shares or in proportion to what each person
 * consumed. The JSON entry point checks the request's shape, then hands the numbers to one of two
 * splitters, which check the ranges themselves and can be called directly. Both fill the same
 * result, with amounts in full precision unless shares are rounded up, and the entry point writes
 * it out as JSON text.
 */
#include "orvane/finance/billsplit.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "orvane/common/js_number.h"
#include "orvane/finance/messages.h"

namespace orvane::finance {
namespace {

// Shape and range faults share this one code. Being noreturn, it lets callers use a looked-up
// field right after their guard.
[[noreturn]] void unreadable() { throw tableError(kLoanMessages, "billSplitRequestUnreadable"); }

double checkedAmount(double value) {
  if (!std::isfinite(value) || std::fabs(value) > kBillMaxAmount) unreadable();
  return value;
}

// Takes a percentage and returns a fraction: 12.5 gives 0.125. The negated test also refuses NaN,
// which fails both comparisons.
double checkedRate(double percent) {
  if (!(percent >= 0 && percent <= kBillMaxTipPercent)) unreadable();
  return percent / 100;
}

double wholeEuroUp(double value) { return std::ceil(value); }

double requestNumber(const nlohmann::json& request, const char* name) {
  const auto found = request.find(name);
  if (found == request.end() || !found->is_number()) unreadable();
  return found->get<double>();
}

// An absent flag means false, but one present with another type, null included, is refused.
bool requestFlag(const nlohmann::json& request, const char* name) {
  const auto found = request.find(name);
  if (found == request.end()) return false;
  if (!found->is_boolean()) unreadable();
  return found->get<bool>();
}

std::string num(double value) { return numberToString(value); }

}  // namespace

// The result holds a single share, the one everybody pays, not one entry per person. For 100 among
// 3 with a 10 % tip, the total is 110 and the raw share 36.67; rounded up to 37 it collects 111,
// an extra of 1.
BillSplit splitEqually(double bill, double people, double tipPercent, bool roundUp) {
  if (!(checkedAmount(bill) >= 0) || !(people >= 1 && people <= kBillMaxPeople) || people != std::floor(people)) unreadable();
  BillSplit r;
  r.bill = bill;
  r.people = people;
  r.tip = bill * checkedRate(tipPercent);
  r.total = bill + r.tip;
  r.rawShare = r.total / people;
  const double share = roundUp ? wholeEuroUp(r.rawShare) : r.rawShare;
  r.shares = {share};
  r.collected = share * people;
  // Dividing then multiplying back can land a hair under the total, so the extra is held at zero
  // or above.
  r.extra = std::max(0.0, r.collected - r.total);
  return r;
}

BillSplit splitByConsumption(const std::vector<double>& amounts, double tipPercent, bool roundUp) {
  if (amounts.empty() || amounts.size() > kBillMaxPeople) unreadable();
  const double rate = checkedRate(tipPercent);
  BillSplit r;
  r.people = static_cast<double>(amounts.size());
  for (const double amount : amounts) {
    r.bill += checkedAmount(amount);
    // Each person tips on their own consumption. At 10 %, 12.40 and 18.30 become 13.64 and 20.13,
    // rounded up to 14 and 21: 35 collected for a total of 33.77, so 1.23 extra.
    const double share = amount * (1 + rate);
    r.shares.push_back(roundUp ? wholeEuroUp(share) : share);
    r.collected += r.shares.back();
  }
  r.tip = r.bill * rate;
  r.total = r.bill + r.tip;
  // The average before the tip, whereas splitEqually's raw share includes it.
  r.rawShare = r.bill / r.people;
  // Without rounding the shares add up to the total, up to the last bits of the sums.
  r.extra = roundUp ? std::max(0.0, r.collected - r.total) : 0.0;
  return r;
}

std::string billSplitJson(std::string_view requestText) {
  // With exceptions off, malformed text yields a discarded value, so it ends in the same error as
  // a wrong shape.
  const nlohmann::json request = nlohmann::json::parse(requestText, nullptr, false);
  if (request.is_discarded() || !request.is_object()) unreadable();
  const auto mode = request.find("mode");
  if (mode == request.end() || !mode->is_string()) unreadable();
  const double rate = requestNumber(request, "taux");
  const bool roundUp = requestFlag(request, "arrondi");
  BillSplit r;
  if (*mode == "egal") {
    r = splitEqually(requestNumber(request, "addition"), requestNumber(request, "personnes"), rate, roundUp);
  } else if (*mode == "detail") {
    const auto list = request.find("montants");
    if (list == request.end() || !list->is_array()) unreadable();
    std::vector<double> amounts;
    for (const auto& amount : *list) {
      if (!amount.is_number()) unreadable();
      amounts.push_back(amount.get<double>());
    }
    r = splitByConsumption(amounts, rate, roundUp);
  } else {
    unreadable();
  }
  std::string shares;
  for (const double share : r.shares) shares += (shares.empty() ? "" : ",") + num(share);
  // The mode is inserted unescaped because only the two literals matched above reach this point.
  return R"({"mode":")" + mode->get<std::string>() + R"(","addition":)" + num(r.bill) + R"(,"pourboire":)" + num(r.tip) +
         R"(,"total":)" + num(r.total) + R"(,"partBrute":)" + num(r.rawShare) + R"(,"parts":[)" + shares +
         R"(],"collecte":)" + num(r.collected) + R"(,"supplement":)" + num(r.extra) + R"(,"personnes":)" +
         num(r.people) + "}";
}

}  // namespace orvane::finance
