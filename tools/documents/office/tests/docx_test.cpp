/*
 * Exercises the .docx reader and writer and the .pptx writer on packages built in memory. The
 * reading tests assemble small XML fragments, zip them with the parts a case needs, and compare
 * block types, text and the record of features the editor does not keep. The writing tests look
 * for single attributes in the produced XML and then read the bytes back, so they depend on the
 * readers as well. Expected messages are in French and compared word for word.
 */
#include <gtest/gtest.h>

#include "orvane/common/engine_error.h"
#include "orvane/office/office.h"
#include "test_util.h"

using namespace orvane::office;
using office_test::partOf;
using office_test::zipOf;

namespace {

// Declares the w prefix alone, although some fragments below also use mc, wps, v, c, m and r. The
// reader has to accept prefixes that were not declared.
std::string body(const std::string& inner) {
  return R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>)" + inner +
         "</w:body></w:document>";
}

// Both arguments go in as raw XML without escaping, so props can hold any paragraph properties and
// text must not contain a bare < or &.
std::string para(const std::string& props, const std::string& text) {
  return "<w:p><w:pPr>" + props + "</w:pPr><w:r><w:t>" + text + "</w:t></w:r></w:p>";
}

// Styles as other suites write them: German and Spanish identifiers, a
// custom name, an outline level only, a list style.
const std::string kStyles =
    R"(<w:styles xmlns:w="w"><w:style w:styleId="berschrift1"><w:name w:val="heading 1"/></w:style>)"
    R"(<w:style w:styleId="Ttulo2"><w:name w:val="Título 2"/></w:style>)"
    R"(<w:style w:styleId="Cabecalho3"><w:name w:val="Mein Kapitel"/><w:pPr><w:outlineLvl w:val="2"/></w:pPr></w:style>)"
    R"(<w:style w:styleId="Titel"><w:name w:val="Titel"/></w:style>)"
    R"(<w:style w:styleId="Aufzaehlung"><w:name w:val="Aufzählung"/><w:pPr><w:numPr><w:numId w:val="5"/></w:numPr></w:pPr></w:style></w:styles>)";

// numId 5 is a bullet list, 7 a numbered one (neither is "2").
const std::string kNumbering =
    R"(<w:numbering xmlns:w="w"><w:abstractNum w:abstractNumId="0"><w:lvl w:ilvl="0"><w:numFmt w:val="bullet"/></w:lvl></w:abstractNum>)"
    R"(<w:abstractNum w:abstractNumId="1"><w:lvl w:ilvl="0"><w:numFmt w:val="decimal"/></w:lvl><w:lvl w:ilvl="1"><w:numFmt w:val="bullet"/></w:lvl></w:abstractNum>)"
    R"(<w:num w:numId="5"><w:abstractNumId w:val="0"/></w:num><w:num w:numId="7"><w:abstractNumId w:val="1"/></w:num></w:numbering>)";

// Zips the document part behind the extra ones. A test that passes no extra parts also covers
// reading without styles or numbering.
Document read(const std::string& document, std::vector<std::pair<std::string, std::string>> extra = {}) {
  extra.push_back({"word/document.xml", document});
  return readDocx(zipOf(extra));
}

// Reduces a document to its block types, so that a whole structure can be compared in one line.
std::vector<std::string> types(const Document& d) {
  std::vector<std::string> out;
  for (const Block& b : d.blocks) out.push_back(b.type);
  return out;
}

}  // namespace

