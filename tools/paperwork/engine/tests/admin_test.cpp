// The administrative document base: dates against python-dateutil, amounts in
// words against num2words, the formats, the text measures and both renderers.
#include "orvane/paperwork/admin.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "../../../common/tests/test_corpus.h"
#include "orvane/common/civil_date.h"
#include "orvane/common/engine_error.h"
#include "orvane/paperwork/admin_words.h"
#include "orvane/pdf/text.h"

namespace orvane::paperwork {
namespace {

using orvane::testing::run;

// A static inside a function is built on first call, so it exists by the time kFrench is
// constructed during static initialisation, and it is destroyed after kFrench.
const Json& noTranslations() {
  static const Json none = Json::object();
  return none;
}
// With no translations given, the library's own French sentences are used, which is what the
// expectations below spell out.
const Words kFrench(noTranslations(), {});

// Dereferences without a check, so it must be given valid dates; the invalid ones are tested
// through parseISO itself.
int64_t day(const char* iso) { return *parseISO(iso); }

// Python's answers, one line per expression (Debian's python, where its packages load).
std::vector<std::string> python(const std::string& imports, const std::vector<std::string>& expressions) {
  std::string program = imports + "\n";
  for (const std::string& e : expressions) program += "print(" + e + ")\n";
  // The directory has to stay in scope until the script has run, since the script is stored in it.
  orvane::testing::TempDir dir;
  const auto file = dir / "reference.py";
  orvane::testing::writeFile(file, std::span(reinterpret_cast<const uint8_t*>(program.data()), program.size()));
  const auto result = run("/usr/bin/python3 " + file.string());
  // This is an EXPECT because ASSERT macros need a function that returns void. Callers therefore
  // check the number of lines before they index the result.
  EXPECT_EQ(result.status, 0) << result.output;
  std::vector<std::string> lines;
  std::istringstream in(result.output);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Spaces around the date are tolerated, but the digits, separators and length must be exact and
// the day must exist: 29 February passes for 2024 and fails for 2026.
TEST(AdminDates, ParseIsStrict) {
  EXPECT_EQ(parseISO(" 2026-01-15 "), daysFromCivil({2026, 1, 15}));
  for (const char* bad : {"2026-02-31", "2026-1-15", "20260115", "2026-01-15T00:00", "", "2026-13-01", "2026-02-29"})
    EXPECT_FALSE(parseISO(bad)) << bad;
  EXPECT_TRUE(parseISO("2024-02-29"));
}

// Each case is checked against both a written expectation and dateutil. When the target month is
// too short, the day falls back to its last one and clamped is set: 31 January 2026 plus 13 months
// gives 28 February 2027.
TEST(AdminDates, MonthsAndYearsClampAsRelativedelta) {
  struct Case {
    const char* start;
    double n;
    bool years;
    const char* expected;
    bool clamped;
  };
  const Case cases[] = {
      {"2026-01-31", 1, false, "2026-02-28", true}, {"2024-01-31", 1, false, "2024-02-29", true},
      {"2024-02-29", 1, true, "2025-02-28", true},  {"2024-02-29", 4, true, "2028-02-29", false},
      {"2026-03-31", -1, false, "2026-02-28", true}, {"2026-01-31", 13, false, "2027-02-28", true},
      {"2026-05-31", 1, false, "2026-06-30", true},  {"2026-01-15", 2.9, false, "2026-03-15", false},
      {"2026-12-31", 2, false, "2027-02-28", true},  {"2026-01-01", -13, false, "2024-12-01", false},
  };
  std::vector<std::string> expressions;
  for (const Case& c : cases)
    expressions.push_back(std::string("(date.fromisoformat('") + c.start + "') + relativedelta(" + (c.years ? "years" : "months") + "=" +
                          std::to_string(static_cast<int>(c.n)) + ")).isoformat()");
  const auto reference = python("from datetime import date\nfrom dateutil.relativedelta import relativedelta", expressions);
  // A failed script returns fewer lines, and this stops the test before the loop reads past them.
  ASSERT_EQ(reference.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const ShiftedDate got = c.years ? addYears(day(c.start), c.n) : addMonthsClamped(day(c.start), c.n);
    EXPECT_EQ(isoOf(got.day), c.expected) << c.start << " + " << c.n;
    EXPECT_EQ(isoOf(got.day), reference[i]) << "relativedelta disagrees for " << c.start;
    EXPECT_EQ(got.clamped, c.clamped) << c.start << " + " << c.n;
  }
}

// The start day is not counted. Ten working days from Friday 16 January 2026 run over the 19th to
// the 23rd and the 26th to the 30th, ending on the 30th.
TEST(AdminDates, WorkingDaysAgainstAWeekdayRule) {
  struct Case {
    const char* start;
    int n;
    const char* expected;
  };
  const Case cases[] = {
      {"2026-01-16", 10, "2026-01-30"},  // a Friday + 10: the Friday two weeks later
      {"2026-01-17", 1, "2026-01-19"},   // a Saturday + 1: the Monday
      {"2026-01-16", 0, "2026-01-16"},   // n = 0: the start itself
      {"2026-01-19", -1, "2026-01-16"},  // back from a Monday: the Friday
      {"2026-01-18", 5, "2026-01-23"},   // a Sunday + 5
      {"2026-01-14", 6, "2026-01-22"},
      {"2026-01-14", 250, "2026-12-30"},
  };
  // Forward counts against dateutil's rrule of weekdays (it runs forward only).
  std::vector<std::string> expressions;
  for (const Case& c : cases)
    expressions.push_back(c.n <= 0 ? std::string("'") + c.expected + "'"
                                   : std::string("list(rrule(DAILY, byweekday=(MO,TU,WE,TH,FR), dtstart=datetime.fromisoformat('") +
                                         c.start + "') + timedelta(days=1), count=" + std::to_string(c.n) + "))[-1].date().isoformat()");
  const auto reference = python("from datetime import datetime, timedelta\nfrom dateutil.rrule import rrule, DAILY, MO, TU, WE, TH, FR",
                                expressions);
  ASSERT_EQ(reference.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(isoOf(addWorkingDays(day(c.start), c.n)), c.expected) << c.start << " + " << c.n;
    EXPECT_EQ(reference[i], c.expected) << "rrule disagrees for " << c.start;
  }
  // Starting from a Wednesday, 0 to 39 covers each remainder of a five-day week several times,
  // with and without a weekend in between.
  for (int n = 0; n < 40; ++n) {
    // The week-skipping shortcut equals stepping one day at a time.
    int64_t stepped = day("2026-03-04");
    for (int counted = 0; counted < n;)
      if (!isWeekend(++stepped)) ++counted;
    EXPECT_EQ(addWorkingDays(day("2026-03-04"), n), stepped) << n;
  }
}

// Checks the date together with the sentence that explains it. The sentence must name the days
// actually used, so the clamped case mentions both the 31st and the 28th.
TEST(AdminDates, DeadlinesAndTheirRuleSentences) {
  const int64_t start = day("2026-01-31");
  const auto month = deadline(start, 1, "months", false, kFrench);
  ASSERT_TRUE(month);
  EXPECT_EQ(isoOf(month->day), "2026-02-28");
  EXPECT_TRUE(month->clamped);
  EXPECT_EQ(month->rule,
            "Report de quantième à quantième : le 31 du mois de départ donne le 28 du mois d'arrivée, ramené au dernier jour du mois "
            "car le 31 n'existe pas dans ce mois.");
  const auto plain = deadline(day("2026-01-15"), 2, "months", false, kFrench);
  EXPECT_EQ(plain->rule, "Report de quantième à quantième : le 15 du mois de départ donne le 15 du mois d'arrivée.");
  EXPECT_FALSE(plain->clamped);

  // Two weeks are 14 days. When the start counts as one of them, 13 are added and 15 January gives
  // the 28th; otherwise it gives the 29th.
  const auto weeks = deadline(day("2026-01-15"), 2, "weeks", true, kFrench);
  EXPECT_EQ(isoOf(weeks->day), "2026-01-28");
  EXPECT_EQ(weeks->rule, "2 semaine(s) = 14 jours calendaires, le jour de départ comptant pour un.");
  EXPECT_EQ(isoOf(deadline(day("2026-01-15"), 2, "weeks", false, kFrench)->day), "2026-01-29");
  // The 10.7 is cut to 10, and with the start counted 9 days are added, which gives 24 January.
  const auto calendar = deadline(day("2026-01-15"), 10.7, "calendar", true, kFrench);
  EXPECT_EQ(isoOf(calendar->day), "2026-01-24");
  EXPECT_EQ(calendar->rule, "10 jour(s) calendaire(s) ajoutés, le jour de départ comptant pour un.");
  const auto working = deadline(day("2026-01-16"), 10, "working", true, kFrench);
  EXPECT_EQ(isoOf(working->day), "2026-01-30") << "the start-counts choice does not apply to working days";
  EXPECT_NE(working->rule.find("Les jours fériés ne sont pas déduits"), std::string::npos);

  // A missing start, an infinite count and a result out of range give an empty result rather than
  // an exception.
  EXPECT_FALSE(deadline(std::nullopt, 3, "months", false, kFrench));
  EXPECT_FALSE(deadline(start, std::numeric_limits<double>::infinity(), "months", false, kFrench));
  EXPECT_FALSE(deadline(start, 1e12, "working", false, kFrench)) << "beyond the years the formats write";

  // The page's language: translations replace the French sentences.
  const Json english{{"ruleWorking", "{n} working day(s), Monday to Friday."}};
  EXPECT_EQ(deadline(start, 3, "working", false, Words(english, {}))->rule, "3 working day(s), Monday to Friday.");
}

// Months and weekdays are in lower case, and only the first of the month takes the ordinal: "1er"
// but "11".
TEST(AdminFormats, FrenchDatesAndAmounts) {
  EXPECT_EQ(longDate(day("2026-01-15")), "jeudi 15 janvier 2026");
  EXPECT_EQ(plainDate(day("2026-09-01")), "1er septembre 2026");
  EXPECT_EQ(longDate(day("2026-09-01")), "mardi 1er septembre 2026");
  EXPECT_EQ(plainDate(day("2026-09-11")), "11 septembre 2026");
  EXPECT_EQ(shortDate(day("2026-01-05")), "05/01/2026");
  EXPECT_EQ(plainDate(std::nullopt), "");
  // The characters of fr-FR (node: Intl.NumberFormat("fr-FR", { style: "currency", currency: "EUR" })).
  EXPECT_EQ(money(1234.5), "1\u202F234,50\u00A0€");
  EXPECT_EQ(money(-1234.5, "MAD"), "-1\u202F234,50\u00A0MAD");
  EXPECT_EQ(money(1000000), "1\u202F000\u202F000,00\u00A0€");
  // Rounding must come before grouping: the amount rounds up to a thousand, which then needs its
  // separator.
  EXPECT_EQ(money(999.995), "1\u202F000,00\u00A0€");
  // The amount rounds to zero and must lose its minus sign.
  EXPECT_EQ(money(-0.001), "0,00\u00A0€");
  EXPECT_EQ(money(std::nan("")), "—");
  EXPECT_EQ(num2(12), "12,00");
  // num2 writes a missing number as zero, whereas money and numAuto show a dash for values that
  // are not finite.
  EXPECT_EQ(num2(std::nan("")), "0,00");
  EXPECT_EQ(numAuto(12), "12");
  EXPECT_EQ(numAuto(12.5), "12,5");
  EXPECT_EQ(numAuto(1234.256), "1\u202F234,26");
  EXPECT_EQ(numAuto(std::numeric_limits<double>::infinity()), "—");
  // floor2 cuts rather than rounds: 1.666… gives 1.66. The next case makes sure that binary error
  // does not take a cent from an exact amount.
  EXPECT_EQ(floor2(1000.0 / 600), 1.66);
  EXPECT_EQ(floor2(0.29), 0.29) << "0.29 × 100 is 28.999…";
  // An unknown code falls back to the "other" entry.
  EXPECT_EQ(country("xx").code, "other");
  EXPECT_EQ(country("ma").currency, "MAD");
}

// The cases follow French agreement: "quatre-vingts" and "deux cents" take an s at the end of the
// number and lose it before another number or "mille", yet "deux cents millions" keeps it.
TEST(AdminWords, TheWordsTableAndNum2words) {
  struct Case {
    double value;
    const char* currency;
    const char* expected;
  };
  const Case cases[] = {
      {0, "EUR", "zéro euro"},
      {0.01, "EUR", "zéro euro et un centime"},
      {1.999, "EUR", "deux euros"},
      {1, "MAD", "un dirham"},
      {21, "EUR", "vingt et un euros"},
      {71, "EUR", "soixante et onze euros"},
      {80, "EUR", "quatre-vingts euros"},
      {81, "EUR", "quatre-vingt-un euros"},
      {91, "EUR", "quatre-vingt-onze euros"},
      {200, "EUR", "deux cents euros"},
      {201, "EUR", "deux cent un euros"},
      {3000, "EUR", "trois mille euros"},
      {21000, "EUR", "vingt et un mille euros"},
      {80000, "EUR", "quatre-vingt mille euros"},
      {200000, "EUR", "deux cent mille euros"},
      {1000000, "EUR", "un million euros"},
      {200000000, "EUR", "deux cents millions euros"},
      {1234.56, "EUR", "mille deux cent trente-quatre euros et cinquante-six centimes"},
      {2000000001, "MAD", "deux milliards un dirhams"},
      {12.5, "XOF", "douze euros et cinquante centimes"},
  };
  std::vector<std::string> expressions;
  // num2words gets the whole part alone, so the centimes are checked by the written expectations.
  for (const Case& c : cases) expressions.push_back("num2words(" + std::to_string(static_cast<long long>(c.value)) + ", lang='fr')");
  const auto reference = python("from num2words import num2words", expressions);
  ASSERT_EQ(reference.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const std::string words = amountInWords(c.value, c.currency);
    EXPECT_EQ(words, c.expected) << c.value;
    // num2words writes the traditional spelling too: the whole part must read the same.
    const std::string whole = words.substr(0, words.find(c.currency == std::string("MAD") ? " dirham" : " euro"));
    // This amount rounds up to two euros, while the reference was asked for the truncated 1, so
    // the two cannot agree.
    if (c.value != 1.999) {
      EXPECT_EQ(whole, reference[i]) << "num2words differs for " << c.value;
    }
  }
  // The reformed spelling (1990) joins every number word with hyphens, which
  // num2words does not write either: these are the cases where it differs.
  EXPECT_EQ(reference[9], "deux cents") << "reformed: deux-cents";
  EXPECT_EQ(reference[10], "deux cent un") << "reformed: deux-cent-un";
  EXPECT_EQ(reference[12], "vingt et un mille") << "reformed: vingt-et-un-mille";

  // A try block is used instead of EXPECT_THROW because the error's code and message are examined
  // too.
  for (const double refused : {-1.5, -0.01}) {
    try {
      amountInWords(refused);
      ADD_FAILURE() << refused << " was written in words";
    } catch (const EngineError& e) {
      EXPECT_EQ(e.code(), "amountNegative");
      EXPECT_NE(std::string(e.what()).find("négatif"), std::string::npos);
    }
  }
  // Amounts that are not numbers or are too large to be written are refused with an exception as
  // well, not with an empty string.
  EXPECT_THROW(amountInWords(std::nan("")), EngineError);
  EXPECT_THROW(amountInWords(1e13), EngineError);
}

// Covers the steps that prepare text for the standard fonts: substitution, the list of characters
// that would be lost, and line breaking.
TEST(AdminText, PdfSafeLostCharactersAndWrapping) {
  EXPECT_EQ(pdfSafe("1\u202F234\u2009€ \u2212 a\u2011b 1\u20442 x\u200By\u00ADz\u200E\u202B"), "1\u00A0234\u00A0€ - a-b 1/2 xyz");
  // Each lost character appears once, in order of first appearance, so the second "ك" is not
  // repeated. The question mark, the space and the line break are not counted as lost.
  EXPECT_EQ(lostChars("Karim كريم ? كـ\nЖ"), (std::vector<std::string>{"ك", "ر", "ي", "م", "ـ", "Ж"}));
  // These signs lie outside Latin-1 or need a substitute, yet all of them can be printed.
  EXPECT_TRUE(lostChars("Œuvre « déjà » – 1\u202F000 €").empty());

  const double width = 100;
  const auto lines = wrapText("un deux trois quatre cinq six sept huit neuf dix\n\nfin", 10, false, width);
  ASSERT_GE(lines.size(), 4u);
  for (const std::string& line : lines) EXPECT_LE(pdf::textWidth(line, 10, false), width) << line;
  // Lines are joined with one space each, so the empty line between "dix" and "fin" shows up as
  // two spaces in a row.
  std::string rejoined;
  for (const std::string& line : lines) rejoined += (rejoined.empty() ? "" : " ") + line;
  EXPECT_NE(rejoined.find("neuf dix  fin"), std::string::npos) << "the explicit breaks and the empty line are kept";

  // A word wider than the line is cut into the longest prefixes that fit.
  const auto cut = wrapText("court " + std::string(60, 'W'), 10, true, width);
  ASSERT_GE(cut.size(), 3u);
  EXPECT_EQ(cut[0], "court");
  // The first line is the short word and the last piece is whatever remains, so the test for the
  // longest fit applies to the pieces in between.
  for (size_t i = 1; i + 1 < cut.size(); ++i) {
    EXPECT_LE(pdf::textWidth(cut[i], 10, true), width);
    EXPECT_GT(pdf::textWidth(cut[i] + "W", 10, true), width) << "each piece is the longest that fits";
  }
  // Without this minimum, a width smaller than one letter would leave the cutting with no way to
  // advance.
  EXPECT_EQ(wrapText("W", 10, false, 1), (std::vector<std::string>{"W"})) << "at least one character a line";

  // Here the width is a number of characters: "aaa bbb" is exactly 7 and stays whole.
  EXPECT_EQ(softWrap("aaa bbb ccc\nddd", 7), "aaa bbb\nccc\nddd");
}

// Accents given as separate marks are dropped, other signs become single hyphens and empty parts
// vanish. A name with nothing left becomes "document", and the stem is limited to 70 characters
// before the extension.
TEST(AdminText, FileNames) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"Attestation sur l'honneur", "libre", "2026-01-15"}, "attestation-sur-l-honneur-libre-2026-01-15.pdf"},
      {{"lettre-resiliation", "Orange Te\u0301le\u0301com", ""}, "lettre-resiliation-orange-telecom.pdf"},
      {{"", "  ", "—"}, "document.pdf"},
      {{std::string(100, 'a')}, std::string(70, 'a') + ".pdf"},
      {{"كريم"}, "document.pdf"},
  };
  for (const auto& [parts, expected] : cases) EXPECT_EQ(fileName(parts), expected);
  EXPECT_EQ(fileName({"x"}, "txt"), "x.txt");
}

