// Civil (proleptic Gregorian) dates as day numbers: days since 1970-01-01,
// negative before. Engines read no clock: the page gives today's date as a
// day number (or year, month, day), and the engine computes from it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvane {

struct CivilDate {
  int64_t year;
  int month;  // 1 … 12
  int day;    // 1 … 31
  bool operator==(const CivilDate&) const = default;
};

bool isLeapYear(int64_t year);
int daysInMonth(int64_t year, int month);  // 0 for a month outside 1 … 12
// Whether the date exists (2026-02-30 does not).
bool isCivilDate(const CivilDate& date);

// The day number of a date (which must exist), and back.
int64_t daysFromCivil(const CivilDate& date);
CivilDate civilFromDays(int64_t days);

// The date n months later (n may be negative), keeping the day of the month
// when it exists in the target month and else taking that month's last day:
// 31 January + 1 month = 28 or 29 February.
int64_t addMonths(int64_t days, int64_t months);

// "YYYY-MM-DD" (years 0 … 9999) after trimming spaces; another shape or a
// date that does not exist gives nothing.
std::optional<int64_t> parseIsoDate(std::string_view text);
// "YYYY-MM-DD", and "YYYYMMDD" for file names (years 0 … 9999, 4 digits).
std::string isoDate(int64_t days);
std::string compactDate(int64_t days);

}  // namespace orvane
