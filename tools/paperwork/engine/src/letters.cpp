// The administrative tools' documents and the page's calls.
#include "orvane/paperwork/letters.h"

#include <algorithm>
#include <cmath>

#include "orvane/common/civil_date.h"
#include "orvane/common/frame.h"
#include "orvane/common/js_number.h"
#include "orvane/paperwork/admin_words.h"
#include "orvane/paperwork/letters_words.h"

namespace orvane::paperwork {

namespace {

// ---- Reading the state -----------------------------------------------------

std::string text(const Json& state, const char* key) {
  // A key that is absent and a key that holds something other than a string both read as blank, so
  // the builders need one test, empty(), for every way a field can be unfilled.
  const auto found = state.find(key);
  if (found == state.end() || !found->is_string()) return "";
  const std::string& s = found->get_ref<const std::string&>();
  // Only the ends are trimmed: "  Paris \n" has its first kept character at 2 and its last at 6,
  // so five characters remain. Spaces and line breaks inside the value stay, which multi-line
  // addresses rely on.
  const size_t first = s.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

// Only a JSON number counts. The string "12" gives nothing, as does a value that is not finite, so
// callers can round and convert the result without testing for NaN or infinity again.
std::optional<double> number(const Json& state, const char* key) {
  const auto found = state.find(key);
  if (found == state.end() || !found->is_number()) return std::nullopt;
  const double v = found->get<double>();
  return std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
}

// The fallback applies when the key is absent or not a boolean. An explicit false is kept even
// where the fallback is true, which is what lets the page untick a clause that is on by default.
bool checked(const Json& state, const char* key, bool fallback) {
  const auto found = state.find(key);
  return found != state.end() && found->is_boolean() ? found->get<bool>() : fallback;
}

// The result is a day number, not a text, so callers can add days to it directly, as letterDemand
// does for the payment limit and timesheet does to walk through a month.
std::optional<int64_t> date(const Json& state, const char* key) { return parseISO(text(state, key)); }

// Entries that are not objects are dropped here, so callers can read fields of each row without
// checking its type. The limit counts kept rows, not entries examined, and the rows are copies
// detached from the state.
Json rows(const Json& state, const char* key, size_t max) {
  const auto found = state.find(key);
  Json out = Json::array();
  if (found == state.end() || !found->is_array()) return out;
  for (const Json& row : *found) {
    if (out.size() >= max) break;
    if (row.is_object()) out.push_back(row);
  }
  return out;
}

// ---- Writing blocks ---------------------------------------------------------

Json p(const std::string& t, bool bold = false) {
  // A braced list whose items are all pairs starting with a string becomes a JSON object, not an
  // array. Every block in these builders depends on that: "k" names the kind of block and the
  // other keys carry its content.
  Json b{{"k", "p"}, {"t", t}};
  if (bold) b["bold"] = true;
  return b;
}
Json small(const std::string& t) { return {{"k", "small"}, {"t", t}}; }
Json h1(const std::string& t) { return {{"k", "h1"}, {"t", t}}; }
Json h2(const std::string& t) { return {{"k", "h2"}, {"t", t}}; }

// Non-blank lines joined by line breaks.
std::string lines(std::initializer_list<std::string> parts) {
  std::string out;
  for (const std::string& part : parts) {
    // The test is for whitespace only, so a missing address or contact leaves no gap: {"A", "",
    // "B"} gives "A\nB". Kept parts are added as they are, without trimming.
    if (part.find_first_not_of(" \t\r\n") == std::string::npos) continue;
    if (!out.empty()) out += '\n';
    out += part;
  }
  return out;
}

// Each entry of cols describes one column in order: its share of the width and its alignment. The
// shares given by the builders add up to 1 for each table, so widening one column means narrowing
// another. Tables without headings pass an empty array as head.
Json table(Json head, Json body, std::initializer_list<std::pair<double, const char*>> cols) {
  Json c = Json::array();
  for (const auto& [w, align] : cols) c.push_back({{"w", w}, {"align", align}});
  return {{"k", "table"}, {"head", std::move(head)}, {"rows", std::move(body)}, {"cols", std::move(c)}};
}

void add(Json& blocks, Json block) { blocks.push_back(std::move(block)); }

// Panel lines live apart from the document's blocks. Builders fill them before the test for
// required fields, so the page can show hints and totals while there is still no document. The
// kinds in use are "info", "warn" and "missing".
void panel(ToolDoc& doc, const std::string& t, const char* kind = "info") { doc.panel.push_back({{"t", t}, {"kind", kind}}); }

// The country's name in the page's language, as the last line of the sender's
// block (none for "other", which is no place).
std::string countryLine(const Json& state, const Words& words) {
  // The empty string returned for "other" relies on lines() dropping blank parts; placed in a
  // block by other means it would leave an empty line.
  const Country& c = country(text(state, "country"));
  return c.code == "other" ? "" : words(c.nameCode);
}

std::string currencyOf(const Json& state) { return std::string(country(text(state, "country")).currency); }

std::string placeDate(const std::string& city, std::optional<int64_t> day, const Words& words) {
  // A blank city becomes an ellipsis so that the line still reads as a place and a date, with a
  // visible gap to fill in by hand.
  return words("placeDate", {{"city", city.empty() ? "…" : city}, {"date", plainDate(day)}});
}

// The closing, and the signer's name followed by two empty lines and "Signature :".
void closing(Json& blocks, const std::string& name, const Words& words) {
  add(blocks, p(words("closing")));
  add(blocks, {{"k", "pre"}, {"t", name + "\n\n\n" + words("signature")}});
}

// Empty parts are skipped before the separator is considered, so it cannot lead, trail or double.
// A footer made from a name and a blank reference is just the name.
std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (const std::string& part : parts) {
    if (part.empty()) continue;
    if (!out.empty()) out += separator;
    out += part;
  }
  return out;
}

// Minutes since midnight of "HH:MM" (also "H:MM" and "HHhMM"); nothing otherwise.
std::optional<int> clock(const std::string& t) {
  // The mark must follow one or two characters and be followed by exactly two: "9:05" has its mark
  // at 1 and a length of 4, and gives 545. "9:5" is refused because its length is 3.
  const size_t mark = t.find_first_of(":h");
  if (mark == std::string::npos || mark == 0 || mark > 2 || t.size() != mark + 3) return std::nullopt;
  int hours = 0, minutes = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    // Everything but the mark must be a digit, so a second ":" or "h" is refused here. Digits
    // before the mark build the hours and those after it the minutes: "18h30" gives 18 and 30,
    // hence 1110.
    if (i == mark) continue;
    if (t[i] < '0' || t[i] > '9') return std::nullopt;
    (i < mark ? hours : minutes) = (i < mark ? hours : minutes) * 10 + (t[i] - '0');
  }
  // Midnight is written "0:00" or "00:00"; "24:00" is refused because hours stop at 23.
  if (hours > 23 || minutes > 59) return std::nullopt;
  return hours * 60 + minutes;
}

}  // namespace

// ---- letter-cancel ----------------------------------------------------------

