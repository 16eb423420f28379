// Cell references, serial dates, number-format kinds and shared-formula shifts.
#include <cctype>
#include <cmath>
#include <cstdio>

#include "orvane/office/office.h"

namespace orvane::office {
namespace {

// These four helpers cover ASCII only and ignore the locale, so the bytes of an accented UTF-8
// letter count as neither letter nor digit and pass through the case changes untouched.
bool isAlpha(char ch) { return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'); }
bool isDigit(char ch) { return ch >= '0' && ch <= '9'; }
char upper(char ch) { return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 32) : ch; }
char lower(char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch + 32) : ch; }

// Howard Hinnant's civil calendar conversions (proleptic Gregorian).
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
  // The year is taken to begin in March, so January and February belong to the year before and the
  // leap day falls at its end, where it shifts no other month.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era is 400 years, or 146097 days, and 719468 is the day number of 1970-01-01 counted from
  // 0000-03-01. For 1970-01-01, era is 4, yoe 369, doy 306 and doe 135080, and 584388 + 135080 -
  // 719468 gives 0.
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// Inverse of daysFromCivil by the same March-based eras. It accepts any day number, negative ones
// included, and so can also show whether a date given to daysFromCivil was real.
void civilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes the leap days out of the day of the era before dividing by 365; otherwise the last days
  // of a long era would count as a further year.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y += m <= 2;
}

constexpr int64_t kEpoch1899 = -25568;  // 1899-12-31 in days from 1970-01-01

// Rounds toward minus infinity, where C++ division rounds toward zero. One millisecond before 1970
// must fall in day -1, not day 0.
int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

std::string timePart(int64_t ms) {
  // The floored day keeps the remainder between 0 and 86399999 even for instants before 1970: -1
  // gives 23:59:59.999.
  int64_t inDay = ms - floorDiv(ms, kMsPerDay) * kMsPerDay;
  char buf[32];
  int64_t s = inDay / 1000, milli = inDay % 1000;
  if (milli) {
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%03d", int(s / 3600), int(s / 60 % 60), int(s % 60), int(milli));
  } else {
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", int(s / 3600), int(s / 60 % 60), int(s % 60));
  }
  return buf;
}

// Reads exactly `n` digits at `at`.
bool digits(std::string_view s, size_t& at, size_t n, int& out) {
  // `at` moves only on success, but `out` may hold a partial number after a failure, so callers
  // must drop it when this returns false.
  if (at + n > s.size()) return false;
  out = 0;
  for (size_t k = 0; k < n; ++k) {
    if (!isDigit(s[at + k])) return false;
    out = out * 10 + (s[at + k] - '0');
  }
  at += n;
  return true;
}

// "HH:MM[:SS[.fff]]" from `at` to the end → milliseconds of the day.
std::optional<int64_t> parseTime(std::string_view s, size_t at) {
  int h, mi, sec = 0, ms = 0;
  // The order of the tests matters: the bound is checked before s[at++] reads the separator and
  // steps over it.
  if (!digits(s, at, 2, h) || at >= s.size() || s[at++] != ':' || !digits(s, at, 2, mi)) return std::nullopt;
  if (at < s.size() && s[at] == ':') {
    ++at;
    if (!digits(s, at, 2, sec)) return std::nullopt;
    if (at < s.size() && s[at] == '.') {
      ++at;
      // The first fraction digit is worth 100 ms, so ".5" is 500 ms. After three digits the scale
      // is 0 and the rest is dropped without rounding: ".1239" is 123 ms. A tenth digit is left
      // unread and makes the end test below fail.
      int scale = 100;
      size_t start = at;
      while (at < s.size() && isDigit(s[at]) && at - start < 9) {
        ms += (s[at] - '0') * scale;
        scale /= 10;
        ++at;
      }
      if (at == start) return std::nullopt;
    }
  }
  // A final Z is accepted and changes nothing, as no time zone is applied.
  if (at < s.size() && s[at] == 'Z') ++at;
  // Hour 24 is let through, so "24:00" gives 86400000, one full day. Any text left over refuses
  // the whole time.
  if (at != s.size() || h > 24 || mi > 59 || sec > 59) return std::nullopt;
  return ((int64_t(h) * 60 + mi) * 60 + sec) * 1000 + ms;
}

}  // namespace

