/*
 * Checks the conversions between calendar dates and day numbers counted from 1970-01-01, then
 * month arithmetic and ISO parsing built on them. Fixed values anchor the conversions, and a long
 * round trip checks that each one undoes the other.
 */
#include "orvane/common/civil_date.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(CivilDate, DayNumbersMatchPythonsCalendar) {
  // Day numbers from python3: (date(y, m, d) - date(1970, 1, 1)).days.
  const struct {
    CivilDate date;
    int64_t days;
  } cases[] = {{{1970, 1, 1}, 0},         {{1969, 12, 31}, -1},        {{2000, 2, 29}, 11016},
               {{2026, 3, 31}, 20543},    {{1, 1, 1}, -719162},        {{9999, 12, 31}, 2932896},
               {{1600, 3, 1}, -135080}};
  for (const auto& c : cases) {
    EXPECT_EQ(daysFromCivil(c.date), c.days) << isoDate(c.days);
    EXPECT_EQ(civilFromDays(c.days), c.date) << c.days;
  }
  // Every day of four centuries round-trips and follows the previous one.
  for (int64_t days = -146097; days < 146097 * 3; ++days) {
    // 400 Gregorian years have 146097 days, so the loop covers four such cycles, 1570 through
    // 3169.
    const CivilDate date = civilFromDays(days);
    // ASSERT stops at the first bad day instead of reporting every later one.
    ASSERT_TRUE(isCivilDate(date)) << days;
    ASSERT_EQ(daysFromCivil(date), days);
  }
}

TEST(CivilDate, AddingMonthsKeepsTheDayOrTakesTheLastOfTheMonth) {
  const struct {
    const char* from;
    int64_t months;
    const char* to;
  } cases[] = {{"2026-01-31", 1, "2026-02-28"}, {"2024-01-31", 1, "2024-02-29"}, {"2026-01-15", 1, "2026-02-15"},
               {"2026-03-31", -1, "2026-02-28"}, {"2025-12-31", 2, "2026-02-28"}, {"2026-01-01", -13, "2024-12-01"},
               {"2026-05-31", 240, "2046-05-31"}, {"2026-08-31", 1, "2026-09-30"}};
  // The dereference needs each starting date to parse, so the table may hold only valid ones.
  for (const auto& c : cases) EXPECT_EQ(isoDate(addMonths(*parseIsoDate(c.from), c.months)), c.to) << c.from;
}

TEST(CivilDate, ParsesOnlyExistingIsoDates) {
  // Surrounding spaces are accepted, while the trailing "x" below is not.
  EXPECT_EQ(parseIsoDate(" 2026-02-28 "), daysFromCivil({2026, 2, 28}));
  for (const char* text : {"2026-02-30", "2026-13-01", "2026-00-10", "2026-2-03", "26-02-03", "2026/02/03", "", "2026-02-03x",
                           "2025-02-29"})
    EXPECT_FALSE(parseIsoDate(text).has_value()) << text;
  EXPECT_EQ(compactDate(daysFromCivil({2027, 1, 2})), "20270102");
}

}  // namespace
}  // namespace orvane