ToolDoc letterCancel(const Json& s, int64_t today, const Words& W) {
  // The kind is appended to "subject_" to find the wording of the subject line, so a value outside
  // this list is replaced by "abonnement" before it can form an unknown key. A new kind needs an
  // entry here and its subject wording.
  static constexpr std::string_view kKinds[] = {"abonnement", "telecom", "assurance", "energie", "banque", "bail", "prestation", "autre"};
  ToolDoc doc;
  doc.needed = W("needed");
  std::string kind = text(s, "kind");
  if (std::find(std::begin(kKinds), std::end(kKinds), kind) == std::end(kKinds)) kind = "abonnement";
  const std::string sender = text(s, "senderName"), recipient = text(s, "recipientName"), reference = text(s, "reference");
  // A blank unit means months. Two values get special handling below: "none" makes the letter take
  // effect on the day it is sent, and "days" is passed to deadline() under its name there,
  // "calendar".
  const std::string unit = text(s, "noticeUnit").empty() ? "months" : text(s, "noticeUnit");
  const auto sent = date(s, "sent");
  const auto amount = number(s, "noticeAmount");

  // Stays empty when there is no sending date, no usable notice, or when deadline() finds no
  // result. The panel and the letter both test this one value, so they agree on whether an
  // effective date exists.
  std::optional<Deadline> effective;
  const bool immediate = unit == "none";
  if (sent && immediate) {
    // No amount is needed here: the effective day is the sending day itself, nothing was clamped,
    // and the rule shown in the panel is a fixed sentence.
    effective = Deadline{*sent, false, W("ruleImmediate")};
  } else if (sent && amount && *amount > 0 && *amount == std::trunc(*amount)) {
    // Only a positive whole amount gets this far. A notice of 1.5 months gives no date, and the
    // letter then prints its bold "notice missing" text instead of a guess.
    effective = deadline(sent, *amount, unit == "days" ? "calendar" : unit, false, W);
  }

  if (!sent) {
    panel(doc, W("panelNoDate"), "warn");
  } else if (!effective) {
    panel(doc, W("panelNoNotice"), "warn");
  } else {
    panel(doc, immediate ? W("panelImmediate") : W("panelEffective", {{"date", longDate(effective->day)}}));
    panel(doc, effective->rule);
    // The count is signed. Zero or more uses the "in N days" wording, so an effect today reads as
    // 0 days; three days in the past gives -3, which is shown as 3 with the other wording.
    const int64_t days = daysBetween(today, effective->day);
    panel(doc, days >= 0 ? W("panelIn", {{"days", days}}) : W("panelPast", {{"days", -days}}));
    if (effective->clamped) panel(doc, W("panelClamped"), "warn");
  }
  // These fields improve the letter but do not block it. One panel line results either way: the
  // list of what is absent, or the message that all is complete.
  std::vector<std::string> missing;
  if (reference.empty()) missing.push_back(W("missingReference"));
  if (text(s, "recipientAddress").empty()) missing.push_back(W("missingAddress"));
  if (text(s, "city").empty()) missing.push_back(W("missingCity"));
  if (text(s, "senderContact").empty()) missing.push_back(W("missingContact"));
  panel(doc, missing.empty() ? W("complete") : W("missingList", {{"items", joined(missing, ", ")}}), missing.empty() ? "info" : "missing");

  // With a blank reference the title's wording can end in spaces where the reference would have
  // been, so the loop strips them before the title is used.
  doc.title = W("title", {{"reference", reference}});
  while (!doc.title.empty() && doc.title.back() == ' ') doc.title.pop_back();
  doc.footer = joined({sender, reference.empty() ? "" : W("footerRef", {{"reference", reference}})}, " \u00B7 ");
  doc.file = {"lettre-resiliation", recipient, sent ? isoOf(*sent) : ""};
  // The panel, title, footer and file parts are already set, but the blocks stay null, and
  // adminDocument passes that null on as "no document yet". Fill anything the page needs at this
  // stage above this line.
  if (sender.empty() || recipient.empty() || !sent) return doc;

  Json b = Json::array();
  add(b, {{"k", "pre"}, {"t", lines({sender, text(s, "senderAddress"), text(s, "senderContact"), countryLine(s, W)})}});
  add(b, {{"k", "right"}, {"t", lines({recipient, text(s, "recipientService"), text(s, "recipientAddress")})}});
  add(b, {{"k", "right"}, {"t", placeDate(text(s, "city"), sent, W)}});
  if (checked(s, "registered", true)) add(b, p(W("registered"), true));
  add(b, p(W("subjectLine", {{"subject", W("subject_" + kind)},
                             {"reference", reference.empty() ? "" : W("referencePart", {{"reference", reference}})}}),
           true));
  add(b, p(W("salutation")));
  const auto subscribed = date(s, "subscribed");
  // Optional pieces of the sentence are worded first and then passed in as values, empty when the
  // field is blank. The sentence therefore stays whole without separate versions for each
  // combination of filled fields.
  add(b, p(W("intro", {{"subscribed", subscribed ? W("subscribedPart", {{"date", plainDate(subscribed)}}) : ""},
                       {"number", reference.empty() ? "" : W("numberPart", {{"number", reference}})}})));
  if (effective && immediate) {
    add(b, p(W("immediate")));
  } else if (effective) {
    // Reading *amount is valid here because, outside the immediate case, effective is set only
    // after the amount was found present, positive and whole. Loosening that condition above would
    // break this line.
    add(b, p(W("withNotice", {{"amount", numAuto(*amount)}, {"unit", W("docUnit_" + unit)}, {"date", plainDate(effective->day)}})));
  } else {
    add(b, p(W("noticeMissing"), true));
  }
  if (!text(s, "reason").empty()) add(b, p(text(s, "reason")));
  // The ticked requests are gathered so that they form one sentence. When none is ticked the
  // paragraph is left out rather than printed with an empty list. The first two count as ticked
  // when the state does not mention them; the refund does not.
  std::vector<std::string> asks;
  if (checked(s, "confirm", true)) asks.push_back(W("askConfirm"));
  if (checked(s, "stopDebits", true)) asks.push_back(W("askDebits"));
  if (checked(s, "refund", false)) asks.push_back(W("askRefund"));
  if (!asks.empty()) add(b, p(W("asks", {{"asks", joined(asks, ", ")}})));
  if (checked(s, "equipment", false)) add(b, p(W("equipmentText")));
  add(b, p(W("attachments")));
  closing(b, sender, W);
  // The blocks are assigned only once the letter is finished, so the document is either null or
  // complete.
  doc.blocks = std::move(b);
  return doc;
}

// ---- letter-demand ----------------------------------------------------------

ToolDoc letterDemand(const Json& s, int64_t today, const Words& W) {
  ToolDoc doc;
  doc.needed = W("needed");
  // The formal notice is the default: any tone other than "relance", including a blank one,
  // selects it. The choice drives the title, subject, request, file name and the recovery
  // paragraph.
  const bool formal = text(s, "tone") != "relance";
  const std::string sender = text(s, "senderName"), debtor = text(s, "debtorName"), contract = text(s, "contract");
  const std::string currency = currencyOf(s);
  const auto sent = date(s, "sent");

  struct Invoice {
    std::string number;
    std::optional<int64_t> issued, due;
    // No value means that no amount was typed, which prints as a dash. An amount of zero is a
    // value and prints as money.
    std::optional<int64_t> cents;
  };
  std::vector<Invoice> invoices;
  int64_t principal = 0;
  for (const Json& row : rows(s, "invoices", 40)) {
    Invoice inv{text(row, "number"), date(row, "issued"), date(row, "due"), std::nullopt};
    // Amounts are kept in whole cents so that sums are exact. Rounding after the multiplication
    // matters: 19.99 * 100 comes out slightly below 1999 in floating point, and a plain cast would
    // give 1998.
    if (const auto amount = number(row, "amount")) inv.cents = static_cast<int64_t>(std::llround(round2(*amount) * 100));
    // A row counts as an invoice once it has a number or an amount. A row with dates alone is
    // ignored, so it neither appears in the table nor allows the letter to be produced.
    if (inv.number.empty() && !inv.cents) continue;
    principal += inv.cents.value_or(0);
    invoices.push_back(std::move(inv));
  }
  // The optional is kept, not just the cents, because the penalties row further down is printed
  // whenever a figure was typed, even zero. Unticking the box discards the typed figure
  // altogether.
  const auto penalties = checked(s, "penaltiesOn", false) ? number(s, "penalties") : std::nullopt;
  const int64_t penaltyCents = penalties ? static_cast<int64_t>(std::llround(round2(*penalties) * 100)) : 0;
  const int64_t total = principal + penaltyCents;
  const auto amountOf = [&](int64_t cents) { return money(static_cast<double>(cents) / 100, currency); };
  const auto period = number(s, "period");
  // The period must be a whole number of days from 1 to 3650. The upper bound also keeps the later
  // conversion to an integer well within range.
  const bool periodGiven = period && *period > 0 && *period == std::trunc(*period) && *period <= 3650;
  // The limit counts from the sending date, not from today. Past the early return below sent is
  // known to exist, so there the limit is set whenever periodGiven is true.
  const std::optional<int64_t> limit = periodGiven && sent ? std::optional<int64_t>(*sent + static_cast<int64_t>(*period)) : std::nullopt;

  if (!invoices.empty()) {
    panel(doc, W("panelTotal", {{"amount", amountOf(total)}, {"principal", amountOf(principal)}}));
    if (limit) panel(doc, W("panelLimit", {{"date", longDate(limit)}}));
  }
  doc.title = formal ? W("titleDemeure") : W("titleRelance");
  doc.footer = joined({sender, debtor.empty() ? "" : W("footerFor", {{"name", debtor}})}, " \u00B7 ");
  doc.file = {formal ? "mise-en-demeure" : "relance", debtor, sent ? isoOf(*sent) : ""};
  if (sender.empty() || debtor.empty() || !sent || invoices.empty()) return doc;

  Json b = Json::array();
  add(b, {{"k", "pre"},
          {"t", lines({sender, text(s, "senderAddress"), text(s, "senderLegalId"), text(s, "senderContact"), countryLine(s, W)})}});
  add(b, {{"k", "right"}, {"t", lines({debtor, text(s, "debtorAddress")})}});
  add(b, {{"k", "right"}, {"t", placeDate(text(s, "city"), sent, W)}});
  if (checked(s, "registered", true)) add(b, p(W("registered"), true));
  add(b, p(W("subjectLine", {{"subject", formal ? W("subjectDemeure") : W("subjectRelance")},
                             {"amount", amountOf(total)},
                             {"contract", contract.empty() ? "" : W("contractPart", {{"contract", contract}})}}),
           true));
  add(b, p(W("salutation")));
  add(b, p(W("due", {{"contract", contract.empty() ? "" : W("dueContract", {{"contract", contract}})}})));
  add(b, small(W("currencyLine", {{"currency", currency}})));
  Json body = Json::array();
  for (const Invoice& inv : invoices) {
    // Lateness is measured up to today, even if the letter carries another sending date. An
    // invoice due ten days ago shows 10; one due today or later, or without a due date, shows a
    // dash.
    const int64_t late = inv.due ? daysBetween(*inv.due, today) : 0;
    // The five cells follow the order of the column headings passed to table() below; both lists
    // and the widths must change together.
    body.push_back({inv.number.empty() ? "—" : inv.number, inv.issued ? shortDate(inv.issued) : "—", inv.due ? shortDate(inv.due) : "—",
                    late > 0 ? W("lateDays", {{"days", late}}) : "—", inv.cents ? amountOf(*inv.cents) : "—"});
  }
  add(b, table({W("colInvoice"), W("colIssued"), W("colDue"), W("colLate"), W("colAmount")}, std::move(body),
               {{0.26, "left"}, {0.2, "left"}, {0.2, "left"}, {0.13, "right"}, {0.21, "right"}}));
  // A table without headings: the principal, the penalties if any, then their sum. The total is
  // the figure already computed in cents, so it matches the subject line, the request and the
  // panel.
  Json totals = Json::array();
  totals.push_back({W("principal"), amountOf(principal)});
  if (penalties) {
    const std::string basis = text(s, "penaltiesBasis");
    totals.push_back({W("penaltiesRow", {{"basis", basis.empty() ? "" : W("basisPart", {{"basis", basis}})}}), amountOf(penaltyCents)});
  }
  totals.push_back({W("total"), amountOf(total)});
  add(b, table(Json::array(), std::move(totals), {{0.7, "left"}, {0.3, "right"}}));
  if (checked(s, "reminders", false)) {
    const std::string detail = text(s, "remindersDetail");
    add(b, p(W("remindersText", {{"detail", detail.empty() ? "" : W("remindersDetailPart", {{"detail", detail}})}})));
  }
  if (periodGiven) {
    add(b, p(W("request", {{"request", formal ? W("requestDemeure") : W("requestRelance")},
                           {"amount", amountOf(total)},
                           {"days", static_cast<int64_t>(*period)},
                           {"date", plainDate(limit)}})));
  } else {
    // The letter is still produced without a valid period, with a bold sentence marking the gap,
    // so the user sees where it must be completed.
    add(b, p(W("periodMissing"), true));
  }
  if (!text(s, "payment").empty()) {
    add(b, h2(W("paymentHeading")));
    add(b, {{"k", "pre"}, {"t", text(s, "payment")}});
  }
  if (formal) add(b, p(W("recovery")));
  if (!text(s, "freeText").empty()) add(b, p(text(s, "freeText")));
  add(b, p(W("arrangement")));
  closing(b, sender, W);
  doc.blocks = std::move(b);
  return doc;
}

