/*
 * Checks the calculation note at two levels. Canonical text, fingerprint, text normalisation and
 * file name are compared with exact strings, without making a PDF. The PDF tests take the record
 * from sample(), alter it where needed and pass it to compose(), which writes the file and reads
 * it back through qpdf, pdfinfo and pdftotext, so those commands must be available. Their
 * assertions then search the extracted text and not the PDF's bytes.
 */
#include "orvane/paperwork/note.h"

#include <gtest/gtest.h>

#include <regex>

#include "../../../common/tests/test_corpus.h"
#include "orvane/common/civil_date.h"

namespace orvane::paperwork {
namespace {

using orvane::testing::run;
using orvane::testing::TempDir;
using orvane::testing::writeFile;

// Each call builds a new record, so a test may alter its copy freely. The PDF tests search for
// some of these exact words, in normalised form.
NoteRecord sample() {
  NoteRecord r;
  r.outil = "Tableau d'amortissement";
  r.objet = "Échéancier d'un emprunt de 200 000,00 € au taux nominal de 3,000 %.";
  r.hypotheses = {{"Capital emprunté", {"200 000,00", {}}, "€", true}, {"Taux annuel", {"3", {}}, "%", true},
                  {"Périodicité", {"Mensuelle", {}}, "", false}};
  r.etapes = {{"Taux périodique", "3 % ÷ 12", {"0,25", {}}, "%"}, {"Contrôle", "π × r ≤ 1", {"oui", {}}, ""}};
  r.resultatLibelle = "Paiement constant";
  r.resultatValeur = {"1 109,20", {}};
  r.resultatUnite = "€";
  return r;
}

TEST(NoteCanonical, WritesWhatJsonStringifyWrites) {
  NoteRecord r;
  r.outil = "T";
  r.objet = "O";
  r.resultatLibelle = "R";
  // With an empty text the number supplies what is written: 1.0 comes out as "1".
  r.resultatValeur = {"", 1.0};
  // node: JSON.stringify({outil:"T",objet:"O",h:[],e:[],r:["R","1",""],ref:""}), then SHA-256.
  EXPECT_EQ(canonicalNote(r), R"({"outil":"T","objet":"O","h":[],"e":[],"r":["R","1",""],"ref":""})");
  // A pinned value: any change to key order, spacing or number format in the canonical text
  // changes it.
  EXPECT_EQ(noteFingerprint(r), "70E1EE429A359239");
  // Numbers as JavaScript writes them, −0 as "0"; a lone surrogate (its three-byte form) escaped.
  r.hypotheses = {{"a\xED\xA0\x80" "b\x01\n\"\\", {"", 1e-7}, "", false}, {"z", {"", -0.0}, "", true}};
  // The label above is split before its b because b is a hex digit and would otherwise be read as
  // part of \x80.
  EXPECT_EQ(canonicalNote(r),
            R"({"outil":"T","objet":"O","h":[["a\ud800b\u0001\n\"\\","1e-7","",false],["z","0","",true]],"e":[],"r":["R","1",""],"ref":""})");
}

TEST(NoteCanonical, TheFingerprintCoversTheContentButNotTheCaveatAuthorOrDate) {
  NoteRecord r = sample();
  const std::string base = noteFingerprint(r);
  r.prudence = "Simulation.";
  r.etabliPar = "A. Martin";
  EXPECT_EQ(noteFingerprint(r), base);
  // The flag is the last member of each "h" entry, so flipping it alone changes the hashed text.
  r.hypotheses[0].saisie = false;
  EXPECT_NE(noteFingerprint(r), base);
  // Starts from a fresh sample because r already differs by its flag; here the reference is the
  // sole difference.
  NoteRecord other = sample();
  other.reference = "Convention actuarielle";
  EXPECT_NE(noteFingerprint(other), base);
}

TEST(NoteText, NormalisedForTheStandardFonts) {
  EXPECT_EQ(normalizeNoteText("π r² ≈ 3 ≤ 4 ≥ 2 ≠ 1 √2 1⁄2"), "pi r² ~ 3 <= 4 >= 2 != 1 racine de 2 1/2");
  // Narrow and thin spaces become no-break spaces, minus and en dash become hyphens, and the
  // zero-width space, soft hyphen and direction marks vanish.
  EXPECT_EQ(normalizeNoteText("1\u202f234\u2009€ \u2212 2\u20133 a\u200bb\u00ad\u2066c\u2069"), "1\u00a0234\u00a0€ - 2-3 abc");
  EXPECT_EQ(normalizeNoteText("12 × 3 ÷ 4"), "12 × 3 ÷ 4");
}

