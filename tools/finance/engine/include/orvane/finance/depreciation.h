// The depreciation plan of a fixed asset: straight-line with a prorata in
// real days, declining balance with a prorata in whole months and the switch
// to straight-line, or the sum of the years' digits. No fiscal scale is
// written here: the coefficient and the duration are the user's. The plan
// closes on the residual value by forcing the last annuity to the balance.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::finance {

inline constexpr double kPlanMaxValue = 1e12;
inline constexpr double kPlanMaxYears = 100;
inline constexpr double kPlanMaxCoefficient = 10;

enum class DepreciationMode { straightLine, decliningBalance, yearsDigits };  // "lineaire", "degressif", "decroissant"

// What a row's method text says: the page writes it in its language.
enum class RowMethod { straightLine, declining, switched, rank };

struct DepreciationRow {
  int label = 0;          // the fiscal year in which the exercise starts
  double basis = 0, rate = 0, annuity = 0, cum = 0, nbv = 0;  // rate: percent actually applied
  RowMethod method = RowMethod::straightLine;
  double methodRate = 0;  // the method's own rate in percent (straight-line, declining or residual straight-line)
  double factor = 1;      // prorata of the exercise (below 1 for a first incomplete one)
  int rank = 0, denominator = 0;  // sum of the years' digits
  bool switched = false;  // the first row where the declining balance switched to straight-line
};

struct DepreciationPlan {
  std::vector<DepreciationRow> rows;
  double total = 0, base = 0;
  DepreciationMode mode = DepreciationMode::straightLine;
  double straightRate = 0, decliningRate = 0;  // fractions
  bool totalMatches = false, closesAtResidual = false;
};

// serviceDay: days since 1970-01-01; firstMonth: the fiscal year's first month, 0 … 11.
// Nothing when the base or the duration is not positive.
std::optional<DepreciationPlan> buildDepreciation(double value, double residual, double years, DepreciationMode mode, double coefficient, int64_t serviceDay, int firstMonth);

// Request: { "valeur", "residuel", "annees", "mode", "coefficient", "miseEnService": "YYYY-MM-DD", "premierMois": 0…11 }.
// Answer: the plan, or { "plan": null } when it has no base or no duration.
std::string depreciationJson(std::string_view request);

}  // namespace orvane::finance