// ---- debt-acknowledgment ------------------------------------------------------

std::vector<Instalment> debtSchedule(double amount, double count, int64_t firstDue) {
  // The count is brought into 1 to 600 while still a double, because converting an out-of-range
  // double to an integer is undefined. Fractions are cut, so 12.9 gives 12, and a count that is
  // not finite gives a single instalment.
  const int64_t n = std::clamp<int64_t>(std::isfinite(count) ? static_cast<int64_t>(std::trunc(std::clamp(count, 1.0, 600.0))) : 1, 1, 600);
  const auto total = static_cast<int64_t>(std::llround(round2(amount) * 100));
  // For 100.00 in 3 instalments, 10000 / 3 gives 3333 cents. The first two are 33.33 and the last
  // is 10000 - 6666 = 3334, with balances of 66.67, 33.34 and 0.00.
  const int64_t base = total / n;  // floored: the last instalment takes the rest and is the largest
  std::vector<Instalment> out;
  int64_t paid = 0;
  for (int64_t i = 0; i < n; ++i) {
    const int64_t cents = i + 1 < n ? base : total - paid;
    paid += cents;
    // Each date is counted from the first one, not from the one before. A first date on the 31st
    // that is pulled back in a short month therefore returns to the 31st in the next long one. The
    // third value is what remains owed after this payment, 0 on the last.
    out.push_back({addMonthsClamped(firstDue, static_cast<double>(i)).day, cents, total - paid});
  }
  return out;
}

ToolDoc debtAcknowledgment(const Json& s, int64_t, const Words& W) {
  ToolDoc doc;
  doc.needed = W("needed");
  const std::string debtor = text(s, "debtorName"), creditor = text(s, "creditorName"), currency = currencyOf(s);
  const auto amountTyped = number(s, "amount");
  // A missing amount becomes 0, which the checks below treat like any amount that is not positive.
  // Rounding comes first, so 0.004 also becomes 0 and produces no document.
  const double amount = amountTyped ? round2(*amountTyped) : 0;
  const auto loanDate = date(s, "loanDate");
  const std::string mode = text(s, "repayment").empty() ? "mensuel" : text(s, "repayment");
  doc.title = W("title");
  doc.footer = joined({debtor, creditor}, " \u2192 ");
  doc.file = {"reconnaissance-de-dette", debtor, loanDate ? isoOf(*loanDate) : ""};
  const auto first = date(s, "firstDue");
  std::vector<Instalment> schedule;
  // Only monthly repayment has a schedule, with 12 instalments when no count is given. In the
  // other modes it stays empty, and so does the panel line that depends on it.
  if (mode == "mensuel" && amount > 0 && first) schedule = debtSchedule(amount, number(s, "count").value_or(12), *first);
  const auto centsText = [&](int64_t cents) { return money(static_cast<double>(cents) / 100, currency); };
  if (!schedule.empty())
    panel(doc, W("panelSchedule", {{"count", schedule.size()}, {"base", centsText(schedule.front().cents)}, {"last", centsText(schedule.back().cents)}}));
  if (debtor.empty() || creditor.empty() || !(amount > 0) || !loanDate) return doc;

  Json b = Json::array();
  add(b, h1(W("title")));
  // Writes the heading and the details of one person into b at once, so the order of the two calls
  // below is the order on paper.
  const auto party = [&](const char* prefix, const char* heading) {
    // Field names are the prefix followed by the key: "debtor" and "BirthPlace" read
    // "debtorBirthPlace". The temporary string lives until text() returns, so the pointer handed
    // to it stays valid for the call.
    const auto field = [&](const char* key) { return text(s, (std::string(prefix) + key).c_str()); };
    add(b, h2(W(heading)));
    Json kv = Json::array();
    // The name has its row without a test because the early return above already requires both
    // names. The other rows appear only when they have something to show.
    kv.push_back({W("name"), field("Name")});
    const auto born = parseISO(field("Birth"));
    if (born) kv.push_back({W("born"), plainDate(born)});
    if (!field("BirthPlace").empty()) kv.push_back({W("bornAt"), field("BirthPlace")});
    if (!field("Address").empty()) kv.push_back({W("address"), field("Address")});
    if (!field("Id").empty()) kv.push_back({W("identity"), field("Id")});
    add(b, {{"k", "kv"}, {"rows", std::move(kv)}});
  };
  party("debtor", "debtor");
  party("creditor", "creditor");
  const std::string method = text(s, "method");
  const std::string purpose = text(s, "purpose");
  // The method of payment is used to build a wording key, so only the three known values are
  // looked up; anything else leaves that part of the sentence empty.
  add(b, p(W("declare", {{"debtor", debtor},
                         {"creditor", creditor},
                         {"amount", money(amount, currency)},
                         {"date", plainDate(loanDate)},
                         {"method", method == "virement" || method == "cheque" || method == "especes" ? W("method_" + method) : ""},
                         {"purpose", purpose.empty() ? "" : W("purposePart", {{"purpose", purpose}})}})));
  add(b, p(W("inWords", {{"words", amountInWords(amount, currency)}}), true));
  add(b, h2(W("repayHeading")));
  if (mode == "unique") {
    const auto single = date(s, "singleDate");
    // A missing date does not stop the document: a bold sentence takes the place of the clause.
    // The other modes do the same for missing terms and a missing first due date.
    add(b, single ? p(W("single", {{"date", plainDate(single)}})) : p(W("singleMissing"), true));
  } else if (mode == "libre") {
    const std::string terms = text(s, "terms");
    add(b, terms.empty() ? p(W("freeMissing"), true) : p(W("free", {{"terms", terms}})));
  } else if (schedule.empty()) {
    add(b, p(W("firstMissing"), true));
  } else {
    add(b, p(W("monthly", {{"count", schedule.size()}, {"date", plainDate(schedule.front().due)}})));
    Json body = Json::array();
    for (size_t i = 0; i < schedule.size(); ++i)
      body.push_back({std::to_string(i + 1), plainDate(schedule[i].due), centsText(schedule[i].cents), centsText(schedule[i].balanceCents)});
    add(b, table({W("colNumber"), W("colDate"), W("colAmount"), W("colBalance")}, std::move(body),
                 {{0.14, "right"}, {0.4, "left"}, {0.23, "right"}, {0.23, "right"}}));
    // The extra sentence is needed only when the division leaves a remainder. 100.00 in 3 gives
    // 33.33 and 33.34, so it is printed; 120.00 in 12 gives equal instalments and it is not.
    if (schedule.back().cents != schedule.front().cents)
      add(b, p(W("lastDiffers", {{"base", centsText(schedule.front().cents)}, {"last", centsText(schedule.back().cents)}, {"amount", money(amount, currency)}})));
  }
  if (checked(s, "interestOn", false)) {
    const auto rate = number(s, "rate");
    const std::string basis = text(s, "rateBasis");
    // A rate without a basis gets its own wording. Ticking interest without typing a rate prints a
    // bold reminder, so the clause the user asked for does not vanish silently.
    add(b, rate ? p(W(basis.empty() ? "interestNoBasis" : "interest", {{"rate", numAuto(*rate)}, {"basis", basis}}))
                : p(W("toComplete", {{"what", W("rateMissing")}}), true));
  }
  if (checked(s, "early", true)) add(b, p(W("early")));
  if (checked(s, "acceleration", false)) add(b, p(W("acceleration")));
  if (!text(s, "clauses").empty()) add(b, p(text(s, "clauses")));
  // The signing date is a field of its own; the date of the loan is not used in its place.
  add(b, {{"k", "right"}, {"t", placeDate(text(s, "city"), date(s, "signDate"), W)}});
  if (checked(s, "handwritten", true)) add(b, small(W("handwritten")));
  add(b, {{"k", "sign"},
          {"entries", Json::array({{{"title", W("signDebtor")}, {"hint", W("signHint")}, {"name", debtor}},
                                   {{"title", W("signCreditor")}, {"hint", W("signHint")}, {"name", creditor}}})}});
  doc.blocks = std::move(b);
  return doc;
}

