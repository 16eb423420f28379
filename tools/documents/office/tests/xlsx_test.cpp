/*
 * Reader tests zip small XML literals into an in-memory workbook, parse it with `readXlsx` and
 * look cells up by zero-based row and column. They share the workbook, relationship, style and
 * string parts, so only the sheet XML and the date system vary. Writer tests fill a `WriteBook`,
 * search the raw XML of the produced parts, then read the bytes back, which makes the reader part
 * of what they rely on. A write needs `created` to be set first, since the writers throw without
 * it.
 */
#include <gtest/gtest.h>

#include "orvane/common/engine_error.h"
#include "orvane/office/office.h"
#include "test_util.h"

using namespace orvane::office;
using office_test::partOf;
using office_test::zipOf;

namespace {

// The id must match the `r:id` in `workbook()`. The target is absolute, so its leading slash has
// no counterpart in the zip entry name `xl/worksheets/data.xml`.
const std::string kWorkbookRels =
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId7" Target="/xl/worksheets/data.xml"/></Relationships>)";

std::string workbook(bool date1904) {
  return std::string(R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)") +
         (date1904 ? R"(<workbookPr date1904="1"/>)" : "") + R"(<sheets><sheet name="Données" sheetId="1" r:id="rId7"/></sheets></workbook>)";
}

// Formats: 0 general, 1 date (14), 2 date-time (custom), 3 time (21), 4 duration (46), 5 money.
const std::string kStyles =
    R"(<styleSheet><numFmts><numFmt numFmtId="170" formatCode="dd/mm/yyyy\ hh:mm"/><numFmt numFmtId="171" formatCode="#,##0.00 [$€-40C]"/></numFmts>)"
    R"(<cellStyleXfs><xf numFmtId="14"/></cellStyleXfs><cellXfs><xf numFmtId="0"/><xf numFmtId="14"/><xf numFmtId="170"/><xf numFmtId="21"/><xf numFmtId="46"/><xf numFmtId="171"/></cellXfs></styleSheet>)";

// Cells point here by zero-based index: 0 is "un", 1 is "deux" joined from two rich-text runs, 2
// is empty. The `rPh` phonetic text must stay out of the joined string.
const std::string kStrings =
    R"(<sst><si><t>un</t></si><si><r><t>de</t></r><r><t>ux</t></r><rPh><t>ignored</t></rPh></si><si/></sst>)";

Workbook read(const std::string& sheet, bool date1904 = false) {
  return readXlsx(zipOf({{"xl/workbook.xml", workbook(date1904)},
                         {"xl/_rels/workbook.xml.rels", kWorkbookRels},
                         {"xl/styles.xml", kStyles},
                         {"xl/sharedStrings.xml", kStrings},
                         {"xl/worksheets/data.xml", sheet}}));
}

// Scans the list because cells are stored sparsely; null means that no cell was stored there. The
// pointer leads into `s`, so the workbook must outlive it.
const Cell* at(const Sheet& s, uint32_t r, uint32_t c) {
  for (const CellAt& x : s.cells) {
    if (x.r == r && x.c == c) return &x.cell;
  }
  return nullptr;
}

std::string wrap(const std::string& data) { return "<worksheet><sheetData>" + data + "</sheetData></worksheet>"; }

}  // namespace

