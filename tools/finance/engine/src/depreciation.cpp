/*
 * Builds a depreciation table by one of three modes and answers it as JSON. depreciationJson reads
 * and bounds the request, then hands it to buildDepreciation, which either follows the sum of the
 * years' digits or runs a shared loop for straight-line and declining balance. Both paths keep a
 * remaining amount and a cumulated one, rounded after each row, and let the last row absorb what
 * rounding left. Totals and checks are then taken from the finished rows.
 */
#include "orvane/finance/depreciation.h"

#include <algorithm>
#include <cmath>

#include "orvane/finance/money.h"
#include "request_fields.h"

namespace orvane::finance {

namespace {

// The share of the first fiscal year left from the service date. Declining
// balance: whole months, the service month included. Straight-line: real
// days to the end of the fiscal year over the days of that fiscal year.
double firstYearFactor(DepreciationMode mode, int64_t serviceDay, int firstMonth, int64_t fiscalYear) {
  const CivilDate service = civilFromDays(serviceDay);
  if (mode == DepreciationMode::decliningBalance) {
    // firstMonth counts from 0. Adding 12 keeps the remainder positive: a fiscal year starting in
    // April (3) and a service date in January give (0 - 3 + 12) % 12 = 9 months before, so a
    // factor of 0.25.
    const int monthsBefore = ((service.month - 1) - firstMonth + 12) % 12;
    return (12.0 - monthsBefore) / 12.0;
  }
  const int64_t start = daysFromCivil({fiscalYear, firstMonth + 1, 1});
  const int64_t end = daysFromCivil({fiscalYear + 1, firstMonth + 1, 1});
  // The service day itself counts. For 1 July 2023 in a calendar fiscal year, 184 of 365 days
  // remain, about 0.504.
  return std::clamp(static_cast<double>(end - serviceDay) / static_cast<double>(end - start), 0.0, 1.0);
}

// Gives back the same words that depreciationJson accepts for the mode.
const char* modeName(DepreciationMode mode) {
  switch (mode) {
    case DepreciationMode::decliningBalance: return "degressif";
    case DepreciationMode::yearsDigits: return "decroissant";
    default: return "lineaire";
  }
}

// Names the rule a single row used, which in a declining plan changes from "degressif" to
// "bascule" at the switch.
const char* methodName(RowMethod method) {
  switch (method) {
    case RowMethod::declining: return "degressif";
    case RowMethod::switched: return "bascule";
    case RowMethod::rank: return "rang";
    default: return "lineaire";
  }
}

}  // namespace

// Gives no plan when the base or the duration is not positive. The book value starts from value
// while the base excludes the residual, so a completed table ends at the residual.
std::optional<DepreciationPlan> buildDepreciation(double value, double residual, double years, DepreciationMode mode, double coefficient, int64_t serviceDay, int firstMonth) {
  DepreciationPlan plan;
  plan.mode = mode;
  plan.base = cents(value - residual);
  if (!(plan.base > 0) || !(years > 0)) return std::nullopt;
  const CivilDate service = civilFromDays(serviceDay);
  // A service month earlier than the fiscal start belongs to the fiscal year opened the calendar
  // year before: February 2024 with an April start is labelled 2023.
  const int64_t firstFiscalYear = service.year - ((service.month - 1) < firstMonth ? 1 : 0);
  double remaining = plan.base, cumulated = 0;

  if (mode == DepreciationMode::yearsDigits) {
    // This mode works in whole years, at least one, without a partial first year; the service date
    // affects just the labels.
    const int n = std::max(1, static_cast<int>(std::lround(years)));
    // Sum of 1 to n, and the division is exact because one of two consecutive integers is even.
    // For n = 5 it is 15, and the rates run 5/15, 4/15 down to 1/15.
    const int denominator = n * (n + 1) / 2;
    for (int k = 1; k <= n; ++k) {
      DepreciationRow row;
      row.label = static_cast<int>(firstFiscalYear) + k - 1;
      row.basis = plan.base;
      const double rate = static_cast<double>(n - k + 1) / denominator;
      // The last row takes the remainder instead of its rate, so the annuities add up to the base.
      row.annuity = k == n ? remaining : std::min(remaining, cents(plan.base * rate));
      row.rate = rate * 100;
      row.methodRate = rate * 100;
      row.method = RowMethod::rank;
      row.rank = n - k + 1;
      row.denominator = denominator;
      remaining = cents(remaining - row.annuity);
      cumulated = cents(cumulated + row.annuity);
      row.cum = cumulated;
      row.nbv = cents(value - cumulated);
      plan.rows.push_back(row);
    }
  } else {
    plan.straightRate = 1 / years;
    plan.decliningRate = mode == DepreciationMode::decliningBalance ? plan.straightRate * coefficient : plan.straightRate;
    const double first = firstYearFactor(mode, serviceDay, firstMonth, firstFiscalYear);
    // A partial first year spills into one more row, and the extra margin bounds the loop; the
    // last permitted row takes whatever remains.
    const int maxRows = static_cast<int>(std::ceil(years)) + 2;
    double remainingYears = years;
    bool switchedBefore = false;
    for (int index = 0; index < maxRows && remaining > 0; ++index) {
      DepreciationRow row;
      row.label = static_cast<int>(firstFiscalYear) + index;
      // Later years are full until less than one is left. Five years with a first factor of 0.5
      // give 0.5, four times 1, then 0.5.
      row.factor = index == 0 ? first : std::min(1.0, remainingYears);
      double rate = plan.decliningRate;
      row.method = mode == DepreciationMode::decliningBalance ? RowMethod::declining : RowMethod::straightLine;
      if (mode == DepreciationMode::decliningBalance) {
        const double straight = remainingYears > 0 ? 1 / remainingYears : 1;
        // Moves to an even spread once that is at least as fast. Over 5 full years with a
        // coefficient of 1.75, the declining rate is 0.35; 1/5, 1/4 and 1/3 stay below it, and 1/2
        // triggers the switch in the fourth year.
        if (straight >= plan.decliningRate) {
          rate = straight;
          row.method = RowMethod::switched;
          // True on the first switched row alone, while method stays switched on those that
          // follow.
          row.switched = !switchedBefore;
          switchedBefore = true;
        }
      }
      row.methodRate = rate * 100;
      // Declining balance applies its rate to what is left, straight-line to the full base.
      row.basis = mode == DepreciationMode::decliningBalance ? remaining : plan.base;
      double annuity = cents(row.basis * rate * row.factor);
      // Closes the table on a leftover of half a cent or less, on the last permitted row, in the
      // final year, or when the annuity would overshoot. The first row is exempt from the
      // final-year test, so a one-year asset with a factor of 0.5 still gets a second row.
      if (remaining - annuity <= 0.005 || index == maxRows - 1 || (index > 0 && remainingYears <= 1) || annuity > remaining) annuity = remaining;
      row.annuity = annuity;
      // The share really taken from the basis, partial years and closing included, unlike
      // methodRate, which is the full-year rate.
      row.rate = annuity / row.basis * 100;
      remaining = cents(remaining - annuity);
      cumulated = cents(cumulated + annuity);
      remainingYears -= row.factor;
      row.cum = cumulated;
      row.nbv = cents(value - cumulated);
      plan.rows.push_back(row);
    }
  }
  double total = 0;
  for (const auto& row : plan.rows) total += row.annuity;
  plan.total = cents(total);
  plan.totalMatches = plan.total == plan.base;
  plan.closesAtResidual = !plan.rows.empty() && plan.rows.back().nbv == cents(residual);
  return plan;
}

std::string depreciationJson(std::string_view text) {
  // The variable shares the namespace's name. Lookup before :: ignores variables, so
  // request::number still reaches the namespace.
  const auto request = request::parse(text);
  const double value = request::number(request, "valeur", -kPlanMaxValue, kPlanMaxValue);
  const double residual = request::number(request, "residuel", -kPlanMaxValue, kPlanMaxValue, 0.0);
  const double years = request::number(request, "annees", -kPlanMaxYears, kPlanMaxYears);
  const std::string modeText = request::text(request, "mode", "lineaire");
  DepreciationMode mode;
  if (modeText == "lineaire") mode = DepreciationMode::straightLine;
  else if (modeText == "degressif") mode = DepreciationMode::decliningBalance;
  else if (modeText == "decroissant") mode = DepreciationMode::yearsDigits;
  else request::unreadable();
  const double coefficient = request::number(request, "coefficient", 1, kPlanMaxCoefficient, 1.0);
  const int64_t service = request::date(request, "miseEnService");
  const double firstMonth = request::number(request, "premierMois", 0, 11, 0.0);
  if (firstMonth != std::floor(firstMonth)) request::unreadable();
  const auto plan = buildDepreciation(value, residual, years, mode, coefficient, service, static_cast<int>(firstMonth));
  // Amounts or durations that allow no plan are a normal answer here, not an error.
  if (!plan) return R"({"plan":null})";
  nlohmann::json rows = nlohmann::json::array();
  for (const auto& row : plan->rows)
    rows.push_back({{"label", row.label}, {"basis", row.basis}, {"rate", row.rate}, {"annuity", row.annuity}, {"cum", row.cum}, {"nbv", row.nbv},
                    {"method", methodName(row.method)}, {"methodRate", row.methodRate}, {"factor", row.factor}, {"rank", row.rank},
                    {"denominator", row.denominator}, {"switched", row.switched}});
  nlohmann::json answer{{"plan",
                         {{"rows", rows},
                          {"total", plan->total},
                          {"base", plan->base},
                          {"mode", modeName(plan->mode)},
                          {"straightRate", plan->straightRate},
                          {"decliningRate", plan->decliningRate},
                          {"checks", {{"totalMatches", plan->totalMatches}, {"closesAtResidual", plan->closesAtResidual}}}}}};
  return answer.dump();
}

}  // namespace orvane::finance
