/*
 * Turns a JSON request into a month-by-month cash plan, answered as JSON or as a workbook.
 * readPlan checks the request and fills a PlanInput, buildPlan computes the Plan from it, and
 * planJson and planWorkbook both go through this pair, so their figures agree. buildPlan makes
 * three passes whose order matters: invoiced amounts and their VAT, then the VAT payments drawn
 * from them, then the cash balance, which needs both. Each closing balance opens the following
 * month, so a change in one month moves those after it.
 */
#include "orvane/finance/cashflow.h"

#include <algorithm>
#include <cmath>

#include "orvane/finance/money.h"
#include "orvane/office/office.h"
#include "request.h"

namespace orvane::finance {

// Rounds to the nearest whole month of 30 days, halves upward for positive delays: 44 days give 1
// month, 45 give 2, and 14 give 0, which means cash in the month of the invoice.
int delayMonths(double days) { return static_cast<int>(std::lround(days / 30)); }

namespace {

// Level monthly instalment that repays the capital with interest: 10000 at 12 % over 12 months has
// i = 0.01 and growth = 1.126825, hence 888.49. No capital or no duration means no instalment.
double constantPayment(double capital, double annualRate, double months) {
  if (capital <= 0 || months <= 0) return 0;
  const double i = annualRate / 100 / 12;
  // At a zero rate growth is 1 and the formula below would divide by zero, so the capital is split
  // evenly.
  if (i == 0) return cents(capital / months);
  const double growth = std::pow(1 + i, months);
  return cents(capital * i * growth / (growth - 1));
}

}  // namespace

// Expects input already bounded by readPlan. Delays in particular must not be negative, since the
// cash pass indexes the month rows with k minus the delay and tests just the lower end.
Plan buildPlan(const PlanInput& in) {
  Plan p;
  p.customerDelay = delayMonths(in.customerDelayDays);
  p.supplierDelay = delayMonths(in.supplierDelayDays);
  // Without a declaration period the rate is forced to 0, so lines flagged for VAT add no tax to
  // the cash flows either.
  const double rate = in.period == VatPeriod::none ? 0 : in.vatRate / 100;
  MonthRow sales{}, purchases{}, collected{}, deductible{};
  for (int m = 1; m <= kPlanMonths; ++m) {
    const int k = m - 1;
    for (const RecurringLine& line : in.recurring) {
      if (m < line.start) continue;
      // Growth compounds from the line's own start month, not from month 1: 1000 starting in month
      // 3 with 10 % growth gives 1000, then 1100 in month 4 and 1210 in month 5.
      const double amount = line.amount * std::pow(1 + line.growth / 100, m - line.start);
      (line.income ? sales : purchases)[k] += amount;
      if (line.vat) (line.income ? collected : deductible)[k] += amount * rate;
    }
    for (const OneOffLine& line : in.oneOff) {
      if (line.month != m) continue;
      // A one-off line has no side of its own: the sign picks it, zero counting as income, and the
      // absolute value is what gets added.
      const bool income = line.amount >= 0;
      (income ? sales : purchases)[k] += std::fabs(line.amount);
      if (line.vat) (income ? collected : deductible)[k] += std::fabs(line.amount) * rate;
    }
    // Rounding happens once a month, after the lines are summed, so fractions of a cent on single
    // lines do not pile up.
    for (MonthRow* row : {&sales, &purchases, &collected, &deductible}) (*row)[k] = cents((*row)[k]);
  }
  // VAT: the balance of each declaration period is paid the month after it
  // ends (in the twelfth month for the last one); a credit is carried forward.
  const int every = in.period == VatPeriod::quarterly ? 3 : 1;
  // Running VAT balance by invoice month, independent of the customer and supplier delays. It
  // returns to zero just when a payment is made, which is how a credit reduces later declarations.
  double balance = 0;
  MonthRow vat{};
  for (int m = 1; m <= kPlanMonths && in.period != VatPeriod::none; ++m) {
    balance += collected[m - 1] - deductible[m - 1];
    if (m % every != 0) continue;
    if (balance > 0) {
      // Adds rather than assigns: with monthly declarations, the payments for months 11 and 12
      // both land in month 12.
      vat[std::min(m + 1, kPlanMonths) - 1] += balance;
      balance = 0;
    }
  }
  p.instalment = constantPayment(in.loanAmount, in.loanRate, in.loanMonths);
  // The lowest balance the overdraft allows, as a negative figure. A closing balance exactly on it
  // is not short.
  p.threshold = -in.overdraft;
  double opening = cents(in.opening);
  for (int k = 0; k < kPlanMonths; ++k) {
    // Index of the month whose invoices are settled now. With a delay of 2, month 3 (k = 2)
    // collects month 1, while months 1 and 2 have a negative index and collect nothing. Invoices
    // falling due after the last month stay out of the cash rows but still count in the
    // twelve-month totals.
    const int fromCustomer = k - p.customerDelay, fromSupplier = k - p.supplierDelay;
    p.opening[k] = opening;
    p.sales[k] = sales[k];
    p.purchases[k] = purchases[k];
    p.cashIn[k] = fromCustomer >= 0 ? cents(sales[fromCustomer] + collected[fromCustomer]) : 0;
    p.cashOut[k] = fromSupplier >= 0 ? cents(purchases[fromSupplier] + deductible[fromSupplier]) : 0;
    p.vatPaid[k] = cents(vat[k]);
    p.loan[k] = p.instalment;
    p.net[k] = cents(p.cashIn[k] - (p.cashOut[k] + p.vatPaid[k] + p.loan[k]));
    p.closing[k] = cents(opening + p.net[k]);
    // Carries the rounded closing balance over, so the printed opening of a month equals the
    // printed closing of the one before.
    opening = p.closing[k];
    if (p.closing[k] < p.threshold) p.shortMonths.push_back(k + 1);
    // The first month sets the minimum whatever the field held before, and the strict comparison
    // keeps the earliest month when several tie.
    if (k == 0 || p.closing[k] < p.lowest) {
      p.lowest = p.closing[k];
      p.lowestMonth = k + 1;
    }
    p.sales12 += sales[k];
    p.purchases12 += purchases[k];
  }
  p.sales12 = cents(p.sales12);
  p.purchases12 = cents(p.purchases12);
  p.difference12 = cents(p.sales12 - p.purchases12);
  // The extra funding needed at the worst point: a lowest balance of -1500 with an overdraft of
  // 1000 gives 500.
  p.missing = p.shortMonths.empty() ? 0 : cents(std::fabs(p.lowest - p.threshold));
  return p;
}

namespace {

using request::number;

// Month number from 1 to kPlanMonths, 1 when the field is absent. Fractions are refused before the
// cast, which would otherwise drop them silently.
int month(const nlohmann::json& j, const char* name) {
  const double value = number(j, name, 1.0);
  if (value != std::floor(value) || value < 1 || value > kPlanMonths) request::unreadable();
  return static_cast<int>(value);
}

// Bounds are inclusive. The test is written as a negation so that NaN, which fails both
// comparisons, is refused too.
double within(double value, double low, double high) {
  if (!(value >= low && value <= high)) request::unreadable();
  return value;
}

// The code after each request::unreadable call relies on that call not returning. The fallbacks
// given here are the values a request gets when it leaves a field out.
PlanInput readPlan(const nlohmann::json& j) {
  PlanInput in;
  in.opening = number(j, "solde", 12000.0);
  in.customerDelayDays = within(number(j, "delaiClients", 30.0), 0, kPlanMaxDelayDays);
  in.supplierDelayDays = within(number(j, "delaiFournisseurs", 0.0), 0, kPlanMaxDelayDays);
  in.vatRate = within(number(j, "tva", 20.0), 0, kPlanMaxVatRate);
  const std::string period = request::text(j, "declaration");
  if (period == "" || period == "mensuelle") in.period = VatPeriod::monthly;
  else if (period == "trimestrielle") in.period = VatPeriod::quarterly;
  else if (period == "aucune") in.period = VatPeriod::none;
  else request::unreadable();
  in.overdraft = within(number(j, "decouvert"), 0, kPerformanceMaxAmount);
  if (const auto loan = j.find("pret"); loan != j.end()) {
    if (!loan->is_object()) request::unreadable();
    in.loanAmount = within(number(*loan, "montant"), 0, kPerformanceMaxAmount);
    in.loanRate = within(number(*loan, "taux", 4.5), 0, 100);
    // The minimum of 1 keeps constantPayment from taking its zero-duration exit for a loan that
    // was really requested.
    in.loanMonths = within(number(*loan, "duree", 60.0), 1, kPlanMaxLoanMonths);
  }
  for (const auto& line : request::list(j, "recurrentes", kPlanMaxLines)) {
    if (!line.is_object()) request::unreadable();
    const std::string side = request::text(line, "sens");
    // Checked before use, because the next statement treats whatever is not "recette" as an
    // expense.
    if (side != "recette" && side != "depense") request::unreadable();
    // Filled by position, so the order must follow RecurringLine's fields. A growth of -100 makes
    // the factor 0, yet the start month keeps its full amount, as pow(0, 0) is 1.
    in.recurring.push_back({side == "recette", request::text(line, "nom"), number(line, "montant"), month(line, "debut"),
                            within(number(line, "croissance"), -100, 100), request::flag(line, "tva")});
  }
  for (const auto& line : request::list(j, "ponctuelles", kPlanMaxLines)) {
    if (!line.is_object()) request::unreadable();
    in.oneOff.push_back({request::text(line, "nom"), number(line, "montant"), month(line, "mois"), request::flag(line, "tva")});
  }
  return in;
}

}  // namespace

std::string planJson(std::string_view text) {
  const Plan p = buildPlan(readPlan(request::parse(text)));
  std::string shortMonths = "[";
  // A length above 1 means a month already follows the bracket: months 2 and 5 give "[2,5" and the
  // closing bracket is added when the field is written.
  for (const int m : p.shortMonths) shortMonths += (shortMonths.size() > 1 ? "," : "") + std::to_string(m);
  return request::Object()
      .raw("ouverture", request::numbers(p.opening))
      .raw("factures", request::numbers(p.sales))
      .raw("achats", request::numbers(p.purchases))
      .raw("encaissements", request::numbers(p.cashIn))
      .raw("decaissements", request::numbers(p.cashOut))
      .raw("tva", request::numbers(p.vatPaid))
      .raw("emprunt", request::numbers(p.loan))
      .raw("variation", request::numbers(p.net))
      .raw("cloture", request::numbers(p.closing))
      .add("echeance", p.instalment)
      .add("seuil", p.threshold)
      .raw("moisCourts", shortMonths + "]")
      .add("plusBas", p.lowest)
      .add("moisPlusBas", p.lowestMonth)
      .add("manque", p.missing)
      .add("ventes12", p.sales12)
      .add("achats12", p.purchases12)
      .add("ecart12", p.difference12)
      .add("delaiClientsMois", p.customerDelay)
      .add("delaiFournisseursMois", p.supplierDelay)
      .done();
}

namespace {

using office::CellAt;
using office::CellType;
namespace S = office::S;

// The page's texts for the workbook, each required.
struct Texts {
  // A reference, so the parsed document must outlive this object and those returned by section.
  const nlohmann::json& j;
  std::string operator()(const char* name) const { return request::text(j, name); }
  // Demands exactly count strings, which lets callers index the result up to count - 1 without
  // another check.
  std::vector<std::string> list(const char* name, size_t count) const {
    const auto& values = request::list(j, name, count);
    if (values.size() != count) request::unreadable();
    std::vector<std::string> out;
    for (const auto& value : values) {
      if (!value.is_string()) request::unreadable();
      out.push_back(value.get<std::string>());
    }
    return out;
  }
  Texts section(const char* name) const {
    const auto found = j.find(name);
    if (found == j.end() || !found->is_object()) request::unreadable();
    return {*found};
  }
};

// Appends cells to a sheet it does not own. The sheet must stay where it is while the builder is
// in use, so adding another sheet to the book meanwhile could invalidate it.
class SheetBuilder {
 public:
  explicit SheetBuilder(office::WriteSheet& sheet) : sheet_(sheet) {}
  // Rows and columns from 1, as the sheet names them.
  void text(uint32_t r, uint32_t c, std::string value, int style = S::PLAIN) {
    office::Cell cell;
    cell.t = CellType::text;
    cell.hasValue = true;
    cell.text = std::move(value);
    cell.style = style;
    put(r, c, std::move(cell));
  }
  void number(uint32_t r, uint32_t c, double value, int style = S::MONEY) {
    office::Cell cell;
    cell.hasValue = true;
    cell.number = value;
    cell.style = style;
    put(r, c, std::move(cell));
  }
  // A formula with the value it computes, for readers that do not recalculate.
  void formula(uint32_t r, uint32_t c, std::string formula, double cached, int style = S::MONEY) {
    office::Cell cell;
    cell.hasValue = true;
    cell.number = cached;
    cell.hasFormula = true;
    cell.formula = std::move(formula);
    cell.style = style;
    put(r, c, std::move(cell));
  }