TEST(ReadDocx, HeadingsAndListsFromOtherSuites) {
  Document d = read(body(para(R"(<w:pStyle w:val="berschrift1"/>)", "Eins") + para(R"(<w:pStyle w:val="Ttulo2"/>)", "Dos") +
                         para(R"(<w:pStyle w:val="Cabecalho3"/>)", "Três") + para(R"(<w:pStyle w:val="Titel"/>)", "T") +
                         para(R"(<w:pStyle w:val="Aufzaehlung"/>)", "Punkt") +
                         para(R"(<w:numPr><w:ilvl w:val="0"/><w:numId w:val="7"/></w:numPr>)", "first") +
                         para(R"(<w:numPr><w:ilvl w:val="1"/><w:numId w:val="7"/></w:numPr>)", "sub") +
                         para(R"(<w:outlineLvl w:val="1"/>)", "By level") + para(R"(<w:pStyle w:val="Heading7"/>)", "deep") +
                         para("", "plain")),
                    {{"word/styles.xml", kStyles}, {"word/numbering.xml", kNumbering}});
  // The first two headings are known by style name, the third by outline level 2, which counts
  // from zero and so means h3. "Titel" reads as h1. The list style leads to numId 5, a bullet
  // list, while numId 7 is numbered at level 0 and bulleted at level 1. Heading7 is not in the
  // styles part and lands on h3, the deepest heading expected here.
  EXPECT_EQ(types(d), (std::vector<std::string>{"h1", "h2", "h3", "h1", "li", "ol", "li", "h2", "h3", "p"}));
  EXPECT_FALSE(d.absent.any());
  EXPECT_EQ(phraseNonLu(d.absent), std::nullopt);
}

// With no numbering part to consult, number 2 is taken as a numbered list and 1 as bullets. Number
// 0 means no list, so the paragraph stays plain.
TEST(ReadDocx, ListsWithoutNumberingPartFollowTheListNumber) {
  Document d = read(body(para(R"(<w:numPr><w:numId w:val="2"/></w:numPr>)", "n") + para(R"(<w:numPr><w:numId w:val="1"/></w:numPr>)", "b") +
                         para(R"(<w:numPr><w:numId w:val="0"/></w:numPr>)", "none")));
  EXPECT_EQ(types(d), (std::vector<std::string>{"ol", "li", "p"}));
}

TEST(ReadDocx, RevisionsRunsTablesAndText) {
  Document d = read(body(
      R"(<w:p><w:r><w:rPr><w:b/><w:i w:val="0"/><w:u w:val="single"/></w:rPr><w:t>Keep</w:t></w:r><w:del><w:r><w:delText>gone</w:delText></w:r></w:del>)"
      R"(<w:ins><w:r><w:t xml:space="preserve"> new</w:t><w:tab/><w:t>x</w:t><w:br/></w:r></w:ins><w:r><w:instrText>PAGE</w:instrText></w:r><w:r><w:t></w:t></w:r></w:p>)"
      R"(<w:tbl><w:tr><w:tc><w:p><w:r><w:t>a</w:t></w:r></w:p><w:p><w:r><w:t>b</w:t></w:r></w:p></w:tc><w:tc><w:tbl><w:tr><w:tc><w:p><w:r><w:t>in</w:t></w:r></w:p></w:tc></w:tr></w:tbl></w:tc></w:tr>)"
      R"(<w:tr><w:tc><w:p/></w:tc><w:tc><w:p><w:r><w:t>z</w:t></w:r></w:p></w:tc></w:tr></w:tbl>)"));
  ASSERT_EQ(d.blocks.size(), 2u);
  // Two runs are left of the five in the paragraph: the deleted text, the field instruction and
  // the empty run yield none.
  ASSERT_EQ(d.blocks[0].runs.size(), 2u);
  EXPECT_TRUE(d.blocks[0].runs[0].b);
  // An i element with val="0" switches italics off, so its mere presence must not count.
  EXPECT_FALSE(d.blocks[0].runs[0].i);
  EXPECT_TRUE(d.blocks[0].runs[0].u);
  EXPECT_EQ(d.blocks[0].runs[1].text, " new\tx\n");
  // Paragraphs in a cell are joined by a line break, and the nested table is reduced to its text
  // in the outer cell.
  EXPECT_EQ(d.blocks[1].rows, (std::vector<std::vector<std::string>>{{"a\nb", "in"}, {"", "z"}}));
  // Blocks are parted by an empty line, rows by a line break and cells by a tab. The last row
  // starts with an empty cell, hence the tab straight after the break.
  EXPECT_EQ(d.text, "Keep new\tx\n\na\nb\tin\n\tz");
  // One deletion and one insertion; the inserted text is kept and still counts as a pending
  // revision.
  EXPECT_EQ(d.absent.revisions, 2);
  EXPECT_EQ(*phraseNonLu(d.absent),
            "Ce document contient 2 révisions en attente. Cet éditeur reprend le texte et sa structure : ce qui "
            "précède ne sera pas dans le fichier que vous téléchargerez. Gardez l'original.");
}