// One block of every kind, with its text golden.
Json everyKind() {
  // The null entry stands for a block left out; rendering must skip it and finalize must remove
  // it. In this raw string \n reaches the JSON parser as an escape, so the address is one block of
  // three lines.
  return Json::parse(R"([
    {"k":"h1","t":"Reconnaissance de dette"},
    {"k":"h2","t":"Le débiteur"},
    {"k":"p","t":"Un paragraphe."},
    {"k":"pre","t":"Karim Alaoui\n12 rue des Fleurs\nRabat"},
    {"k":"right","t":"Rabat, le 15 janvier 2026"},
    {"k":"small","t":"Montants exprimés en MAD."},
    {"k":"list","items":["premier","second"]},
    {"k":"kv","rows":[["Nom","Karim"],["Adresse","Rabat"]]},
    {"k":"table","head":["N°","Montant"],"rows":[["1","833,33"],["12","833,37"]],"cols":[{"w":0.5,"align":"right"},{"w":0.5,"align":"left"}]},
    {"k":"rule"},
    {"k":"gap"},
    null,
    {"k":"sign","entries":[{"title":"Le débiteur","hint":"Lu et approuvé","name":"Karim"},{"title":"Le créancier"}]},
    {"k":"notice","t":"Avis."}
  ])");
}

