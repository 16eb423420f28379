// orvane-cli office: workbooks to and from CSV checked against LibreOffice's
// own CSV export and openpyxl, the text of documents made by python-docx and
// LibreOffice, and the errors with their exit status.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../../tools/common/tests/test_corpus.h"  // run, TempDir, readFile, kPython
#include "run_cli.h"

namespace {

namespace fs = std::filesystem;

using orvane::cli::testing::Outcome;
using orvane::cli::testing::runCli;
using orvane::testing::kPython;
using orvane::testing::TempDir;

const fs::path kFixtures = fs::path(ORVANE_SOURCE_DIR) / "tests/fixtures/office";

std::string textOf(const fs::path& p) {
  auto bytes = orvane::testing::readFile(p.string());
  return std::string(bytes.begin(), bytes.end());
}

// The folder must already exist, as no parent is created here.
void spit(const fs::path& p, std::string_view s) { std::ofstream(p, std::ios::binary) << s; }

// Standard output and errors of a shell command, so that a failure shows in the comparison.
std::string shell(const std::string& command) { return orvane::testing::run(command).output; }

// The command ends its lines with CR LF. Only its output passes through here, so the expected
// files must hold LF alone.
std::string withoutCarriageReturns(std::string s) {
  std::erase(s, '\r');
  return s;
}

TEST(OfficeCommand, WorkbookSheetsAsLibreOfficeExportsThem) {
  // Every value of these sheets is shown by LibreOffice as it is stored.
  for (const char* sheet : {"Large", "Trous"}) {
    // The separator is given by its name, so this also goes through the translation of "comma"
    // into the character.
    Outcome r = runCli({"office", "xlsx-to-csv", (kFixtures / "calc.xlsx").string(), "--sheet", sheet, "--sep", "comma"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(withoutCarriageReturns(r.out), textOf(kFixtures / ("calc-" + std::string(sheet) + ".csv"))) << sheet;
  }
  // Sheets are counted from 1, and the third is "Trous": the number must give the same text as the
  // name did above.
  Outcome byNumber = runCli({"office", "xlsx-to-csv", (kFixtures / "calc.xlsx").string(), "--sheet", "3", "--sep", "comma"});
  EXPECT_EQ(withoutCarriageReturns(byNumber.out), textOf(kFixtures / "calc-Trous.csv"));
}

TEST(OfficeCommand, CsvToWorkbookReadByOpenpyxlAndBack) {
  TempDir s;
  // The fields cover the choices made for each cell: a decimal, a negative and an exponent as
  // numbers, two dates, a formula-like text, a quoted separator, an empty field, and a code whose
  // zeros must survive.
  const std::string csv =
      "Nom;Montant;Date;Note\r\n"
      "Élodie;1250.5;2026-07-29;=1+1\r\n"
      "Zoé;-3;1900-03-01;\"a;b\"\r\n"
      "Ω;1e21;;0042\r\n";
  spit(s / "in.csv", csv);
  const fs::path xlsx = s / "out.xlsx";
  // A sheet name in Excel cannot hold a slash; the title expected below has a space in its place.
  // No --sep is given, so the semicolon has to be guessed.
  Outcome made = runCli({"office", "csv-to-xlsx", (s / "in.csv").string(), xlsx.string(), "--sheet", "Q1/Q2"});
  ASSERT_EQ(made.status, 0) << made.err;
  // Each value with the type openpyxl gives it: numbers, dates, text (a formula-like text stays text).
  std::string script = std::string(kPython) +
                       " -c \"import openpyxl,sys; wb=openpyxl.load_workbook(sys.argv[1]); ws=wb.active; print(ws.title);"
                       " [print('|'.join('%s:%s' % (type(c.value).__name__, c.value) for c in row)) for row in ws.iter_rows()]\" " +
                       xlsx.string();
  // The empty date gives None because no cell was written for it. 1900-03-01 is a boundary:
  // Excel's calendar counts a 29 February 1900 that never existed, so this day is serial 61 and an
  // error in the offset would show as a neighbouring day.
  EXPECT_EQ(shell(script),
            "Q1 Q2\n"
            "str:Nom|str:Montant|str:Date|str:Note\n"
            "str:Élodie|float:1250.5|datetime:2026-07-29 00:00:00|str:=1+1\n"
            "str:Zoé|int:-3|datetime:1900-03-01 00:00:00|str:a;b\n"
            "str:Ω|float:1e+21|NoneType:None|str:0042\n");
  // And back: the same cells, numbers as JavaScript writes them, the formula-like text guarded.
  Outcome back = runCli({"office", "xlsx-to-csv", xlsx.string()});
  ASSERT_EQ(back.status, 0) << back.err;
  // The default separator is the semicolon, so "a;b" is quoted again. 1e21 comes back as 1e+21,
  // while 0042 is unchanged because it was stored as text.
  EXPECT_EQ(back.out,
            "Nom;Montant;Date;Note\r\n"
            "Élodie;1250.5;2026-07-29;'=1+1\r\n"
            "Zoé;-3;1900-03-01;\"a;b\"\r\n"
            "Ω;1e+21;;0042\r\n");
}

TEST(OfficeCommand, DocumentAndPresentationText) {
  TempDir s;
  // A document python-docx writes: a heading, paragraphs, a bulleted item and a table.
  const fs::path docx = s / "made.docx";
  std::string made = shell(std::string(kPython) +
                           " -c \"import docx,sys; d=docx.Document(); d.add_heading('Résumé', 1); d.add_paragraph('Premier paragraphe.');"
                           " d.add_paragraph('Puce', style='List Bullet'); t=d.add_table(rows=2, cols=2);"
                           " [t.cell(r, c).__setattr__('text', 'r%dc%d' % (r, c)) for r in range(2) for c in range(2)];"
                           " d.add_paragraph('Fin'); d.save(sys.argv[1])\" " +
                           docx.string());
  // The script prints nothing when it succeeds. As shell also captures errors, a Python failure
  // appears here as the value that differs.
  ASSERT_EQ(made, "");
  Outcome text = runCli({"office", "docx-text", docx.string()});
  ASSERT_EQ(text.status, 0) << text.err;
  // Each table row becomes one line with a tab between its cells, and the heading and the bullet
  // keep only their text.
  EXPECT_EQ(text.out, "Résumé\nPremier paragraphe.\nPuce\nr0c0\tr0c1\nr1c0\tr1c1\nFin\n");
  EXPECT_EQ(text.err, "") << "nothing a rewrite would lose";

  // LibreOffice's document: the text as displayed (tracked deletion left out), and what it holds that is lost.
  Outcome writer = runCli({"office", "docx-text", (kFixtures / "writer.docx").string()});
  ASSERT_EQ(writer.status, 0) << writer.err;
  EXPECT_NE(writer.out.find("Texte gardé ajouté.\n"), std::string::npos) << writer.out;
  EXPECT_EQ(writer.out.find("supprimé"), std::string::npos);
  // The notice is on the error stream while the status stays 0: content that is not taken over is
  // a warning, not a failure.
  EXPECT_EQ(writer.err,
            "Ce document contient 2 révisions en attente, des commentaires, une image, un graphique. Cet éditeur reprend "
            "le texte et sa structure : ce qui précède ne sera pas dans le fichier que vous téléchargerez. Gardez "
            "l'original.\n");

  // LibreOffice's presentation, slide by slide, against the texts of its source.
  Outcome slides = runCli({"office", "pptx-text", (kFixtures / "impress.pptx").string()});
  ASSERT_EQ(slides.status, 0) << slides.err;
  // The expected text is rebuilt from the OpenDocument source: paragraphs joined by a line end,
  // pages by a blank line, and a last line end from print. This is the layout that pptx-text
  // writes.
  std::string source = shell(std::string(kPython) +
                             " -c \"import sys,xml.etree.ElementTree as E; ns={'draw':'urn:oasis:names:tc:opendocument:xmlns:drawing:1.0',"
                             "'text':'urn:oasis:names:tc:opendocument:xmlns:text:1.0'};"
                             " print('\\n\\n'.join('\\n'.join(''.join(p.itertext()) for p in page.iter('{%s}p' % ns['text']))"
                             " for page in E.parse(sys.argv[1]).getroot().iter('{%s}page' % ns['draw'])))\" " +
                             (kFixtures / "src/impress.fodp").string());
  EXPECT_EQ(slides.out, source);
}

// A text written as a document: one paragraph per line (a blank line an
// empty paragraph, CR LF as LF), read back by python-docx and by docx-text.
TEST(OfficeCommand, TextToDocumentReadByPythonDocx) {
  TempDir s;
  spit(s / "compte rendu.txt", "Réunion du 3 mars\r\n\nÉtat : <bon> & \"stable\"\nFin");
  const fs::path docx = s / "out.docx";
  Outcome made = runCli({"office", "txt-to-docx", (s / "compte rendu.txt").string(), docx.string()});
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(shell(std::string(kPython) +
                  " -c \"import docx,sys; d=docx.Document(sys.argv[1]); print(d.core_properties.title);"
                  " [print(repr(p.text)) for p in d.paragraphs]\" " +
                  docx.string()),
            "compte rendu\n'Réunion du 3 mars'\n''\n'État : <bon> & \"stable\"'\n'Fin'\n");
  Outcome back = runCli({"office", "docx-text", docx.string()});
  ASSERT_EQ(back.status, 0) << back.err;
  EXPECT_EQ(back.out, "Réunion du 3 mars\n\nÉtat : <bon> & \"stable\"\nFin\n");
}

TEST(OfficeCommand, ErrorsAndTheirExitStatus) {
  TempDir s;
  spit(s / "notes.csv", "a;b\r\n1;2\r\n");
  const std::string missing = (s / "absent.xlsx").string();
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  for (const Case& c : {
           Case{{"office", "xlsx-to-csv", missing}, 1, "orvane-cli office: cannot read " + missing + "\n"},
           Case{{"office", "xlsx-to-csv", (kFixtures / "writer.docx").string()}, 1,
                "orvane-cli office: Ce fichier n'est pas un classeur .xlsx (partie xl/workbook.xml absente).\n"},
           Case{{"office", "docx-text", (kFixtures / "calc.xlsx").string()}, 1,
                "orvane-cli office: Ce fichier n'est pas un document .docx (partie word/document.xml absente).\n"},
           Case{{"office", "pptx-text", (s / "notes.csv").string()}, 1,
                "orvane-cli office: Ce fichier est trop petit pour être une archive.\n"},
           Case{{"office", "xlsx-to-csv", (kFixtures / "calc.xlsx").string(), "--sheet", "Absente"}, 1,
                "orvane-cli office: no sheet 'Absente'\n"},
           Case{{"office", "csv-to-xlsx", (s / "notes.csv").string(), (s / "no-such-dir/out.xlsx").string()}, 1,
                "orvane-cli office: cannot write " + (s / "no-such-dir/out.xlsx").string() + "\n"},
           Case{{"office", "txt-to-docx", (s / "absent.txt").string(), (s / "out.docx").string()}, 1,
                "orvane-cli office: cannot read " + (s / "absent.txt").string() + "\n"},
       }) {
    Outcome r = runCli(c.args);
    EXPECT_EQ(r.status, c.status) << c.args[1];
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "") << "a failure writes nothing on standard output";
  }
  for (std::vector<std::string> usage : {std::vector<std::string>{"office"}, {"office", "docx-text"},
                                         {"office", "convert", "x"}, {"office", "xlsx-to-csv", "x.xlsx", "--tabs"},
                                         {"office", "txt-to-docx", "in.txt"}}) {
    Outcome r = runCli(usage);
    EXPECT_EQ(r.status, 2) << usage.back();
    EXPECT_NE(r.err.find("usage: orvane-cli office"), std::string::npos) << r.err;
  }
}

}  // namespace