// ---- deadline-calc ------------------------------------------------------------

ToolDoc deadlineCalc(const Json& s, int64_t, const Words& W) {
  // Units known to this tool. The unit is also appended to "unit_" to find its wording, so an
  // unknown one is turned into "days" before either use.
  static constexpr std::string_view kUnits[] = {"days", "working", "weeks", "months", "years"};
  ToolDoc doc;
  doc.needed = W("needed");
  doc.title = W("title");
  doc.file = {"echeances"};
  Json body = Json::array(), reasoning = Json::array();
  bool working = false;
  size_t n = 0;
  for (const Json& row : rows(s, "rows", 60)) {
    // Counted before any row is skipped, so the number given to an unnamed row is its place among
    // the rows read: if the first is incomplete, an unnamed second one is still number 2.
    ++n;
    std::string unit = text(row, "unit");
    if (std::find(std::begin(kUnits), std::end(kUnits), unit) == std::end(kUnits)) unit = "days";
    const auto start = date(row, "start");
    const auto amount = number(row, "amount");
    if (!start || !amount) continue;
    const bool counts = checked(row, "counts", false);
    // A start date and an amount are not enough by themselves: deadline() can still return
    // nothing, and the row is then left out like an incomplete one.
    const auto result = deadline(start, *amount, unit == "days" ? "calendar" : unit, counts, W);
    if (!result) continue;
    // Set only after a result exists, so the note on holidays at the end of the document appears
    // only when a row in the table was really counted in working days.
    working = working || unit == "working";
    const std::string label = text(row, "label").empty() ? W("unnamed", {{"n", n}}) : text(row, "label");
    std::string duration = numAuto(std::trunc(*amount)) + " " + W("unit_" + unit);
    // The mention that the starting day counts is limited to days and weeks; for the other units
    // it is left out of the duration even if the box is ticked.
    if (counts && unit != "working" && unit != "months" && unit != "years") duration += " (" + W("startCounts") + ")";
    body.push_back({label, shortDate(start), duration, plainDate(result->day)});
    // The same rule text goes to the document's list of reasons and to the panel line below, so
    // the explanation on screen and the printed one match.
    reasoning.push_back(W("line", {{"label", label}, {"rule", result->rule}}));
    panel(doc, label + " : " + longDate(result->day) + ". " + result->rule);
    if (result->clamped) panel(doc, W("clamped", {{"label", label}}), "warn");
  }
  // Reached with an empty table when every row was incomplete or refused; the blocks then stay
  // null and no document is offered.
  if (body.empty()) return doc;
  Json b = Json::array();
  add(b, h1(W("title")));
  add(b, table({W("colLabel"), W("colStart"), W("colDuration"), W("colResult")}, std::move(body),
               {{0.3, "left"}, {0.16, "left"}, {0.3, "left"}, {0.24, "left"}}));
  add(b, h2(W("reasoning")));
  add(b, {{"k", "list"}, {"items", std::move(reasoning)}});
  if (working) add(b, small(W("holidays")));
  doc.blocks = std::move(b);
  return doc;
}

// ---- timesheet ---------------------------------------------------------------

double shiftHours(int arrival, int departure, double breakMinutes) {
  int minutes = departure - arrival;
  // A departure earlier than the arrival means the shift ran past midnight. From 22:00 to 6:00 is
  // 360 - 1320 = -960, plus 1440 gives 480 minutes; with a 30 minute break that makes 7.5 hours.
  // Equal times give 0, not a full day.
  if (minutes < 0) minutes += 24 * 60;
  const double worked = (static_cast<double>(minutes) - (std::isfinite(breakMinutes) ? breakMinutes : 0)) / 60;
  // A break as long as the shift or longer gives 0 rather than negative hours, and timesheet then
  // does not count the day as worked.
  return worked > 0 ? round2(worked) : 0;
}

std::string hoursText(double hours) {
  // Going back to whole minutes undoes the rounding to hundredths of an hour: 7 h 35 is stored as
  // 7.58, which is 454.8 minutes and rounds to 455 again.
  const auto minutes = static_cast<int64_t>(std::llround(hours * 60));
  const int64_t m = minutes % 60;
  // Minutes are padded to two digits, so 8.1 hours, or 486 minutes, prints as "8 h 06" and cannot
  // be misread as 8 h 60.
  return std::to_string(minutes / 60) + " h " + (m < 10 ? "0" : "") + std::to_string(m);
}

ToolDoc timesheet(const Json& s, int64_t, const Words& W) {
  static constexpr const char* kMonthNames[] = {"janvier", "février", "mars", "avril", "mai", "juin", "juillet",
                                                "août", "septembre", "octobre", "novembre", "décembre"};
  ToolDoc doc;
  doc.needed = W("needed");
  // The month arrives as year and month only; adding "-01" turns it into the full date of its
  // first day, from which every other day is reached by addition.
  const auto first = parseISO(text(s, "month") + "-01");
  const std::string person = text(s, "person");
  doc.file = {"releve-heures", person, text(s, "month")};
  if (!first) return doc;
  const CivilDate month = civilFromDays(*first);
  // Months are numbered from 1 and the array from 0, hence the subtraction.
  const std::string monthName = std::string(kMonthNames[month.month - 1]) + " " + std::to_string(month.year);
  doc.title = W("title", {{"month", monthName}});
  doc.footer = person;
  // Rows are matched to days by position: the first row is the 1st of the month, and rows beyond
  // the month's length are never read.
  const Json days = rows(s, "days", 31);
  Json body = Json::array();
  double total = 0, weekend = 0;
  int worked = 0;
  const int length = daysInMonth(month.year, month.month);
  for (int d = 0; d < length; ++d) {
    const int64_t day = *first + d;
    // A day without a row is read as an empty object, so it still gets its line with the date and
    // blank cells. The table therefore always covers the whole month.
    const Json row = d < static_cast<int>(days.size()) ? days[d] : Json::object();
    const auto arrival = clock(text(row, "arrival")), departure = clock(text(row, "departure"));
    const double pause = number(row, "break").value_or(0);
    double hours = 0;
    // Both times must be readable for the day to have hours. With only one of them the day is
    // printed but adds nothing to the totals.
    if (arrival && departure) hours = shiftHours(*arrival, *departure, pause);
    if (hours > 0) {
      ++worked;
      total += hours;
      if (isWeekend(day)) weekend += hours;
    }
    // A time is printed as the user typed it, but only if clock() understood it. The break is
    // shown only beside a complete pair of times, since without them it was not deducted from
    // anything.
    body.push_back({shortDate(day), arrival ? text(row, "arrival") : "", departure ? text(row, "departure") : "",
                    arrival && departure && pause > 0 ? W("breakMinutes", {{"minutes", numAuto(pause)}}) : "",
                    hours > 0 ? hoursText(hours) : "", text(row, "note")});
  }
  // Adding many values with two decimals leaves small floating point residues; rounding again
  // keeps them out of the amount and out of the comparison with the threshold.
  total = round2(total);
  weekend = round2(weekend);
  Json kv = Json::array();
  kv.push_back({W("total"), hoursText(total) + " (" + num2(total) + ")"});
  kv.push_back({W("days"), std::to_string(worked)});
  // The average is over days with hours, not over all days of the month. The test also avoids
  // dividing by zero.
  if (worked) kv.push_back({W("average"), hoursText(round2(total / worked))});
  kv.push_back({W("weekend"), hoursText(weekend)});
  if (const auto rate = number(s, "rate"); rate && *rate > 0) {
    kv.push_back({W("rate"), money(*rate, currencyOf(s))});
    kv.push_back({W("amount"), money(round2(total * *rate), currencyOf(s))});
  }
  const auto threshold = number(s, "threshold");
  if (threshold && *threshold > 0) {
    kv.push_back({W("threshold"), hoursText(*threshold)});
    // Below the threshold the excess is 0, never negative: 140 hours against 150 gives max(0,
    // -10).
    kv.push_back({W("excess"), hoursText(std::max(0.0, round2(total - *threshold)))});
  }
  panel(doc, W("total") + " : " + hoursText(total) + " · " + W("days") + " : " + std::to_string(worked));
  // The panel already shows the zero totals, but a sheet without a single worked day is not
  // offered as a document.
  if (worked == 0) return doc;
  Json b = Json::array();
  add(b, h1(doc.title));
  Json who = Json::array();
  if (!person.empty()) who.push_back({W("person"), person});
  const std::string employer = lines({text(s, "employer"), text(s, "employerAddress")});
  if (!employer.empty()) who.push_back({W("employer"), employer});
  if (!who.empty()) add(b, {{"k", "kv"}, {"rows", std::move(who)}});
  add(b, table({W("colDate"), W("colArrival"), W("colDeparture"), W("colBreak"), W("colHours"), W("colNote")}, std::move(body),
               {{0.16, "left"}, {0.13, "center"}, {0.13, "center"}, {0.12, "right"}, {0.14, "right"}, {0.32, "left"}}));
  add(b, {{"k", "kv"}, {"rows", std::move(kv)}});
  if (threshold && *threshold > 0) add(b, small(W("thresholdNote")));
  add(b, {{"k", "sign"}, {"entries", Json::array({{{"title", W("signPerson")}, {"name", person}}, {{"title", W("signEmployer")}, {"name", text(s, "employer")}}})}});
  doc.blocks = std::move(b);
  return doc;
}