TEST(ReadXlsx, ValuesByTypeAndFormat) {
  // The `s` attribute indexes `cellXfs`. The date entry in `cellStyleXfs` is there to be passed
  // over: counting it would shift every format by one.
  Workbook book = read(wrap(
      R"(<row r="1"><c r="A1" t="s"><v>1</v></c><c r="B1" t="s"><v>9</v></c><c r="C1" t="b"><v>1</v></c><c r="D1" t="e"><v>#DIV/0!</v></c><c r="E1" t="inlineStr"><is><t>in</t><t>line</t></is></c><c r="F1" t="str"><f>"a"&amp;"b"</f><v>ab</v></c></row>)"
      R"(<row r="2"><c r="A2" s="1"><v>60</v></c><c r="B2" s="1"><v>61</v></c><c r="C2" s="2"><v>46232.75</v></c><c r="D2" s="3"><v>0.5208333333333334</v></c><c r="E2" s="4"><v>1.5</v></c><c r="F2" s="5"><v>12.5</v></c><c r="G2"><v>abc</v></c><c r="H2"><f>A9</f></c><c r="I2"/></row>)"));
  ASSERT_EQ(book.sheets.size(), 1u);
  const Sheet& s = book.sheets[0];
  EXPECT_EQ(s.name, "Données");
  EXPECT_EQ(at(s, 0, 0)->text, "deux");
  EXPECT_EQ(at(s, 0, 1)->text, "");  // index past the table
  EXPECT_EQ(at(s, 0, 2)->t, CellType::boolean);
  EXPECT_EQ(at(s, 0, 2)->number, 1);
  EXPECT_EQ(at(s, 0, 3)->text, "#DIV/0!");
  EXPECT_EQ(at(s, 0, 4)->text, "inline");
  // The XML entities are decoded, so `&amp;` in the file comes back as a plain ampersand.
  EXPECT_EQ(at(s, 0, 5)->formula, "\"a\"&\"b\"");
  EXPECT_EQ(at(s, 0, 5)->text, "ab");
  struct Want {
    uint32_t c;
    CellType t;
    const char* text;
    NumKind fmt;
  };
  // Serials count days from 1899-12-30, so 60 gives 28 February 1900 and 61 gives 1 March. In
  // 46232.75 the fraction is 18 hours, and 0.5208333 of a day is 12:30. Column 6 holds "abc"
  // without a type attribute, which falls back to text.
  for (Want w : {Want{0, CellType::date, "1900-02-28", NumKind::date}, Want{1, CellType::date, "1900-03-01", NumKind::date},
                 Want{2, CellType::date, "2026-07-29T18:00:00", NumKind::datetime},
                 Want{3, CellType::date, "12:30:00", NumKind::time}, Want{6, CellType::text, "abc", NumKind::none}}) {
    const Cell* c = at(s, 1, w.c);
    // Stops before a null pointer is dereferenced; the streamed column tells which case failed.
    ASSERT_NE(c, nullptr) << w.c;
    EXPECT_EQ(c->t, w.t) << w.c;
    EXPECT_EQ(c->text, w.text) << w.c;
    EXPECT_EQ(c->fmt, w.fmt) << w.c;
  }
  EXPECT_EQ(at(s, 1, 4)->t, CellType::number);  // a duration stays a number of days
  EXPECT_EQ(at(s, 1, 4)->number, 1.5);
  EXPECT_EQ(at(s, 1, 4)->fmt, NumKind::duration);
  EXPECT_EQ(at(s, 1, 5)->fmt, NumKind::money);
  // A formula without a stored result still makes a cell, whereas I2, with neither value nor
  // formula, leaves none.
  EXPECT_FALSE(at(s, 1, 7)->hasValue);
  EXPECT_EQ(at(s, 1, 7)->formula, "A9");
  EXPECT_EQ(at(s, 1, 8), nullptr);
}

TEST(ReadXlsx, Date1904SystemShiftsDates) {
  // Day 0 is 1 January 1904 here, 1462 days after the other system's origin: 44770 + 1462 = 46232,
  // the same 29 July 2026 as in the test above.
  Workbook book = read(wrap(R"(<row r="1"><c r="A1" s="1"><v>0</v></c><c r="B1" s="1"><v>44770</v></c><c r="C1" s="3"><v>0.25</v></c></row>)"), true);
  EXPECT_TRUE(book.date1904);
  EXPECT_EQ(at(book.sheets[0], 0, 0)->text, "1904-01-01");
  EXPECT_EQ(at(book.sheets[0], 0, 1)->text, "2026-07-29");
  EXPECT_EQ(at(book.sheets[0], 0, 2)->text, "06:00:00");  // a time of day is no date
}

TEST(ReadXlsx, SharedFormulasMergesWidthsAndCellsWithoutReferences) {
  Workbook book = read(
      R"(<worksheet><cols><col min="1" max="2" width="20.5"/></cols><sheetData><row r="1"><c r="B1"><f t="shared" ref="B1:B3" si="0">A1*2</f><v>2</v></c><c r="C1"><f t="shared" ref="C1:C3" si="1">LOG10(A1)</f></c></row>)"
      R"(<row r="3"><c r="B3"><f t="shared" si="0"/><v>6</v></c><c r="C3"><f t="shared" si="1"/></c><c r="D3"><f t="shared" si="7"/></c></row>)"
      R"(<row><c><v>1</v></c><c><v>2</v></c></row></sheetData><mergeCells><mergeCell ref="A1:C1"/></mergeCells></worksheet>)");
  const Sheet& s = book.sheets[0];
  // The master in B1 is "A1*2"; B3 lies two rows lower, so its relative reference moves from A1 to
  // A3.
  EXPECT_EQ(at(s, 2, 1)->formula, "A3*2");
  EXPECT_EQ(at(s, 2, 1)->number, 6);
  // LOG10 has the shape of a cell reference, yet as a function name it must not be shifted to
  // LOG12.
  EXPECT_EQ(at(s, 2, 2)->formula, "LOG10(A3)");
  EXPECT_EQ(at(s, 2, 3), nullptr);  // a member of a group without its master
  EXPECT_EQ(at(s, 3, 0)->number, 1);  // row and column counted on
  EXPECT_EQ(at(s, 3, 1)->number, 2);
  ASSERT_EQ(s.merges.size(), 1u);
  EXPECT_EQ(s.merges[0], "A1:C1");
  ASSERT_EQ(s.cols.size(), 1u);
  // Column bounds stay one-based as in the file, unlike cell coordinates: 1 to 2 covers A and B.
  EXPECT_EQ(s.cols[0].max, 2u);
  EXPECT_EQ(s.cols[0].w, 20.5);
}

