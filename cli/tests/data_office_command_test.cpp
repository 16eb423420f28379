// orvane-cli data mail-merge and data org: the files written, checked by qpdf,
// pdftotext, zipinfo and xmllint; the warnings before a PDF that would print
// "?"; wrong command lines.
#include <gtest/gtest.h>

#include <fstream>

#include "../../tools/common/tests/test_corpus.h"  // run, TempDir
#include "run_cli.h"

namespace {

using orvane::cli::testing::runCli;
using orvane::testing::run;
using orvane::testing::TempDir;

void writeText(const std::filesystem::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

TEST(DataCommand, MailMergeWritesOnePdfOrAnArchive) {
  TempDir dir;
  writeText(dir / "letter.txt", "Relance\n{{Société}}\nMONTANT DÛ\n- {{Montant}}\n");
  // The literal is split after \xAF because a hex escape takes every hex digit that follows, and
  // would swallow the 250. The names are chosen to collide: Dupont twice, then dupont.
  writeText(dir / "table.csv", "Nom;Société;Montant\nDupont;ACME;1\xE2\x80\xAF" "250 €\nDupont;Bâti;3\ndupont;علي;4\n");
  auto one = runCli({"data", "mail-merge", (dir / "letter.txt").string(), (dir / "table.csv").string(), "-o", (dir / "out.pdf").string()});
  ASSERT_EQ(one.status, 0) << one.err;
  // One document per table row, each a single page, all in the same PDF.
  EXPECT_EQ(one.out, "3 documents, 3 pages\n");
  // The Arabic company of the third record is announced, the narrow space of the first is not.
  EXPECT_NE(one.err.find("records: 3\n"), std::string::npos) << one.err;
  EXPECT_EQ(run("qpdf --check " + (dir / "out.pdf").string()).status, 0);
  EXPECT_NE(run("pdftotext " + (dir / "out.pdf").string() + " -").output.find("MONTANT DÛ"), std::string::npos);

  // The column is asked for as "nom" while the header says "Nom", so the match ignores case.
  auto zip = runCli({"data", "mail-merge", (dir / "letter.txt").string(), (dir / "table.csv").string(), "-o", (dir / "out.zip").string(),
                     "--docx", "--name-column", "nom"});
  ASSERT_EQ(zip.status, 0) << zip.err;
  EXPECT_EQ(zip.err, "");  // .docx files keep every character
  // Names that differ only by case also count as duplicates. The third file gets the suffix -3 but
  // keeps its own lower-case spelling.
  EXPECT_EQ(run("zipinfo -1 " + (dir / "out.zip").string()).output, "Dupont.docx\nDupont-2.docx\ndupont-3.docx\n");
}

TEST(DataCommand, MailMergeRefusesUnlinkedFieldsAndWrongOutputs) {
  TempDir dir;
  writeText(dir / "letter.txt", "Relance {{Ville}}\n");
  writeText(dir / "table.csv", "Nom\nDupont\n");
  // The table has no Ville column. The merge has to stop before creating the output, and the
  // message names the field.
  auto blocked = runCli({"data", "mail-merge", (dir / "letter.txt").string(), (dir / "table.csv").string(), "-o", (dir / "out.pdf").string()});
  EXPECT_EQ(blocked.status, 1);
  EXPECT_NE(blocked.err.find("(Ville)"), std::string::npos) << blocked.err;
  EXPECT_FALSE(std::filesystem::exists(dir / "out.pdf"));
  // Neither a nor b is created here, yet the status is 2 and not 1: the output extension is judged
  // before the inputs matter.
  EXPECT_EQ(runCli({"data", "mail-merge", "a", "b", "-o", "out.docx"}).status, 2);
  EXPECT_EQ(runCli({"data", "mail-merge", "a", "-o", "out.pdf"}).status, 2);
  EXPECT_EQ(runCli({"data", "nothing"}).status, 2);
}

TEST(DataCommand, OrgWritesSvgAndPdfAndWarnsBeforeQuestionMarks) {
  TempDir dir;
  // Indentation sets the level: Direction is on top with two boxes under it, hence 3 boxes and 2
  // levels.
  writeText(dir / "plan.txt", "Direction | Claire\n  Ventes | 8\n  الإنتاج\n");
  auto svg = runCli({"data", "org", (dir / "plan.txt").string(), "-o", (dir / "org.svg").string()});
  ASSERT_EQ(svg.status, 0) << svg.err;
  EXPECT_EQ(svg.out, "3 boxes, 2 levels\n");
  // SVG keeps the Arabic text as it is, so there is nothing to warn about.
  EXPECT_EQ(svg.err, "");
  EXPECT_EQ(run("xmllint --noout " + (dir / "org.svg").string()).status, 0);
  auto pdf = runCli({"data", "org", (dir / "plan.txt").string(), "-o", (dir / "org.pdf").string()});
  ASSERT_EQ(pdf.status, 0) << pdf.err;
  // The two bytes are the UTF-8 form of the first letter of the Arabic line. The warning does not
  // stop the command: status stays 0 and the PDF is still written.
  EXPECT_NE(pdf.err.find("cannot print \xD8\xA7"), std::string::npos) << pdf.err;
  EXPECT_EQ(run("qpdf --check " + (dir / "org.pdf").string()).status, 0);
  EXPECT_NE(run("pdftotext " + (dir / "org.pdf").string() + " -").output.find("Ventes"), std::string::npos);
  EXPECT_EQ(runCli({"data", "org", (dir / "plan.txt").string(), "-o", (dir / "org.png").string()}).status, 2);
}

}  // namespace