// ---- attest-honour ------------------------------------------------------------

ToolDoc attestHonour(const Json& s, int64_t today, const Words& W) {
  // The subject is appended to "expect_", "subjectTitle_" and "opener_" to pick the wording, so an
  // unknown one is replaced by "libre" first. A new subject needs all three wordings.
  static constexpr std::string_view kSubjects[] = {"libre", "residence", "celibat", "ressources", "vieCommune", "perte"};
  static constexpr const char* kHedges[] = {"je pense", "il me semble", "probablement", "peut-être", "à ma connaissance"};
  ToolDoc doc;
  doc.needed = W("needed");
  std::string subject = text(s, "subject");
  if (std::find(std::begin(kSubjects), std::end(kSubjects), subject) == std::end(kSubjects)) subject = "libre";
  const std::string name = text(s, "name"), body = text(s, "body"), city = text(s, "city");
  const auto born = date(s, "birthDate");
  // An unreadable or missing date falls back to today, so the attestation and its file name always
  // carry a date.
  const auto signedOn = date(s, "date").value_or(today);
  panel(doc, W("expect_" + subject));
  // size() counts bytes, and an accented letter takes two in UTF-8, so the limit of 25 is
  // approximate. It only triggers a hint and does not block the document.
  if (!body.empty() && body.size() < 25) panel(doc, W("hintShort"), "warn");
  std::string lower = body;
  // Only the letters A to Z are changed. The bytes of accented letters pass through untouched,
  // which keeps their UTF-8 sequences whole and lets hedges such as "peut-être" be found.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
  for (const char* hedge : kHedges)
    if (lower.find(hedge) != std::string::npos) {
      panel(doc, W("hintHedge", {{"word", hedge}}), "warn");
      // One warning is enough: the search stops at the first hedge in the order of the list, which
      // need not be the first one in the text.
      break;
    }
  if (city.empty()) panel(doc, W("hintCity"), "missing");
  if (!born) panel(doc, W("hintBirth"), "missing");
  doc.title = W("subjectTitle_" + subject);
  doc.footer = name;
  doc.file = {W("title"), subject, isoOf(signedOn)};
  // Only the name is required. A missing text, city or birth date is reported in the panel, and
  // the document is still built.
  if (name.empty()) return doc;

  Json b = Json::array();
  add(b, {{"k", "h1"}, {"t", W("subjectTitle_" + subject)}, {"align", "center"}});
  const std::string place = text(s, "birthPlace"), address = text(s, "address"), identity = text(s, "idNumber"), capacity = text(s, "capacity");
  // The birthplace is worded inside the birth part, so it is printed only when the date of birth
  // is known too.
  add(b, p(W("declare", {{"name", name},
                         {"born", born ? W("bornPart", {{"date", plainDate(born)}, {"place", place.empty() ? "" : W("placePart", {{"place", place}})}}) : ""},
                         {"address", address.empty() ? "" : W("addressPart", {{"address", address}})},
                         {"identity", identity.empty() ? "" : W("identityPart", {{"number", identity}})},
                         {"capacity", capacity.empty() ? "" : W("capacityPart", {{"capacity", capacity}})},
                         {"opener", W("opener_" + subject)}})));
  // The explicit Json type gives both sides of the conditional the same type; a bare braced list
  // could not stand there.
  add(b, body.empty() ? p(W("bodyMissing"), true) : Json{{"k", "pre"}, {"t", body}});
  // Two dates give a full period and a start alone gives an open one. An end without a start
  // prints nothing.
  const auto from = date(s, "periodFrom"), to = date(s, "periodTo");
  if (from && to) add(b, p(W("period", {{"from", plainDate(from)}, {"to", plainDate(to)}})));
  else if (from) add(b, p(W("periodFrom", {{"from", plainDate(from)}})));
  const std::string recipient = text(s, "recipient"), purpose = text(s, "purpose");
  if (!recipient.empty())
    add(b, p(W("recipient", {{"recipient", recipient}, {"purpose", purpose.empty() ? "" : W("purposePart", {{"purpose", purpose}})}})));
  else if (!purpose.empty())
    add(b, p(W("purposeOnly", {{"purpose", purpose}})));
  if (checked(s, "awareness", true)) add(b, p(W("awareness"), false));
  add(b, {{"k", "right"}, {"t", placeDate(city, signedOn, W)}});
  add(b, {{"k", "sign"}, {"entries", Json::array({{{"title", W("signature")}, {"name", name}}})}});
  doc.blocks = std::move(b);
  return doc;
}

// ---- expense-report -----------------------------------------------------------

