// Wording, civil dates, deadlines, the French document formats and the
// amount in French words.
#include <cmath>
#include <limits>

#include "orvane/common/civil_date.h"
#include "orvane/common/js_number.h"
#include "orvane/common/money.h"
#include "orvane/paperwork/admin.h"
#include "orvane/paperwork/admin_words.h"

namespace orvane::paperwork {

// Looks up the wording of the administrative documents and turns dates and amounts into French
// text. Civil dates travel as day numbers counted from 1970-01-01: parseISO reads and bounds them,
// the shifting functions do their arithmetic on them, and the format functions turn them back into
// text. deadline ties these together, choosing a shift by unit and wording the rule it applied
// through Words. Numbers share frenchFixed for grouping, sign and decimal comma, while
// amountInWords works on whole cents and builds its text from nested helpers for two digits, three
// digits and the full number.
const Json& Words::empty() {
  static const Json none = Json::object();
  return none;
}

// The order of lookup is the precedence: a translation first, then the French sentence in the
// caller's tables, in their order, then the shared administrative table. A translation that is not
// a text is passed over, so a damaged dictionary entry falls back to French.
std::string Words::operator()(std::string_view code, const Json& values) const {
  const auto found = translations_.is_object() ? translations_.find(std::string(code)) : translations_.end();
  if (translations_.is_object() && found != translations_.end() && found->is_string())
    return fillMessage(found->get_ref<const std::string&>(), values);
  for (const MessageTable* table : tables_)
    for (const Message& m : table->messages)
      if (m.code == code) return fillMessage(m.french, values);
  return fillMessage(messageOf(kAdminWords, code).french, values);  // std::logic_error for an unknown code
}

// ---- Dates -------------------------------------------------------------------

namespace {

// Dates are kept within the four-digit years the formats write.
constexpr int64_t kFirstDay = -719162;   // 0001-01-01
constexpr int64_t kLastDay = 2932896;    // 9999-12-31
// A duration beyond this many units gives no date rather than a loop or an overflow.
constexpr double kMaxSpan = 1e6;

bool inRange(int64_t day) { return day >= kFirstDay && day <= kLastDay; }

}  // namespace

// A text that does not parse and a date outside the years 1 to 9999 give the same empty result, so
// callers have one case to handle.
std::optional<int64_t> parseISO(std::string_view text) {
  const auto day = parseIsoDate(text);
  if (!day || !inRange(*day)) return std::nullopt;
  return day;
}

std::string isoOf(int64_t day) { return isoDate(day); }

int daysInMonthOf(int64_t year, int month) { return daysInMonth(year, month); }

// Counts months from January of the start year, then splits the total back into year and month.
// When the target month is too short, its last day is taken and the result is flagged: 31 January
// 2023 plus one month is 28 February 2023, clamped.
ShiftedDate addMonthsClamped(int64_t day, double months) {
  const CivilDate d = civilFromDays(day);
  const int64_t whole = static_cast<int64_t>(std::trunc(months));
  const int64_t total = d.month - 1 + whole;
  // Division in C++ truncates toward zero, so negative totals need their own rounding down:
  // January minus one month gives total −1, hence year −1 and, on the next line, month 12. A plain
  // division would leave the year unchanged.
  const int64_t year = d.year + (total >= 0 ? total / 12 : -((-total + 11) / 12));
  const int month = static_cast<int>(((total % 12) + 12) % 12) + 1;
  const int last = daysInMonth(year, month);
  return {daysFromCivil({year, month, std::min(d.day, last)}), d.day > last};
}

// Goes through months so that 29 February plus one year is clamped to 28 February by the same
// rule. A fractional year is dropped before the multiplication, so 1.5 years shifts by 12 months,
// not 18.
ShiftedDate addYears(int64_t day, double years) { return addMonthsClamped(day, 12 * std::trunc(years)); }

bool isWeekend(int64_t day) {
  // The added 7 keeps the remainder positive for days before 1970, and the 4 makes day 0 a
  // Thursday: day 2 gives 13 % 7 = 6, a Saturday.
  const int64_t weekday = ((day % 7) + 7 + 4) % 7;  // 0 Sunday; 1970-01-01 was a Thursday
  return weekday == 0 || weekday == 6;
}

// The start day itself is not counted, and only Saturdays and Sundays are skipped, not public
// holidays. Zero returns the start unchanged, even on a weekend.
int64_t addWorkingDays(int64_t day, double n) {
  const int64_t step = n < 0 ? -1 : 1;
  int64_t remaining = static_cast<int64_t>(std::fabs(std::trunc(n)));
  // Any seven consecutive days hold exactly five working days.
  if (remaining > 5) {
    // The minus one leaves one to five days for the loop below, which can only stop on a working
    // day. Ten days from a Saturday jump one week, then walk five working days to a Friday;
    // jumping two full weeks would end on a Saturday.
    const int64_t weeks = (remaining - 1) / 5;
    day += step * 7 * weeks;
    remaining -= 5 * weeks;
  }
  while (remaining > 0) {  // at most five working days, so at most nine steps
    day += step;
    if (!isWeekend(day)) --remaining;
  }
  return day;
}

int64_t daysBetween(int64_t a, int64_t b) { return b - a; }

std::optional<Deadline> deadline(std::optional<int64_t> start, double amount, std::string_view unit, bool startCounts,
                                 const Words& words) {
  // Must come before the cast below: converting a NaN or a huge double to an integer is undefined.
  if (!start || !std::isfinite(amount) || std::fabs(amount) > kMaxSpan) return std::nullopt;
  const int64_t n = static_cast<int64_t>(std::trunc(amount));
  Deadline result;
  // startCounts has no effect on months and years, which end on the same day number as the start,
  // or on the last day of a shorter month.
  if (unit == "months" || unit == "years") {
    const ShiftedDate shifted = unit == "months" ? addMonthsClamped(*start, static_cast<double>(n)) : addYears(*start, static_cast<double>(n));
    result.day = shifted.day;
    result.clamped = shifted.clamped;
    const Json values{{"start", civilFromDays(*start).day}, {"end", civilFromDays(shifted.day).day}};
    result.rule = words(shifted.clamped ? "ruleMonthClamped" : "ruleMonth", values);
  } else if (unit == "weeks") {
    // When the start day counts as the first day, the end falls one day earlier: two weeks from 1
    // March end on 14 March if counted, 15 March if not.
    result.day = *start + 7 * n - (startCounts ? 1 : 0);
    result.rule = words(startCounts ? "ruleWeeksCounted" : "ruleWeeksNotCounted", {{"n", n}, {"days", 7 * n}});
  } else if (unit == "working") {
    result.day = addWorkingDays(*start, static_cast<double>(n));
    result.rule = words("ruleWorking", {{"n", n}});
  } else {
    // Also the branch for a unit that is not recognised: it is read as calendar days.
    result.day = *start + n - (startCounts ? 1 : 0);
    result.rule = words(startCounts ? "ruleCalendarCounted" : "ruleCalendarNotCounted", {{"n", n}});
  }
  // Checked on the result because a start within range can still be shifted outside the years the
  // formats can write.
  if (!inRange(result.day)) return std::nullopt;
  return result;
}

// ---- Formats -------------------------------------------------------------

namespace {

constexpr const char* kMonths[] = {"janvier", "février", "mars",      "avril",   "mai",      "juin",
                                   "juillet", "août",    "septembre", "octobre", "novembre", "décembre"};
constexpr const char* kWeekdays[] = {"dimanche", "lundi", "mardi", "mercredi", "jeudi", "vendredi", "samedi"};
constexpr const char* kNarrowNbsp = "\u202F";
constexpr const char* kNbsp = "\u00A0";

std::string dayOfMonth(int day) { return day == 1 ? "1er" : std::to_string(day); }

std::string plain(int64_t day) {
  const CivilDate d = civilFromDays(day);
  return dayOfMonth(d.day) + " " + kMonths[d.month - 1] + " " + std::to_string(d.year);
}

// Digits of a non-negative whole number grouped by threes with U+202F.
std::string grouped(std::string_view digits) {
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A separator goes where the digits still to come are a multiple of three: "1234567" breaks
    // after 1 and after 4.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += kNarrowNbsp;
    out += digits[i];
  }
  return out;
}

// A finite value with `decimals` fixed decimals as fr-FR writes it ("-1 234,50").
std::string frenchFixed(double value, int decimals) {
  // Adding 0.0 turns a negative zero into a plain one before formatting.
  std::string fixed = toFixed(value + 0.0, decimals);
  if (fixed.find('e') != std::string::npos) return fixed;  // beyond 1e21: as JavaScript writes it
  std::string sign;
  if (!fixed.empty() && fixed[0] == '-') {
    fixed.erase(0, 1);
    // The sign returns only if some digit is not zero, so −0.004, which rounds to −0.00, is
    // written 0,00. It is taken off first so that grouped sees digits alone.
    if (fixed.find_first_not_of("0.") != std::string::npos) sign = "-";  // −0,00 is written 0,00
  }
  const size_t point = fixed.find('.');
  std::string out = sign + grouped(std::string_view(fixed).substr(0, point));
  if (point != std::string::npos) out += "," + fixed.substr(point + 1);
  return out;
}

}  // namespace

