// The company performance calculators: an employee's cost from the
// contribution lines the user types (no scale is built in), the break-even
// point, the working-capital need, the balance-sheet ratios and the margin
// and selling-price conversions. Every figure that would divide by zero is
// absent (std::nullopt, null in JSON): the page shows "—" or says the figure
// is undefined, never an infinity.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::finance {

// Amounts and rates of a request are refused beyond this size (cents stop
// being meaningful); the pages check the same bound before calling.
inline constexpr double kPerformanceMaxAmount = 1e12;
inline constexpr size_t kPayrollMaxLines = 200;

using Maybe = std::optional<double>;

// ---- payroll ------------------------------------------------------------------

struct PayrollLine {
  bool employer = false;  // "pat"; otherwise "sal", the employee's
  bool fixed = false;     // "montant": an amount taken as typed; otherwise a percentage of the gross
  double value = 0;
};

struct PayrollInput {
  double gross = 0;
  std::vector<PayrollLine> lines = {};
  double additions = 0;  // non-contributory, added to the net paid
  double taxRate = 0;    // percent
  bool taxOnGross = false;  // the withholding base: the gross, or the net before tax
  double hours = 151.67;
  double months = 12;
};

struct Payroll {
  std::vector<double> amounts;  // each line's amount, to the cent
  double employee = 0, employer = 0, netBeforeTax = 0, tax = 0, net = 0, cost = 0;
  Maybe employerRate, totalRate, netShare, hourlyCost;  // percent, percent, percent, money
  double annualCost = 0, annualNet = 0;
};

Payroll payroll(const PayrollInput& in);

// ---- break-even ----------------------------------------------------------------

struct BreakEvenInput {
  double revenue = 0;
  double variable = 0;       // an amount, or a percentage of revenue when variableIsRate
  bool variableIsRate = false;
  double fixed = 0;
  double days = 360;
  Maybe price = std::nullopt, unitCost = std::nullopt;  // per unit, optional
};

struct SensitivityRow {
  double change = 0;  // percent of revenue
  double revenue = 0, margin = 0, result = 0;
  Maybe resultChange;  // percent of |base result|
};

struct BreakEven {
  double variable = 0, margin = 0, marginRate = 0, result = 0;  // marginRate in percent
  Maybe breakEvenRevenue, breakEvenDay, safetyMargin, safetyIndex, leverage, unitMargin, breakEvenUnits;
  std::vector<SensitivityRow> sensitivity;
};

// Nothing unless revenue > 0.
std::optional<BreakEven> breakEven(const BreakEvenInput& in);

// ---- working capital -------------------------------------------------------------

struct WorkingCapitalInput {
  double stocks = 0, receivables = 0, otherReceivables = 0, prepaid = 0;
  double payables = 0, taxSocial = 0, otherDebts = 0, advances = 0;
  double otherUses = 0, otherSources = 0;  // outside operations
  double permanentCapital = 0, fixedAssets = 0;
  double cash = 0, overdrafts = 0;
  double revenue = 0, days = 360;
};

struct WorkingCapital {
  double uses = 0, sources = 0, operatingNeed = 0, otherNeed = 0, need = 0;
  double workingCapital = 0, netCash = 0, observedCash = 0, gap = 0;
  // In days of revenue (nothing without revenue).
  Maybe needDays, operatingDays, receivableDays, stockDays, payableDays;
};

WorkingCapital workingCapital(const WorkingCapitalInput& in);

// ---- balance-sheet ratios ------------------------------------------------------

struct BalanceInput {
  double fixedAssets = 0, stocks = 0, receivables = 0, otherReceivables = 0, cash = 0;
  double equity = 0, provisions = 0, longDebt = 0, shortDebt = 0;  // financial debts
  double payables = 0, taxSocial = 0, otherDebts = 0;
  double revenue = 0, ebitda = 0, operatingResult = 0, netResult = 0, interest = 0, costOfSales = 0;
};

struct Ratio {
  const char* code;
  Maybe value;  // percent for the ratios in %, a multiple or years otherwise
};

struct Balance {
  double assets = 0, shortTermDebt = 0, liabilities = 0, gap = 0;
  double permanentCapital = 0, workingCapital = 0, need = 0, netCash = 0, observedCash = 0;
  double netDebt = 0, capitalEmployed = 0;
  std::vector<Ratio> ratios;  // sixteen, in a fixed order
};

Balance analyse(const BalanceInput& in);

// ---- margin and selling price ----------------------------------------------------

enum class PriceFrom { marginRate, markup, coefficient, price };

struct MarginInput {
  double cost = 0;
  PriceFrom from = PriceFrom::marginRate;
  double value = 0;  // the rate in percent, the coefficient or the price
  double vatRate = 0;
  double fixedCosts = 0;
};

struct MarginPrice {
  Maybe price, priceWithVat, margin, marginRate, markup, coefficient, breakEvenUnits;
  // Aiming at a margin rate, the common error cost × (1 + rate) and the margin rate it really gives.
  Maybe wrongPrice, wrongMarginRate;
};

MarginPrice marginPrice(const MarginInput& in);

// ---- the pages' calls (JSON in and out; field names in the README) -------------------

std::string payrollJson(std::string_view request);
std::string breakEvenJson(std::string_view request);
std::string workingCapitalJson(std::string_view request);
std::string balanceRatiosJson(std::string_view request);
std::string marginPriceJson(std::string_view request);

}  // namespace orvane::finance