ToolDoc expenseReport(const Json& s, int64_t, const Words& W) {
  // The order matters twice: byCategory uses the same indexes, and the last entry receives the
  // rows whose category is unknown. Keep "autre" at the end when adding one.
  static constexpr std::string_view kCategories[] = {"transport", "repas", "hebergement", "fournitures", "autre"};
  ToolDoc doc;
  doc.needed = W("needed");
  const std::string currency = currencyOf(s), person = text(s, "person");
  // A missing figure counts as zero cents, so sums need no special case. Code that must tell "not
  // typed" from "zero" looks at the optional instead.
  const auto centsOf = [](std::optional<double> v) { return v ? static_cast<int64_t>(std::llround(round2(*v) * 100)) : 0; };
  const auto amountOf = [&](int64_t cents) { return money(static_cast<double>(cents) / 100, currency); };
  Json expenseRows = Json::array();
  int64_t expenses = 0, vat = 0;
  std::vector<int64_t> byCategory(std::size(kCategories), 0);
  for (const Json& row : rows(s, "expenses", 60)) {
    const auto amount = number(row, "amount");
    // A row is kept once it has a label or an amount; a date or a category alone does not make an
    // expense.
    if (!amount && text(row, "label").empty()) continue;
    std::string category = text(row, "category");
    const auto at = std::find(std::begin(kCategories), std::end(kCategories), category);
    const size_t index = at == std::end(kCategories) ? std::size(kCategories) - 1 : static_cast<size_t>(at - std::begin(kCategories));
    const int64_t cents = centsOf(amount), vatCents = centsOf(number(row, "vat"));
    expenses += cents;
    vat += vatCents;
    byCategory[index] += cents;
    const auto day = date(row, "date");
    // The two money cells treat zero differently: VAT of zero prints as a dash, while an amount
    // typed as 0 prints as money and only an absent one is a dash.
    expenseRows.push_back({day ? shortDate(day) : "—", W("category_" + std::string(kCategories[index])), text(row, "label"),
                           vatCents ? amountOf(vatCents) : "—", amount ? amountOf(cents) : "—"});
  }
  Json tripRows = Json::array();
  double km = 0;
  for (const Json& row : rows(s, "trips", 60)) {
    const auto distance = number(row, "km");
    if (!distance && text(row, "route").empty()) continue;
    // A trip with a route but no distance stays in the table with a dash and adds nothing to the
    // kilometres.
    km += distance.value_or(0);
    const auto day = date(row, "date");
    tripRows.push_back({day ? shortDate(day) : "—", text(row, "route"), text(row, "reason"), distance ? numAuto(*distance) : "—"});
  }
  const auto rate = number(s, "rate");
  // The rate is applied once to the sum of the distances, so there is no rounding for each trip:
  // 123 km at 0.529 is 65.067, rounded to 65.07 and kept as 6507 cents.
  const int64_t allowance = rate && *rate > 0 ? static_cast<int64_t>(std::llround(round2(km * *rate) * 100)) : 0;
  // VAT is summed for information only and is not added here. The balance goes below zero when the
  // advance exceeds the costs.
  const int64_t grand = expenses + allowance, advance = centsOf(number(s, "advance")), balance = grand - advance;
  doc.title = W("title");
  doc.footer = person;
  doc.file = {"note-de-frais", person, text(s, "period")};
  if (expenseRows.empty() && tripRows.empty()) return doc;
  panel(doc, W("panelTotal", {{"amount", amountOf(grand)}, {"balance", amountOf(balance)}}));

  Json b = Json::array();
  add(b, h1(W("title")));
  Json who = Json::array();
  if (!person.empty()) who.push_back({W("person"), person});
  const std::string employer = lines({text(s, "employer"), text(s, "employerAddress")});
  if (!employer.empty()) who.push_back({W("employer"), employer});
  if (!text(s, "period").empty()) who.push_back({W("period"), text(s, "period")});
  if (!who.empty()) add(b, {{"k", "kv"}, {"rows", std::move(who)}});
  if (!expenseRows.empty()) {
    add(b, h2(W("expenses")));
    add(b, table({W("colDate"), W("colCategory"), W("colLabel"), W("colVat"), W("colAmount")}, std::move(expenseRows),
                 {{0.14, "left"}, {0.17, "left"}, {0.37, "left"}, {0.14, "right"}, {0.18, "right"}}));
    Json categories = Json::array();
    // Categories whose sum is zero are left out of the breakdown, so it lists only those that
    // contribute to the total.
    for (size_t i = 0; i < std::size(kCategories); ++i)
      if (byCategory[i]) categories.push_back({W("category_" + std::string(kCategories[i])), amountOf(byCategory[i])});
    add(b, small(W("byCategory")));
    add(b, table(Json::array(), std::move(categories), {{0.7, "left"}, {0.3, "right"}}));
  }
  if (!tripRows.empty()) {
    add(b, h2(W("trips")));
    add(b, table({W("colDate"), W("colRoute"), W("colReason"), W("colKm")}, std::move(tripRows),
                 {{0.14, "left"}, {0.4, "left"}, {0.32, "left"}, {0.14, "right"}}));
    // The rate as typed (a scale often has three decimals), not rounded to the cent.
    std::string rateText = rate ? toFixed(*rate, 4) : "";
    while (rateText.find('.') != std::string::npos && (rateText.back() == '0' || rateText.back() == '.')) rateText.pop_back();
    // The decimal comma goes in after the trailing zeros are removed, because that loop looks for
    // the point to know when to stop. 0.529 goes from "0.5290" to "0.529" to "0,529", and 1 goes
    // from "1.0000" to "1".
    std::replace(rateText.begin(), rateText.end(), '.', ',');
    rateText += "\u00A0" + (currency == "EUR" ? std::string("€") : currency);
    // Without a positive rate the trips are still listed, with a bold sentence in place of the
    // calculation; the allowance is then 0.
    add(b, rate && *rate > 0 ? p(W("allowance", {{"km", numAuto(km)}, {"rate", rateText}, {"amount", amountOf(allowance)}}))
                             : p(W("rateMissing"), true));
  }
  add(b, h2(W("totals")));
  Json totals = Json::array();
  totals.push_back({W("totalExpenses"), amountOf(expenses)});
  if (vat) totals.push_back({W("totalVat"), amountOf(vat)});
  if (!tripRows.empty()) totals.push_back({W("totalAllowance"), amountOf(allowance)});
  totals.push_back({W("grandTotal"), amountOf(grand)});
  if (advance) totals.push_back({W("advance"), amountOf(advance)});
  // The sign is carried by the wording, not the figure: 80.00 of costs against an advance of
  // 100.00 gives -20.00, printed as 20.00 under the "balanceNegative" label.
  totals.push_back({W(balance < 0 ? "balanceNegative" : "balance"), amountOf(balance < 0 ? -balance : balance)});
  add(b, table(Json::array(), std::move(totals), {{0.7, "left"}, {0.3, "right"}}));
  add(b, small(W("receipts")));
  add(b, {{"k", "sign"},
          {"entries", Json::array({{{"title", W("signPerson")}, {"name", person}}, {{"title", W("signEmployer")}, {"name", text(s, "employer")}}})}});
  doc.blocks = std::move(b);
  return doc;
}

// ---- attest-housing -----------------------------------------------------------

ToolDoc attestHousing(const Json& s, int64_t today, const Words& W) {
  ToolDoc doc;
  doc.needed = W("needed");
  const std::string host = text(s, "hostName"), guest = text(s, "guestName"), address = text(s, "hostAddress");
  const auto signedOn = date(s, "date").value_or(today);
  // Added before the test for names and address, so the page shows this advice from the start.
  panel(doc, W("panelUsual"));
  doc.title = W("title");
  doc.footer = host;
  doc.file = {"attestation-hebergement", guest, isoOf(signedOn)};
  if (host.empty() || guest.empty() || address.empty()) return doc;
  // Words the birth and identity of either person as two fragments ready for the sentence below.
  // Each is empty when its field is blank, and the birthplace appears only together with a date of
  // birth.
  const auto person = [&](const char* prefix) {
    const auto field = [&](const char* key) { return text(s, (std::string(prefix) + key).c_str()); };
    const auto born = parseISO(field("Birth"));
    const std::string place = field("BirthPlace"), id = field("Id");
    return std::make_pair(born ? W("bornPart", {{"date", plainDate(born)}, {"place", place.empty() ? "" : W("placePart", {{"place", place}})}}) : "",
                          id.empty() ? "" : W("identityPart", {{"number", id}}));
  };
  const auto [hostBorn, hostId] = person("host");
  const auto [guestBorn, guestId] = person("guest");
  const auto since = date(s, "since");
  Json b = Json::array();
  add(b, {{"k", "h1"}, {"t", W("title")}, {"align", "center"}});
  add(b, p(W("declare", {{"host", host}, {"born", hostBorn}, {"address", address}, {"identity", hostId}, {"guest", guest},
                         {"guestBorn", guestBorn}, {"guestIdentity", guestId},
                         {"since", since ? W("sincePart", {{"date", plainDate(since)}}) : ""},
                         {"free", checked(s, "free", true) ? W("freePart") : ""}})));
  if (!text(s, "relation").empty()) add(b, p(W("relation", {{"relation", text(s, "relation")}})));
  if (checked(s, "awareness", true)) add(b, p(W("awareness")));
  if (checked(s, "usual", false)) {
    add(b, small(W("usualTitle")));
    add(b, {{"k", "list"}, {"items", {W("usualId"), W("usualAddress")}}});
  }
  add(b, {{"k", "right"}, {"t", placeDate(text(s, "city"), signedOn, W)}});
  add(b, {{"k", "sign"}, {"entries", Json::array({{{"title", W("signHost")}, {"name", host}}})}});
  doc.blocks = std::move(b);
  return doc;
}

// ---- service-contract ---------------------------------------------------------