std::string colName(double index) {
  // NaN and both infinities become column 0, and the cap at 1e15 keeps the conversion to an
  // integer defined.
  double f = std::isfinite(index) ? std::floor(index) : 0;
  if (!(f > 0)) f = 0;
  if (f > 1e15) f = 1e15;
  auto n = static_cast<int64_t>(f) + 1;
  std::string out;
  while (n > 0) {
    // Digits run from 1 to 26 with no zero, hence the decrement before each one. Index 26 starts
    // as n = 27: 26 % 26 gives "A", n becomes 1, and a second "A" makes "AA".
    --n;
    out.insert(out.begin(), static_cast<char>('A' + n % 26));
    n /= 26;
  }
  return out;
}

int64_t colIndex(std::string_view name) {
  int64_t n = 0;
  size_t k = 0;
  // The limit on letters keeps n far inside 64 bits. "AA" gives 1 * 26 + 1 = 27, returned as 26;
  // "B7" stops at the digit and gives 1.
  for (; k < name.size() && isAlpha(name[k]) && k < kMaxColumnLetters; ++k) n = n * 26 + (upper(name[k]) - 'A' + 1);
  return k == 0 ? -1 : n - 1;
}

std::string cellRef(int64_t row, int64_t col) { return colName(static_cast<double>(col)) + std::to_string(row + 1); }

// The "$" marks are accepted but not reported, and the column is not held to kMaxColumns: "ZZZ1"
// gives column 18277. A caller that needs a column inside the sheet must check it.
std::optional<Ref> parseRef(std::string_view ref) {
  while (!ref.empty() && std::isspace(static_cast<unsigned char>(ref.front()))) ref.remove_prefix(1);
  while (!ref.empty() && std::isspace(static_cast<unsigned char>(ref.back()))) ref.remove_suffix(1);
  size_t at = 0;
  if (at < ref.size() && ref[at] == '$') ++at;
  size_t letters = at;
  while (at < ref.size() && isAlpha(ref[at]) && at - letters <= kMaxRefLetters) ++at;
  size_t nLetters = at - letters;
  // The loop above reads one letter more than allowed, so that "ABCD1" is counted as four letters
  // and refused here; the digits work the same way.
  if (nLetters < 1 || nLetters > kMaxRefLetters) return std::nullopt;
  if (at < ref.size() && ref[at] == '$') ++at;
  size_t num = at;
  int64_t row = 0;
  while (at < ref.size() && isDigit(ref[at]) && at - num <= kMaxRefDigits) row = row * 10 + (ref[at++] - '0');
  size_t nDigits = at - num;
  // The whole text must be used up, so a range such as "A1:B2" is refused.
  if (nDigits < 1 || nDigits > kMaxRefDigits || at != ref.size() || row < 1) return std::nullopt;
  return Ref{row - 1, colIndex(ref.substr(letters, nLetters))};
}

int64_t serialToDate(double serial) {
  // Serials past the nonexistent 1900-02-29 are one too high for the real calendar. Serial 61
  // becomes 60 days after 1899-12-31, which is 1900-03-01. The serial must be finite and of date
  // size, since llround has no defined result beyond its range.
  double days = serial > 59 ? serial - 1 : serial;
  return kEpoch1899 * kMsPerDay + static_cast<int64_t>(std::llround(days * kMsPerDay));
}

std::string isoDate(int64_t ms) {
  int64_t y;
  unsigned m, d;
  civilFromDays(floorDiv(ms, kMsPerDay), y, m, d);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04lld-%02u-%02u", static_cast<long long>(y), m, d);
  return buf;
}

std::string isoDateTime(int64_t ms) { return isoDate(ms) + "T" + timePart(ms); }
std::string isoTime(int64_t ms) { return timePart(ms); }

std::optional<double> dateToSerial(std::string_view s) {
  size_t at = 0;
  int y, m, d;
  // A colon in third place marks a time alone, returned as a fraction of a day: "12:00" is
  // 43200000 / 86400000 = 0.5.
  if (s.size() >= 3 && s[2] == ':') {
    auto t = parseTime(s, 0);
    if (!t) return std::nullopt;
    return static_cast<double>(*t) / kMsPerDay;
  }
  if (!digits(s, at, 4, y) || at >= s.size() || s[at++] != '-' || !digits(s, at, 2, m) || at >= s.size() ||
      s[at++] != '-' || !digits(s, at, 2, d)) {
    return std::nullopt;
  }
  if (m < 1 || m > 12 || d < 1 || d > 31) return std::nullopt;
  // A day past the end of its month rolls into the next one, so converting there and back exposes
  // it by a changed month. As d is at most 31, the overrun never reaches a second month.
  int64_t days = daysFromCivil(y, static_cast<unsigned>(m), static_cast<unsigned>(d));
  int64_t back;
  unsigned bm, bd;
  civilFromDays(days, back, bm, bd);
  if (bm != static_cast<unsigned>(m)) return std::nullopt;  // 2026-02-30
  int64_t count = days - kEpoch1899;
  // Steps over the nonexistent day 60: 1900-02-28 stays 59, while 1900-03-01, 60 days after the
  // epoch, becomes 61.
  if (count > 59) ++count;
  double serial = static_cast<double>(count);
  if (at == s.size()) return serial;
  if (s[at] != 'T' && s[at] != ' ') return std::nullopt;
  auto t = parseTime(s, at + 1);
  if (!t) return std::nullopt;
  return serial + static_cast<double>(*t) / kMsPerDay;
}