 private:
  // Converts to the zero-based positions the cells hold. The arguments are unsigned, so a row or
  // column of 0 would wrap to a huge number.
  void put(uint32_t r, uint32_t c, office::Cell cell) { sheet_.cells.push_back({r - 1, c - 1, std::move(cell)}); }
  office::WriteSheet& sheet_;
};

// One letter only, so the index must stay between 1 and 26.
std::string column(int index) {  // 1 → A … 13 → M
  return std::string(1, static_cast<char>('A' + index - 1));
}

}  // namespace

std::vector<uint8_t> planWorkbook(std::string_view text) {
  const nlohmann::json j = request::parse(text);
  const PlanInput in = readPlan(j);
  const Plan p = buildPlan(in);
  const auto labels = j.find("libelles");
  if (labels == j.end() || !labels->is_object()) request::unreadable();
  const Texts t{*labels};
  const auto months = t.list("mois", kPlanMonths);
  // Eight labels for rows 4 to 11, in the order the month loop fills them.
  const auto rowLabels = t.list("lignes", 8);

  office::WriteBook book;
  book.title = t("titre");
  book.created = request::text(j, "cree");
  book.cachedValues = true;
  book.sheets.emplace_back();
  office::WriteSheet& sheet = book.sheets.back();
  sheet.name = t("feuille");
  sheet.widths = {32};
  // One label column plus one per month; resize leaves the first width at 32.
  sheet.widths.resize(1 + kPlanMonths, 13);
  sheet.freeze = "B4";
  SheetBuilder out(sheet);
  out.text(1, 1, t("titre"), S::TITLE);
  for (int k = 0; k < 8; ++k) out.text(4 + k, 1, rowLabels[k], k >= 6 ? S::BOLD : S::PLAIN);
  for (int k = 0; k < kPlanMonths; ++k) {
    const int c = k + 2;
    const std::string col = column(c);
    out.text(3, c, months[k], S::HEADER);
    // The first opening is typed in; later ones point at the previous closing, so month 2 in
    // column C holds B11.
    if (k == 0) out.number(4, c, p.opening[k]);
    else out.formula(4, c, column(c - 1) + "11", p.opening[k]);
    out.number(5, c, p.sales[k]);
    out.number(6, c, p.cashIn[k]);
    // Outflows are written negative so that row 10 can be a plain sum of rows 6 to 9. Sales in row
    // 5 are invoiced, not cash, and stay outside that sum.
    out.number(7, c, -p.cashOut[k]);
    out.number(8, c, -p.vatPaid[k]);
    out.number(9, c, -p.loan[k]);
    out.formula(10, c, "SUM(" + col + "6:" + col + "9)", p.net[k]);
    out.formula(11, c, col + "4+" + col + "10", p.closing[k]);
  }

  // From here r is a running row number: the last cell written on a row increments it.
  uint32_t r = 13;
  const Texts h = t.section("hypotheses");
  out.text(r++, 1, h("titre"), S::BOLD);
  out.text(r, 1, h("solde"));
  out.number(r++, 2, in.opening);
  out.text(r, 1, h("delaiClients"));
  out.number(r, 2, in.customerDelayDays, S::INT);
  out.text(r++, 3, t("jours"));
  out.text(r, 1, h("delaiFournisseurs"));
  out.number(r, 2, in.supplierDelayDays, S::INT);
  out.text(r++, 3, t("jours"));
  out.text(r, 1, h("tva"));
  out.number(r++, 2, in.vatRate / 100, S::PCT);
  out.text(r, 1, h("declaration"));
  out.text(r++, 2, h("periode"));
  out.text(r, 1, h("echeance"));
  out.number(r++, 2, p.instalment);

  const std::string yes = t("oui"), no = t("non");
  ++r;
  const Texts rec = t.section("recurrentes");
  out.text(r++, 1, rec("titre"), S::BOLD);
  // The header count must match the cells written for each line below.
  const auto recColumns = rec.list("colonnes", 6);
  for (int c = 0; c < 6; ++c) out.text(r, 1 + c, recColumns[c], S::HEADER);
  ++r;
  for (const RecurringLine& line : in.recurring) {
    out.text(r, 1, line.income ? rec("recette") : rec("depense"));
    out.text(r, 2, line.name);
    out.number(r, 3, line.amount);
    out.number(r, 4, line.start, S::INT);
    out.number(r, 5, line.growth / 100, S::PCT);
    out.text(r++, 6, line.vat ? yes : no);
  }
  ++r;
  const Texts one = t.section("ponctuelles");
  out.text(r++, 1, one("titre"), S::BOLD);
  const auto oneColumns = one.list("colonnes", 4);
  for (int c = 0; c < 4; ++c) out.text(r, 1 + c, oneColumns[c], S::HEADER);
  ++r;
  for (const OneOffLine& line : in.oneOff) {
    out.text(r, 1, line.name);
    out.number(r, 2, line.amount);
    out.number(r, 3, line.month, S::INT);
    out.text(r++, 4, line.vat ? yes : no);
  }
  return office::writeXlsx(book);
}

}  // namespace orvane::finance