// Widths are counted in characters, not bytes: "Le débiteur" has 11 characters in 12 bytes and
// gets 11 dashes. The right-aligned column pads "1" to the width of "12".
TEST(AdminRender, TextOfEveryKind) {
  const std::string expected = std::string("RECONNAISSANCE DE DETTE\n\n") +
                               "Le débiteur\n-----------\nUn paragraphe.\n\n"
                               "Karim Alaoui\n12 rue des Fleurs\nRabat\n\n" +
                               std::string(40, ' ') + "Rabat, le 15 janvier 2026\n\n"
                               "Montants exprimés en MAD.\n\n"
                               "- premier\n- second\n\n"
                               "Nom      Karim\nAdresse  Rabat\n\n"
                               "N°   Montant\n------------\n 1   833,33\n12   833,37\n\n" +
                               std::string(92, '-') +
                               "\n\n"
                               "Le débiteur  (Lu et approuvé)\n" +
                               std::string(42, '.') + "\nKarim\n\nLe créancier\n" + std::string(42, '.') + "\n\nAvis.\n";
  EXPECT_EQ(renderText(everyKind(), kFrench), expected);
  // finalize adds a gap and then the closing notice at the end, which is why the last two entries
  // are examined.
  const Json finalized = finalize(everyKind(), kFrench);
  EXPECT_EQ(finalized.back()["k"], "notice");
  EXPECT_EQ(finalized.back()["t"], messageOf(kAdminWords, "mention").french);
  EXPECT_EQ(finalized[finalized.size() - 2], (Json{{"k", "gap"}, {"h", 14}}));
  EXPECT_FALSE(std::any_of(finalized.begin(), finalized.end(), [](const Json& b) { return b.is_null(); }));
  const std::string text = renderText(finalized, kFrench);
  EXPECT_TRUE(text.ends_with("juridiques ou financières.\n"));
  // The block list must be an array; an object is refused.
  EXPECT_THROW(renderText(Json::object(), kFrench), EngineError);
}

