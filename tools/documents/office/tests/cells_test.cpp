/*
 * Runs the cell helpers on plain values, with no archive involved: column letters and references,
 * serial dates, number format kinds, formula shifting and sheet names. Many checks loop over a
 * table that pairs an input with its wanted result, or over inputs that must be refused. The loops
 * stream the input into the message, so a failure names the row at fault.
 */
#include <gtest/gtest.h>

#include "orvane/office/office.h"

using namespace orvane::office;

TEST(Cells, ColumnNamesAndReferences) {
  EXPECT_EQ(colName(0), "A");
  EXPECT_EQ(colName(25), "Z");
  EXPECT_EQ(colName(26), "AA");
  // Letters count in base 26 with digits 1 to 26: X, F, D give 24*676 + 6*26 + 4 = 16384, less one
  // for the zero-based index.
  EXPECT_EQ(colName(16383), "XFD");
  // A negative number counts as column 0 and a fraction is dropped, so 27.9 is 27, or AB.
  EXPECT_EQ(colName(-3.5), "A");
  EXPECT_EQ(colName(27.9), "AB");
  EXPECT_EQ(colIndex("xfd"), 16383);
  EXPECT_EQ(colIndex("AB12"), 27);
  EXPECT_EQ(colIndex(""), -1);
  EXPECT_EQ(cellRef(0, 0), "A1");
  // Ref holds the row first: row 3 is 2, column B is 1. Outer blanks and one $ before each part
  // are accepted.
  EXPECT_EQ(parseRef(" $B$3 "), (Ref{2, 1}));
  EXPECT_EQ(parseRef("XFD1048576"), (Ref{1048575, 16383}));
  for (const char* bad : {"", "A", "1", "ABCD1", "A12345678", "A0", "A1B", "$$A1"}) {
    EXPECT_FALSE(parseRef(bad)) << bad;
  }
}

TEST(Cells, SerialDatesAroundTheMissingLeapDay) {
  struct Case {
    double serial;
    const char* iso;
  };
  // Serial 60 is the 29 February 1900 that spreadsheets count though the calendar lacks it. It
  // reads as the 28th, like 59, so the way back from that date can give just one of the two.
  for (Case c : {Case{1, "1900-01-01"}, Case{59, "1900-02-28"}, Case{60, "1900-02-28"}, Case{61, "1900-03-01"},
                 Case{46232, "2026-07-29"}}) {
    EXPECT_EQ(isoDate(serialToDate(c.serial)), c.iso) << c.serial;
  }
  EXPECT_EQ(dateToSerial("1900-03-01"), 61);
  EXPECT_EQ(dateToSerial("1900-02-28"), 59);
  EXPECT_EQ(dateToSerial("2026-07-29"), 46232);
  // The time is a fraction of a day: 18/24 = 0.75. Without a date the fraction stands alone, 6/24
  // = 0.25.
  EXPECT_EQ(dateToSerial("2026-07-29T18:00:00"), 46232.75);
  EXPECT_EQ(dateToSerial("06:00"), 0.25);
  EXPECT_EQ(isoDateTime(serialToDate(46232.75)), "2026-07-29T18:00:00");
  EXPECT_EQ(isoTime(serialToDate(0.5208333333333334)), "12:30:00");
  for (const char* bad : {"2026-02-30", "2026-13-01", "29/07/2026", "2026-07-29T25:00", "", "12:3"}) {
    EXPECT_FALSE(dateToSerial(bad)) << bad;
  }
}