// XFD1048576 is the last cell of the grid, 16384 columns by 1048576 rows. A dense array would need
// about 17 billion entries for this one value.
TEST(ReadXlsx, FarCornerCellStaysSparse) {
  Workbook book = read(wrap(R"(<row r="1048576"><c r="XFD1048576"><v>7</v></c></row>)"));
  ASSERT_EQ(book.sheets[0].cells.size(), 1u);
  EXPECT_EQ(book.sheets[0].cells[0].r, 1048575u);
  EXPECT_EQ(book.sheets[0].cells[0].c, 16383u);
}

TEST(ReadXlsx, FormatErrors) {
  // Turns the outcome into "code|message", or "none" when nothing is thrown, so a missing error
  // shows up as a failed comparison.
  auto code = [](const orvane::Bytes& bytes) {
    try {
      readXlsx(bytes);
    } catch (const orvane::EngineError& e) {
      return e.code() + "|" + e.what();
    }
    return std::string("none");
  };
  EXPECT_EQ(code(zipOf({{"word/document.xml", "<w/>"}})),
            "notWorkbook|Ce fichier n'est pas un classeur .xlsx (partie xl/workbook.xml absente).");
  // The workbook names a sheet, but the package has neither its relationship nor its part.
  EXPECT_EQ(code(zipOf({{"xl/workbook.xml", workbook(false)}})),
            "noReadableSheet|Aucune feuille lisible dans ce classeur.");
  EXPECT_EQ(code(orvane::Bytes(100, 'x')).substr(0, 6),
            "notZip");
}