ToolDoc serviceContract(const Json& s, int64_t today, const Words& W) {
  ToolDoc doc;
  doc.needed = W("needed");
  const std::string provider = text(s, "providerName"), client = text(s, "clientName"), currency = currencyOf(s);
  const auto amountOf = [&](int64_t cents) { return money(static_cast<double>(cents) / 100, currency); };
  const auto centsOf = [](double v) { return static_cast<int64_t>(std::llround(round2(v) * 100)); };
  // A blank mode means a fixed price. With "devis" neither computation below applies, so the net,
  // VAT, total and deposit are all 0 and the price article refers to the quote instead.
  const std::string mode = text(s, "priceMode").empty() ? "forfait" : text(s, "priceMode");
  const std::string unit = text(s, "unit") == "heure" ? "heure" : "jour";
  int64_t net = 0;
  if (mode == "forfait") net = centsOf(number(s, "price").value_or(0));
  else if (mode == "unites") net = centsOf(number(s, "unitPrice").value_or(0) * number(s, "quantity").value_or(0));
  const bool exempt = checked(s, "vatExempt", false);
  const double rate = number(s, "vatRate").value_or(0);
  // VAT is taken from the net already rounded to cents, so the printed figures add up: 1000.00 at
  // 20 gives 200.00 and a total of 1200.00.
  const int64_t vat = exempt ? 0 : centsOf(static_cast<double>(net) / 100 * rate / 100);
  const int64_t total = net + vat;
  // The percentage is held between 0 and 100, so the deposit cannot be negative or exceed the
  // total.
  const double percent = std::clamp(number(s, "depositPercent").value_or(0), 0.0, 100.0);
  // The deposit is a share of the total including VAT: 30 percent of 1200.00 is 360.00.
  const int64_t deposit = centsOf(static_cast<double>(total) / 100 * percent / 100);
  // Zero and negative figures are treated as not given, so the clause shows its bold "missing"
  // text rather than a delay of 0 days.
  const auto positive = [&](const char* key) {
    const auto v = number(s, key);
    return v && *v > 0 ? v : std::nullopt;
  };
  const auto paymentDays = positive("paymentDays"), noticeDays = positive("noticeDays"), confidentialityYears = positive("confidentialityYears");
  panel(doc, W("panelPrice", {{"net", amountOf(net)}, {"vat", amountOf(vat)}, {"total", amountOf(total)},
                              {"deposit", deposit ? W("panelDeposit", {{"deposit", amountOf(deposit)}}) : ""}}));
  // A clause that is unticked is not reported as incomplete. The defaults used here must stay the
  // same as those used when the articles are written, or the panel would disagree with the
  // contract.
  std::vector<std::string> missing;
  if (!paymentDays) missing.push_back(W("missingPayment"));
  if (checked(s, "termination", true) && !noticeDays) missing.push_back(W("missingTermination"));
  if (checked(s, "confidentiality", true) && !confidentialityYears) missing.push_back(W("missingConfidentiality"));
  if (!missing.empty()) panel(doc, W("missingList", {{"items", joined(missing, ", ")}}), "missing");
  doc.title = W("title");
  doc.footer = joined({provider, client}, " · ");
  doc.file = {"contrat-prestation", client, isoOf(date(s, "date").value_or(today))};
  if (provider.empty() || client.empty()) return doc;

  Json b = Json::array();
  add(b, {{"k", "h1"}, {"t", W("title")}, {"align", "center"}});
  add(b, p(W("between")));
  const auto party = [&](const char* prefix, const char* role) {
    const auto field = [&](const char* key) { return text(s, (std::string(prefix) + key).c_str()); };
    const std::string legalId = field("LegalId"), address = field("Address");
    // The inner pair is two strings, which a plain braced list would turn into an object with one
    // key; Json::array keeps it as a list holding one row.
    add(b, {{"k", "kv"}, {"rows", Json::array({{W(role), W("partyLine", {{"name", field("Name")},
                                                                          {"legalId", legalId.empty() ? "" : W("legalIdPart", {{"legalId", legalId}})},
                                                                          {"address", address.empty() ? "" : W("addressPart", {{"address", address}})}})}})}});
  };
  party("provider", "provider");
  party("client", "client");
  add(b, p(W("agreed")));
  int article = 0;
  // The number rises only when a heading is written, so optional articles leave no gap: without a
  // start date, the price becomes article 2 instead of 3. Call this before adding the article's
  // text.
  const auto heading = [&](const char* title) { add(b, h2(W("article", {{"n", ++article}, {"title", W(title)}}))); };
  const std::string description = text(s, "description");
  heading("objectTitle");
  add(b, description.empty() ? p(W("objectMissing"), true) : p(W("object", {{"description", description}})));
  // Without a start date the whole article on duration is left out, even if an end date was typed.
  if (const auto start = date(s, "start")) {
    heading("durationTitle");
    const auto end = date(s, "end");
    add(b, p(W("duration", {{"start", plainDate(start)}, {"end", end ? W("endPart", {{"end", plainDate(end)}}) : ""}})));
  }
  heading("priceTitle");
  if (mode == "devis") {
    add(b, p(W("priceQuote")));
  } else {
    // Any mode other than "unites" is worded as a flat price here, since "devis" was handled
    // above. A missing unit price or quantity prints as 0, which matches the net computed from it.
    add(b, mode == "unites" ? p(W("priceUnits", {{"unitPrice", money(number(s, "unitPrice").value_or(0), currency)}, {"unit", W("unit_" + unit)},
                                                 {"quantity", numAuto(number(s, "quantity").value_or(0))}, {"net", amountOf(net)}}))
                            : p(W("priceFlat", {{"net", amountOf(net)}})));
    add(b, p(exempt ? W("vatExempt", {{"total", amountOf(total)}}) : W("vat", {{"rate", numAuto(rate)}, {"vat", amountOf(vat)}, {"total", amountOf(total)}})));
    if (deposit) add(b, p(W("deposit", {{"percent", numAuto(percent)}, {"deposit", amountOf(deposit)}})));
  }
  heading("paymentTitle");
  add(b, paymentDays ? p(W("payment", {{"days", numAuto(*paymentDays)}})) : p(W("paymentMissing"), true));
  if (checked(s, "termination", true)) {
    heading("terminationTitle");
    add(b, noticeDays ? p(W("termination", {{"days", numAuto(*noticeDays)}})) : p(W("terminationMissing"), true));
  }
  if (checked(s, "confidentiality", true)) {
    heading("confidentialityTitle");
    add(b, confidentialityYears ? p(W("confidentiality", {{"years", numAuto(*confidentialityYears)}})) : p(W("confidentialityMissing"), true));
  }
  if (checked(s, "independence", true)) {
    heading("independenceTitle");
    add(b, p(W("independence")));
  }
  heading("lawTitle");
  const Country& c = country(text(s, "country"));
  // "other" names no country whose law could apply, so a bold sentence asks for it to be
  // completed.
  add(b, c.code == "other" ? p(W("lawMissing"), true) : p(W("law", {{"country", W(c.nameCode)}})));
  if (!text(s, "clauses").empty()) {
    heading("freeTitle");
    add(b, p(text(s, "clauses")));
  }
  add(b, {{"k", "right"}, {"t", placeDate(text(s, "city"), date(s, "date").value_or(today), W)}});
  add(b, small(W("copies")));
  add(b, {{"k", "sign"},
          {"entries", Json::array({{{"title", W("signProvider")}, {"hint", W("signHint")}, {"name", provider}},
                                   {{"title", W("signClient")}, {"hint", W("signHint")}, {"name", client}}})}});
  doc.blocks = std::move(b);
  return doc;
}

// ---- legal-notice -------------------------------------------------------------

ToolDoc legalNotice(const Json& s, int64_t, const Words& W) {
  ToolDoc doc;
  doc.needed = W("needed");
  const std::string site = text(s, "siteName"), publisher = text(s, "publisher"), contact = text(s, "contact");
  const Country& c = country(text(s, "country"));
  Json purposes = Json::array();
  for (const Json& row : rows(s, "purposes", 40)) {
    // The purpose is what makes a row; without it the row is skipped. Other blank cells are kept
    // and show the "toFill" wording, so the table points to what is missing.
    if (text(row, "purpose").empty()) continue;
    const auto cell = [&](const char* key) { return text(row, key).empty() ? W("toFill") : text(row, key); };
    purposes.push_back({text(row, "purpose"), cell("data"), cell("basis"), cell("retention")});
  }
  if (!purposes.empty()) panel(doc, W("panelPurposes", {{"count", purposes.size()}}));
  doc.title = W("titleLegal") + " — " + site;
  doc.footer = site;
  doc.file = {"mentions-legales-confidentialite", site};
  if (site.empty() || publisher.empty()) return doc;

  Json b = Json::array();
  add(b, h1(W("titleLegal")));
  add(b, h2(W("publisherHeading")));
  Json who = Json::array();
  who.push_back({W("site"), lines({site, text(s, "siteUrl")})});
  who.push_back({W("publisher"), publisher});
  // Each key serves twice: as the field read from the state and as the name of its label. The
  // order here is the order of the rows on paper.
  for (const char* key : {"address", "contact", "phone", "legalId", "vat", "director"})
    if (!text(s, key).empty()) who.push_back({W(key), text(s, key)});
  add(b, {{"k", "kv"}, {"rows", std::move(who)}});
  add(b, h2(W("hostHeading")));
  const std::string host = lines({text(s, "hostName"), text(s, "hostAddress")});
  // Json::array is needed around the single pair of strings; a plain braced list would read it as
  // an object with one key instead of one row.
  add(b, host.empty() ? p(W("hostMissing"), true) : Json{{"k", "kv"}, {"rows", Json::array({{W("host"), host}})}});
  add(b, h2(W("ipHeading")));
  add(b, p(W("ip")));
  add(b, {{"k", "rule"}});
  add(b, h1(W("titlePrivacy")));
  add(b, p(W("controller", {{"site", site}, {"publisher", publisher}})));
  add(b, h2(W("purposesHeading")));
  if (purposes.empty()) add(b, p(W("purposesMissing"), true));
  else add(b, table({W("colPurpose"), W("colData"), W("colBasis"), W("colRetention")}, std::move(purposes),
                    {{0.28, "left"}, {0.26, "left"}, {0.24, "left"}, {0.22, "left"}}));
  if (checked(s, "cookies", false)) {
    add(b, h2(W("cookiesHeading")));
    const std::string detail = text(s, "cookiesDetail");
    add(b, detail.empty() ? p(W("cookiesMissing"), true) : p(W("cookies", {{"detail", detail}})));
  }
  add(b, h2(W("rightsHeading")));
  // Requests about personal data go to a dedicated contact if there is one, otherwise to the
  // publisher's general contact. Only when both are blank is the bold reminder printed.
  const std::string rightsContact = text(s, "rightsContact").empty() ? contact : text(s, "rightsContact");
  add(b, rightsContact.empty() ? p(W("rightsMissing"), true) : p(W("rights", {{"contact", rightsContact}})));
  // The wording key is built from the country's code, so a country added to the list needs its own
  // "authority_" text.
  add(b, c.code == "other" ? p(W("authorityMissing"), true) : p(W("authority", {{"authority", W("authority_" + std::string(c.code))}})));
  if (c.code == "ma") add(b, small(W("maFormality")));
  doc.blocks = std::move(b);
  return doc;
}