TEST(ReadDocx, MissingFeaturesIncludeWhatARewriteLoses) {
  std::string drawing =
      R"(<w:p><w:r><mc:AlternateContent><mc:Choice><w:drawing><wps:wsp><wps:txbx><w:txbxContent><w:p><w:r><w:t>boxed</w:t></w:r></w:p></w:txbxContent></wps:txbx></wps:wsp></w:drawing></mc:Choice>)"
      R"(<mc:Fallback><w:pict><v:textbox><w:txbxContent><w:p><w:r><w:t>boxed</w:t></w:r></w:p></w:txbxContent></v:textbox></w:pict></mc:Fallback></mc:AlternateContent><w:t>after</w:t></w:r></w:p>)";
  std::string rest =
      R"(<w:p><w:r><w:drawing><c:chart r:id="rId9"/></w:drawing></w:r><m:oMathPara><m:oMath><m:r><m:t>x</m:t></m:r></m:oMath></m:oMathPara><w:r><w:object/></w:r></w:p>)"
      R"(<w:p><w:pPr><w:sectPr/></w:pPr><w:commentRangeStart w:id="0"/><w:hyperlink><w:r><w:t>link</w:t></w:r></w:hyperlink><w:r><w:footnoteReference w:id="1"/></w:r></w:p><w:sdt/><w:ins/><w:sectPr/>)";
  Document d = read(body(drawing + rest), {{"word/media/image1.png", "x"},
                                           {"word/media/image2.png", "x"},
                                           {"word/charts/chart1.xml", "<c/>"},
                                           {"word/diagrams/data1.xml", "<d/>"},
                                           {"word/footnotes.xml", "<f/>"},
                                           {"word/endnotes.xml", "<f/>"},
                                           {"word/header1.xml", "<h/>"}});
  // The text box content appears in both the Choice and the Fallback branch and must show up from
  // neither. The equation's x is left out as well, and the paragraph without text adds no gap.
  EXPECT_EQ(d.text, "after\n\nlink");
  // Some of these features come from elements in the body and others from parts in the package:
  // the two media files make "2 images", while the self-closed ins is the single revision. Two
  // sectPr elements, one in a paragraph and one at the end, make several sections.
  EXPECT_EQ(*phraseNonLu(d.absent),
            "Ce document contient une révision en attente, des commentaires, des notes de bas de page, des en-têtes, "
            "2 images, des liens, des champs de formulaire, un graphique, des objets incorporés, des diagrammes, des "
            "zones de texte ou des formes, des équations, plusieurs sections de mise en page. Cet éditeur reprend le "
            "texte et sa structure : ce qui précède ne sera pas dans le fichier que vous téléchargerez. Gardez "
            "l'original.");
}

TEST(ReadDocx, NotADocument) {
  try {
    readDocx(zipOf({{"xl/workbook.xml", "<w/>"}}));
    // Reached when readDocx does not throw; without it the test would pass on a silent success.
    FAIL() << "no error";
  } catch (const orvane::EngineError& e) {
    EXPECT_EQ(e.code(), "notDocument");
    EXPECT_STREQ(e.what(), "Ce fichier n'est pas un document .docx (partie word/document.xml absente).");
  }
}

