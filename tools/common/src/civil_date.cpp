/*
 * Converts between calendar dates and signed day counts in which 1970-01-01 is day 0, using
 * integer arithmetic only. Month arithmetic and text output go through the calendar form, and
 * parsing validates the fields before turning them into a day count. Nothing here keeps state.
 */
#include "orvane/common/civil_date.h"

#include <cstdio>

namespace orvane {

bool isLeapYear(int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int64_t year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // With 0 days in an invalid month, isCivilDate rejects every day of it.
  if (month < 1 || month > 12) return 0;
  return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

bool isCivilDate(const CivilDate& date) { return date.day >= 1 && date.day <= daysInMonth(date.year, date.month); }

// Howard Hinnant's days_from_civil / civil_from_days: eras of 400 years,
// years starting in March so that the leap day ends them.
int64_t daysFromCivil(const CivilDate& date) {
  const int64_t y = date.year - (date.month <= 2 ? 1 : 0);
  // Division truncates toward zero, so negative years are shifted first: y = -1 gives era -1 and
  // yearOfEra 399, not era 0 and -1.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yearOfEra = y - era * 400;
  // Counts from March 1, which is 0; January 1 is 306 and February 29 is 365.
  const int64_t dayOfYear = (153 * (date.month + (date.month > 2 ? -3 : 9)) + 2) / 5 + date.day - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

CivilDate civilFromDays(int64_t days) {
  const int64_t z = days + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t dayOfEra = z - era * 146097;
  // Takes out the leap days before dividing by 365. On the era's last day, 146096 - 100 + 4 - 1 =
  // 145999, which gives year 399 rather than 400.
  const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const int64_t mp = (5 * dayOfYear + 2) / 153;
  const int day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  return {yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

int64_t addMonths(int64_t days, int64_t months) {
  const CivilDate from = civilFromDays(days);
  const int64_t index = from.year * 12 + (from.month - 1) + months;
  // Floors for negative indexes: -1 becomes year -1, month 12.
  const int64_t year = index >= 0 ? index / 12 : (index - 11) / 12;
  const int month = static_cast<int>(index - year * 12) + 1;
  const int last = daysInMonth(year, month);
  // The day is clamped, so steps don't add up: January 31 plus two months is March 31, but adding
  // one month twice ends on March 28 or 29.
  return daysFromCivil({year, month, from.day < last ? from.day : last});
}

std::optional<int64_t> parseIsoDate(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  auto digits = [&](size_t at, size_t count) -> std::optional<int> {
    int value = 0;
    for (size_t i = at; i < at + count; ++i) {
      if (text[i] < '0' || text[i] > '9') return std::nullopt;
      value = value * 10 + (text[i] - '0');
    }
    return value;
  };
  auto year = digits(0, 4), month = digits(5, 2), day = digits(8, 2);
  if (!year || !month || !day) return std::nullopt;
  const CivilDate date{*year, *month, *day};
  // Without this check, 2023-02-29 would silently become March 1.
  if (!isCivilDate(date)) return std::nullopt;
  return daysFromCivil(date);
}

namespace {
std::string writeDate(int64_t days, const char* format) {
  const CivilDate d = civilFromDays(days);
  char text[32];
  std::snprintf(text, sizeof text, format, static_cast<long long>(d.year), d.month, d.day);
  return text;
}
}  // namespace

std::string isoDate(int64_t days) { return writeDate(days, "%04lld-%02d-%02d"); }
std::string compactDate(int64_t days) { return writeDate(days, "%04lld%02d%02d"); }

}  // namespace orvane
