// The finance engine's exports (/engines/finance.mjs): coarse calls, JSON in
// and out; errors are EngineError records with their French sentence.
#include "orvane/common/wasm_boundary.h"
#include "orvane/finance/billsplit.h"
#include "orvane/finance/cashflow.h"
#include "orvane/finance/depreciation.h"
#include "orvane/finance/investment.h"
#include "orvane/finance/loans.h"
#include "orvane/finance/performance.h"
#include "orvane/finance/receivables.h"
#include "orvane/finance/table_export.h"
#include "orvane/finance/vat.h"

using orvane::engine::guarded;
using orvane::engine::view;

// VAT added to or removed from an amount (see orvane/finance/vat.h).
ORVANE_EXPORT OrvaneResult* orvane_finance_vat(const uint8_t* request, uint32_t length) {
  return guarded([&] { return orvane::finance::vatJson(view(request, length)); });
}

// The loan engine's calls (see orvane/finance/loans.h).
ORVANE_EXPORT OrvaneResult* orvane_finance_schedule(const uint8_t* request, uint32_t length) {
  return guarded([&] { return orvane::finance::scheduleJson(view(request, length)); });
}

ORVANE_EXPORT OrvaneResult* orvane_finance_payment(const uint8_t* request, uint32_t length) {
  return guarded([&] { return orvane::finance::paymentJson(view(request, length)); });
}

ORVANE_EXPORT OrvaneResult* orvane_finance_capacity(const uint8_t* request, uint32_t length) {
  return guarded([&] { return orvane::finance::capacityJson(view(request, length)); });
}

ORVANE_EXPORT OrvaneResult* orvane_finance_apr(const uint8_t* request, uint32_t length) {
  return guarded([&] { return orvane::finance::aprJson(view(request, length)); });
}

// A table's exports (see orvane/finance/table_export.h): the CSV text, and a
// frame of a JSON header (the characters the PDF cannot print) and the PDF.
ORVANE_EXPORT OrvaneResult* orvane_finance_table_csv(const uint8_t* request, uint32_t length) {
  return guarded([&] { return orvane::finance::tableCsvJson(view(request, length)); });
}

ORVANE_EXPORT OrvaneResult* orvane_finance_table_pdf(const uint8_t* request, uint32_t length) {
  return guarded([&] { return orvane::finance::tablePdfFrame(view(request, length)); });
}

// A restaurant bill split in equal shares or by consumption (see orvane/finance/billsplit.h).
ORVANE_EXPORT OrvaneResult* orvane_finance_bill_split(const uint8_t* request, uint32_t length) {
  return guarded([&] { return orvane::finance::billSplitJson(view(request, length)); });
}

// The company performance calculators (see orvane/finance/performance.h).
ORVANE_EXPORT OrvaneResult* orvane_finance_payroll(const uint8_t* request, uint32_t length) {
  return guarded([&] { return orvane::finance::payrollJson(view(request, length)); });
}

ORVANE_EXPORT OrvaneResult* orvane_finance_break_even(const uint8_t* request, uint32_t length) {
  return guarded([&] { return orvane::finance::breakEvenJson(view(request, length)); });
}

ORVANE_EXPORT OrvaneResult* orvane_finance_working_capital(const uint8_t* request, uint32_t length) {
  return guarded([&] { return orvane::finance::workingCapitalJson(view(request, length)); });
}

ORVANE_EXPORT OrvaneResult* orvane_finance_balance_ratios(const uint8_t* request, uint32_t length) {
  return guarded([&] { return orvane::finance::balanceRatiosJson(view(request, length)); });
}

ORVANE_EXPORT OrvaneResult* orvane_finance_margin_price(const uint8_t* request, uint32_t length) {
  return guarded([&] { return orvane::finance::marginPriceJson(view(request, length)); });
}

// The twelve-month cash-flow plan and its workbook (see orvane/finance/cashflow.h).
ORVANE_EXPORT OrvaneResult* orvane_finance_cashflow(const uint8_t* request, uint32_t length) {
  return guarded([&] { return orvane::finance::planJson(view(request, length)); });
}

ORVANE_EXPORT OrvaneResult* orvane_finance_cashflow_xlsx(const uint8_t* request, uint32_t length) {
  return guarded([&] { return orvane::finance::planWorkbook(view(request, length)); });
}

// Investment appraisal and compound growth (see orvane/finance/investment.h).
ORVANE_EXPORT OrvaneResult* orvane_finance_appraisal(const uint8_t* request, uint32_t length) {
  return guarded([&] { return orvane::finance::appraisalJson(view(request, length)); });
}

ORVANE_EXPORT OrvaneResult* orvane_finance_compound(const uint8_t* request, uint32_t length) {
  return guarded([&] { return orvane::finance::compoundJson(view(request, length)); });
}

// A fixed asset's depreciation plan (see orvane/finance/depreciation.h).
ORVANE_EXPORT OrvaneResult* orvane_finance_depreciation(const uint8_t* request, uint32_t length) {
  return guarded([&] { return orvane::finance::depreciationJson(view(request, length)); });
}

// Late penalties, discounting, the aged balance and payment days (see orvane/finance/receivables.h).
ORVANE_EXPORT OrvaneResult* orvane_finance_late_penalty(const uint8_t* request, uint32_t length) {
  return guarded([&] { return orvane::finance::latePenaltyJson(view(request, length)); });
}

ORVANE_EXPORT OrvaneResult* orvane_finance_discount(const uint8_t* request, uint32_t length) {
  return guarded([&] { return orvane::finance::discountJson(view(request, length)); });
}

ORVANE_EXPORT OrvaneResult* orvane_finance_aging(const uint8_t* request, uint32_t length) {
  return guarded([&] { return orvane::finance::agingJson(view(request, length)); });
}

ORVANE_EXPORT OrvaneResult* orvane_finance_payment_days(const uint8_t* request, uint32_t length) {
  return guarded([&] { return orvane::finance::paymentDaysJson(view(request, length)); });
}