TEST(NoteFileName, SlugOfTheDecomposedName) {
  const int64_t day = daysFromCivil({2027, 1, 2});
  // The combining accent is dropped, not turned into a hyphen, so the word stays whole as "pret".
  EXPECT_EQ(noteFileName("Tableau d'amortissement d'un pre\u0301t", day), "note-de-calcul-tableau-d-amortissement-d-un-pret-20270102.pdf");
  // Nothing usable is left of this name, so the slug falls back to "note".
  EXPECT_EQ(noteFileName("  --  ", day), "note-de-calcul-note-20270102.pdf");
  // The slug is cut at 40 characters; prefix and date are not counted.
  EXPECT_EQ(noteFileName(std::string(60, 'a'), day), "note-de-calcul-" + std::string(40, 'a') + "-20270102.pdf");
}

struct Written {
  std::string text;
  int pages;
  ComposedNote note;
};

Written compose(const NoteRecord& r, std::string locale) {
  TempDir dir;
  const auto file = dir / "note.pdf";
  // Day, number and identifier are constants, so no result depends on the clock.
  NoteDocument doc{std::move(locale), daysFromCivil({2027, 1, 2}), 1798848000, "00112233445566778899aabbccddeeff"};
  ComposedNote note = composeNote(r, doc, "note");
  writeFile(file, note.pdf);
  // qpdf exits with a non-zero status for warnings as well as errors, so either fails the test.
  EXPECT_EQ(run("qpdf --check " + file.string()).status, 0);
  std::smatch count;
  // Kept in a named string because the matches in count point into it until stoi reads them.
  const auto info = run("pdfinfo " + file.string()).output;
  EXPECT_TRUE(std::regex_search(info, count, std::regex("Pages:\\s+(\\d+)"))) << info;
  return {run("pdftotext -enc UTF-8 " + file.string() + " -").output, std::stoi(count[1]), std::move(note)};
}

TEST(NotePdf, SectionsFrameAndFingerprint) {
  NoteRecord r = sample();
  const Written plain = compose(r, "fr");
  EXPECT_NE(plain.text.find("NOTE DE CALCUL"), std::string::npos);
  EXPECT_NE(plain.text.find("Établie le 02/01/2027"), std::string::npos);
  EXPECT_NE(plain.text.find("5. Portée de ce document"), std::string::npos) << "without a caveat the scope is section 5";
  EXPECT_NE(plain.text.find("Aucune norme ne régit ce calcul."), std::string::npos);
  EXPECT_NE(plain.text.find("pi × r <= 1"), std::string::npos);
  EXPECT_NE(plain.text.find("Empreinte : " + plain.note.fingerprint), std::string::npos);
  EXPECT_NE(plain.text.find("ne prouve pas"), std::string::npos);
  // The sample contains no question mark; adding one to it would break this check.
  EXPECT_EQ(plain.text.find('?'), std::string::npos);
  EXPECT_TRUE(plain.note.unprintable.empty());

  r.prudence = "Vérifiez l'offre de prêt.";
  const Written caveat = compose(r, "fr");
  EXPECT_NE(caveat.text.find("5. Réserve"), std::string::npos);
  EXPECT_NE(caveat.text.find("6. Portée de ce document"), std::string::npos);
  EXPECT_EQ(caveat.note.fingerprint, plain.note.fingerprint);
}

TEST(NotePdf, ArabicPagesGetTheEnglishFrameAndAWarningForTheContent) {
  NoteRecord r = sample();
  r.hypotheses[0].libelle = "رأس المال";
  const Written arabic = compose(r, "ar");
  EXPECT_NE(arabic.text.find("CALCULATION NOTE"), std::string::npos);
  EXPECT_NE(arabic.text.find("This calculation note is issued in English"), std::string::npos);
  EXPECT_NE(arabic.text.find("Issued on 2027-01-02"), std::string::npos);
  // Each lost character is listed once, in order of first appearance: the second alef and lam are
  // not repeated.
  EXPECT_EQ(arabic.note.unprintable, (std::vector<std::string>{"ر", "أ", "س", "ا", "ل", "م"}));
}

TEST(NotePdf, LongStepListsFlowOntoNumberedPages) {
  NoteRecord r = sample();
  for (int i = 0; i < 150; ++i) r.etapes.push_back({"Échéance " + std::to_string(i + 1), "intérêts + principal", {"1 109,20", {}}, "€"});
  const Written long_ = compose(r, "fr");
  // An assertion that stops the test, so the loop below runs only on a document that really spans
  // pages.
  ASSERT_GE(long_.pages, 3);
  for (int page = 1; page <= long_.pages; ++page)
    EXPECT_NE(long_.text.find("Page " + std::to_string(page) + " sur " + std::to_string(long_.pages)), std::string::npos) << page;
  size_t headers = 0;
  for (size_t at = long_.text.find("Calcul et résultat"); at != std::string::npos; at = long_.text.find("Calcul et résultat", at + 1)) ++headers;
  EXPECT_GE(headers, 2u) << "the step table's header is repeated on the next page";
}

}  // namespace
}  // namespace orvane::paperwork
