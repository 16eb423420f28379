/*
 * Computes an amount without tax, the tax and the amount with tax from one known amount and a
 * percentage rate, and writes the result as JSON. vatJson reads the request, computeVat checks the
 * bounds and calculates, and the small writers build the answer. Exact and displayed figures are
 * kept side by side. When tax is removed, the result also holds the shortcut of taking the
 * percentage straight off the total, with its gap from the right answer.
 */
#include "orvane/finance/vat.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "orvane/common/messages.h"
#include "orvane/common/js_number.h"
#include "orvane/finance/messages.h"
#include "orvane/common/money.h"

namespace orvane::finance {
namespace {

// A number of the request: the page reads what the user typed and sends numbers.
double requestNumber(const nlohmann::json& request, const char* name) {
  const auto found = request.find(name);
  if (found == request.end() || !found->is_number()) {
    throw tableError(kFinanceMessages, "requestUnreadable");
  }
  return found->get<double>();
}

// Numbers are written exactly as JavaScript writes them (String(x)).
std::string num(double value) { return numberToString(value); }

std::string amountsJson(const VatAmounts& a) {
  return R"({"ht":)" + num(a.excluding) + R"(,"tva":)" + num(a.vat) + R"(,"ttc":)" + num(a.including) + "}";
}

std::string shortcutJson(const VatShortcut& s) {
  return R"({"ht":)" + num(s.excluding) + R"(,"tva":)" + num(s.vat) + R"(,"ecart":)" + num(s.gap) + "}";
}

}  // namespace

// Adding 20% to 100 gives 120 including tax; removing it from 120 gives 120 / 1.2 = 100. Negative
// amounts are accepted, as the limit applies to the size alone.
VatResult computeVat(VatMode mode, double amount, double ratePercent) {
  if (!std::isfinite(amount) || std::fabs(amount) > kVatMaxAmount) {
    throw tableError(kFinanceMessages, "amountTooLarge");
  }
  // Written as a negated range so that NaN, which fails both comparisons, is rejected too. A rate
  // of at least 0 also keeps the divisor 1 + t from reaching zero.
  if (!(ratePercent >= 0 && ratePercent <= kVatMaxRate)) {
    throw tableError(kFinanceMessages, "rateOutOfRange");
  }
  VatResult r;
  r.mode = mode;
  r.amount = amount;
  r.ratePercent = ratePercent;
  const double t = ratePercent / 100;
  if (mode == VatMode::add) {
    r.exact.excluding = amount;
    r.exact.including = amount * (1 + t);
  } else {
    r.exact.including = amount;
    r.exact.excluding = amount / (1 + t);
  }
  r.exact.vat = r.exact.including - r.exact.excluding;
  r.shown.excluding = cents(r.exact.excluding);
  r.shown.including = cents(r.exact.including);
  // Taken from the two displayed amounts rather than from the exact tax, so that the three
  // displayed figures add up.
  r.shown.vat = cents(r.shown.including - r.shown.excluding);
  if (mode == VatMode::remove) {
    VatShortcut s;
    // For 120 at 20%, the shortcut gives 120 * 0.8 = 96 and a tax of 24, where the right base is
    // 100; the gap is 4.
    s.excluding = amount * (1 - t);
    s.vat = amount - s.excluding;
    s.gap = r.exact.excluding - s.excluding;
    r.shortcut = s;
    VatShortcut shown;
    shown.excluding = cents(s.excluding);
    shown.vat = cents(r.shown.including - shown.excluding);
    shown.gap = cents(r.shown.excluding - shown.excluding);
    r.shortcutShown = shown;
  }
  return r;
}

std::string vatJson(std::string_view requestText) {
  const nlohmann::json request = nlohmann::json::parse(requestText, nullptr, false);
  if (request.is_discarded() || !request.is_object()) {
    throw tableError(kFinanceMessages, "requestUnreadable");
  }
  VatMode mode;
  const auto modeField = request.find("mode");
  // A mode that is not a string equals neither word and ends in modeUnknown. The mode is settled
  // before the numbers are read, so its error comes first.
  if (modeField != request.end() && *modeField == "ajouter") {
    mode = VatMode::add;
  } else if (modeField != request.end() && *modeField == "retirer") {
    mode = VatMode::remove;
  } else {
    throw tableError(kFinanceMessages, "modeUnknown");
  }
  const double amount = requestNumber(request, "montant");
  const double rate = requestNumber(request, "taux");
  const VatResult r = computeVat(mode, amount, rate);
  std::string out = std::string(R"({"mode":")") + (mode == VatMode::add ? "ajouter" : "retirer") + R"(","montant":)" +
                    num(r.amount) + R"(,"taux":)" + num(r.ratePercent) + R"(,"exact":)" + amountsJson(r.exact) +
                    R"(,"affiche":)" + amountsJson(r.shown);
  // computeVat sets shortcut and shortcutShown together, so testing one is enough to read both.
  if (r.shortcut) {
    out += R"(,"raccourci":{"exact":)" + shortcutJson(*r.shortcut) + R"(,"affiche":)" + shortcutJson(*r.shortcutShown) +
           "}";
  }
  return out + "}";
}

}  // namespace orvane::finance