// Writes the PDF to a temporary file, has qpdf check its structure and returns the text pdftotext
// extracts. The two optional outputs are filled when a pointer is given. The -layout option keeps
// the columns side by side, which the searches rely on.
std::string pdfText(const std::vector<uint8_t>& pdf, std::string* info = nullptr, std::string* fonts = nullptr) {
  orvane::testing::TempDir dir;
  const auto file = dir / "doc.pdf";
  orvane::testing::writeFile(file, pdf);
  // The second run supplies the failure message, and is made only when the check fails.
  EXPECT_EQ(run("qpdf --check " + file.string()).status, 0) << run("qpdf --check " + file.string()).output;
  if (info) *info = run("pdfinfo -isodates " + file.string()).output;
  if (fonts) *fonts = run("pdffonts " + file.string()).output;
  return run("pdftotext -enc UTF-8 -layout " + file.string() + " -").output;
}

TEST(AdminRender, PdfOfEveryKindPassesTheValidators) {
  DocOptions options;
  options.title = "Reconnaissance de dette";
  Doc doc = renderPdf(finalize(everyKind(), kFrench), options, kFrench);
  std::string info, fonts;
  // 2026-01-15 14:30:00 at UTC+01:00.
  const std::string text = pdfText(doc.bytes(1768483800, 60, "00112233445566778899aabbccddeeff"), &info, &fonts);
  EXPECT_NE(info.find("595.28 x 841.89 pts (A4)"), std::string::npos) << info;
  EXPECT_NE(info.find("Title:           Reconnaissance de dette"), std::string::npos) << info;
  EXPECT_NE(info.find("Creator:         Orvane"), std::string::npos) << info;
  EXPECT_NE(info.find("CreationDate:    2026-01-15T14:30:00+01"), std::string::npos) << info;
  // The trailing space matters: without it "Helvetica" would also be found inside
  // "Helvetica-Bold".
  for (const char* face : {"Helvetica ", "Helvetica-Bold ", "Helvetica-Oblique ", "Helvetica-BoldOblique "})
    EXPECT_NE(fonts.find(face), std::string::npos) << face << fonts;
  EXPECT_NE(fonts.find("WinAnsi"), std::string::npos);
  EXPECT_NE(text.find("Reconnaissance de dette"), std::string::npos);
  EXPECT_TRUE(std::regex_search(text, std::regex("•\\s+premier"))) << text;
  EXPECT_NE(text.find("Lu et approuvé"), std::string::npos);
  // An offset of -270 minutes is 4 h 30 behind UTC, so 13:30 UTC becomes 09:00. It checks that the
  // sign applies to the hours and that the half hour is kept.
  EXPECT_EQ(pdfLocalDate(1768483800, -270), "D:20260115090000-04'30'");
}

