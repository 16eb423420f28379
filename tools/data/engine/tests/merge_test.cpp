/*
 * Checks a mail merge from the pieces up to the finished files. A template yields blocks and field
 * names, a CSV text yields headers and records, and links tie each field to a column index before
 * a record is filled in. The early tests call these steps one by one, while the later ones run the
 * whole merge and read the resulting PDF or zip back with the project's own readers. Two helpers
 * build the inputs; no state is shared between tests.
 */
#include "orvane/data/merge.h"

#include <gtest/gtest.h>

#include <string>

#include "orvane/common/engine_error.h"
#include "orvane/common/zip.h"
#include "orvane/pdf/doc.h"
#include "orvane/pdf/text.h"

namespace od = orvane::data;

namespace {

// Runs the merge steps for one record. The same field list goes to linkFields and mergeRecord,
// because links are matched to fields by position. A record number out of range throws instead of
// reading past the end.
std::vector<od::MergeBlock> merged(const std::string& tpl, const std::string& csv, size_t record = 0) {
  od::MergeTable table = od::readMergeText(csv);
  std::vector<std::string> fields = od::templateFields(tpl);
  return od::mergeRecord(od::templateBlocks(tpl), fields, od::linkFields(fields, table.headers), table.records.at(record));
}

TEST(MailMerge, ValuesNeverChangeTheStructureOfTheTemplate) {
  // A company name in capitals, a postal line in capitals, a value starting
  // with a dash: each stays in the paragraph the template gives it.
  auto blocks = merged("Relance\n{{Société}}\n{{Ville}}\n{{Note}}\nRAPPEL\n- {{Montant}}",
                       "Société;Ville;Note;Montant\nACME SARL;75001 PARIS;- à régler;\"1 250,00\nTTC\"");
  // Must stop on a mismatch: the loop below indexes the six expected entries by block number.
  ASSERT_EQ(blocks.size(), 6u);
  const std::pair<od::BlockKind, const char*> expected[] = {
      {od::BlockKind::title, "Relance"}, {od::BlockKind::para, "ACME SARL"},   {od::BlockKind::para, "75001 PARIS"},
      {od::BlockKind::para, "- à régler"}, {od::BlockKind::head, "RAPPEL"}, {od::BlockKind::bullet, "1 250,00\nTTC"},
  };
  for (size_t i = 0; i < blocks.size(); ++i) {
    EXPECT_EQ(blocks[i].kind, expected[i].first) << i;
    EXPECT_EQ(blocks[i].text, expected[i].second) << i;
  }
  // A heading with a field stays a heading whatever the value's case.
  auto head = merged("T\nFACTURE {{Numero}}", "Numero\nf-12");
  // The block kind is settled on the template line, where FACTURE is in capitals, before the
  // lower-case value f-12 goes in.
  EXPECT_EQ(head[1].kind, od::BlockKind::head);
  EXPECT_EQ(head[1].text, "FACTURE f-12");
}

TEST(MailMerge, FieldsLinkToColumnsIgnoringCaseAccentsAndSpaces) {
  std::vector<std::string> fields = od::templateFields("{{ société }} {{Nom}} {{nom}} {{Ville}} {{Nom}} {{a{{b}}");
  // Names are trimmed and listed once each in order of first appearance, but compared exactly, so
  // Nom and nom both stay. In {{a{{b}} only the innermost opening counts.
  EXPECT_EQ(fields, (std::vector<std::string>{"société", "Nom", "nom", "Ville", "b"}));
  std::vector<int> links = od::linkFields(fields, {"Nom", "SOCIÉTÉ", " Ñandú ", "b"});
  // One column index per field, with -1 for a field that has no column. Two fields may share a
  // column, as Nom and nom do here.
  EXPECT_EQ(links, (std::vector<int>{1, 0, 0, -1, 3}));
  // Accents are removed and case is lowered, but the ligature œ is not split into two letters.
  EXPECT_EQ(od::foldName(" Ñandú Œuvre "), "nandu œuvre");
}

TEST(MailMerge, TablesAreReadWholeAndBlankRowsSkipped) {
  // The empty second header gets a name from its position, and the blank row right after the
  // header counts neither as a record nor as left out.
  std::string csv = "Nom,,Montant\n\n";
  for (int i = 0; i < 30000; ++i) csv += "Client " + std::to_string(i) + ",x\n";
  od::MergeTable t = od::readMergeText(csv);
  EXPECT_EQ(t.headers, (std::vector<std::string>{"Nom", "Colonne 2", "Montant"}));
  ASSERT_EQ(t.records.size(), od::kMergeMaxRecords);
  EXPECT_EQ(t.rowsLeftOut, 30000 - od::kMergeMaxRecords);  // counted, never silently dropped
  // Numbering starts at 0, so Client 19999 as the last record means 20000 were kept and 10000 left
  // out.
  EXPECT_EQ(t.records.back()[0], "Client 19999");           // whole rows only
  // The rows have two cells under three headers; the missing one is filled with an empty text.
  EXPECT_EQ(t.records[0][2], "");
}

// Names differing only in case would overwrite each other on a file system that ignores case. A
// suffixed name can itself be taken: the third value Dupont-2 collides with the name given to the
// second record and becomes Dupont-2-2. A blank value falls back to document and its position.
TEST(MailMerge, ArchiveNamesAreUniqueIgnoringCase) {
  struct Case {
    std::vector<std::string> values;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {{"Dupont", "Dupont", "Dupont-2"}, {"Dupont", "Dupont-2", "Dupont-2-2"}},
      {{"Dupont", "DUPONT", "dupont"}, {"Dupont", "DUPONT-2", "dupont-3"}},
      {{"Émile", "ÉMILE"}, {"Émile", "ÉMILE-2"}},
      {{"a/b:c", "  ", "x  y\tz", "?"}, {"a_b_c", "document-2", "x-y-z", "_"}},
      {{std::string(70, 'n')}, {std::string(60, 'n')}},
  };
  for (const Case& c : cases) {
    od::MergeTable t;
    t.headers = {"Nom"};
    for (const std::string& v : c.values) t.records.push_back({v});
    EXPECT_EQ(od::archiveNames(t, 0), c.names);
  }
}

TEST(MailMerge, EveryRecordIsCheckedForUnprintableCharacters) {
  od::MergeTable t = od::readMergeText("Nom;Montant\nDupont;1\u202F250 €\nMartin;3\nعلي;4\nLi;\u4E2D\n");
  std::vector<std::string> fields = od::templateFields("Objet\n{{Nom}} {{Montant}}");
  od::Unprintable u = od::findUnprintable("Objet\n{{Nom}} {{Montant}}", t, od::linkFields(fields, t.headers));
  // Record indexes start at 0, so 2 and 3 are the rows with the Arabic and the Chinese text.
  EXPECT_EQ(u.records, (std::vector<size_t>{2, 3}));  // the narrow space prints as a no-break space
  EXPECT_FALSE(u.inTemplate);
  // Characters are listed in the order they are met, the first Arabic letter ahead of the Chinese
  // one.
  EXPECT_EQ(u.chars.front(), "\u0639");
  EXPECT_EQ(u.chars.back(), "\u4E2D");
  od::Unprintable inTemplate = od::findUnprintable("Salut \u2192 {{Nom}}", t, {0});
  EXPECT_TRUE(inTemplate.inTemplate);
  EXPECT_EQ(od::printableSpaces("1\u202F250\u2009€"), "1\u00A0250\u00A0€");
}

// Sets the time and identifier to constants instead of taking them from the clock or a random
// source. Both dates are the same instant, so change them together.
od::MergeRequest request(const std::string& tpl, const std::string& csv, od::MergeRequest::Output output) {
  od::MergeRequest r;
  r.tpl = tpl;
  r.table = od::readMergeText(csv);
  r.output = output;
  r.now = 1767225600;
  r.created = "2026-01-01T00:00:00Z";
  r.id = std::string(32, 'a');
  return r;
}

TEST(MailMerge, RefusesUnlinkedFieldsAndEmptyTables) {
  try {
    od::runMerge(request("T {{Ville}} {{Nom}} {{Pays}}", "Nom\nA", od::MergeRequest::Output::pdf1));
    FAIL();
  } catch (const orvane::EngineError& e) {
    EXPECT_EQ(e.code(), "mergeFieldsUnlinked");
    // The message lists the unlinked fields in template order; Nom has a column and is not among
    // them.
    EXPECT_NE(std::string(e.what()).find("Ville, Pays"), std::string::npos);
  }
  // The only row is blank and gets skipped, which leaves no record to merge.
  EXPECT_THROW(od::runMerge(request("T {{Nom}}", "Nom\n\n", od::MergeRequest::Output::pdf1)), orvane::EngineError);
}

TEST(MailMerge, AParagraphLongerThanAPageContinuesOnTheNext) {
  std::string longText;
  for (int i = 0; i < 700; ++i) longText += "mot" + std::to_string(i) + " ";
  longText += "FIN";
  od::MergeResult r = od::runMerge(request("Titre\nCourt {{Nom}}.\n" + longText, "Nom\nA\nB", od::MergeRequest::Output::pdf1));
  EXPECT_EQ(r.documents, 2u);
  // Two letters of at least two pages each. This also guarantees that index 1 below exists and
  // belongs to the first letter.
  ASSERT_GE(r.pages, 4u);
  auto doc = orvane::pdf::PdfDoc::load(r.bytes);
  ASSERT_EQ(doc->pages().size(), r.pages);
  // The last word of the first letter is printed on its second page, not lost below the first.
  std::string second = orvane::pdf::extractPageText(*doc, doc->pages()[1]);
  EXPECT_NE(second.find("FIN"), std::string::npos);
  // A paragraph that fits on a page is not split: it moves to the next page whole.
  std::string threeLines;
  for (int i = 0; i < 40; ++i) threeLines += "court qui tient ";
  // The 95 line breaks push the paragraph down to where it no longer fits on the first page.
  od::MergeResult kept = od::runMerge(request("Titre\n" + std::string(95, '\n') + threeLines,
                                              "Nom\nA", od::MergeRequest::Output::pdf1));
  auto keptDoc = orvane::pdf::PdfDoc::load(kept.bytes);
  ASSERT_EQ(kept.pages, 2u);
  EXPECT_NE(orvane::pdf::extractPageText(*keptDoc, keptDoc->pages()[1]).find("court qui tient"), std::string::npos);
}

TEST(MailMerge, ArchivesHoldOneFilePerRecord) {
  for (auto output : {od::MergeRequest::Output::pdfzip, od::MergeRequest::Output::docxzip}) {
    // The last row has no name but is not blank, since X holds 3, so it still gets a file, named
    // by its position. The two Dupont rows must not share an entry name.
    od::MergeResult r = od::runMerge(request("Titre\n{{Nom}} {{X}}", "Nom;X\nDupont;1\nDupont;2\n;3\n", output));
    std::vector<orvane::ZipFile> entries = orvane::readZip(r.bytes);
    std::string ext = output == od::MergeRequest::Output::pdfzip ? ".pdf" : ".docx";
    // Entries are expected in record order, which is what the indexed checks below rely on.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, "Dupont" + ext);
    EXPECT_EQ(entries[1].name, "Dupont-2" + ext);
    EXPECT_EQ(entries[2].name, "document-3" + ext);
  }
}

}  // namespace