// ---- The page's calls -----------------------------------------------------------

const ToolEntry* findTool(std::string_view module) {
  // Each entry ties a tool's name to its builder and its table of words. Builders share one
  // signature, which is why some take a day they leave unnamed. The table is static, so the
  // pointer returned stays valid for the life of the program.
  static const ToolEntry kTools[] = {
      {"letter-cancel", letterCancel, &kCancelWords},
      {"letter-demand", letterDemand, &kDemandWords},
      {"debt-acknowledgment", debtAcknowledgment, &kDebtWords},
      {"deadline-calc", deadlineCalc, &kDeadlineWords},
      {"timesheet", timesheet, &kTimesheetWords},
      {"attest-honour", attestHonour, &kHonourWords},
      {"expense-report", expenseReport, &kExpenseWords},
      {"attest-housing", attestHousing, &kHousingWords},
      {"service-contract", serviceContract, &kContractWords},
      {"legal-notice", legalNotice, &kNoticeWords},
  };
  for (const ToolEntry& t : kTools)
    if (t.module == module) return &t;
  // An unknown name is not an error here; the caller must test for null before using the entry.
  return nullptr;
}

namespace {

Json parseRequest(std::string_view request) {
  // Parsing is asked not to throw. Malformed text then gives a discarded value, which is not an
  // object, so the next test refuses both broken JSON and JSON of another type with the same
  // error.
  Json r = Json::parse(request, nullptr, false);
  if (!r.is_object()) throw tableError(kAdminWords, "adminUnreadable");
  return r;
}

const Json& member(const Json& r, const char* key) {
  // The empty object is static because a reference is returned: a local one would be gone by the
  // time the caller used it. Otherwise the reference points into r, which must outlive it.
  static const Json none = Json::object();
  const auto found = r.find(key);
  return found != r.end() && found->is_object() ? *found : none;
}

// Invalid UTF-8 typed or pasted into a field is replaced by a substitute character; the default
// handler would throw and the whole answer would be lost.
std::string dump(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace

std::string adminDocument(std::string_view request) {
  const Json r = parseRequest(request);
  const ToolEntry* tool = findTool(r.value("tool", std::string()));
  const auto today = parseISO(r.value("today", std::string()));
  // The page supplies today's date, so the result depends on the request alone. Without a known
  // tool and a readable date there is nothing to build.
  if (!tool || !today) throw tableError(kAdminWords, "adminUnreadable");
  const Json& state = member(r, "state");
  const Words words(member(r, "words"), {tool->words});
  const ToolDoc doc = tool->build(state, *today, words);
  // Null is kept as null and not turned into an empty list, so the page can tell "required fields
  // missing" from a finished document.
  const Json blocks = doc.blocks.is_null() ? Json() : finalize(doc.blocks, words);
  const std::string shown = blocks.is_null() ? "" : renderText(blocks, words);
  Json out{{"blocks", blocks}, {"text", shown}, {"panel", doc.panel}, {"needed", doc.needed}};
  // The PDF's document: the page's wording, or French throughout (Arabic pages).
  const bool french = r.value("frenchPdf", false);
  // Wording is already part of the strings inside the blocks, so switching to French means
  // building the document again from the same state. Otherwise the first result is reused.
  const ToolDoc printed = french ? tool->build(state, *today, words.french()) : doc;
  // Without a French version the finalized blocks are simply shared. With one, its own blocks are
  // finalized, again keeping null when required fields are missing.
  const Json printedBlocks = !french ? blocks : printed.blocks.is_null() ? Json() : finalize(printed.blocks, words.french());
  // The check for lost characters must run on the text that goes into the PDF: the French
  // rendering if one was made, otherwise the text already shown on the page.
  out["lost"] = printedBlocks.is_null() ? Json::array() : Json(lostChars(french ? renderText(printedBlocks, words.french()) : shown));
  // These names, from "blocks" to "ofWord", are the ones adminPdf reads from its request, so the
  // two functions must change together.
  out["pdf"] = {{"blocks", printedBlocks}, {"title", printed.title}, {"footer", printed.footer}, {"file", printed.file},
                {"pageWord", (french ? words.french() : words)("pageWord")}, {"ofWord", (french ? words.french() : words)("ofWord")}};
  return dump(out);
}

std::vector<uint8_t> adminPdf(std::string_view request) {
  const Json r = parseRequest(request);
  const Json blocks = r.value("blocks", Json());
  const auto now = r.find("now");
  // The current time comes from the request as an integer and has no default; the clock is not
  // read here. Blocks must be a list, so the null sent for an unfinished document is refused.
  if (!blocks.is_array() || now == r.end() || !now->is_number_integer()) throw tableError(kAdminWords, "adminUnreadable");
  DocOptions options;
  options.title = r.value("title", std::string("Document"));
  options.footer = r.value("footer", std::string());
  options.pageWord = r.value("pageWord", std::string("page"));
  options.ofWord = r.value("ofWord", std::string("sur"));
  // The request is const, and reading an absent key with [] on a const object is not allowed, so
  // contains() must come first. A size outside 6 to 16 is ignored, and the default of DocOptions
  // stays.
  if (r.contains("size") && r["size"].is_number() && r["size"].get<double>() >= 6 && r["size"].get<double>() <= 16)
    options.size = r["size"].get<double>();
  std::vector<std::string> parts;
  // Entries that are not strings are dropped instead of failing the request; what remains is
  // combined into the file name at the end.
  for (const Json& part : r.value("file", Json::array()))
    if (part.is_string()) parts.push_back(part.get<std::string>());
  const Words words(member(r, "words"), {});
  Doc doc = renderPdf(blocks, options, words);
  const int offset = r.value("offset", 0);
  // Offsets from -960 to 960 are accepted, both ends included; anything beyond is refused before
  // it reaches the PDF writer.
  if (offset < -16 * 60 || offset > 16 * 60) throw tableError(kAdminWords, "adminUnreadable");
  std::vector<uint8_t> pdf;
  try {
    // An argument the writer rejects comes from the request, so its exception is turned into the
    // same error as other unreadable requests. Other kinds of exception pass through.
    pdf = doc.bytes(now->get<int64_t>(), offset, r.value("id", std::string()));
  } catch (const std::invalid_argument&) {
    throw tableError(kAdminWords, "adminUnreadable");
  }
  FrameWriter out;
  // The description comes first and the raw PDF after it, in one frame. Whoever reads the frame
  // must take them in this order.
  out.bytes(dump(Json{{"fileName", fileName(parts)}, {"pages", doc.pageCount()}}));
  out.raw(pdf);
  return out.take();
}

std::string adminDeadline(std::string_view request) {
  const Json r = parseRequest(request);
  const auto amount = r.find("amount");
  if (amount == r.end() || !amount->is_number()) throw tableError(kAdminWords, "adminUnreadable");
  const Words words(member(r, "words"), {});
  const auto result = deadline(parseISO(r.value("start", std::string())), amount->get<double>(), r.value("unit", std::string("days")),
                               r.value("startCounts", false), words);
  // No result is a normal answer, not an error, and is sent as the JSON text null so that the
  // caller can parse every reply the same way.
  if (!result) return "null";
  return dump(Json{{"date", isoOf(result->day)}, {"clamped", result->clamped}, {"rule", result->rule}, {"long", longDate(result->day)}});
}

std::string adminWords(std::string_view request) {
  const Json r = parseRequest(request);
  const auto amount = r.find("amount");
  // The amount is the only required field and has to be a JSON number; a missing currency is taken
  // as EUR.
  if (amount == r.end() || !amount->is_number()) throw tableError(kAdminWords, "adminUnreadable");
  return dump(Json{{"words", amountInWords(amount->get<double>(), r.value("currency", std::string("EUR")))}});
}

}  // namespace orvane::paperwork
