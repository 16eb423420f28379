// What a computed value shows: the column formats of the editor (display),
// the TEXT function's format codes, and the engine's serial dates.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "orvane/data/value.h"

namespace orvane::data {

// The engine's serial n is the day 1899-12-31 plus (n − 1) days, in UTC.
inline constexpr double kMsPerDay = 86400000;
int64_t serialToMs(double serial);  // milliseconds since 1970-01-01 UTC, rounded to the millisecond
double msToSerial(int64_t ms);      // round((date − 1899-12-31) / one day) + 1
// The serial of a calendar day (months and days beyond their range roll over).
double dateSerial(double year, double month, double day);
struct CivilDate {
  int64_t year;
  int month, day, hour, minute, second;
};
CivilDate civilOf(double serial);

// Column formats: "auto", "int", "num2", "money", "pct", "date", "text".
enum class ColumnFormat : uint8_t { auto_, int_, num2, money, pct, date, text };
ColumnFormat columnFormat(std::string_view name);
std::string_view columnFormatName(ColumnFormat f);

// The text shown for a computed value in a column of that format. Booleans
// show "VRAI"/"FAUX" (the page replaces them by its own words).
std::string display(const Value& v, ColumnFormat format);

// TEXT(value, format); an error is returned as the value's error.
Value textFunction(const Value& value, std::u16string_view format);

}  // namespace orvane::data
