// The spreadsheet editor's files: a LibreOffice-made workbook and CSV exports
// loaded as the editor loads them, and what it saves read back by
// LibreOffice, openpyxl and unzip.
#include "orvane/data/book.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../../../common/tests/test_corpus.h"  // run, TempDir, readFile, kPython

using namespace orvane::data;
namespace office = orvane::office;
using orvane::testing::kPython;
using orvane::testing::TempDir;

namespace {

std::vector<uint8_t> bytesOf(std::string_view s) { return {s.begin(), s.end()}; }

const std::filesystem::path kCalc = std::filesystem::path(ORVANE_SOURCE_DIR) / "tests/fixtures/office/calc.xlsx";

office::Cell number(double n, int style = 0) {
  office::Cell c;
  c.hasValue = true;
  c.number = n;
  c.style = style;
  return c;
}

office::Cell text(std::string t) {
  office::Cell c;
  c.hasValue = true;
  c.t = office::CellType::text;
  c.text = std::move(t);
  return c;
}

}  // namespace

TEST(Book, LibreOfficeWorkbookLoadedAsTheEditorDoes) {
  std::vector<uint8_t> bytes = orvane::testing::readFile(kCalc.string());
  LoadedSheet first = loadFile(bytes, "calc.xlsx", pageStyle("fr"));
  EXPECT_EQ(first.sheetCount, 3u);
  EXPECT_EQ(first.sheetName, "Valeurs");
  EXPECT_EQ(first.raw.size(), 60u);
  EXPECT_EQ(first.raw[0].size(), 16u);
  EXPECT_EQ(first.raw[1][1], "46232");          // a date cell: its serial number
  EXPECT_EQ(first.raw[1][2], "0,5208333333333334");  // a time: the fraction of a day, with the page's decimal mark
  EXPECT_EQ(first.raw[1][5], "=TRUE");
  EXPECT_EQ(first.raw[1][6], "=1/0");
  EXPECT_EQ(first.raw[4][2], "=LOG10(A5)");
  EXPECT_EQ(first.columnsNotLoaded, 0u);
  // The date is a number again: =B2+30 computes.
  Sheet::Grid grid = first.raw;
  grid[20][0] = "=B2+30";
  Sheet sheet(grid, pageStyle("fr").marks);
  sheet.evaluateAll();
  EXPECT_EQ(display(sheet.value(20, 0), ColumnFormat::date), "28/08/2026");

  LoadedSheet large = loadFile(bytes, "calc.xlsx", pageStyle("en"), {}, 1);
  EXPECT_EQ(large.sheetName, "Large");
  EXPECT_EQ(large.columnsNotLoaded, 4u);  // twenty columns: Q to T are not loaded
  EXPECT_THROW(loadFile(bytes, "calc.xlsx", pageStyle("fr"), {}, 3), std::out_of_range);
}

TEST(Book, ColumnFormatsInferredFromTheCells) {
  // Column A: five amounts, two of them in euros (money); B: only one in euros
  // (auto); C: a header above four dates (date); D: texts (auto).
  office::WriteSheet ws;
  ws.name = "F";
  for (uint32_t r = 0; r < 5; r++) {
    ws.cells.push_back({r, 0, number(10 + r, r < 2 ? office::S::MONEY : 0)});
    ws.cells.push_back({r, 1, number(10 + r, r < 1 ? office::S::MONEY : 0)});
    ws.cells.push_back({r, 2, r == 0 ? text("Date") : number(46000 + r, office::S::DATE)});
    ws.cells.push_back({r, 3, text("t")});
  }
  office::WriteBook book;
  book.created = "2026-07-29T12:00:00Z";
  book.sheets.push_back(ws);
  LoadedSheet loaded = loadFile(office::writeXlsx(book), "f.xlsx", pageStyle("fr"));
  EXPECT_EQ(loaded.formats[0], ColumnFormat::money);
  EXPECT_EQ(loaded.formats[1], ColumnFormat::auto_);
  EXPECT_EQ(loaded.formats[2], ColumnFormat::date);
  EXPECT_EQ(loaded.formats[3], ColumnFormat::auto_);
}

TEST(Book, CsvDecodedAndReadWithThePageMarks) {
  // Windows-1252 with ";" (an accounting export), a name not ending in .csv.
  std::string cp1252 = "Produit;Prix;Code\r\nCaf\xE9;1 234,50;0123\r\n\x80uro;-2,5;9\r\n";
  LoadedSheet loaded = loadFile(bytesOf(cp1252), "export.txt", pageStyle("fr"));
  EXPECT_EQ(loaded.encoding, "windows-1252");
  EXPECT_EQ(loaded.sheetName, "export");
  EXPECT_EQ(loaded.raw[1][0], "Café");
  EXPECT_EQ(loaded.raw[2][0], "€uro");
  Sheet sheet(loaded.raw, pageStyle("fr").marks);
  sheet.evaluateAll();
  EXPECT_EQ(sheet.value(1, 1).number, 1234.5);
  EXPECT_EQ(toUtf8(sheet.value(1, 2).text), "0123");
  // Twenty columns in a CSV: four are not loaded.
  std::string wide;
  for (int c = 0; c < 20; c++) wide += (c ? "," : "") + std::to_string(c);
  EXPECT_EQ(loadFile(bytesOf(wide), "wide.csv", pageStyle("en")).columnsNotLoaded, 4u);
}