std::string_view kindName(NumKind kind) {
  switch (kind) {
    case NumKind::date: return "date";
    case NumKind::datetime: return "datetime";
    case NumKind::time: return "time";
    case NumKind::duration: return "duration";
    case NumKind::money: return "money";
    case NumKind::pct: return "pct";
    case NumKind::int_: return "int";
    case NumKind::num2: return "num2";
    default: return "";
  }
}

NumKind formatKind(int id, std::optional<std::string_view> customCode) {
  // The identifier counts only when there is no custom code; with one, even an empty one, `id` is
  // ignored.
  if (!customCode) {
    if ((id >= 14 && id <= 17) || id == 27 || id == 30 || id == 36 || id == 50 || id == 57) return NumKind::date;
    if ((id >= 18 && id <= 21) || id == 45 || id == 47) return NumKind::time;
    if (id == 22) return NumKind::datetime;
    if (id == 46) return NumKind::duration;
    if (id == 1 || id == 3) return NumKind::int_;
    if (id == 2 || id == 4 || (id >= 37 && id <= 40)) return NumKind::num2;
    if (id == 9 || id == 10) return NumKind::pct;
    if ((id >= 5 && id <= 8) || id == 44) return NumKind::money;
    return NumKind::none;
  }
  std::string_view code = *customCode;
  // Only the first section (positive numbers) decides.
  std::string bare, lowered;
  bool elapsed = false;
  for (size_t k = 0; k < code.size(); ++k) {
    char ch = code[k];
    // Brackets stay out of the letters gathered, or the "d" of "[Red]" would pass for a day. One
    // unit letter, alone or repeated, as in "[h]" or "[mm]", marks elapsed time. An unclosed
    // bracket or quote ends the scan, and what was gathered so far decides.
    if (ch == '[') {
      size_t end = code.find(']', k);
      if (end == std::string_view::npos) break;
      std::string_view inside = code.substr(k + 1, end - k - 1);
      if (!inside.empty() && (lower(inside[0]) == 'h' || lower(inside[0]) == 'm' || lower(inside[0]) == 's') &&
          inside.find_first_not_of(inside[0]) == std::string_view::npos) {
        elapsed = true;
      }
      k = end;
    } else if (ch == '"') {
      size_t end = code.find('"', k + 1);
      if (end == std::string_view::npos) break;
      k = end;
    } else if (ch == '\\' || ch == '_' || ch == '*') {
      ++k;  // an escaped, padding or repeated character
    } else if (ch == ';') {
      break;
    } else {
      bare += ch;
      lowered += lower(ch);
    }
  }
  bool hasY = lowered.find('y') != std::string::npos, hasD = lowered.find('d') != std::string::npos;
  bool hasM = lowered.find('m') != std::string::npos;
  bool hasH = lowered.find('h') != std::string::npos, hasS = lowered.find('s') != std::string::npos;
  // This comes first because "[h]:mm" also leaves an "m" behind, which would otherwise read as a
  // month.
  if (elapsed) return NumKind::duration;
  if (hasY || hasD || hasM || hasH || hasS) {
    bool clock = hasH || hasS;
    // The letter "m" is a month or a minute. It counts as calendar only with no hour or second
    // present: "mmm" is a date, "mm:ss" a time, "dd/mm hh:mm" both.
    bool calendar = hasY || hasD || (hasM && !clock);
    if (clock && calendar) return NumKind::datetime;
    return clock ? NumKind::time : NumKind::date;
  }
  std::string low;
  // Currency is sought in the full code, later sections included, because its sign often stands in
  // the quotes or brackets that `bare` leaves out: 0.00 "DH" is money, not num2.
  for (char ch : code) low += lower(ch);
  for (std::string_view money : {"€", "$", "£", "¥", "mad", "dh", "chf", "usd", "eur"}) {
    if (low.find(money) != std::string::npos) return NumKind::money;
  }
  // Percent is tested before decimals, so "0.00%" is pct. Decimals in turn come before grouping,
  // so "#,##0.00" is num2.
  if (bare.find('%') != std::string::npos) return NumKind::pct;
  size_t point = bare.find(".0");
  if (point != std::string::npos) return NumKind::num2;
  if (bare.find("#,##0") != std::string::npos || bare.find("# ##0") != std::string::npos) return NumKind::int_;
  // Looks at each run of zeros from its first one. Up to three make an integer, while "00000"
  // gives none, and so does "0.##", whose run is followed by a point.
  for (size_t k = 0; k < bare.size(); ++k) {
    if (bare[k] != '0' || (k > 0 && bare[k - 1] == '0')) continue;
    size_t run = 0;
    while (k + run < bare.size() && bare[k + run] == '0') ++run;
    if (run <= 3 && (k + run == bare.size() || bare[k + run] != '.')) return NumKind::int_;
  }
  return NumKind::none;
}