TEST(WriteDocx, RoundTripsBlocks) {
  WriteDoc doc;
  doc.title = "Rapport";
  doc.created = "2026-01-02T03:04:05Z";
  // Builds a block with a single run, which is why the lines below can set formatting on runs[0].
  auto block = [](std::string type, std::string text) {
    Block b;
    b.type = std::move(type);
    orvane::office::Run r;
    r.text = std::move(text);
    b.runs.push_back(r);
    return b;
  };
  // The block at index 6 is the one given formatting next. Its text holds a line break and the
  // characters XML must escape, and the default-built block after it checks that an empty one is
  // written too.
  doc.blocks = {block("title", "Titre"), block("h1", "Un"), block("h2", "Deux"), block("h3", "Trois"),
                block("li", "puce"), block("ol", "numéro"), block("p", "ligne 1\nligne 2 <&>"), Block{}};
  doc.blocks[6].runs[0].b = true;
  doc.blocks[6].runs[0].color = "#16A07D";
  doc.blocks[6].runs[0].size = 10.5;
  doc.blocks[6].align = "justify";
  Block table;
  table.type = "table";
  table.header = true;
  // The second row is one cell short on purpose, to see it filled up on the way back.
  table.rows = {{"Nom", "Total"}, {"a"}};
  doc.blocks.push_back(table);
  Block pb;
  pb.type = "pagebreak";
  doc.blocks.push_back(pb);
  auto bytes = writeDocx(doc);
  std::string xml = partOf(bytes, "word/document.xml");
  // Word's name for justified text is "both", so the value is translated when written and again
  // when read.
  EXPECT_NE(xml.find(R"(<w:jc w:val="both"/>)"), std::string::npos);
  // w:sz counts half points: 10.5 points are written as 21.
  EXPECT_NE(xml.find(R"(<w:sz w:val="21"/>)"), std::string::npos);
  EXPECT_NE(xml.find(R"(<w:gridCol w:w="4680"/>)"), std::string::npos);
  Document back = readDocx(bytes);
  // Not every type survives the trip: the title comes back as h1, and both the empty block and the
  // page break come back as p.
  EXPECT_EQ(types(back), (std::vector<std::string>{"h1", "h1", "h2", "h3", "li", "ol", "p", "p", "table", "p"}));
  EXPECT_EQ(back.blocks[6].runs[0].text, "ligne 1\nligne 2 <&>");
  EXPECT_TRUE(back.blocks[6].runs[0].b);
  EXPECT_EQ(back.blocks[6].align, "justify");
  EXPECT_EQ(back.blocks[8].rows, (std::vector<std::vector<std::string>>{{"Nom", "Total"}, {"a", ""}}));
  EXPECT_FALSE(back.absent.any());
}

TEST(WritePptx, SlidesAndTheirText) {
  Deck deck;
  deck.title = "Deck";
  deck.created = "2026-01-02T03:04:05Z";
  Slide cover;
  cover.cover = true, cover.title = "Bienvenue", cover.subtitle = "sous-titre";
  Slide seven;
  seven.title = "Sept";
  for (int k = 1; k <= 7; ++k) seven.bullets.push_back("point " + std::to_string(k));
  // A bullet of blanks alone; the count of 9 further down shows that it is not written.
  seven.bullets.push_back("  ");
  Slide six;
  six.bullets = {"a", "b", "c", "d", "e", "f"};
  deck.slides = {cover, seven, six};
  auto bytes = writePptx(deck);
  // Seven bullets bring the text size down to 1500, while the six on the next slide keep 1800. The
  // size is in hundredths of a point, so that is 15 and 18 points.
  EXPECT_NE(partOf(bytes, "ppt/slides/slide2.xml").find(R"(sz="1500")"), std::string::npos);
  EXPECT_EQ(partOf(bytes, "ppt/slides/slide2.xml").find(R"(sz="1800")"), std::string::npos);
  EXPECT_NE(partOf(bytes, "ppt/slides/slide3.xml").find(R"(sz="1800")"), std::string::npos);
  auto text = readPptxText(bytes);
  ASSERT_EQ(text.size(), 3u);
  // The cover has just its title and subtitle, with no slide number after them.
  EXPECT_EQ(text[0], (std::vector<std::string>{"Bienvenue", "sous-titre"}));
  EXPECT_EQ(text[1].size(), 9u);  // title, seven bullets, the number
  EXPECT_EQ(text[1].back(), "2");
  // A slide without a title gets one made from its position in the deck.
  EXPECT_EQ(text[2][0], "Diapositive 3");
}