TEST(Book, CsvSavedForContinentalSpreadsheets) {
  Sheet sheet({{"-1234,5", "=1+1", "'=1+1", "46232", "=VRAI"}, {"texte; avec \"guillemets\"", "", "", "", "=1/0"}}, pageStyle("fr").marks);
  sheet.evaluateAll();
  // The text "'=1+1" as typed; a text "=…" would be guarded: "'=1+1" starts with an apostrophe already.
  std::vector<ColumnFormat> formats(5, ColumnFormat::auto_);
  formats[3] = ColumnFormat::date;
  EXPECT_EQ(saveCsv(sheet, formats), "\xEF\xBB\xBF-1234,5;2;'=1+1;29/07/2026;VRAI\r\n\"texte; avec \"\"guillemets\"\"\";;;;#DIV/0!");
  Sheet formulaText({{"=\"=1+1\""}}, pageStyle("fr").marks);
  formulaText.evaluateAll();
  EXPECT_EQ(saveCsv(formulaText, {}), "\xEF\xBB\xBF'=1+1");
}

// The French demonstration table, a date column, a code with a leading zero, a
// boolean and an error, saved as the editor saves them, then opened by other programs.
TEST(Book, SavedWorkbookReadByLibreOfficeOpenpyxlAndUnzip) {
  Sheet::Grid grid(60, std::vector<std::string>(16));
  auto put = [&](size_t r, std::vector<std::string> cells) {
    for (size_t c = 0; c < cells.size(); c++) grid[r][c] = cells[c];
  };
  put(0, {"Poste", "Quantité", "Prix unitaire", "Total HT", "Échéance", "Code", "Payé", "Contrôle"});
  put(1, {"Développement", "12", "480", "=B2*C2", "46232", "0123", "=VRAI", "=1/0"});
  put(2, {"Hébergement annuel", "1", "3000", "=B3*C3", "46300", "0456", "=FAUX", ""});
  put(3, {"Maintenance", "6", "250", "=B4*C4", "=E3+31", "", "", ""});
  put(4, {"", "", "Total HT", "=SOMME(D2:D4)"});
  put(5, {"", "", "TVA 20 %", "=D5*0,2"});
  put(6, {"", "", "Total TTC", "=D5+D6"});
  Sheet sheet(grid, pageStyle("fr").marks);
  sheet.evaluateAll();
  SaveOptions options;
  options.formats.assign(16, ColumnFormat::auto_);
  options.formats[2] = options.formats[3] = ColumnFormat::money;
  options.formats[4] = ColumnFormat::date;
  options.formats[5] = ColumnFormat::text;
  options.widths = {28, 0, 0, 18};
  options.boldFirstRow = true;
  options.sheetName = "Devis";
  options.created = "2026-07-29T12:00:00Z";
  EXPECT_THROW(saveXlsx(Sheet(Sheet::Grid(60, std::vector<std::string>(16))), options), std::invalid_argument);

  TempDir dir;
  orvane::testing::writeFile(dir / "devis.xlsx", saveXlsx(sheet, options));
  auto unzip = orvane::testing::run("unzip -t " + (dir / "devis.xlsx").string());
  EXPECT_EQ(unzip.status, 0) << unzip.output;

  // LibreOffice recalculates on load: its values are ours, dates are dates, codes keep their zero
  // (shown as its en-US profile formats them).
  auto lo = orvane::testing::run("cd " + dir.str() + " && soffice -env:UserInstallation=file://" + dir.str() +
                                 "/profile --headless --convert-to 'csv:Text - txt - csv (StarCalc):59,34,76,1,,1033,false,true,true,false,false' devis.xlsx");
  ASSERT_EQ(lo.status, 0) << lo.output;
  auto csv = orvane::testing::readFile((dir / "devis.csv").string());
  std::string shown(csv.begin(), csv.end());
  std::vector<orvane::CsvRow> rows = orvane::parseCsv(shown, ";");
  ASSERT_GE(rows.size(), 7u) << shown;
  EXPECT_EQ(rows[6][3], "12,312.00 €") << shown;  // the French demonstration total
  EXPECT_EQ(rows[1][3], "5,760.00 €");
  EXPECT_EQ(rows[1][4], "7/29/2026");
  EXPECT_EQ(rows[3][4], "11/5/2026");
  EXPECT_EQ(rows[1][5], "0123");
  EXPECT_EQ(rows[1][6], "TRUE");
  EXPECT_EQ(rows[1][7], "#DIV/0!");

  // openpyxl: formulas in English, cached values, types, formats, the frozen row, widths.
  std::ofstream(dir / "check.py") << R"(import sys, datetime, openpyxl
wb = openpyxl.load_workbook(sys.argv[1]); ws = wb.active
values = openpyxl.load_workbook(sys.argv[1], data_only=True).active
print(ws.title, ws.freeze_panes, ws["D5"].value, ws["D6"].value, ws["G2"].value)
print(values["D7"].value, values["D2"].value, values["G2"].value, values["H2"].value)
print(type(ws["F2"].value).__name__, ws["F2"].value, type(ws["E2"].value).__name__, ws["E2"].is_date)
print(ws["C2"].number_format, ws["D2"].number_format, ws["A1"].font.b)
print(ws.column_dimensions["A"].width, ws.column_dimensions["B"].width, ws.column_dimensions["D"].width)
)";
  auto py = orvane::testing::run(std::string(kPython) + " " + (dir / "check.py").string() + " " + (dir / "devis.xlsx").string());
  ASSERT_EQ(py.status, 0) << py.output;
  EXPECT_EQ(py.output,
            "Devis A2 =SUM(D2:D4) =D5*0.2 =TRUE\n"
            "12312 5760 True #DIV/0!\n"
            "str 0123 datetime True\n"
            "#,##0.00\\ \"€\" #,##0.00\\ \"€\" True\n"
            "28.0 14.0 18.0\n");
}
