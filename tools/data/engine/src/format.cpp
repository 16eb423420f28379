/*
 * Converts between day serials and calendar dates, and turns cell values into the text that is
 * shown. Dates pass through milliseconds from 1970-01-01 with no time zone, using floor division
 * so that earlier dates work too. Values are shown in one of two ways: by a column's named format,
 * or by a pattern that is first classed as a date or a number pattern. Number text starts with a
 * decimal point and gets its comma and digit groups afterwards.
 */
#include "orvane/data/format.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "orvane/common/js_number.h"

namespace orvane::data {
namespace {

// Days from 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
int64_t daysFromCivil(int64_t y, int64_t m, int64_t d) {
  // Years are counted from March, so January and February belong to the year before and a leap day
  // falls at the very end.
  y -= m <= 2;
  // Rounds down for negative years as well: -1 gives (-1 - 399) / 400 = -1, not 0.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // Day within the March-based year; (153 * k + 2) / 5 is the number of days before month k, so
  // April (k = 1) starts at 31. `m` must be 1 to 12.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 400 years always have 146097 days; the last constant moves the origin from 1 March of year 0
  // to 1970-01-01.
  return era * 146097 + doe - 719468;
}

// The inverse of daysFromCivil. Months are again counted from March, so `mp` 10 and 11 are January
// and February and the year goes up by one at the end.
void civilFromDays(int64_t z, int64_t& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = yoe + era * 400 + (m <= 2);
}

// The day of serial 1; serial 2 is therefore 1900-01-01. The value is negative, being before 1970.
const int64_t kEpoch1899 = daysFromCivil(1899, 12, 31) * 86400000LL;

// The width covers the digits without the sign: (-5, 2) gives "-05".
std::string pad(int64_t n, size_t width) {
  std::string s = std::to_string(n < 0 ? -n : n);
  while (s.size() < width) s.insert(s.begin(), '0');
  return n < 0 ? "-" + s : s;
}

// Groups the integer digits of a plain number text by threes with `sep`.
std::string grouped(std::string plain, std::string_view sep, std::string_view decimal) {
  bool negative = !plain.empty() && plain[0] == '-';
  if (negative) plain.erase(0, 1);
  size_t dot = plain.find('.');
  std::string integer = plain.substr(0, dot);
  std::string fraction = dot == std::string::npos ? "" : plain.substr(dot + 1);
  std::string out;
  for (size_t i = 0; i < integer.size(); i++) {
    // A separator goes before a digit when a multiple of three digits remains: "1234567" breaks at
    // 1 and 4.
    if (i && (integer.size() - i) % 3 == 0) out += sep;
    out += integer[i];
  }
  if (!fraction.empty()) out += std::string(decimal) + fraction;
  // The minus is dropped when nothing but zeros is left, so "-0.00" shows as "0,00". The searched
  // set holds the separators in use, including the bytes of the narrow space; a new separator must
  // be added to it.
  return (negative && out.find_first_not_of("0,. \xE2\x80\xAF") != std::string::npos ? "-" : "") + out;
}

constexpr std::string_view kNarrowSpace = "\xE2\x80\xAF";

std::string dateText(double serial) {
  CivilDate d = civilOf(serial);
  return pad(d.day, 2) + "/" + pad(d.month, 2) + "/" + pad(d.year, 4);
}

}  // namespace

// Serials beyond a billion days either side (and NaN) are held at that bound, so the arithmetic stays in range.
int64_t serialToMs(double serial) {
  constexpr double kBound = 1e9;
  // NaN becomes serial 0. Clamp would let it through, and rounding it to an integer has no defined
  // result.
  serial = std::isnan(serial) ? 0 : std::clamp(serial, -kBound, kBound);
  return kEpoch1899 + static_cast<int64_t>(std::llround((serial - 1) * kMsPerDay));
}

// Rounds to the nearest whole day, so a time of day is not kept.
double msToSerial(int64_t ms) { return jsRound(static_cast<double>(ms - kEpoch1899) / kMsPerDay) + 1; }

double dateSerial(double year, double month, double day) {
  int64_t y = static_cast<int64_t>(std::trunc(year));
  // Years 0 to 99 are taken as 1900 to 1999: 24 means 1924.
  if (y >= 0 && y <= 99) y += 1900;
  int64_t m = static_cast<int64_t>(std::trunc(month)) - 1;
  // Months outside 1 to 12 carry into the year, rounding down. Month 14 of 2023 gives February
  // 2024; month 0 gives December of the year before.
  y += m >= 0 ? m / 12 : -((11 - m) / 12);
  m = ((m % 12) + 12) % 12;
  // The day is an offset from the first of the month, so it may overflow: day 0 is the last day of
  // the month before, and 31 February 2023 is 3 March.
  int64_t days = daysFromCivil(y, m + 1, 1) + static_cast<int64_t>(std::trunc(day)) - 1;
  return msToSerial(days * 86400000LL);
}

CivilDate civilOf(double serial) {
  int64_t ms = serialToMs(serial);
  // Floor division keeps `rest` from 0 to 86399999 before 1970: -1 ms gives day -1 and the last
  // millisecond of that day.
  int64_t days = ms >= 0 ? ms / 86400000 : -((86400000 - 1 - ms) / 86400000);
  int64_t rest = ms - days * 86400000;
  CivilDate d{};
  civilFromDays(days, d.year, d.month, d.day);
  d.hour = static_cast<int>(rest / 3600000);
  d.minute = static_cast<int>(rest / 60000 % 60);
  d.second = static_cast<int>(rest / 1000 % 60);
  return d;
}

ColumnFormat columnFormat(std::string_view name) {
  if (name == "int") return ColumnFormat::int_;
  if (name == "num2") return ColumnFormat::num2;
  if (name == "money") return ColumnFormat::money;
  if (name == "pct") return ColumnFormat::pct;
  if (name == "date") return ColumnFormat::date;
  if (name == "text") return ColumnFormat::text;
  return ColumnFormat::auto_;
}

std::string_view columnFormatName(ColumnFormat f) {
  static constexpr std::string_view kNames[] = {"auto", "int", "num2", "money", "pct", "date", "text"};
  // Indexed by the enumerator's value, so the list must follow the order of ColumnFormat.
  return kNames[static_cast<int>(f)];
}

// The format matters for numbers only; the other kinds return from the first switch.
std::string display(const Value& v, ColumnFormat format) {
  switch (v.kind) {
    case Value::Kind::error: return std::string(errText(v.err));
    case Value::Kind::empty:
    case Value::Kind::range: return {};
    case Value::Kind::boolean: return v.number ? "VRAI" : "FAUX";
    case Value::Kind::text: return toUtf8(v.text);
    case Value::Kind::number: break;
  }
  double n = v.number;
  switch (format) {
    case ColumnFormat::int_: return grouped(toFixed(n, 0), kNarrowSpace, ",");
    case ColumnFormat::num2: return grouped(toFixed(n, 2), kNarrowSpace, ",");
    case ColumnFormat::money: return grouped(toFixed(n, 2), kNarrowSpace, ",") + std::string(kNarrowSpace) + "€";
    case ColumnFormat::pct: {
      // Percentages are not grouped: 0.125 gives "12,50" and the sign.
      std::string s = toFixed(n * 100, 2);
      for (char& c : s) {
        if (c == '.') c = ',';
      }
      return s + std::string(kNarrowSpace) + "%";
    }
    case ColumnFormat::date: return dateText(n);
    case ColumnFormat::text: return numberToString(n);
    case ColumnFormat::auto_: break;
  }
  // Hides rounding residue such as that of 0.1 + 0.2 - 0.3.
  if (std::fabs(n) < 1e-9) return "0";
  if (n == std::trunc(n) && std::fabs(n) < 1e21) return grouped(toFixed(n, 0), kNarrowSpace, ",");
  // Ten decimals at most, rounded from the shortest form that reads back as n.
  std::string s = numberToString(n);
  size_t dot = s.find('.');
  // An exponent below 1e21 means a very small number, which is rewritten in plain digits: 1.5e-7
  // becomes "0.0000001500". The other case is more than ten decimals, as for 1/3.
  if (s.find('e') != std::string::npos ? std::fabs(n) < 1e21 : dot != std::string::npos && s.size() - dot - 1 > 10) s = toFixed(n, 10);
  // Zeros are trimmed only when there is a point, or 100 would lose its own.
  if (s.find('.') != std::string::npos && s.find('e') == std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  if (s.find('e') != std::string::npos) return s;
  return grouped(s, kNarrowSpace, ",");
}

namespace {

// A "#" or "0" makes it a number pattern. Otherwise one run of a day, year, hour or second letter
// of accepted length is enough; "m" alone is not. Setting bit 0x20 lowers ASCII capitals.
bool isDateFormat(std::u16string_view f) {
  if (f.find(u'#') != std::u16string_view::npos || f.find(u'0') != std::u16string_view::npos) return false;
  for (size_t i = 0; i < f.size();) {
    char16_t c = f[i] | 0x20;
    size_t j = i;
    while (j < f.size() && (f[j] | 0x20) == c) j++;
    size_t run = j - i;
    if ((c == 'j' || c == 'd') && run <= 4) return true;
    if ((c == 'a' || c == 'y') && run >= 2 && run <= 4) return true;
    if ((c == 'h' || c == 's') && run <= 2) return true;  // a pure time format ("hh:mm") is a date format too
    i = j;
  }
  return false;
}

Text formatDate(double serial, std::u16string_view f) {
  CivilDate d = civilOf(serial);
  struct Run {
    char16_t letter;
    size_t length;
    Text literal;
  };
  // The pattern is cut into runs first because the meaning of an "m" depends on the letter that
  // follows. Letter 0 marks literal text.
  std::vector<Run> runs;
  for (size_t i = 0; i < f.size();) {
    char16_t c = static_cast<char16_t>(f[i] | 0x20);
    if (c == 'j' || c == 'd' || c == 'a' || c == 'y' || c == 'h' || c == 's' || c == 'm') {
      size_t j = i;
      while (j < f.size() && (f[j] | 0x20) == c) j++;
      runs.push_back({c, j - i, {}});
      i = j;
    } else {
      if (runs.empty() || runs.back().letter != 0) runs.push_back({0, 0, {}});
      runs.back().literal.push_back(f[i++]);
    }
  }
  Text out;
  char16_t previous = 0;
  for (size_t k = 0; k < runs.size(); k++) {
    const Run& r = runs[k];
    if (!r.letter) {
      out += r.literal;
      continue;
    }
    std::string part;
    switch (r.letter) {
      case 'j':
      case 'd': part = pad(d.day, r.length >= 2 ? 2 : 1); break;
      case 'a':
      case 'y': part = r.length >= 3 ? pad(d.year, 4) : pad(d.year % 100, 2); break;
      case 'h': part = pad(d.hour, r.length >= 2 ? 2 : 1); break;
      case 's': part = pad(d.second, r.length >= 2 ? 2 : 1); break;
      case 'm': {
        // Minutes after an hour or before seconds, months otherwise.
        char16_t next = 0;
        for (size_t n = k + 1; n < runs.size(); n++) {
          if (runs[n].letter) {
            next = runs[n].letter;
            break;
          }
        }
        // In "jj/mm hh:mm" the first "mm" is followed by an hour, so it is the month; the second
        // comes after one, so it is minutes.
        bool minutes = previous == 'h' || next == 's';
        part = pad(minutes ? d.minute : d.month, std::min<size_t>(r.length, 2));
        break;
      }
    }
    out += Text(part.begin(), part.end());
    previous = r.letter;
  }
  return out;
}

Text formatNumber(double n, std::u16string_view f) {
  int decimals = 0;
  for (size_t i = 0; i < f.size(); i++) {
    // Takes the first point or comma directly followed by "0". In "#,##0.00" the comma precedes
    // "#", so it is passed over and the point gives 2 decimals.
    if ((f[i] == '.' || f[i] == ',') && i + 1 < f.size() && f[i + 1] == '0') {
      size_t j = i + 1;
      while (j < f.size() && f[j] == '0') j++;
      decimals = static_cast<int>(std::min<size_t>(j - i - 1, 20));
      break;
    }
  }
  std::string s;
  if (f.find(u'%') != std::u16string_view::npos) {
    s = toFixed(n * 100, decimals);
    for (char& c : s) {
      if (c == '.') c = ',';
    }
    s += " %";
  } else {
    // Grouping: "#,##0" (spaces allowed around the comma) or "# ##0".
    bool grouping = false;
    for (size_t i = 0; i < f.size() && !grouping; i++) {
      if (f[i] != '#') continue;
      size_t j = i + 1;
      while (j < f.size() && f[j] == ' ') j++;
      bool comma = j < f.size() && f[j] == ',';
      if (comma) j++;
      while (j < f.size() && f[j] == ' ') j++;
      if ((comma || j > i + 1) && f.substr(j, 3) == u"##0") grouping = true;
    }
    s = toFixed(n, decimals);
    if (grouping) {
      // Uses a plain space, unlike `display`: 1234.5 with "# ##0,00" gives "1 234,50".
      s = grouped(s, " ", ",");
    } else {
      for (char& c : s) {
        if (c == '.') c = ',';
      }
    }
  }
  return Text(s.begin(), s.end());
}

}  // namespace

// Errors pass through, and text that reads as a number is formatted like one. Blank or unreadable
// text comes back unchanged, and the remaining kinds are converted to text without the pattern.
Value textFunction(const Value& value, std::u16string_view format) {
  if (value.isError()) return value;
  double n = 0;
  if (value.kind == Value::Kind::number) {
    n = value.number;
  } else if (value.kind == Value::Kind::text) {
    std::optional<double> read = textToNumber(value.text);
    if (!read || trim(value.text).empty()) return Value::str(value.text);
    n = *read;
  } else {
    return Value::str(toText(value));
  }
  return Value::str(isDateFormat(format) ? formatDate(n, format) : formatNumber(n, format));
}

}  // namespace orvane::data