TEST(WriteXlsx, RoundTripsValuesFormulasAndStructure) {
  WriteBook book;
  book.title = "Bilan & co";
  book.created = "2026-01-02T03:04:05Z";
  WriteSheet s;
  s.name = "Q1/Q2";
  // Takes the cell by value and moves that copy, so callers can go on using theirs as a template.
  auto put = [&](uint32_t r, uint32_t c, Cell cell) { s.cells.push_back({r, c, std::move(cell)}); };
  Cell text;
  // Text that starts with an equals sign must come back as text, not turn into a formula.
  text.t = CellType::text, text.hasValue = true, text.text = "=SUM(A1)";
  put(0, 0, text);
  Cell num;
  // The sum is 0.30000000000000004, which survives the exact comparison below only if enough
  // digits are written.
  num.hasValue = true, num.number = 0.1 + 0.2;
  put(0, 1, num);
  Cell formula;
  formula.hasFormula = true, formula.formula = "=B1*2", formula.hasValue = true, formula.number = 0.6;
  put(1, 1, formula);
  Cell date;
  date.t = CellType::date, date.hasValue = true, date.text = "2026-07-29";
  put(2, 0, date);
  Cell dt = date;
  dt.text = "2026-07-29T18:00:00";
  put(2, 1, dt);
  Cell tm = date;
  tm.text = "06:00:00";
  put(2, 2, tm);
  Cell badDate = date;
  // A date text that can't be read is written as plain text instead of being lost.
  badDate.text = "demain";
  put(2, 3, badDate);
  Cell b;
  b.t = CellType::boolean, b.hasValue = true, b.number = 1;
  put(3, 0, b);
  Cell styled;
  styled.style = S::HEADER;
  put(3, 1, styled);
  Cell same = text;
  put(4, 0, same);
  s.freeze = "B2";
  // A negative width stands for the default, seen below as 12.00 on column 2.
  s.widths = {20, -1};
  s.merges = {"A5:B5"};
  book.sheets.push_back(s);
  WriteSheet second;
  second.name = "q1 q2";
  book.sheets.push_back(second);

  auto bytes = writeXlsx(book);
  std::string sheetXml = partOf(bytes, "xl/worksheets/sheet1.xml");
  // The cell closes right after the formula, which proves that the 0.6 was left out.
  EXPECT_NE(sheetXml.find(R"(<f>B1*2</f></c>)"), std::string::npos) << "no cached value without the option";
  // B2 is the first cell that scrolls, so one column and one row are frozen.
  EXPECT_NE(sheetXml.find(R"(<pane xSplit="1" ySplit="1" topLeftCell="B2" activePane="bottomRight" state="frozen"/>)"), std::string::npos);
  EXPECT_NE(sheetXml.find(R"(<col min="2" max="2" width="12.00" customWidth="1"/>)"), std::string::npos);
  // Column D comes from the unreadable date in D3, row 5 from the repeated text in A5.
  EXPECT_NE(sheetXml.find(R"(<dimension ref="A1:D5"/>)"), std::string::npos);
  EXPECT_NE(partOf(bytes, "xl/sharedStrings.xml").find(R"(count="3" uniqueCount="3")"), std::string::npos);
  EXPECT_NE(partOf(bytes, "docProps/core.xml").find("<dc:title>Bilan &amp; co</dc:title>"), std::string::npos);

  Workbook back = readXlsx(bytes);
  ASSERT_EQ(back.sheets.size(), 2u);
  // The slash, not allowed in a sheet name, became a space. The second name then differs only by
  // case, which still counts as a duplicate and earns it the suffix.
  EXPECT_EQ(back.sheets[0].name, "Q1 Q2");
  EXPECT_EQ(back.sheets[1].name, "q1 q2 (2)");
  const Sheet& r = back.sheets[0];
  EXPECT_EQ(at(r, 0, 0)->t, CellType::text);
  EXPECT_EQ(at(r, 0, 0)->text, "=SUM(A1)");
  EXPECT_EQ(at(r, 0, 1)->number, 0.1 + 0.2);
  EXPECT_EQ(at(r, 1, 1)->formula, "B1*2");
  EXPECT_FALSE(at(r, 1, 1)->hasValue);
  EXPECT_EQ(at(r, 2, 0)->text, "2026-07-29");
  EXPECT_EQ(at(r, 2, 1)->text, "2026-07-29T18:00:00");
  EXPECT_EQ(at(r, 2, 2)->text, "06:00:00");
  EXPECT_EQ(at(r, 2, 3)->t, CellType::text);
  EXPECT_EQ(at(r, 3, 0)->t, CellType::boolean);
  EXPECT_EQ(at(r, 3, 1)->text, "");  // a styled cell without a value: an empty text
  EXPECT_EQ(at(r, 3, 1)->style, S::HEADER);
  EXPECT_EQ(r.merges, std::vector<std::string>{"A5:B5"});

  book.cachedValues = true;
  Workbook cached = readXlsx(writeXlsx(book));
  EXPECT_TRUE(at(cached.sheets[0], 1, 1)->hasValue);
  // The given value is kept, not computed: doubling B1 would give 0.6000000000000001.
  EXPECT_EQ(at(cached.sheets[0], 1, 1)->number, 0.6);
}

// A workbook needs at least one sheet, so the writer adds an empty one under a default name.
TEST(WriteXlsx, EmptyBookHasOneSheet) {
  WriteBook book;
  book.created = "2026-01-02T03:04:05Z";
  Workbook back = readXlsx(writeXlsx(book));
  ASSERT_EQ(back.sheets.size(), 1u);
  EXPECT_EQ(back.sheets[0].name, "Feuille1");
  EXPECT_TRUE(back.sheets[0].cells.empty());
}

// The engine reads no clock: every writer takes the creation time from its
// caller, of one form, and refuses a missing one rather than reading the clock.
TEST(WriteXlsx, CreationTimeIsTheCallers) {
  // In order: missing, a space for the T, no Z, fractional seconds, a letter among the digits, and
  // markup after a valid time. The fifth has the right length, so checking length alone would let
  // it through.
  for (const char* created : {"", "2026-01-02 03:04:05Z", "2026-01-02T03:04:05", "2026-01-02T03:04:05.000Z",
                              "2026-01-02T03:04:0xZ", "2026-01-02T03:04:05Z<x/>"}) {
    WriteBook book;
    book.created = created;
    WriteDoc doc;
    doc.created = created;
    Deck deck;
    deck.created = created;
    EXPECT_THROW(writeXlsx(book), std::invalid_argument) << created;
    EXPECT_THROW(writeDocx(doc), std::invalid_argument) << created;
    EXPECT_THROW(writePptx(deck), std::invalid_argument) << created;
  }
  WriteDoc doc;
  // A valid time must reach the file unchanged; a date this old can't come from the clock.
  doc.created = "1999-12-31T23:59:59Z";
  EXPECT_NE(partOf(writeDocx(doc), "docProps/core.xml").find(">1999-12-31T23:59:59Z</dcterms:created>"), std::string::npos);
}
