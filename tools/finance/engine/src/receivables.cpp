/*
 * Works out late-payment charges, the cost of discounting bills, the aging of receivables and
 * payment durations, each with its own JSON call. The calculations come first and take plain
 * values; the Json functions below check the fields against bounds, call them and assemble the
 * answer. Dates are day numbers, so a delay is a subtraction. Money totals are rounded as they
 * accumulate, to stay in line with the rows, while durations and rates keep their full precision.
 * Nothing is kept between calls.
 */
#include "orvane/finance/receivables.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "orvane/finance/money.h"
#include "request_fields.h"

namespace orvane::finance {

// An amount of 1000 due on day 100 and seen on day 130, at 12 % on a base of 365, is 30 days late:
// the penalty is 9.86 and, with a flat fee of 40, the total is 1049.86.
LateInvoice lateInvoice(double amount, int64_t due, int64_t asOf, double ratePercent, double base, double flatFee, bool nextDay) {
  LateInvoice r;
  r.amount = amount;
  r.due = due;
  r.asOf = asOf;
  const int64_t raw = asOf - due;
  // Without nextDay the due day itself counts, giving 31 days in the example and one day late on
  // the due date. The floor of 0 keeps an invoice that is not yet due free of penalty.
  r.days = std::max<int64_t>(0, nextDay ? raw : raw + 1);
  const double days = static_cast<double>(r.days);
  r.penalty = cents(amount * ratePercent / 100 * days / base);
  r.fee = r.days > 0 ? cents(flatFee) : 0;
  r.total = cents(amount + r.penalty + r.fee);
  // Left unrounded, since a daily cost can be a fraction of a cent and the caller adds many of
  // them.
  r.dailyCost = r.days > 0 ? amount * ratePercent / 100 / base : 0;
  return r;
}

// A bill of 10000 at 60 days plus 2 bank days, at 6 % on 360, bears 103.33 of interest; a
// commission of 10 with 20 % VAT brings agios to 115.33 and net to 9884.67. The real rate is then
// about 0.07, a fraction and not a percentage.
DiscountedBill discountEffect(double nominal, double days, double bankDays, double ratePercent, double base, double commission, double vatPercent,
                              double minimumInterest) {
  DiscountedBill b;
  b.nominal = nominal;
  b.days = days;
  b.billedDays = std::max(0.0, days + bankDays);
  b.interest = cents(nominal * ratePercent / 100 * b.billedDays / base);
  // The minimum applies to interest alone, before commission and VAT are added, and also when
  // there are no billed days.
  if (minimumInterest > 0 && b.interest < minimumInterest) b.interest = cents(minimumInterest);
  b.commission = commission;
  // VAT bears on the commission only, not on the interest.
  b.vat = cents(commission * vatPercent / 100);
  b.agios = cents(b.interest + commission + b.vat);
  b.net = cents(nominal - b.agios);
  // Measured on the money actually received and on the bill's own days, without the bank days, so
  // those extra days raise the real rate. Stays empty when either is not positive.
  if (b.net > 0 && days > 0) b.realRate = b.agios / b.net * base / days;
  return b;
}

// Treats the discount as the price of paying early. For 2 % at 10 days instead of 30, perPeriod is
// 0.02 / 0.98 = 0.0204, and over a base of 360 the annual rate is 0.367. Both are fractions.
std::optional<SettlementDiscount> settlementDiscount(double discountPercent, double earlyDays, double normalDays, double base) {
  const double gap = normalDays - earlyDays;
  // A discount of 100 % would divide by zero below, and a gap of 0 would do so in the annual rate.
  // The negated tests refuse NaN too.
  if (!(gap > 0) || !(discountPercent > 0 && discountPercent < 100)) return std::nullopt;
  const double d = discountPercent / 100;
  SettlementDiscount s;
  s.perPeriod = d / (1 - d);
  s.gap = gap;
  s.annual = s.perPeriod * base / gap;
  return s;
}

// Upper bounds are inclusive: with a step of 30, day 30 is in bucket 1, day 31 in bucket 2 and day
// 91 in bucket 4. The result stays within 0 to 4 and serves as an index into five-entry arrays.
int bucketOf(int64_t daysLate, int step) {
  if (daysLate <= 0) return 0;
  if (daysLate <= step) return 1;
  if (daysLate <= 2 * step) return 2;
  if (daysLate <= 3 * step) return 3;
  return 4;
}

// Each row is added to its client and to the overall buckets at the same time, which gives two
// breakdowns of the same total to compare at the end. provisionPercent needs one rate per bucket.
Aging buildAging(const std::vector<Receivable>& rows, int64_t asOf, int step, const double provisionPercent[5]) {
  Aging a;
  std::map<std::string, size_t> indexOf;
  for (size_t i = 0; i < rows.size(); ++i) {
    const Receivable& row = rows[i];
    // Skipped rows are absent from the detail as well, which is why each detail entry carries its
    // index in the input.
    if (!(row.amount > 0)) continue;
    const int64_t days = std::max<int64_t>(0, asOf - row.due);
    const int bucket = bucketOf(days, step);
    const double amount = cents(row.amount);
    // try_emplace stores the position that a new client is about to take, or finds the existing
    // one, in a single lookup. Rows with the same client text are merged.
    const auto [found, added] = indexOf.try_emplace(row.client, a.clients.size());
    if (added) {
      a.clients.emplace_back();
      a.clients.back().client = row.client;
      a.clients.back().first = i;
    }
    AgingClient& client = a.clients[found->second];
    client.cells[bucket] = cents(client.cells[bucket] + amount);
    client.total = cents(client.total + amount);
    a.buckets[bucket] = cents(a.buckets[bucket] + amount);
    a.total = cents(a.total + amount);
    // Bucket 0 is not late, so it stays out of the overdue sums and cannot pull the average age
    // down.
    if (bucket > 0) {
      client.overdue = cents(client.overdue + amount);
      client.weighted += amount * static_cast<double>(days);
      a.overdue = cents(a.overdue + amount);
      a.weighted += amount * static_cast<double>(days);
    }
    a.detail.push_back({i, days, bucket});
  }
  // Must come after the loop, because sorting makes the positions in indexOf stale, and before
  // top1 and top3, which read the largest clients from the front. Equal totals keep their order of
  // first appearance.
  std::stable_sort(a.clients.begin(), a.clients.end(), [](const AgingClient& x, const AgingClient& y) { return x.total > y.total; });
  // An average weighted by amount: 100 late by 10 days and 300 late by 30 days give 10000 / 400 =
  // 25 days.
  for (auto& client : a.clients)
    if (client.overdue > 0) client.avgAge = client.weighted / client.overdue;
  double provision = 0;
  // Summed unrounded and rounded once afterwards, so five small roundings do not add up.
  for (int b = 0; b < 5; ++b) provision += a.buckets[b] * provisionPercent[b] / 100;
  a.provision = cents(provision);
  if (a.overdue > 0) a.avgAge = a.weighted / a.overdue;
  // A positive total means that at least one client exists, so clients[0] can be read.
  if (a.total > 0) {
    a.top1 = a.clients[0].total / a.total;
    double three = 0;
    for (size_t i = 0; i < std::min<size_t>(3, a.clients.size()); ++i) three += a.clients[i].total;
    a.top3 = three / a.total;
    a.overdueShare = a.overdue / a.total;
    // The share that is more than two steps late, so over 60 days with a step of 30.
    a.beyondShare = cents(a.buckets[3] + a.buckets[4]) / a.total;
  }
  for (int b = 0; b < 5; ++b) a.sumBuckets = cents(a.sumBuckets + a.buckets[b]);
  for (const auto& client : a.clients) a.sumClients = cents(a.sumClients + client.total);
  // Exact equality is usable here because both sides come out of cents.
  a.bucketsClose = a.sumBuckets == a.total;
  a.clientsClose = a.sumClients == a.total;
  return a;
}

// An outstanding of 200 on a yearly flow of 1200 over 360 days is 60 days. Without a positive flow
// there is no duration, which differs from a duration of 0.
std::optional<double> ratioDays(double outstanding, double annualFlow, double days) {
  if (!(annualFlow > 0)) return std::nullopt;
  return outstanding / annualFlow * days;
}

// Absorbs the outstanding amount month by month, in the order given. With 150 left to collect and
// months of 100 over 30 days then 200 over 31 days, the first counts fully and the second for a
// quarter, so 30 + 7.75 = 37.75 days.
CountBack countBack(double outstanding, const std::vector<CountBackMonth>& months) {
  CountBack c;
  double left = cents(outstanding);
  // Stops once nothing is left, so later months get no step. An outstanding of 0 or less gives 0
  // days, no step and a complete result.
  for (size_t m = 0; m < months.size() && left > 0; ++m) {
    const CountBackMonth& month = months[m];
    // A month without sales absorbs nothing and adds no days, but keeps a step so that the
    // sequence has no hole.
    if (!(month.sales > 0)) {
      c.steps.push_back({m, month.days, month.sales, 0, 0, 0, left});
      continue;
    }
    const double consumed = std::min(left, month.sales);
    const double share = consumed / month.sales;
    const double counted = month.days * share;
    // Rounding matters for the loop test: a tiny residue above 0 would run on into another month
    // and mark the result incomplete.
    left = cents(left - consumed);
    c.days += counted;
    c.steps.push_back({m, month.days, month.sales, consumed, share, counted, left});
  }
  c.unabsorbed = std::max(0.0, left);
  c.complete = !(left > 0);
  return c;
}

// ---- the JSON calls ----------------------------------------------------------

namespace {

using request::maybe;
using request::number;

constexpr double kMaxRate = 1000;  // percent a year: beyond, a typing error the page refuses first

double annualBase(const nlohmann::json& r, double fallback) {
  const double base = number(r, "base", 360, 365, fallback);
  // The range alone would let through values between the two, such as 362, so the two accepted
  // bases are tested by name.
  if (base != 360 && base != 365) request::unreadable();
  return base;
}

// The bounds are symmetric, so negative amounts are accepted at this level.
double amount(const nlohmann::json& object, const char* name, std::optional<double> fallback = std::nullopt) {
  return number(object, name, -kReceivablesMaxAmount, kReceivablesMaxAmount, fallback);
}

}  // namespace

std::string latePenaltyJson(std::string_view text) {
  const auto r = request::parse(text);
  const int64_t asOf = request::date(r, "arrete");
  const double rate = number(r, "taux", 0, kMaxRate, 0.0);
  const double base = annualBase(r, 365);
  const double fee = number(r, "indemnite", 0, kReceivablesMaxAmount, 0.0);
  const bool nextDay = request::flag(r, "lendemain", true);
  nlohmann::json rows = nlohmann::json::array();
  double amounts = 0, penalties = 0, fees = 0, totals = 0, daily = 0;
  int late = 0;
  for (const auto& invoice : request::array(r, "factures", kReceivablesMaxRows)) {
    if (!invoice.is_object()) request::unreadable();
    const LateInvoice i = lateInvoice(amount(invoice, "montant"), request::date(invoice, "echeance"), asOf, rate, base, fee, nextDay);
    // Totals add up the rounded row figures instead of being recomputed from the sums, so they
    // match what a reader gets by adding the rows.
    amounts = cents(amounts + i.amount);
    penalties = cents(penalties + i.penalty);
    fees = cents(fees + i.fee);
    totals = cents(totals + i.total);
    daily += i.dailyCost;
    if (i.days > 0) ++late;
    rows.push_back({{"amount", i.amount}, {"days", i.days}, {"penalty", i.penalty}, {"fee", i.fee}, {"total", i.total}, {"dailyCost", i.dailyCost}});
  }
  nlohmann::json answer{{"rows", rows},
                        {"totals", {{"amount", amounts}, {"penalty", penalties}, {"fee", fees}, {"total", totals}, {"dailyCost", daily}, {"late", late}}}};
  return answer.dump();
}

std::string discountJson(std::string_view text) {
  const auto r = request::parse(text);
  const double rate = number(r, "taux", 0, kMaxRate);
  const double base = annualBase(r, 360);
  const double bankDays = number(r, "joursBanque", 0, kReceivablesMaxDays, 0.0);
  const double commission = number(r, "commission", 0, kReceivablesMaxAmount, 0.0);
  const double vat = number(r, "tva", 0, 100, 0.0);
  const double minimum = number(r, "minimum", 0, kReceivablesMaxAmount, 0.0);
  nlohmann::json rows = nlohmann::json::array();
  double nominal = 0, interest = 0, commissions = 0, vats = 0, agios = 0, net = 0, weightedDays = 0;
  for (const auto& bill : request::array(r, "effets", kReceivablesMaxRows)) {
    if (!bill.is_object()) request::unreadable();
    // The commission and the minimum interest apply to each bill in full and are not shared out
    // over the batch.
    const DiscountedBill b =
        discountEffect(amount(bill, "nominal"), number(bill, "jours", 0, kReceivablesMaxDays), bankDays, rate, base, commission, vat, minimum);
    nominal = cents(nominal + b.nominal);
    interest = cents(interest + b.interest);
    commissions = cents(commissions + b.commission);
    vats = cents(vats + b.vat);
    agios = cents(agios + b.agios);
    net = cents(net + b.net);
    // Uses the bill's own days, not billedDays, for the same reason as the real rate of a single
    // bill.
    weightedDays += b.nominal * b.days;
    rows.push_back({{"nominal", b.nominal}, {"days", b.days}, {"billedDays", b.billedDays}, {"interest", b.interest}, {"commission", b.commission},
                    {"vat", b.vat}, {"agios", b.agios}, {"net", b.net}, {"realRate", maybe(b.realRate)}});
  }
  // The weighted duration is 0 when every bill is due today: no real cost then, never an infinity.
  std::optional<double> duration, realRate;
  // 1000 at 30 days and 3000 at 90 days give 300000 / 4000 = 75 days.
  if (nominal > 0) duration = weightedDays / nominal;
  if (duration && *duration > 0 && net > 0) realRate = agios / net * base / *duration;
  nlohmann::json answer{{"rows", rows},
                        {"totals",
                         {{"nominal", nominal}, {"interest", interest}, {"commission", commissions}, {"vat", vats}, {"agios", agios}, {"net", net},
                          {"duration", maybe(duration)}, {"realRate", maybe(realRate)}}}};
  // This section is optional: the key is left out when it was not requested, and is null when it
  // was requested but gives no usable discount.
  if (r.contains("escompte")) {
    const auto& s = r["escompte"];
    if (!s.is_object()) request::unreadable();
    const auto found = settlementDiscount(number(s, "remise", -1000, 1000), number(s, "jourEscompte", -kReceivablesMaxDays, kReceivablesMaxDays),
                                          number(s, "jourNormal", -kReceivablesMaxDays, kReceivablesMaxDays), base);
    answer["escompte"] = found ? nlohmann::json{{"perPeriod", found->perPeriod}, {"gap", found->gap}, {"annual", found->annual}} : nlohmann::json();
  }
  return answer.dump();
}

std::string agingJson(std::string_view text) {
  const auto r = request::parse(text);
  const int64_t asOf = request::date(r, "arrete");
  const double step = number(r, "pas", 1, 3650, 30.0);
  // A whole step no greater than 3650 makes the casts to int below exact and keeps three steps far
  // from overflow.
  if (step != std::floor(step)) request::unreadable();
  double rates[5] = {0, 0, 0, 0, 0};
  if (r.contains("provisions")) {
    const auto& list = request::array(r, "provisions", 5);
    // The list is matched to the buckets by position, so a shorter one is refused, not padded.
    if (list.size() != 5) request::unreadable();
    for (int b = 0; b < 5; ++b) {
      if (!list[b].is_number() || !(list[b].get<double>() >= 0 && list[b].get<double>() <= 100)) request::unreadable();
      rates[b] = list[b].get<double>();
    }
  }
  std::vector<Receivable> rows;
  for (const auto& row : request::array(r, "creances", kReceivablesMaxRows)) {
    if (!row.is_object()) request::unreadable();
    rows.push_back({request::text(row, "client", ""), amount(row, "montant"), request::date(row, "echeance")});
  }
  const Aging a = buildAging(rows, asOf, static_cast<int>(step), rates);
  nlohmann::json clients = nlohmann::json::array();
  for (const auto& c : a.clients)
    clients.push_back({{"client", c.client}, {"cells", c.cells}, {"total", c.total}, {"overdue", c.overdue}, {"avgAge", maybe(c.avgAge)}});
  nlohmann::json detail = nlohmann::json::array();
  // [index, days late, bracket] per receivable counted: arrays, not objects, for a 5,000-row balance on each keystroke.
  for (const auto& d : a.detail) detail.push_back({d.index, d.days, d.bucket});
  const int s = static_cast<int>(step);
  // These are the last days of buckets 0 to 3, so 0, 30, 60 and 90 for a step of 30; bucket 4 has
  // no upper bound.
  nlohmann::json answer{{"bounds", {0, s, 2 * s, 3 * s}},
                        {"buckets", a.buckets},
                        {"clients", clients},
                        {"detail", detail},
                        {"total", a.total},
                        {"overdue", a.overdue},
                        {"provision", a.provision},
                        {"avgAge", maybe(a.avgAge)},
                        {"top1", maybe(a.top1)},
                        {"top3", maybe(a.top3)},
                        {"overdueShare", maybe(a.overdueShare)},
                        {"beyondShare", maybe(a.beyondShare)},
                        {"checks", {{"bucketsClose", a.bucketsClose}, {"clientsClose", a.clientsClose}, {"sumBuckets", a.sumBuckets}, {"sumClients", a.sumClients}}}};
  return answer.dump();
}

std::string paymentDaysJson(std::string_view text) {
  const auto r = request::parse(text);
  const double base = annualBase(r, 365);
  const double receivables = amount(r, "creances", 0.0), payables = amount(r, "dettes", 0.0), stock = amount(r, "stock", 0.0);
  const double sales = amount(r, "ventes", 0.0), purchases = amount(r, "achats", 0.0), cogs = amount(r, "cmv", 0.0);
  std::vector<CountBackMonth> months;
  for (const auto& month : request::array(r, "mois", 120)) {
    if (!month.is_object()) request::unreadable();
    const double year = number(month, "annee", 0, 9999), index = number(month, "mois", 1, 12);
    // Fractions are refused before the casts, which would drop them silently. The year is needed
    // because the length of February depends on it.
    if (year != std::floor(year) || index != std::floor(index)) request::unreadable();
    months.push_back({amount(month, "ventes", 0.0), daysInMonth(static_cast<int64_t>(year), static_cast<int>(index))});
  }
  // Each balance is set against its own flow: receivables against sales, payables against
  // purchases, stock against cost of sales.
  const auto dso = ratioDays(receivables, sales, base), dpo = ratioDays(payables, purchases, base), dio = ratioDays(stock, cogs, base);
  const CountBack c = countBack(receivables, months);
  nlohmann::json steps = nlohmann::json::array();
  for (const auto& s : c.steps)
    steps.push_back({{"month", s.month}, {"days", s.days}, {"sales", s.sales}, {"consumed", s.consumed}, {"share", s.share}, {"counted", s.counted},
                     {"left", s.left}});
  std::optional<double> cycleRatio, cycleCountBack;
  // 60 days of receivables plus 45 of stock less 30 of payables make a cycle of 75. One missing
  // duration leaves the cycle empty instead of counting as 0.
  if (dso && dpo && dio) cycleRatio = *dso + *dio - *dpo;
  // An incomplete count covers only part of the receivables, so its days would make the cycle look
  // too short.
  if (c.complete && dpo && dio) cycleCountBack = c.days + *dio - *dpo;
  nlohmann::json answer{{"dsoRatio", maybe(dso)},
                        {"dpo", maybe(dpo)},
                        {"dio", maybe(dio)},
                        {"countBack", {{"days", c.days}, {"steps", steps}, {"unabsorbed", c.unabsorbed}, {"complete", c.complete}}},
                        {"cycleRatio", maybe(cycleRatio)},
                        {"cycleCountBack", maybe(cycleCountBack)}};
  return answer.dump();
}

}  // namespace orvane::finance
