// The administrative tools' documents: the cases of each tool, schedules
// against Python's Decimal, and every tool's PDF through qpdf and poppler,
// its words compared with the text renderer's.
#include "orvane/paperwork/letters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>
#include <sstream>

#include "../../../common/tests/test_corpus.h"
#include "orvane/common/frame.h"
#include "orvane/paperwork/admin_words.h"

namespace orvane::paperwork {
namespace {

using orvane::testing::run;

// The static object is built once and returned by reference, so every Words made here starts from
// the same empty set of translations. With nothing to look up, the documents come out in French,
// which is what the expectations below are written in.
const Json& noTranslations() {
  static const Json none = Json::object();
  return none;
}

// Runs one tool directly, without the JSON request that adminDocument takes. The default for today
// pins the clock at 10 January 2026, so day counts such as "dans 49 jours" stay constant. The
// today argument must be a real date because the result of parseISO is dereferenced unchecked.
ToolDoc build(std::string_view tool, const Json& state, const char* today = "2026-01-10") {
  const ToolEntry* entry = findTool(tool);
  EXPECT_NE(entry, nullptr) << tool;
  return entry->build(state, *parseISO(today), Words(noTranslations(), {entry->words}));
}

// The preview text with its soft line breaks as spaces, so that sentences read whole.
std::string textOf(const ToolDoc& doc) {
  // Null blocks mean that the tool had too little to write a document. Tests that expect this look
  // at blocks themselves and don't come through here.
  EXPECT_FALSE(doc.blocks.is_null());
  std::string text = renderText(doc.blocks, Words(noTranslations(), {}));
  // Only the line breaks change. The runs of spaces that align table columns stay, which is why
  // the patterns for table rows separate their cells with " +".
  std::replace(text.begin(), text.end(), '\n', ' ');
  return text;
}

// Searches anywhere in the text, so a pattern need not cover a whole line. Literal parentheses and
// plus signs have to be escaped in the pattern, as in "\\(14,50\\)".
bool has(const std::string& text, const char* pattern) { return std::regex_search(text, std::regex(pattern)); }

// The newline after each item keeps a search from matching across the end of one hint and the
// start of the next.
std::string panelOf(const ToolDoc& doc) {
  std::string out;
  for (const Json& item : doc.panel) out += item["t"].get<std::string>() + "\n";
  return out;
}

// A complete letter that the tests then damage one field at a time. Sent on 31 January with one
// month of notice, it falls on a day February lacks, so even the untouched state exercises the
// clamping to the end of the month.
Json cancelState() {
  return {{"country", "ma"}, {"kind", "telecom"}, {"senderName", "Karim Alaoui"}, {"senderAddress", "12 rue des Fleurs\nRabat"},
          {"senderContact", "karim@example.org"}, {"recipientName", "Maroc Télécom"}, {"recipientAddress", "Avenue Annakhil, Rabat"},
          {"reference", "CT-2231"}, {"city", "Rabat"}, {"sent", "2026-01-31"}, {"noticeAmount", 1}, {"noticeUnit", "months"}};
}

TEST(LetterCancel, EffectiveDatesFromTheTypedNotice) {
  struct Case {
    const char* sent;
    Json amount;
    const char* unit;
    const char* effective;  // in the letter
    bool clamped;
  };
  // A month count keeps the day number and is clamped when the month is too short: 31 January plus
  // one month gives 28 February, or 29 in the leap year 2028. Days and weeks are plain additions,
  // so 15 January plus 30 days is 14 February and nothing is clamped.
  const Case cases[] = {
      {"2026-01-31", 1, "months", "28 février 2026", true},
      {"2028-01-31", 1, "months", "29 février 2028", true},
      {"2026-01-16", 10, "working", "30 janvier 2026", false},  // a Friday: the Friday two weeks later
      {"2026-01-15", 2, "weeks", "29 janvier 2026", false},
      {"2026-01-15", 30, "days", "14 février 2026", false},
  };
  for (const Case& c : cases) {
    Json state = cancelState();
    state["sent"] = c.sent;
    state["noticeAmount"] = c.amount;
    state["noticeUnit"] = c.unit;
    const ToolDoc doc = build("letter-cancel", state);
    const std::string text = textOf(doc), panel = panelOf(doc);
    // The full stop added after the date makes the match end with the sentence, so nothing may
    // follow the year.
    EXPECT_NE(text.find(std::string("cette résiliation prendra effet le ") + c.effective + "."), std::string::npos) << c.sent << text;
    // Compares two booleans, so the hint must appear for the clamped cases and must also be absent
    // from the others.
    EXPECT_EQ(panel.find("ramenée au dernier jour") != std::string::npos, c.clamped) << panel;
  }
  Json clamped = cancelState();
  // The unchanged state, read on 10 January: 21 days remain in January and 28 more lead to the
  // effective date, hence the 49 days expected below.
  const std::string panel = panelOf(build("letter-cancel", clamped));
  EXPECT_NE(panel.find("Date d'effet : samedi 28 février 2026."), std::string::npos) << panel;
  EXPECT_NE(panel.find("ramené au dernier jour du mois car le 31 n'existe pas dans ce mois."), std::string::npos);
  EXPECT_NE(panel.find("Soit dans 49 jours à compter d'aujourd'hui."), std::string::npos);
  EXPECT_NE(panel.find("La lettre est complète."), std::string::npos);
}

TEST(LetterCancel, ImmediateMissingNoticeAndMissingNames) {
  Json state = cancelState();
  state["noticeUnit"] = "none";
  state["noticeAmount"] = 3;  // ignored: "no notice" disables the amount
  // Without notice the letter takes effect on its sending date, 31 January. Seen from 5 February
  // that date is 5 days past, so the panel has to say so instead of counting forward.
  const ToolDoc immediate = build("letter-cancel", state, "2026-02-05");
  EXPECT_NE(textOf(immediate).find("Je vous demande de prendre en compte cette résiliation dès réception du présent courrier."),
            std::string::npos);
  EXPECT_NE(panelOf(immediate).find("Résiliation demandée avec effet immédiat."), std::string::npos);
  EXPECT_NE(panelOf(immediate).find("Cette date est déjà passée depuis 5 jours."), std::string::npos);

  // Null, zero, a fraction and a negative number are all treated as no notice typed. The letter is
  // still written, with a marked gap in the text and a hint in the panel, while the erased
  // reference and city are listed together as lacking.
  for (const Json& notice : {Json(), Json(0), Json(1.5), Json(-2)}) {
    // Starts each round from the full state, so that what one round erased or changed does not
    // leak into the next.
    state = cancelState();
    state["noticeAmount"] = notice;
    state.erase("reference");
    state.erase("city");
    const ToolDoc doc = build("letter-cancel", state);
    EXPECT_NE(textOf(doc).find("[À COMPLÉTER : indiquez la durée du préavis"), std::string::npos) << notice;
    EXPECT_NE(panelOf(doc).find("Saisissez le préavis prévu par votre contrat."), std::string::npos);
    EXPECT_NE(panelOf(doc).find("Il manque encore : le numéro de contrat, la ville d'envoi."), std::string::npos) << panelOf(doc);
  }
  // These three fields decide whether there is a letter at all. Losing any one of them gives null
  // blocks, unlike the reference or the city, which only add a hint.
  for (const char* indispensable : {"senderName", "recipientName", "sent"}) {
    state = cancelState();
    state.erase(indispensable);
    EXPECT_TRUE(build("letter-cancel", state).blocks.is_null()) << indispensable;
  }
}

// Three kinds of invoice row: one overdue, one not yet due and without an issue date, and one
// blank. The blank row must add nothing, so the total is 1200 + 850.50 = 2050.50.
Json demandState() {
  return {{"country", "fr"}, {"senderName", "Atelier Martin"}, {"senderLegalId", "SIRET 123 456 789 00012"}, {"debtorName", "Société Durand"},
          {"sent", "2026-01-10"}, {"city", "Lyon"}, {"period", 15},
          {"invoices", Json::array({{{"number", "F-101"}, {"issued", "2025-10-01"}, {"due", "2025-11-01"}, {"amount", 1200}},
                                    {{"number", "F-102"}, {"due", "2026-02-01"}, {"amount", 850.5}},
                                    {{"number", ""}, {"amount", nullptr}}})}};
}

TEST(LetterDemand, SumsPenaltiesAndTheLimitDate) {
  const ToolDoc plain = build("letter-demand", demandState());
  const std::string text = textOf(plain);
  // Amounts in French form have a narrow no-break space between thousands and a no-break space
  // before the currency. Searching with ordinary spaces would find nothing.
  EXPECT_NE(text.find("Objet : mise en demeure de payer — 2\u202F050,50\u00A0€"), std::string::npos) << text;
  // From the due date of 1 November 2025 to 10 January 2026: 29 days left in November, 31 in
  // December and 10 in January make 70.
  EXPECT_NE(text.find("70 j"), std::string::npos) << "days late counted to today";
  // The limit is the sending date plus the typed period: 10 January and 15 days.
  EXPECT_NE(text.find("soit au plus tard le 25 janvier 2026"), std::string::npos);
  EXPECT_EQ(text.find("Pénalités"), std::string::npos);

  // The typed penalty is an amount and not a rate: 45 is added to 2050.50, which gives the 2095.50
  // in the subject line. The reminder tone changes the subject and the request for payment, and
  // drops the warning of recovery steps.
  Json state = demandState();
  state["penaltiesOn"] = true;
  state["penalties"] = 45;
  state["penaltiesBasis"] = "taux contractuel";
  state["tone"] = "relance";
  const std::string withPenalties = textOf(build("letter-demand", state));
  EXPECT_NE(withPenalties.find("relance pour facture(s) impayée(s) — 2\u202F095,50\u00A0€"), std::string::npos) << withPenalties;
  EXPECT_NE(withPenalties.find("Pénalités de retard (taux contractuel)"), std::string::npos);
  EXPECT_NE(withPenalties.find("Je vous invite à régler"), std::string::npos);
  EXPECT_EQ(withPenalties.find("démarches de recouvrement"), std::string::npos) << "the threat belongs to the formal notice only";

  state = demandState();
  // A period left empty leaves a marked gap but still produces the letter. Only when the sole
  // invoice row is blank, as set just after, is there no letter.
  state["period"] = nullptr;
  EXPECT_NE(textOf(build("letter-demand", state)).find("[À COMPLÉTER : indiquez le délai"), std::string::npos);
  state["invoices"] = Json::array({{{"number", ""}, {"amount", nullptr}}});
  EXPECT_TRUE(build("letter-demand", state).blocks.is_null()) << "no invoice: no letter";
}

// The rule under test is to round every instalment down to the cent and let the last one take what
// remains. Python's Decimal computes the same split exactly, so the C++ result is not judged by
// its own floating-point arithmetic.
TEST(DebtAcknowledgment, SchedulesAgainstPythonDecimal) {
  const std::pair<double, int> cases[] = {{10000, 12}, {1000, 600}, {0.05, 3}, {99999.99, 7}, {1, 1}};
  // Builds one Python line per case. std::to_string writes six decimals, so 0.05 becomes 0.050000
  // and quantize brings it back to cents. Each line prints the regular instalment and the last
  // one, here 0.01 and 0.03.
  std::string program = "from decimal import Decimal, ROUND_FLOOR\n";
  for (const auto& [amount, n] : cases)
    program += "a = Decimal('" + std::to_string(amount) + "').quantize(Decimal('0.01')); base = (a / " + std::to_string(n) +
               ").quantize(Decimal('0.01'), rounding=ROUND_FLOOR); print(base, a - base * " + std::to_string(n - 1) + ")\n";
  orvane::testing::TempDir dir;
  orvane::testing::writeFile(dir / "s.py", std::span(reinterpret_cast<const uint8_t*>(program.data()), program.size()));
  const auto reference = run("/usr/bin/python3 " + (dir / "s.py").string());
  ASSERT_EQ(reference.status, 0) << reference.output;
  std::istringstream lines(reference.output);
  // The 31st, so that the due dates checked at the end have to be clamped in shorter months.
  const int64_t first = *parseISO("2026-01-31");
  for (const auto& [amount, n] : cases) {
    std::string base, last;
    // The script prints its results in the order of the cases, so this loop has to walk the same
    // array in the same order.
    lines >> base >> last;
    const auto schedule = debtSchedule(amount, n, first);
    ASSERT_EQ(schedule.size(), static_cast<size_t>(n));
    // Rounds instead of truncating because a decimal times 100 can land just below the whole
    // number: 0.29 * 100 is 28.999… in binary and a plain cast would give 28.
    const auto cents = [](const std::string& decimal) { return static_cast<int64_t>(std::llround(std::stod(decimal) * 100)); };
    EXPECT_EQ(schedule.front().cents, cents(base)) << amount << " / " << n;
    EXPECT_EQ(schedule.back().cents, cents(last)) << amount << " / " << n;
    int64_t sum = 0;
    // These rules hold for any amount and count: the balance never drops below zero, no instalment
    // exceeds the last, the parts add up to the amount, and the balance ends at exactly zero. With
    // a single instalment, first and last are the same entry.
    for (const Instalment& i : schedule) {
      sum += i.cents;
      EXPECT_GE(i.balanceCents, 0) << "never a negative balance";
      EXPECT_LE(i.cents, schedule.back().cents) << "the last instalment is the largest";
    }
    EXPECT_EQ(sum, static_cast<int64_t>(std::llround(amount * 100)));
    EXPECT_EQ(schedule.back().balanceCents, 0);
  }
  // 1,000 over 600 months: 599 × 1.66 and a last of 5.66 (rounding each to 1.67 left −0.33).
  const auto long_ = debtSchedule(1000, 600, first);
  // In cents, 100000 / 600 rounds down to 166. The first 599 instalments pay 99434, which leaves
  // 566 for the last.
  EXPECT_EQ(long_.front().cents, 166);
  EXPECT_EQ(long_.back().cents, 566);
  // Each due date from the first, keeping its day, clamped in short months.
  EXPECT_EQ(isoOf(long_[1].due), "2026-02-28");
  // Counted from 31 January and not from the previous due date. Stepping on from 28 February would
  // have given 28 March and lost the original day for good.
  EXPECT_EQ(isoOf(long_[2].due), "2026-03-31");
  // The number of instalments is capped at 600, so an absurd count cannot produce a schedule of
  // that length.
  EXPECT_EQ(debtSchedule(1000, 100000, first).size(), 600u);
}

TEST(DebtAcknowledgment, TheDocument) {
  Json state{{"country", "ma"}, {"debtorName", "Karim Alaoui"}, {"creditorName", "Samira Bennani"}, {"amount", 80000},
             {"loanDate", "2026-01-05"}, {"method", "virement"}, {"repayment", "mensuel"}, {"count", 12}, {"firstDue", "2026-02-05"}};
  const ToolDoc doc = build("debt-acknowledgment", state);
  const std::string text = textOf(doc);
  // In French spelling "quatre-vingt" loses its final s before "mille", so 80,000 is a case that a
  // simple joining of number words would get wrong.
  EXPECT_NE(text.find("Soit en toutes lettres : quatre-vingt mille dirhams."), std::string::npos) << text;
  EXPECT_NE(text.find("la somme de 80\u202F000,00\u00A0MAD, qui m'a été prêtée le 5 janvier 2026 par virement bancaire."), std::string::npos);
  EXPECT_NE(text.find("6\u202F666,74\u00A0MAD"), std::string::npos) << "80,000 / 12: eleven of 6,666.66 and a last of 6,666.74";
  EXPECT_NE(text.find("la dernière, de 6\u202F666,74\u00A0MAD"), std::string::npos);
  // Only the amount and the country change, which shows that the currency named in words follows
  // the country: dirhams for ma, euros for fr.
  state["amount"] = 3000;
  state["country"] = "fr";
  EXPECT_NE(textOf(build("debt-acknowledgment", state)).find("trois mille euros."), std::string::npos);
  // A debt of zero is treated as no amount at all and yields no document.
  state["amount"] = 0;
  EXPECT_TRUE(build("debt-acknowledgment", state).blocks.is_null());
}

TEST(Timesheet, NightShiftsAndTotals) {
  // Arguments are minutes since midnight, then the break in minutes. A departure earlier than the
  // arrival belongs to the next day: 22:00 to 06:00 is 480 minutes, less 30 leaves 450, or 7.5
  // hours.
  EXPECT_EQ(shiftHours(22 * 60, 6 * 60, 30), 7.5);
  // 500 minutes less 45 is 455, or 7.5833 hours, kept to two decimals.
  EXPECT_EQ(shiftHours(9 * 60, 17 * 60 + 20, 45), 7.58);
  EXPECT_EQ(shiftHours(9 * 60, 9 * 60 + 10, 30), 0) << "never negative";
  EXPECT_EQ(hoursText(7.5), "7 h 30");
  // The way back from hundredths needs rounding to the minute: 0.58 hour is 34.8 minutes and has
  // to read as 35, not 34.
  EXPECT_EQ(hoursText(7.58), "7 h 35");
  Json days = Json::array();
  // Entries carry no date of their own. Their position in the array is the day of the month, so
  // the first is 1 February and the second 2 February. That second one also shows that "9h00" is
  // read like "09:00".
  days.push_back({{"arrival", "22:00"}, {"departure", "06:00"}, {"break", 30}});  // Sunday 1 February 2026
  days.push_back({{"arrival", "9h00"}, {"departure", "17:00"}, {"break", 60}});
  const ToolDoc doc = build("timesheet", {{"month", "2026-02"}, {"person", "Nadia"}, {"rate", 20}, {"threshold", 10}, {"days", days}});
  const std::string text = textOf(doc);
  EXPECT_NE(text.find("RELEVÉ D'HEURES — FÉVRIER 2026"), std::string::npos) << text;
  EXPECT_TRUE(has(text, "01/02/2026 +22:00 +06:00 +30 min +7 h 30")) << "22:00 to 06:00 less 30 minutes";
  // The shifts are 7.5 and 7 hours, 14.5 in all. The other figures derive from it: 290 at the rate
  // of 20, and 4.5 hours above the threshold of 10. Only the Sunday shift counts for the weekend.
  EXPECT_TRUE(has(text, "Total des heures +14 h 30 \\(14,50\\)")) << text;
  EXPECT_TRUE(has(text, "Heures le samedi et le dimanche +7 h 30"));
  EXPECT_TRUE(has(text, "Montant à ce taux +290,00\u00A0€")) << "14.5 hours at the typed rate of 20";
  EXPECT_TRUE(has(text, "Heures au-delà du seuil saisi +4 h 30"));
  EXPECT_NE(text.find("28/02/2026"), std::string::npos) << "one row per day of the month";
  EXPECT_EQ(text.find("29/02/2026"), std::string::npos);
}

TEST(DeadlineCalc, TableOfDeadlines) {
  // One row clamped at the end of February, one counted in working days, one without a label whose
  // start day counts, and one with nothing but a label, which gives no date to compute.
  const Json rows = Json::array({{{"label", "Préavis"}, {"start", "2026-01-31"}, {"amount", 1}, {"unit", "months"}},
                                 {{"label", "Réponse"}, {"start", "2026-01-16"}, {"amount", 10}, {"unit", "working"}},
                                 {{"start", "2026-01-15"}, {"amount", 2}, {"unit", "weeks"}, {"counts", true}},
                                 {{"label", "Vide"}}});
  const ToolDoc doc = build("deadline-calc", {{"rows", rows}});
  const std::string text = textOf(doc), panel = panelOf(doc);
  EXPECT_TRUE(has(text, "Préavis +31/01/2026 +1 mois +28 février 2026")) << text;
  EXPECT_NE(text.find("28 février 2026"), std::string::npos);
  EXPECT_NE(text.find("30 janvier 2026"), std::string::npos);
  EXPECT_NE(text.find("Échéance 3"), std::string::npos) << "an unnamed row is numbered";
  // When the start day counts, the period ends one day earlier: 15 January is day 1, so day 14 is
  // 28 January instead of 29.
  EXPECT_NE(text.find("28 janvier 2026"), std::string::npos) << "2 weeks with the start day: start + 13";
  EXPECT_NE(text.find("Les jours fériés ne sont jamais déduits"), std::string::npos);
  EXPECT_NE(panel.find("Date ramenée au dernier jour du mois : Préavis."), std::string::npos);
  // With no row that can be computed there is no table, hence no document.
  EXPECT_TRUE(build("deadline-calc", {{"rows", Json::array({{{"label", "Vide"}}})}}).blocks.is_null());
}

TEST(AttestHonour, StatementFileNameAndReviewHints) {
  // No city and no birth date are given, and the body contains a hesitant phrase. The statement is
  // still written, and the panel points out all three.
  const ToolDoc doc = build("attest-honour", {{"name", "Nadia Idrissi"}, {"subject", "libre"}, {"date", "2026-01-15"},
                                              {"body", "Il me semble avoir prêté ma voiture."}});
  // The subject and the date both go into the file name, and the title's accents, apostrophe and
  // spaces are reduced to plain letters and hyphens.
  EXPECT_EQ(fileName(doc.file), "attestation-sur-l-honneur-libre-2026-01-15.pdf");
  const std::string text = textOf(doc), panel = panelOf(doc);
  EXPECT_NE(text.find("Je soussigné(e) Nadia Idrissi, déclare sur l'honneur ce qui suit :"), std::string::npos) << text;
  EXPECT_NE(text.find("fausse déclaration"), std::string::npos) << "the awareness sentence is on by default";
  EXPECT_NE(panel.find("« il me semble »"), std::string::npos) << panel;
  EXPECT_NE(panel.find("Indiquez la ville où vous signez."), std::string::npos);
  EXPECT_NE(panel.find("date de naissance"), std::string::npos);
  // The opposite state: city and birth date are present, the awareness sentence is switched off
  // and the body is one word, which brings up the hint about length. The birth date also checks
  // that the first of a month is written "1er".
  const ToolDoc brief = build("attest-honour", {{"name", "N"}, {"body", "Vrai."}, {"awareness", false}, {"city", "Fès"}, {"birthDate", "1990-09-01"}});
  EXPECT_NE(panelOf(brief).find("très courte"), std::string::npos);
  EXPECT_EQ(textOf(brief).find("fausse déclaration"), std::string::npos);
  EXPECT_NE(textOf(brief).find("né(e) le 1er septembre 1990"), std::string::npos);
  // Without a body the text keeps a marked gap, but without a name, on the next line, nobody is
  // declaring anything and there is no document.
  EXPECT_NE(textOf(build("attest-honour", {{"name", "N"}})).find("[À COMPLÉTER : rédigez ici"), std::string::npos);
  EXPECT_TRUE(build("attest-honour", {{"body", "Texte sans nom."}}).blocks.is_null());
}

TEST(ExpenseReport, SumsToTheCentMileageAtTheTypedRateAndTheBalance) {
  // The amounts total 23.40 + 45.10 + 0.10 = 68.60. The VAT of 2.13 is not added on top, and the
  // blank last row contributes nothing.
  const Json expenses = Json::array({{{"date", "2026-01-05"}, {"category", "repas"}, {"label", "Déjeuner client"}, {"amount", 23.4}, {"vat", 2.13}},
                                     {{"category", "transport"}, {"label", "Train"}, {"amount", 45.1}},
                                     {{"category", "repas"}, {"label", "Dîner"}, {"amount", 0.1}}, {{"label", ""}}});
  const Json trips = Json::array({{{"route", "Rabat → Casablanca"}, {"km", 87}}, {{"route", "retour"}, {"km", 87.5}}});
  Json state{{"country", "fr"}, {"person", "Nadia"}, {"expenses", expenses}, {"trips", trips}, {"rate", 0.603}, {"advance", 50}};
  const std::string text = textOf(build("expense-report", state));
  EXPECT_TRUE(has(text, "Repas +23,50\u00A0€")) << "23.40 + 0.10 by category: " << text;
  EXPECT_NE(text.find("Indemnité : 174,5 km × 0,603\u00A0€ par km = 105,22\u00A0€."), std::string::npos) << "round2(174.5 × 0.603) = 105.22";
  EXPECT_TRUE(has(text, "Total des dépenses +68,60\u00A0€"));
  // Expenses of 68.60 and mileage of 105.22 make 173.82. The advance of 50 already received is
  // then taken off, which leaves 123.82 to repay.
  EXPECT_TRUE(has(text, "Total de la note +173,82\u00A0€"));
  EXPECT_TRUE(has(text, "Solde à rembourser +123,82\u00A0€"));
  // Without a rate the mileage counts for nothing, so only the 68.60 remains against an advance of
  // 500. The balance turns negative, and the document shows it as a positive 431.40 under a label
  // that says who owes it.
  state.erase("rate");
  state["advance"] = 500;
  const std::string noRate = textOf(build("expense-report", state));
  EXPECT_NE(noRate.find("[À COMPLÉTER : indiquez le barème kilométrique"), std::string::npos) << "no rate is proposed";
  EXPECT_TRUE(has(noRate, "Solde à restituer par le bénéficiaire +431,40\u00A0€"));
  EXPECT_TRUE(build("expense-report", {{"expenses", Json::array()}}).blocks.is_null());
}

TEST(AttestHousing, UsualDocumentsAreNeverRequiredAndNoValidityIsAsserted) {
  Json state{{"hostName", "Samira Bennani"}, {"hostAddress", "5 rue Ibn Battouta, Fès"}, {"guestName", "Youssef Alami"},
             {"since", "2025-09-01"}, {"usual", true}, {"date", "2026-01-15"}};
  const ToolDoc doc = build("attest-housing", state);
  const std::string text = textOf(doc);
  EXPECT_NE(text.find("héberger à mon domicile Youssef Alami, depuis le 1er septembre 2025, à titre gratuit."), std::string::npos) << text;
  EXPECT_NE(text.find("habituellement"), std::string::npos);
  // None of these words may appear anywhere in the document, so new wording that uses one of them,
  // even in a harmless sentence, fails here.
  for (const char* asserted : {"obligatoire", "exigé", "valable", "validité"}) EXPECT_EQ(text.find(asserted), std::string::npos) << asserted;
  EXPECT_EQ(fileName(doc.file), "attestation-hebergement-youssef-alami-2026-01-15.pdf");
  // The address is where the guest is housed, so without it there is no attestation.
  state.erase("hostAddress");
  EXPECT_TRUE(build("attest-housing", state).blocks.is_null());
}

TEST(ServiceContract, PriceVatDepositAndTheTypedTerms) {
  // 3.5 units at 450 make 1575, VAT at 20 % adds 315, and the total is 1890. The deposit of 130 %
  // is deliberately out of range, and the periods for notice and confidentiality are left out so
  // that they show up as gaps.
  Json state{{"country", "fr"}, {"providerName", "Atelier Martin"}, {"clientName", "Société Durand"}, {"description", "Refonte du site."},
             {"priceMode", "unites"}, {"unitPrice", 450}, {"quantity", 3.5}, {"unit", "jour"}, {"vatRate", 20}, {"depositPercent", 130},
             {"paymentDays", 30}};
  const ToolDoc doc = build("service-contract", state);
  const std::string text = textOf(doc), panel = panelOf(doc);
  EXPECT_NE(text.find("soit 1\u202F575,00\u00A0€ hors taxes."), std::string::npos) << text;
  EXPECT_NE(text.find("TVA au taux de 20 % : 315,00\u00A0€ ; total toutes taxes comprises : 1\u202F890,00\u00A0€."), std::string::npos);
  EXPECT_NE(text.find("Un acompte de 100 % du total, soit 1\u202F890,00\u00A0€"), std::string::npos) << "the percentage is clamped to 100";
  EXPECT_NE(text.find("Article 1 — Objet"), std::string::npos);
  EXPECT_NE(text.find("[À COMPLÉTER : indiquez le préavis de résiliation convenu.]"), std::string::npos);
  EXPECT_NE(panel.find("Valeurs à saisir : le préavis de résiliation, la durée de confidentialité."), std::string::npos) << panel;
  EXPECT_NE(text.find("soumis au droit du pays suivant : France"), std::string::npos);
  // For a country outside the known list the contract names no governing law and leaves a gap to
  // fill in. With the price mode "devis" the amounts typed above no longer appear as the price,
  // which is left to a quotation.
  state["country"] = "other";
  state["vatExempt"] = true;
  state["priceMode"] = "devis";
  const std::string other = textOf(build("service-contract", state));
  EXPECT_NE(other.find("[À COMPLÉTER : indiquez le droit applicable au contrat.]"), std::string::npos);
  EXPECT_NE(other.find("fixé par devis"), std::string::npos);
  EXPECT_TRUE(build("service-contract", {{"providerName", "A"}}).blocks.is_null());
}

TEST(LegalNotice, TheAuthorityByCountryAndTheTypedRetention) {
  const Json purposes = Json::array({{{"purpose", "Réponse aux messages"}, {"data", "nom, e-mail"}, {"basis", "intérêt légitime"}, {"retention", "1 an"}},
                                     {{"purpose", "Lettre d'information"}}});
  Json state{{"country", "ma"}, {"siteName", "atelier.example"}, {"publisher", "Atelier Martin"}, {"contact", "contact@atelier.example"},
             {"purposes", purposes}};
  std::string text = textOf(build("legal-notice", state));
  EXPECT_NE(text.find("Commission nationale de contrôle de la protection des données à caractère personnel (CNDP)"), std::string::npos) << text;
  EXPECT_NE(text.find("formalité préalable"), std::string::npos);
  // The second purpose has only its name, so its three other cells each show the marker. In
  // particular, the period typed for the first purpose is not carried over.
  EXPECT_TRUE(has(text, "Lettre d'information +\\[À COMPLÉTER\\] +\\[À COMPLÉTER\\] +\\[À COMPLÉTER\\]")) << "no retention period proposed";
  EXPECT_NE(text.find("[À COMPLÉTER : nom et adresse de l'hébergeur du site.]"), std::string::npos);
  // Only the first pair spells out its type, and the braces after it are converted to that type.
  // The prior formality belongs to the Moroccan text alone, so each of these countries must also
  // be free of it.
  for (const auto& [code, authority] : {std::pair{"fr", "(CNIL)"}, {"be", "Autorité de protection des données"},
                                        {"other", "[À COMPLÉTER : indiquez l'autorité de contrôle compétente dans votre pays.]"}}) {
    state["country"] = code;
    text = textOf(build("legal-notice", state));
    EXPECT_NE(text.find(authority), std::string::npos) << code;
    EXPECT_EQ(text.find("formalité préalable"), std::string::npos) << code;
  }
  EXPECT_TRUE(build("legal-notice", {{"siteName", "x"}}).blocks.is_null());
}

// ---- Every tool's PDF -----------------------------------------------------------

struct Sample {
  // Goes into the request as the tool's name and into the trace that identifies the sample when a
  // check fails.
  const char* tool;
  Json state;
};

// A tool that is not listed here gets no PDF check. The samples must keep to characters that the
// PDF's font can print, because the test expects the list of lost letters to be empty.
std::vector<Sample> samples() {
  Json days = Json::array();
  // Fills 20 of the 31 days of March, so the printed table has both worked and empty rows.
  for (int d = 0; d < 20; ++d) days.push_back({{"arrival", "08:30"}, {"departure", "17:00"}, {"break", 45}});
  return {
      {"letter-cancel", cancelState()},
      {"letter-demand", demandState()},
      {"debt-acknowledgment",
       {{"debtorName", "Karim Alaoui"}, {"creditorName", "Samira Bennani"}, {"amount", 1000}, {"loanDate", "2026-01-05"},
        {"repayment", "mensuel"}, {"count", 60}, {"firstDue", "2026-02-05"}, {"city", "Rabat"}, {"signDate", "2026-01-05"}}},
      {"deadline-calc", {{"rows", Json::array({{{"label", "Préavis"}, {"start", "2026-01-31"}, {"amount", 1}, {"unit", "months"}}})}}},
      {"timesheet", {{"month", "2026-03"}, {"person", "Nadia Idrissi"}, {"employer", "Atelier Martin"}, {"days", days}}},
      {"expense-report", {{"person", "Nadia Idrissi"}, {"rate", 0.5},
                          {"expenses", Json::array({{{"date", "2026-01-05"}, {"category", "repas"}, {"label", "Déjeuner"}, {"amount", 23.4}}})},
                          {"trips", Json::array({{{"date", "2026-01-06"}, {"route", "Fès - Meknès"}, {"km", 60}}})}}},
      {"legal-notice", {{"siteName", "atelier.example"}, {"publisher", "Atelier Martin"}, {"contact", "contact@atelier.example"},
                        {"purposes", Json::array({{{"purpose", "Contact"}, {"data", "e-mail"}, {"basis", "consentement"}, {"retention", "1 an"}}})}}},
      {"service-contract", {{"providerName", "Atelier Martin"}, {"clientName", "Société Durand"}, {"description", "Refonte du site."},
                            {"price", 1200}, {"vatRate", 20}, {"paymentDays", 30}, {"noticeDays", 15}, {"confidentialityYears", 2}}},
      {"attest-housing", {{"hostName", "Samira Bennani"}, {"hostAddress", "5 rue Ibn Battouta, Fès"}, {"guestName", "Youssef Alami"},
                          {"usual", true}, {"city", "Fès"}}},
      {"attest-honour", {{"name", "Nadia Idrissi"}, {"subject", "residence"}, {"address", "5 rue Ibn Battouta, Fès"}, {"city", "Fès"},
                         {"body", "J'habite à cette adresse depuis le 1er mars 2020."}, {"recipient", "la mairie"}}},
  };
}

// Words, with the spaces of the French formats as spaces and the text
// renderer's own marks (rules, dots, bullets) left out.
std::vector<std::string> words(std::string text) {
  // Stream extraction splits on ordinary whitespace only, so without this "1 000,00 €" with its
  // no-break spaces would stay one word on one side and could be three on the other. Each pass
  // removes one occurrence, which ends the loop.
  for (const char* space : {"\u202F", "\u00A0"})
    for (size_t at = text.find(space); at != std::string::npos; at = text.find(space)) text.replace(at, std::strlen(space), " ");
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string w; in >> w;) {
    // The set is compared byte by byte, so the bullet counts as its three UTF-8 bytes. A word is
    // dropped only if it consists entirely of these bytes: "-" alone goes, while "e-mail" and the
    // long dash "—" stay.
    if (w.find_first_not_of("-.•") == std::string::npos) continue;
    out.push_back(w);
  }
  return out;
}

// Words compared without case: the text renderer writes titles in capitals.
std::vector<std::string> folded(std::vector<std::string> words) {
  // Works on UTF-8 bytes without a locale. ASCII capitals move up by 32. In the two-byte letters
  // that start with 0xC3 the second byte moves up by 0x20, so É (C3 89) becomes é (C3 A9). The
  // range stops at 9E because the next byte, 9F, is ß, which has no such partner.
  for (std::string& w : words) {
    std::string out;
    for (size_t i = 0; i < w.size(); ++i) {
      // A plain char may be signed, and a negative value would never equal 0xC3.
      const auto c = static_cast<unsigned char>(w[i]);
      if (c >= 'A' && c <= 'Z') out += static_cast<char>(c + 32);
      else if (c == 0xC3 && i + 1 < w.size() && static_cast<unsigned char>(w[i + 1]) >= 0x80 && static_cast<unsigned char>(w[i + 1]) <= 0x9E) {
        out += static_cast<char>(c);
        out += static_cast<char>(static_cast<unsigned char>(w[++i]) + 0x20);  // À–Þ to à–þ
      } else out += static_cast<char>(c);
    }
    w = std::move(out);
  }
  return words;
}

// Follows the path a page takes: adminDocument composes the text and a PDF request, the caller
// adds the time and identifier, and adminPdf returns a frame with a JSON head followed by the
// file. It needs qpdf and the poppler tools on the path.
TEST(AdminPdf, EveryToolsPdfPassesTheValidatorsAndReadsAsItsText) {
  for (const Sample& sample : samples()) {
    SCOPED_TRACE(sample.tool);
    const Json request{{"tool", sample.tool}, {"state", sample.state}, {"today", "2026-01-10"}, {"words", Json::object()}};
    const Json composed = Json::parse(adminDocument(request.dump()));
    ASSERT_TRUE(composed["blocks"].is_array());
    // A copy, since composed stays as returned and is read again below for the title, the footer,
    // the blocks and the text.
    Json pdfRequest = composed["pdf"];
    pdfRequest["now"] = 1768483800;  // 2026-01-15 13:30 UTC, written at UTC+01:00
    pdfRequest["offset"] = 60;
    // Adding the time, offset and identifier by hand makes the file repeatable. The identifier has
    // to be hexadecimal, as the refusals at the end of this document show.
    pdfRequest["id"] = "00112233445566778899aabbccddeeff";
    const auto frame = adminPdf(pdfRequest.dump());
    FrameReader reader(frame);
    // The order of reads matters: the head comes first in the frame, and rest() hands over
    // whatever the reads before it have left.
    const Json head = Json::parse(reader.text());
    const auto bytes = reader.rest();
    orvane::testing::TempDir dir;
    const auto file = dir / head["fileName"].get<std::string>();
    orvane::testing::writeFile(file, bytes);
    const auto check = run("qpdf --check '" + file.string() + "'");
    // qpdf also exits with a non-zero status for mere warnings, so a file that it would repair
    // silently does not pass.
    EXPECT_EQ(check.status, 0) << check.output;
    const std::string info = run("pdfinfo -isodates '" + file.string() + "'").output;
    EXPECT_TRUE(has(info, "Page size: +595.28 x 841.89 pts \\(A4\\)")) << info;
    // The leading space and the newline tie the match to the end of a line, so a title with
    // something added after it is not accepted.
    EXPECT_NE(info.find(" " + composed["pdf"]["title"].get<std::string>() + "\n"), std::string::npos) << info;
    EXPECT_TRUE(has(info, "Title: +[^ ]")) << info;
    EXPECT_TRUE(has(info, "Creator: +Orvane\n")) << info;
    EXPECT_TRUE(has(info, "CreationDate: +2026-01-15T14:30:00\\+01")) << info;
    const std::string fonts = run("pdffonts '" + file.string() + "'").output;
    // The two "no" columns say that the font is neither embedded nor a subset. The file relies on
    // the viewer's own Helvetica in the WinAnsi encoding, which is why letters outside that
    // encoding cannot be printed.
    EXPECT_TRUE(std::regex_search(fonts, std::regex("Helvetica\\s+Type 1\\s+WinAnsi\\s+no\\s+no"))) << fonts;

    // The same words in the same order, the notice last. Left aside: footers,
    // a table's header repeated at the top of a page, and the signature
    // blocks, side by side in print (read across) and one below the other in
    // the text: their words are checked present.
    std::string printed;
    // The layout option keeps the cells of a table row on one line, in reading order, and a form
    // feed closes each page.
    const std::string layout = run("pdftotext -enc UTF-8 -layout '" + file.string() + "' -").output;
    const std::string footer = composed["pdf"]["footer"].get<std::string>();
    // Drops spaces at both ends and each space that is followed by another: "  12   mois " becomes
    // "12 mois". Without it a repeated header with slightly different padding would not be
    // recognised.
    const auto squeeze = [](const std::string& line) { return std::regex_replace(line, std::regex("^ +| +$|(?: )(?= )"), ""); };
    std::set<std::string> seen;
    for (size_t start = 0; start < layout.size();) {
      // When no form feed is left, find returns npos and min brings it back to the end of the
      // text. Setting start past that point then ends the outer loop.
      const size_t end = std::min(layout.find('\f', start), layout.size());
      std::vector<std::string> lines;
      std::istringstream page(layout.substr(start, end - start));
      for (std::string line; std::getline(page, line);)
        if (!squeeze(line).empty()) lines.push_back(squeeze(line));
      // The page's last line is its footer when it is the footer text or the page numbers.
      if (!lines.empty() && (lines.back() == footer || has(lines.back(), "page \\d+ sur \\d+$"))) lines.pop_back();
      for (size_t i = 0; i < lines.size(); ++i) {
        // Only the first line of a page can be a repeated header, and only if the same line was
        // already met on this document. On the first page the set is still empty at that point, so
        // nothing is skipped.
        const bool repeatedHead = i == 0 && seen.count(lines[i]);
        seen.insert(lines[i]);
        if (!repeatedHead) printed += lines[i] + "\n";
      }
      start = end + 1;
    }
    // The signature block's place in the word list, from the text of the blocks before it.
    const Json& blocks = composed["blocks"];
    // Keeps the array's size as the mark for "no signature block". The check for an object comes
    // first because value() throws on any other kind of JSON.
    size_t signAt = blocks.size();
    for (size_t i = 0; i < blocks.size(); ++i)
      if (blocks[i].is_object() && blocks[i].value("k", "") == "sign") signAt = i;
    const Words french(noTranslations(), {});
    // Rendering just the blocks before the signature and counting their words gives the index
    // where it starts in both lists. Without a signature this is 0 and signText is empty, so the
    // last comparison below covers the whole document.
    const size_t prefix = signAt == blocks.size() ? 0 : words(renderText(Json(blocks.begin(), blocks.begin() + signAt), french)).size();
    std::vector<std::string> signText =
        signAt == blocks.size() ? std::vector<std::string>{} : words(renderText(Json::array({blocks[signAt]}), french));
    // Parentheses are taken out of the text side only, so the signature block in print must
    // contain the same words without them.
    for (std::string& w : signText) w.erase(std::remove_if(w.begin(), w.end(), [](char c) { return c == '(' || c == ')'; }), w.end());
    const auto shown = folded(words(composed["text"].get<std::string>())), inPdf = folded(words(printed));
    // span limits its upper bound but not its lower one, so these two checks have to come before
    // it is used. As assertions they end the whole test, including the samples still to come.
    ASSERT_GE(inPdf.size(), prefix + signText.size());
    ASSERT_GE(shown.size(), prefix + signText.size());
    const auto span = [](const std::vector<std::string>& list, size_t from, size_t to) {
      return std::vector<std::string>(list.begin() + static_cast<std::ptrdiff_t>(from), list.begin() + static_cast<std::ptrdiff_t>(std::min(to, list.size())));
    };
    // Gives an empty string only if both lists end together, so a list that merely begins like the
    // other counts as different. Otherwise it shows up to eight words from each side. The word
    // number counts from the start of the compared stretch, not of the document.
    const auto firstDifference = [](const std::vector<std::string>& x, const std::vector<std::string>& y) {
      const auto d = std::mismatch(x.begin(), x.end(), y.begin(), y.end());
      std::string context = "at word " + std::to_string(d.first - x.begin()) + ": pdf: ";
      for (auto at = d.first; at != x.end() && at < d.first + 8; ++at) context += *at + " ";
      context += " | text: ";
      for (auto at = d.second; at != y.end() && at < d.second + 8; ++at) context += *at + " ";
      return d.first == x.end() && d.second == y.end() ? std::string() : context;
    };
    const size_t signEnd = prefix + signText.size();
    EXPECT_EQ(firstDifference(span(inPdf, 0, prefix), span(shown, 0, prefix)), "");
    const auto printedSign = span(inPdf, prefix, signEnd);
    const auto signFolded = folded(signText);
    // Multisets ignore the order but still count repetitions, so a word printed once instead of
    // twice in the signature blocks is noticed.
    EXPECT_EQ(std::multiset<std::string>(printedSign.begin(), printedSign.end()), std::multiset<std::string>(signFolded.begin(), signFolded.end()));
    EXPECT_EQ(firstDifference(span(inPdf, signEnd, inPdf.size()), span(shown, signEnd, shown.size())), "");
    ASSERT_FALSE(inPdf.empty());
    // The closing notice must be the last thing in print once footers are removed. Its words were
    // folded to lower case before this comparison.
    EXPECT_EQ(inPdf.back(), "financières.");
    EXPECT_TRUE(composed["lost"].empty());
  }
}

TEST(AdminPdf, ArabicPagesPrintInFrenchAndWarnOnlyAboutTheUsersLetters) {
  // Three translated words are enough: the salutation and the notice are looked for in the
  // preview, and the country in the print. What is not translated here falls back to French.
  const Json arabic{{"salutation", "سيدتي، سيدي،"}, {"mention", "وثيقة آلية."}, {"countryMa", "المغرب"}};
  Json state = cancelState();
  state["senderName"] = "كريم العلوي";
  const Json request{{"tool", "letter-cancel"}, {"state", state}, {"today", "2026-01-10"}, {"words", arabic}, {"frenchPdf", true}};
  const Json composed = Json::parse(adminDocument(request.dump()));
  const std::string shown = composed["text"].get<std::string>();
  EXPECT_NE(shown.find("سيدتي، سيدي،"), std::string::npos) << "the preview and the copy keep the page's language";
  EXPECT_NE(shown.find("كريم العلوي"), std::string::npos);
  EXPECT_TRUE(shown.ends_with("وثيقة آلية.\n"));
  const std::string printed = renderText(composed["pdf"]["blocks"], Words(noTranslations(), {}));
  EXPECT_NE(printed.find("Madame, Monsieur,"), std::string::npos);
  // The newlines on both sides demand a line of its own. Otherwise the recipient "Maroc Télécom"
  // would satisfy the search even with the country left in Arabic.
  EXPECT_NE(printed.find("\nMaroc\n"), std::string::npos) << "the country's name in French too";
  EXPECT_TRUE(printed.ends_with("conséquences juridiques ou financières.\n")) << "the notice prints, in French";
  // Each letter of the typed name is listed once, in order of first appearance, so the repeated ل
  // and ي occur a single time. Letters found only in the translated notice, such as ث, are absent
  // because those words print in French.
  EXPECT_EQ(composed["lost"], (Json{"ك", "ر", "ي", "م", "ا", "ل", "ع", "و"}));
  // The French word between the page numbers, as in "page 1 sur 2", must come with the request
  // even though the page itself is in Arabic.
  EXPECT_EQ(composed["pdf"]["ofWord"], "sur");
}

TEST(AdminPdf, RefusesBadRequests) {
  // Text that is not JSON, JSON that is not an object, an unknown tool and a day that does not
  // exist. All of them must surface as EngineError and not as an exception of the JSON parser.
  for (const char* bad : {"", "[]", R"({"tool":"nope","today":"2026-01-10"})", R"({"tool":"letter-cancel","today":"2026-02-30"})"})
    EXPECT_THROW(adminDocument(bad), EngineError) << bad;
  EXPECT_THROW(adminPdf(R"({"blocks":[]})"), EngineError) << "no time of writing";
  EXPECT_THROW(adminPdf(R"({"blocks":[],"now":0,"id":"zz"})"), EngineError) << "a malformed identifier";
  // Time and identifier are valid here, so the offset of 5000 minutes, more than three days, is
  // the only reason for refusal.
  EXPECT_THROW(adminPdf(R"({"blocks":[],"now":0,"offset":5000,"id":"00112233445566778899aabbccddeeff"})"), EngineError);
  // An impossible start date is an ordinary answer for this function: it returns the JSON text
  // null instead of throwing, unlike the calls around it.
  EXPECT_EQ(adminDeadline(R"({"start":"2026-02-30","amount":1,"unit":"months"})"), "null");
  EXPECT_EQ(Json::parse(adminWords(R"({"amount":21,"currency":"MAD"})"))["words"], "vingt et un dirhams");
  EXPECT_THROW(adminWords(R"({"amount":-1.5})"), EngineError);
}

}  // namespace
}  // namespace orvane::paperwork