std::string longDate(std::optional<int64_t> day) {
  if (!day) return "";
  const int64_t weekday = ((*day % 7) + 7 + 4) % 7;
  return std::string(kWeekdays[weekday]) + " " + plain(*day);
}

std::string plainDate(std::optional<int64_t> day) { return day ? plain(*day) : ""; }

std::string shortDate(std::optional<int64_t> day) {
  if (!day) return "";
  const CivilDate d = civilFromDays(*day);
  char text[32];
  std::snprintf(text, sizeof text, "%02d/%02d/%04lld", d.day, d.month, static_cast<long long>(d.year));
  return text;
}

std::string money(double value, std::string_view currency) {
  if (!std::isfinite(value)) return "—";
  const std::string symbol = currency == "EUR" ? "€" : std::string(currency);
  // The no-break space keeps the symbol on the line of its amount, since wrapping cuts at ordinary
  // spaces only.
  return frenchFixed(value, 2) + kNbsp + symbol;
}

// Unlike money and numAuto, which show a dash, a value that is not finite is written 0,00.
std::string num2(double value) { return frenchFixed(std::isfinite(value) ? value : 0, 2); }

std::string numAuto(double value) {
  if (!std::isfinite(value)) return "—";
  // Whole values leave here, so the stripping below always works on a text with a decimal comma,
  // which stops it from eating the zeros of 100.
  if (value == std::trunc(value)) return frenchFixed(value, 0);
  std::string text = frenchFixed(value, 2);
  while (text.back() == '0') text.pop_back();
  // A small fraction such as 0.001 has become "0," at this point and ends as "0".
  if (text.back() == ',') text.pop_back();
  return text;
}