char typeLetter(CellType t) {
  switch (t) {
    case CellType::text: return 's';
    case CellType::boolean: return 'b';
    case CellType::date: return 'd';
    case CellType::error: return 'e';
    default: return 'n';
  }
}

std::string shiftFormula(std::string_view f, int64_t dr, int64_t dc) {
  std::string out;
  out.reserve(f.size() + 8);
  size_t k = 0;
  while (k < f.size()) {
    char ch = f[k];
    if (ch == '"' || ch == '\'') {
      // A string, or a quoted sheet name: copied as it is (doubled quotes included).
      size_t end = k + 1;
      // A doubled quote stays inside the string, and an unclosed one copies the rest of the
      // formula unchanged.
      while (end < f.size()) {
        if (f[end] == ch) {
          if (end + 1 < f.size() && f[end + 1] == ch) {
            end += 2;
            continue;
          }
          break;
        }
        ++end;
      }
      end = end < f.size() ? end + 1 : f.size();
      out.append(f.substr(k, end - k));
      k = end;
      continue;
    }
    // A reference can't begin inside a word or number: the "E5" of "1E5" is copied, not shifted.
    bool boundary = k == 0 || !(isAlpha(f[k - 1]) || isDigit(f[k - 1]) || f[k - 1] == '_' || f[k - 1] == '.');
    if (boundary && (ch == '$' || isAlpha(ch))) {
      size_t at = k;
      bool colAbs = false, rowAbs = false;
      if (f[at] == '$') colAbs = true, ++at;
      size_t letters = at;
      while (at < f.size() && isAlpha(f[at]) && at - letters < 4) ++at;
      size_t nLetters = at - letters;
      if (at < f.size() && f[at] == '$') rowAbs = true, ++at;
      size_t num = at;
      int64_t row = 0;
      while (at < f.size() && isDigit(f[at]) && at - num < 8) row = row * 10 + (f[at++] - '0');
      size_t nDigits = at - num;
      // What follows can rule a reference out: "LOG10(" looks like column LOG, row 10, but the
      // parenthesis makes it a function.
      bool after = at < f.size() && (isAlpha(f[at]) || isDigit(f[at]) || f[at] == '_' || f[at] == '(');
      if (nLetters >= 1 && nLetters <= 3 && nDigits >= 1 && nDigits <= 7 && !after && row >= 1) {
        int64_t col = colIndex(f.substr(letters, nLetters));
        // Only the parts without "$" move. With dr = 2 and dc = 1, "A1" becomes "B3", "$A1"
        // becomes "$A3" and "A$1" becomes "B$1". `row` counts from 1, the new row from 0.
        int64_t newCol = colAbs ? col : col + dc, newRow = rowAbs ? row - 1 : row - 1 + dr;
        if (newCol < 0 || newRow < 0) {
          out.append(f.substr(k, at - k));
        } else {
          if (colAbs) out += '$';
          out += colName(static_cast<double>(newCol));
          if (rowAbs) out += '$';
          out += std::to_string(newRow + 1);
        }
        k = at;
        continue;
      }
      // Not a reference: copy the whole word so that its tail is not read as one.
      size_t end = k + 1;
      while (end < f.size() && (isAlpha(f[end]) || isDigit(f[end]) || f[end] == '_' || f[end] == '.')) ++end;
      out.append(f.substr(k, end - k));
      k = end;
      continue;
    }
    out += ch;
    ++k;
  }
  return out;
}

}  // namespace orvane::office