TEST(Cells, NumberFormatKinds) {
  struct Case {
    int id;
    const char* code;  // nullptr: built-in
    NumKind kind;
  };
  // Brackets and quotes decide the hard cases. [$-40C] is a locale tag and leaves a date, while
  // [$CHF] carries a currency; [h] makes a duration of what would be a time. The letters in [Red]
  // and "days" must not pass for date codes, and mm beside ss means minutes.
  for (Case c : {Case{14, nullptr, NumKind::date}, Case{22, nullptr, NumKind::datetime},
                 Case{21, nullptr, NumKind::time}, Case{46, nullptr, NumKind::duration},
                 Case{3, nullptr, NumKind::int_}, Case{4, nullptr, NumKind::num2}, Case{10, nullptr, NumKind::pct},
                 Case{44, nullptr, NumKind::money}, Case{49, nullptr, NumKind::none},
                 Case{164, "DD/MM/YYYY", NumKind::date}, Case{165, "[$-40C]d mmmm yyyy", NumKind::date},
                 Case{166, "dd/mm/yyyy hh:mm", NumKind::datetime}, Case{167, "hh:mm:ss AM/PM", NumKind::time},
                 Case{168, "mm:ss", NumKind::time}, Case{169, "[h]:mm:ss", NumKind::duration},
                 Case{170, "#,##0.00\\ \"€\"", NumKind::money}, Case{171, "[Red]0.00%", NumKind::pct},
                 Case{172, "0.000", NumKind::num2}, Case{173, "# ##0", NumKind::int_}, Case{174, "00", NumKind::int_},
                 Case{175, "0.00 \"days\"", NumKind::num2}, Case{176, "@", NumKind::none},
                 Case{177, "[$CHF] 0.00", NumKind::money}}) {
    NumKind got = c.code ? formatKind(c.id, std::string_view(c.code)) : formatKind(c.id);
    EXPECT_EQ(kindName(got), kindName(c.kind)) << c.id << " " << (c.code ? c.code : "");
  }
}

TEST(Cells, SharedFormulaShifts) {
  struct Case {
    const char* f;
    int dr, dc;
    const char* want;
  };
  // Parts pinned by $ stay put. Text that merely looks like a reference must survive too: function
  // names such as LOG10, string literals, quoted sheet names and longer identifiers such as my_A1.
  // A shift above row 1 leaves the reference as it was.
  for (Case c : {Case{"A1*2", 2, 0, "A3*2"}, Case{"LOG10(A1)", 1, 0, "LOG10(A2)"},
                 Case{"$A$1+A1", 1, 1, "$A$1+B2"}, Case{"$A1+A$1", 1, 1, "$A2+B$1"},
                 Case{"SUM(A1:B2)", 0, 1, "SUM(B1:C2)"}, Case{"\"A1\"&A1", 1, 0, "\"A1\"&A2"},
                 Case{"'Q1 A1'!A1", 1, 0, "'Q1 A1'!A2"}, Case{"A1-1", -1, 0, "A1-1"},
                 Case{"ATAN2(A1,B1)", 1, 0, "ATAN2(A2,B2)"}, Case{"my_A1+A1", 1, 0, "my_A1+A2"}}) {
    EXPECT_EQ(shiftFormula(c.f, c.dr, c.dc), c.want) << c.f;
  }
}

TEST(Cells, SheetNamesAreCleanShortAndUnique) {
  auto names = sheetNames({"Q1/Q2: bilan [final]", "", "Data", "DATA", "data", std::string(40, 'x'),
                           std::string(40, 'x'), "'quoted'"});
  EXPECT_EQ(names[0], "Q1 Q2  bilan  final ");
  EXPECT_EQ(names[1], "Feuille2");
  EXPECT_EQ(names[2], "Data");
  // Names are compared without regard to case, but keep their own spelling before the suffix.
  EXPECT_EQ(names[3], "DATA (2)");
  EXPECT_EQ(names[4], "data (3)");
  EXPECT_EQ(names[5], std::string(31, 'x'));
  // The suffix counts towards the 31 characters: 27 + 4 = 31.
  EXPECT_EQ(names[6], std::string(27, 'x') + " (2)");
  EXPECT_EQ(names[7], " quoted ");
  // Cut by characters, never inside one.
  EXPECT_EQ(sheetNames({std::string(20, 'a') + std::string(15, 'e') + "é"})[0].size(), 31u);
  EXPECT_EQ(sheetNames({std::string(30, 'a') + "éé"})[0], std::string(30, 'a') + "é");
  // The page's default name is cleaned like any name; a blank one falls back to French.
  EXPECT_EQ(sheetNames({"", ""}, Labels(Labels::Texts{{"defaultSheet", "Q/{index}"}})), (std::vector<std::string>{"Q 1", "Q 2"}));
  EXPECT_EQ(sheetNames({""}, Labels(Labels::Texts{{"defaultSheet", "::"}}))[0], "Feuille1");
}
