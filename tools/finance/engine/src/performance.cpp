/*
 * Computes payroll, break-even, working capital, balance sheet and selling price figures, and
 * answers a JSON request for each. Each Json function parses the text, fills an input struct, runs
 * the matching calculation and writes the result under French keys; words outside the accepted set
 * go to request::unreadable. The calculations share no state and can run in any order. A quotient
 * that has no meaning is left empty instead of becoming an infinity. Payroll rounds at each money
 * step, while the other calculations round nothing but their gap figures.
 */
#include "orvane/finance/performance.h"

#include <cmath>

#include "orvane/finance/money.h"
#include "request.h"

namespace orvane::finance {
namespace {

// numerator ÷ denominator, nothing when the denominator is 0.
Maybe ratio(double numerator, double denominator, double scale = 1) {
  // The comparison is exact, so a tiny or negative denominator still gives a figure.
  if (denominator == 0) return std::nullopt;
  return numerator / denominator * scale;
}

}  // namespace

// Each rate line is rounded before it is summed, so the totals agree with the lines returned.
// Gross 2000 with an employee line at 10 % and an employer line at 30 % gives 200 and 600; net
// before tax is 1800, tax at 5 % on it is 90, net is 1710 and cost is 2600.
Payroll payroll(const PayrollInput& in) {
  Payroll r;
  double employee = 0, employer = 0;
  for (const PayrollLine& line : in.lines) {
    // A fixed line is taken as given, unrounded; otherwise the value is a percentage of gross.
    const double amount = line.fixed ? line.value : cents(in.gross * line.value / 100);
    r.amounts.push_back(amount);
    (line.employer ? employer : employee) += amount;
  }
  // Sums of rounded doubles can still carry a binary residue, hence a second rounding before these
  // totals feed the steps below.
  r.employee = cents(employee);
  r.employer = cents(employer);
  r.netBeforeTax = cents(in.gross - r.employee);
  r.tax = cents((in.taxOnGross ? in.gross : r.netBeforeTax) * in.taxRate / 100);
  // Additions join after the tax is worked out, so they raise net without being taxed, and they do
  // not enter the cost.
  r.net = cents(r.netBeforeTax - r.tax + in.additions);
  r.cost = cents(in.gross + r.employer);
  r.employerRate = ratio(r.employer, in.gross, 100);
  r.totalRate = ratio(r.employee + r.employer, in.gross, 100);
  r.netShare = ratio(r.net, r.cost, 100);
  r.hourlyCost = ratio(r.cost, in.hours);
  // The yearly figures multiply amounts that are already rounded, so they equal that many
  // identical pay periods.
  r.annualCost = cents(r.cost * in.months);
  r.annualNet = cents(r.net * in.months);
  return r;
}

// Gives nothing unless revenue is above 0, because the rates divide by it. Revenue 1000, variable
// costs 600 and fixed costs 300 over 360 days give a margin of 400, a rate of 0.4, a result of
// 100, a break-even revenue of 750 reached on day 270, and a safety index of 25.
std::optional<BreakEven> breakEven(const BreakEvenInput& in) {
  if (!(in.revenue > 0)) return std::nullopt;
  BreakEven r;
  // Both ways of entering variable costs end up as an amount here, and the steps below no longer
  // depend on the mode.
  r.variable = in.variableIsRate ? in.revenue * in.variable / 100 : in.variable;
  r.margin = in.revenue - r.variable;
  const double rate = r.margin / in.revenue;
  r.marginRate = rate * 100;
  r.result = r.margin - in.fixed;
  // With a margin rate of 0 or less there is no usable threshold, so these four figures stay
  // empty.
  if (rate > 0) {
    r.breakEvenRevenue = in.fixed / rate;
    // Assumes that revenue arrives evenly over the period. A threshold above revenue gives a day
    // past in.days and a negative safety margin.
    r.breakEvenDay = *r.breakEvenRevenue / in.revenue * in.days;
    r.safetyMargin = in.revenue - *r.breakEvenRevenue;
    r.safetyIndex = *r.safetyMargin / in.revenue * 100;
  }
  // Empty when the result is exactly 0. In the example 400 / 100 = 4: a 10 % rise in revenue lifts
  // the result by 40 %, as the +10 row shows.
  r.leverage = ratio(r.margin, r.result);
  // The unit figures need both values and do not depend on revenue. A unit margin of 0 or less is
  // still reported, but without a number of units.
  if (in.price && in.unitCost) {
    r.unitMargin = *in.price - *in.unitCost;
    if (*r.unitMargin > 0) r.breakEvenUnits = in.fixed / *r.unitMargin;
  }
  // The margin rate and the fixed costs are held constant, so variable costs follow revenue in
  // these rows even when they were entered as an amount.
  for (const double change : {-30.0, -20.0, -10.0, 0.0, 10.0, 20.0, 30.0}) {
    SensitivityRow row;
    row.change = change;
    row.revenue = in.revenue * (1 + change / 100);
    row.margin = row.revenue * rate;
    row.result = row.margin - in.fixed;
    // Dividing by the absolute value keeps the sign meaningful when the starting result is a loss:
    // going from -100 to -50 reads as +50 %, an improvement.
    row.resultChange = ratio(row.result - r.result, std::fabs(r.result), 100);
    r.sensitivity.push_back(row);
  }
  return r;
}

// Stocks 100 and receivables 200 against payables 120 make a need of 180; permanent capital 500
// less fixed assets 300 makes a working capital of 200, which leaves a net cash of 20.
WorkingCapital workingCapital(const WorkingCapitalInput& in) {
  WorkingCapital r;
  r.uses = in.stocks + in.receivables + in.otherReceivables + in.prepaid;
  r.sources = in.payables + in.taxSocial + in.otherDebts + in.advances;
  r.operatingNeed = r.uses - r.sources;
  r.otherNeed = in.otherUses - in.otherSources;
  r.need = r.operatingNeed + r.otherNeed;
  r.workingCapital = in.permanentCapital - in.fixedAssets;
  r.netCash = r.workingCapital - r.need;
  r.observedCash = in.cash - in.overdrafts;
  // Net cash is reached by two routes, through capital and need or through cash less overdrafts.
  // Rounding keeps a binary residue from showing as a difference.
  r.gap = cents(r.netCash - r.observedCash);
  const Maybe perDay = in.days > 0 ? ratio(in.revenue, in.days) : std::nullopt;
  // Revenue of 0 gives a valid perDay of 0, so that case needs its own test before dividing.
  // Stocks and payables are also expressed in days of revenue: at 3600 over 360 days, a need of
  // 180 is 18 days.
  const auto days = [&](double amount) { return perDay && *perDay != 0 ? Maybe(amount / *perDay) : std::nullopt; };
  r.needDays = days(r.need);
  r.operatingDays = days(r.operatingNeed);
  r.receivableDays = days(in.receivables);
  r.stockDays = days(in.stocks);
  r.payableDays = days(in.payables);
  return r;
}

// When assets equal liabilities, netCash equals observedCash; otherwise the two differ by the gap
// with its sign reversed. A change to one grouping of items must therefore be carried to the
// others.
Balance analyse(const BalanceInput& in) {
  Balance r;
  const double currentAssets = in.stocks + in.receivables + in.otherReceivables + in.cash;
  r.assets = in.fixedAssets + currentAssets;
  r.shortTermDebt = in.shortDebt + in.payables + in.taxSocial + in.otherDebts;
  r.liabilities = in.equity + in.provisions + in.longDebt + r.shortTermDebt;
  r.gap = cents(r.assets - r.liabilities);
  r.permanentCapital = in.equity + in.provisions + in.longDebt;
  r.workingCapital = r.permanentCapital - in.fixedAssets;
  // Cash and shortDebt are left out here because observedCash holds them; counting them in both
  // places would break the match with netCash.
  r.need = (in.stocks + in.receivables + in.otherReceivables) - (in.payables + in.taxSocial + in.otherDebts);
  r.netCash = r.workingCapital - r.need;
  r.observedCash = in.cash - in.shortDebt;
  // Negative when cash exceeds the debts, which also makes gearing and repaymentCapacity negative
  // if their denominators are positive.
  r.netDebt = in.longDebt + in.shortDebt - in.cash;
  r.capitalEmployed = in.equity + in.provisions + in.longDebt + in.shortDebt - in.cash;
  const double allDebts = in.longDebt + r.shortTermDebt;
  // The codes become the JSON keys in balanceRatiosJson. Entries scaled by 100 are percentages and
  // the others are plain multiples. A ratio with a zero denominator keeps its entry, with an empty
  // value.
  r.ratios = {
      {"currentRatio", ratio(currentAssets, r.shortTermDebt)},
      {"quickRatio", ratio(in.receivables + in.otherReceivables + in.cash, r.shortTermDebt)},
      {"cashRatio", ratio(in.cash, r.shortTermDebt)},
      {"equityRatio", ratio(in.equity, r.assets, 100)},
      {"gearing", ratio(r.netDebt, in.equity)},
      {"solvency", ratio(r.assets, allDebts)},
      {"fixedAssetCover", ratio(r.permanentCapital, in.fixedAssets)},
      {"repaymentCapacity", ratio(r.netDebt, in.ebitda)},
      {"interestCover", ratio(in.operatingResult, in.interest)},
      {"operatingMargin", ratio(in.operatingResult, in.revenue, 100)},
      {"ebitdaMargin", ratio(in.ebitda, in.revenue, 100)},
      {"returnOnEquity", ratio(in.netResult, in.equity, 100)},
      {"returnOnCapital", ratio(in.operatingResult, r.capitalEmployed, 100)},
      {"assetTurnover", ratio(in.revenue, r.assets)},
      {"stockTurnover", ratio(in.costOfSales, in.stocks)},
      {"needWeight", ratio(r.need, in.revenue, 100)},
  };
  return r;
}

// Finds the price from one of four starting points, then derives the other figures from that price
// alone, so they agree whichever way it was reached. For a cost of 80, a margin rate of 20, a
// markup of 25, a coefficient of 1.25 or a price of 100 all lead to 100.
MarginPrice marginPrice(const MarginInput& in) {
  MarginPrice r;
  const double rate = in.value / 100;
  switch (in.from) {
    case PriceFrom::marginRate:
      // The rate is a share of the price, so at 100 % or more no price is set and only the two
      // wrong figures below are returned.
      if (rate < 1) r.price = in.cost / (1 - rate);
      // The price obtained by adding the margin rate to cost as if it were a markup: 80 at 20 %
      // gives 96, whose real margin rate is 16.67 %, not 20 %.
      r.wrongPrice = in.cost * (1 + rate);
      r.wrongMarginRate = ratio(*r.wrongPrice - in.cost, *r.wrongPrice, 100);
      break;
    case PriceFrom::markup: r.price = in.cost * (1 + rate); break;
    // Uses in.value directly, since a coefficient is a multiplier and not a percentage.
    case PriceFrom::coefficient: r.price = in.cost * in.value; break;
    case PriceFrom::price: r.price = in.value; break;
  }
  if (!r.price) return r;
  const double price = *r.price;
  r.priceWithVat = price * (1 + in.vatRate / 100);
  r.margin = price - in.cost;
  r.marginRate = ratio(*r.margin, price, 100);
  r.markup = ratio(*r.margin, in.cost, 100);
  r.coefficient = ratio(price, in.cost);
  // A margin of 0 or less covers no fixed costs at any volume, so the count stays empty.
  if (*r.margin > 0) r.breakEvenUnits = in.fixedCosts / *r.margin;
  return r;
}

// ---- the pages' calls -------------------------------------------------------------

using request::number;

std::string payrollJson(std::string_view text) {
  const nlohmann::json j = request::parse(text);
  PayrollInput in;
  in.gross = number(j, "brut");
  for (const auto& line : request::list(j, "lignes", kPayrollMaxLines)) {
    if (!line.is_object()) request::unreadable();
    const std::string side = request::text(line, "cote"), basis = request::text(line, "base");
    // Both words are checked first because the line below would otherwise read an unknown side as
    // employee and an unknown basis as a rate.
    if ((side != "sal" && side != "pat") || (basis != "brut" && basis != "montant")) request::unreadable();
    in.lines.push_back({side == "pat", basis == "montant", number(line, "valeur")});
  }
  in.additions = number(j, "additions");
  in.taxRate = number(j, "impot");
  const std::string base = request::text(j, "baseImpot");
  if (base != "" && base != "net" && base != "brut") request::unreadable();
  // Only "brut" taxes gross; the other accepted values tax what remains after employee
  // contributions.
  in.taxOnGross = base == "brut";
  in.hours = number(j, "heures", 151.67);
  in.months = number(j, "mois", 12.0);
  const Payroll r = payroll(in);
  return request::Object()
      .raw("lignes", request::numbers(r.amounts))
      .add("salarial", r.employee)
      .add("patronal", r.employer)
      .add("netAvantImpot", r.netBeforeTax)
      .add("impot", r.tax)
      .add("net", r.net)
      .add("cout", r.cost)
      .add("tauxPatronal", r.employerRate)
      .add("tauxGlobal", r.totalRate)
      .add("partNet", r.netShare)
      .add("coutHoraire", r.hourlyCost)
      .add("coutAnnuel", r.annualCost)
      .add("netAnnuel", r.annualNet)
      .done();
}

std::string breakEvenJson(std::string_view text) {
  const nlohmann::json j = request::parse(text);
  BreakEvenInput in;
  in.revenue = number(j, "ca");
  in.variable = number(j, "variables");
  const std::string mode = request::text(j, "modeVariables");
  if (mode != "" && mode != "montant" && mode != "taux") request::unreadable();
  in.variableIsRate = mode == "taux";
  in.fixed = number(j, "fixes");
  in.days = number(j, "jours", 360.0);
  in.price = request::optionalNumber(j, "prix");
  in.unitCost = request::optionalNumber(j, "coutUnitaire");
  const auto r = breakEven(in);
  // Revenue that is not positive is answered with a JSON null, not treated as an unreadable
  // request.
  if (!r) return "null";
  std::string rows = "[";
  for (const SensitivityRow& row : r->sensitivity) {
    // Each row is an array without keys, so the order of these five values is what the reader
    // relies on. A size above 1 means that a row already follows the bracket, hence the comma.
    rows += (rows.size() > 1 ? "," : "") + request::numbers(std::initializer_list<Maybe>{row.change, row.revenue, row.margin, row.result, row.resultChange});
  }
  return request::Object()
      .add("variables", r->variable)
      .add("marge", r->margin)
      .add("tauxMarge", r->marginRate)
      .add("resultat", r->result)
      .add("seuil", r->breakEvenRevenue)
      .add("jourSeuil", r->breakEvenDay)
      .add("margeSecurite", r->safetyMargin)
      .add("indiceSecurite", r->safetyIndex)
      .add("levier", r->leverage)
      .add("margeUnitaire", r->unitMargin)
      .add("unitesSeuil", r->breakEvenUnits)
      .raw("sensibilite", rows + "]")
      .done();
}

std::string workingCapitalJson(std::string_view text) {
  const nlohmann::json j = request::parse(text);
  WorkingCapitalInput in;
  in.stocks = number(j, "stocks");
  in.receivables = number(j, "clients");
  in.otherReceivables = number(j, "autresCreances");
  in.prepaid = number(j, "chargesAvance");
  in.payables = number(j, "fournisseurs");
  in.taxSocial = number(j, "fiscalSocial");
  in.otherDebts = number(j, "autresDettes");
  in.advances = number(j, "avancesClients");
  in.otherUses = number(j, "emploisHorsExploitation");
  in.otherSources = number(j, "ressourcesHorsExploitation");
  in.permanentCapital = number(j, "capitauxPermanents");
  in.fixedAssets = number(j, "immobilisations");
  in.cash = number(j, "disponibilites");
  in.overdrafts = number(j, "concours");
  in.revenue = number(j, "ca");
  in.days = number(j, "jours", 360.0);
  const WorkingCapital r = workingCapital(in);
  return request::Object()
      .add("emplois", r.uses)
      .add("ressources", r.sources)
      .add("bfrExploitation", r.operatingNeed)
      .add("bfrHorsExploitation", r.otherNeed)
      .add("bfr", r.need)
      .add("frng", r.workingCapital)
      .add("tresorerieNette", r.netCash)
      .add("tresorerieConstatee", r.observedCash)
      .add("ecart", r.gap)
      .add("joursBfr", r.needDays)
      .add("joursBfrExploitation", r.operatingDays)
      .add("joursClients", r.receivableDays)
      .add("joursStocks", r.stockDays)
      .add("joursFournisseurs", r.payableDays)
      .done();
}

std::string balanceRatiosJson(std::string_view text) {
  const nlohmann::json j = request::parse(text);
  BalanceInput in;
  in.fixedAssets = number(j, "immobilisations");
  in.stocks = number(j, "stocks");
  in.receivables = number(j, "clients");
  in.otherReceivables = number(j, "autresCreances");
  in.cash = number(j, "disponibilites");
  in.equity = number(j, "capitauxPropres");
  in.provisions = number(j, "provisions");
  in.longDebt = number(j, "dettesLongTerme");
  in.shortDebt = number(j, "dettesCourtTerme");
  in.payables = number(j, "fournisseurs");
  in.taxSocial = number(j, "fiscalSocial");
  in.otherDebts = number(j, "autresDettes");
  in.revenue = number(j, "ca");
  in.ebitda = number(j, "ebe");
  in.operatingResult = number(j, "resultatExploitation");
  in.netResult = number(j, "resultatNet");
  in.interest = number(j, "fraisFinanciers");
  in.costOfSales = number(j, "coutVentes");
  const Balance r = analyse(in);
  // Built as a separate object, then nested as raw JSON so that it is not written as a quoted
  // string.
  request::Object ratios;
  for (const Ratio& item : r.ratios) ratios.add(item.code, item.value);
  return request::Object()
      .add("actif", r.assets)
      .add("dettesCT", r.shortTermDebt)
      .add("passif", r.liabilities)
      .add("ecart", r.gap)
      .add("capitauxPermanents", r.permanentCapital)
      .add("frng", r.workingCapital)
      .add("bfr", r.need)
      .add("tresorerieNette", r.netCash)
      .add("tresorerieConstatee", r.observedCash)
      .add("endettementNet", r.netDebt)
      .add("capitauxEmployes", r.capitalEmployed)
      .raw("ratios", ratios.done())
      .done();
}

std::string marginPriceJson(std::string_view text) {
  const nlohmann::json j = request::parse(text);
  MarginInput in;
  in.cost = number(j, "cout");
  // The starting point has no default, because it decides whether "valeur" is a percentage, a
  // multiplier or a price.
  const std::string from = request::text(j, "depuis");
  if (from == "marque") in.from = PriceFrom::marginRate;
  else if (from == "marge") in.from = PriceFrom::markup;
  else if (from == "coef") in.from = PriceFrom::coefficient;
  else if (from == "prix") in.from = PriceFrom::price;
  else request::unreadable();
  in.value = number(j, "valeur");
  in.vatRate = number(j, "tva");
  in.fixedCosts = number(j, "fixes");
  const MarginPrice r = marginPrice(in);
  return request::Object()
      .add("prix", r.price)
      .add("prixTTC", r.priceWithVat)
      .add("marge", r.margin)
      .add("tauxMarque", r.marginRate)
      .add("tauxMarge", r.markup)
      .add("coefficient", r.coefficient)
      .add("unitesSeuil", r.breakEvenUnits)
      .add("prixErrone", r.wrongPrice)
      .add("tauxMarqueErrone", r.wrongMarginRate)
      .done();
}

}  // namespace orvane::finance