TEST(AdminRender, LongTablesRepeatTheirHeaderOnEveryPage) {
  Json rows = Json::array();
  for (int i = 1; i <= 150; ++i) rows.push_back({std::to_string(i), "833,33 €"});
  const Json blocks = Json::array({{{"k", "table"}, {"head", {"Numéro", "Montant"}}, {"rows", rows},
                                    {"cols", {{{"w", 0.5}, {"align", "left"}}, {{"w", 0.5}, {"align", "right"}}}}}});
  DocOptions options;
  options.footer = "Échéancier";
  Doc doc = renderPdf(blocks, options, kFrench);
  // At least three pages are wanted so that there is a middle page besides the first and the last.
  ASSERT_GE(doc.pageCount(), 3u);
  const std::string text = pdfText(doc.bytes(0, 0, "00112233445566778899aabbccddeeff"));
  size_t pages = 0;
  for (size_t start = 0; start < text.size();) {
    // pdftotext ends each page with a form feed. If none is left, find returns npos and min turns
    // it into the end of the text.
    const size_t end = std::min(text.find('\f', start), text.size());
    const std::string page = text.substr(start, end - start);
    // A blank remainder after the last form feed is not a page, so it ends the count.
    if (page.find_first_not_of(" \n") == std::string::npos) break;
    ++pages;
    EXPECT_NE(page.find("Numéro"), std::string::npos) << "page " << pages;
    EXPECT_NE(page.find("page " + std::to_string(pages) + " sur " + std::to_string(doc.pageCount())), std::string::npos) << page;
    start = end + 1;
  }
  // Makes sure the loop did not stop early, which would have left later pages unexamined.
  EXPECT_EQ(pages, doc.pageCount());
}

}  // namespace
}  // namespace orvane::paperwork
