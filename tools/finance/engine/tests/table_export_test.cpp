/*
 * Checks a table's two exports: the CSV byte for byte, and the PDF by writing it to a temporary
 * directory and reading it back with command-line tools. Between them, the text clean-up for the
 * PDF is tested alone, both what it replaces and what it reports as unprintable. The PDF test
 * needs qpdf, pdfinfo and pdftotext to be installed.
 */
#include "orvane/finance/table_export.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "../../../common/tests/test_corpus.h"

namespace orvane::finance {
namespace {

using orvane::testing::run;
using orvane::testing::TempDir;
using orvane::testing::writeFile;

TEST(TableCsv, SemicolonsCrLfMarkAndTheFormulaGuard) {
  const std::vector<ExportColumn> columns{{"N°"}, {"Échéance", true}};
  // A cell starting with =, +, - or @, even after spaces, gets a leading apostrophe so that a
  // spreadsheet reads it as text; this includes negative amounts such as -12,50. A semicolon or a
  // quote puts the cell in quotes, with inner quotes doubled.
  const std::vector<std::vector<std::string>> rows{{"1", "1\u202f234,56"}, {"=SUM(A1)", "-12,50"}, {"a;b", "dit \"oui\""},
                                                   {"  @x", "+3"}};
  const std::string csv = tableCsv(columns, rows, std::vector<std::string>{"Total", "1\u202f222,06"});
  EXPECT_EQ(csv,
            "\xEF\xBB\xBFN°;Échéance\r\n1;1\u202f234,56\r\n'=SUM(A1);'-12,50\r\n\"a;b\";\"dit \"\"oui\"\"\"\r\n'  @x;'+3\r\n"
            "Total;1\u202f222,06\r\n");
}

TEST(PdfSafe, SpacesHyphensAndInvisibleMarks) {
  EXPECT_EQ(pdfSafe("1\u202f234,56\u2009€"), "1\u00a0234,56\u00a0€");
  // Zero-width and direction marks and the soft hyphen vanish; the non-breaking hyphen U+2011
  // becomes a plain one.
  EXPECT_EQ(pdfSafe("a\u200bb\u200e\u00adc\u2011d\ufeff"), "abc-d");
  EXPECT_EQ(unprintableCharacters({"FRNG \u2212 BFR = \u221230"}), std::vector<std::string>{});
  EXPECT_EQ(unprintableCharacters({"1\u202f234,56 €", "ok — œ"}), std::vector<std::string>{});
  // Each character is listed once, in order of first appearance: the second ق adds nothing.
  EXPECT_EQ(unprintableCharacters({"قرض", "x", "ق √"}), (std::vector<std::string>{"ق", "ر", "ض", "√"}));
}

// No text here may contain a question mark, since the PDF test takes one as a sign of a missing
// character.
ExportTable longTable(size_t rows) {
  ExportTable t;
  t.columns = {{"N°", true, 0.5}, {"Échéance (EUR)", true, 1.1}, {"Capital restant dû (EUR)", true, 1.3}};
  for (size_t k = 1; k <= rows; ++k) t.rows.push_back({std::to_string(k), "1\u202f109,20", "199\u202f390,80"});
  t.foot = std::vector<std::string>{"Total général", "266\u202f206,43", "0,00"};
  t.title = "Calendrier d'amortissement du prêt";
  t.subtitle = "200\u202f000,00 € à un taux nominal de 3,000 %";
  t.meta = {{"Capital emprunté", "200\u202f000,00 €"}, {"Taux annuel", "3,000 %"}, {"Nombre de paiements", "240"}};
  t.notes = {"Contrôle de clôture : principal restant dû 0,00 EUR."};
  t.mention = "Ce calcul est un outil de simulation.";
  t.dateLabel = "2 janvier 2027";
  t.now = 1798848000;
  t.id = "00112233445566778899aabbccddeeff";
  return t;
}

TEST(PdfTable, PassesQpdfAndRepeatsItsFrameOnEveryPage) {
  TempDir dir;
  const auto file = dir / "table.pdf";
  writeFile(file, pdfTable(longTable(200)));
  const auto check = run("qpdf --check " + file.string());
  EXPECT_EQ(check.status, 0) << check.output;
  const auto info = run("pdfinfo " + file.string());
  std::smatch pages;
  // An assertion, because without a match the page count below could not be read.
  ASSERT_TRUE(std::regex_search(info.output, pages, std::regex("Pages:\\s+(\\d+)"))) << info.output;
  const int count = std::stoi(pages[1]);
  EXPECT_GE(count, 4);
  EXPECT_NE(info.output.find("Calendrier d'amortissement du prêt"), std::string::npos) << info.output;
  for (int page = 1; page <= count; ++page) {
    // Equal -f and -l limit the text to one page, so a heading or footer missing from a single
    // page is caught.
    const auto text = run("pdftotext -enc UTF-8 -f " + std::to_string(page) + " -l " + std::to_string(page) + " " + file.string() + " -");
    EXPECT_NE(text.output.find("Capital restant dû (EUR)"), std::string::npos) << page;
    EXPECT_NE(text.output.find("Page " + std::to_string(page) + " / " + std::to_string(count)), std::string::npos) << page;
    EXPECT_NE(text.output.find("Ce calcul est un outil de simulation."), std::string::npos) << page;
    EXPECT_EQ(text.output.find('?'), std::string::npos) << text.output;
  }
  // The total row is searched for in the whole document, as it need not be on every page.
  const auto whole = run("pdftotext -enc UTF-8 " + file.string() + " -");
  EXPECT_NE(whole.output.find("Total général"), std::string::npos);
  // pdftotext gives the no-break space as a space; a character the fonts lack would be "?".
  EXPECT_NE(whole.output.find("266 206,43"), std::string::npos);
}

}  // namespace
}  // namespace orvane::finance