double round2(double value) { return cents(value); }

// Rounds down to the cent, toward minus infinity: 0.299 gives 0.29 and −0.291 gives −0.30.
double floor2(double value) {
  const double scaled = value * 100;
  const double nearest = std::round(scaled);
  // 0.29 × 100 is 28.999…: a product within rounding noise of a whole cent is that cent.
  const double whole = std::fabs(scaled - nearest) < 1e-7 * std::max(1.0, std::fabs(scaled)) ? nearest : std::floor(scaled);
  return whole / 100 + 0.0;
}

const Country& country(std::string_view code) {
  for (const Country& c : kCountries)
    if (c.code == code) return c;
  // An unknown code gets this entry rather than an error, so the order of kCountries matters here.
  return kCountries[3];
}

// ---- The amount in French words ---------------------------------------------

namespace {

constexpr const char* kSmall[] = {"zéro",   "un",       "deux",     "trois",    "quatre",   "cinq",     "six",
                                  "sept",   "huit",     "neuf",     "dix",      "onze",     "douze",    "treize",
                                  "quatorze", "quinze", "seize",    "dix-sept", "dix-huit", "dix-neuf"};
constexpr const char* kTens[] = {"", "", "vingt", "trente", "quarante", "cinquante", "soixante"};

// Takes 0 to 99. Seventy and ninety have no word of their own in this French: they continue from
// sixty and eighty with ten to nineteen, so 75 is "soixante-quinze" and 91 "quatre-vingt-onze".
// "et" appears in 21 to 71 but not in 81 or 91, and "quatre-vingts" has its s only when nothing
// follows.
std::string below100(int n) {
  if (n < 20) return kSmall[n];
  const int tens = n / 10, unit = n % 10;
  if (tens <= 6) {
    if (unit == 0) return kTens[tens];
    if (unit == 1) return std::string(kTens[tens]) + " et un";
    return std::string(kTens[tens]) + "-" + kSmall[unit];
  }
  if (tens == 7) return unit == 1 ? "soixante et onze" : std::string("soixante-") + kSmall[10 + unit];
  if (tens == 8) return unit == 0 ? "quatre-vingts" : std::string("quatre-vingt-") + kSmall[unit];
  return std::string("quatre-vingt-") + kSmall[10 + unit];
}

std::string below1000(int n) {
  const int hundreds = n / 100, rest = n % 100;
  if (hundreds == 0) return below100(rest);
  const std::string head = hundreds == 1 ? "cent" : std::string(kSmall[hundreds]) + " cent";
  // "cent" takes an s when multiplied and last: 200 is "deux cents", 201 "deux cent un".
  if (rest == 0) return hundreds == 1 ? head : head + "s";
  return head + " " + below100(rest);
}

bool endsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

std::string integerWords(int64_t n) {
  if (n == 0) return "zéro";
  std::string out;
  const auto add = [&](const std::string& piece) { out += (out.empty() ? "" : " ") + piece; };
  // Splits into groups of three digits. below1000 needs each under 1000, and for the highest one
  // that holds because amountInWords refuses amounts from 1e14 cents, keeping n below 1e12.
  const int64_t milliards = n / 1000000000, millions = n / 1000000 % 1000, thousands = n / 1000 % 1000, rest = n % 1000;
  if (milliards) add(milliards == 1 ? "un milliard" : below1000(static_cast<int>(milliards)) + " milliards");
  if (millions) add(millions == 1 ? "un million" : below1000(static_cast<int>(millions)) + " millions");
  if (thousands) {
    std::string count = thousands == 1 ? "" : below1000(static_cast<int>(thousands));
    // Before "mille" the plural s is dropped: 80 000 is "quatre-vingt mille" and 200 000 "deux
    // cent mille". Millions and milliards are nouns and leave it in place.
    if (endsWith(count, "quatre-vingts") || endsWith(count, "cents")) count.pop_back();
    add(count.empty() ? "mille" : count + " mille");
  }
  if (rest) add(below1000(static_cast<int>(rest)));
  return out;
}

}  // namespace

std::string amountInWords(double value, std::string_view currency) {
  if (!std::isfinite(value)) throw tableError(kAdminWords, "amountNotFinite");
  if (value < 0) throw tableError(kAdminWords, "amountNegative");
  // Rounding the whole amount to cents before splitting lets the carry reach the units: 1.999
  // becomes 200 cents, "deux euros", never one euro and a hundred centimes.
  const double allCents = jsRound(value * 100);
  // Tested on the double, before the cast, so that the integer conversion cannot overflow.
  if (allCents >= 1e14) throw tableError(kAdminWords, "amountTooLargeForWords");
  const auto total = static_cast<int64_t>(allCents);
  const int64_t whole = total / 100, sub = total % 100;
  // Any currency other than MAD is worded in euros. Zero and one take the singular.
  const bool dirham = currency == "MAD";
  std::string head = integerWords(whole) + " " + (dirham ? (whole <= 1 ? "dirham" : "dirhams") : (whole <= 1 ? "euro" : "euros"));
  if (sub == 0) return head;
  return head + " et " + integerWords(sub) + (sub == 1 ? " centime" : " centimes");
}

}  // namespace orvane::paperwork
