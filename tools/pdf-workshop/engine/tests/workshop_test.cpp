// The workshop engine on hand-made files and LibreOffice's forms: the plan's
// rotations, the treatments' arithmetic and placement, split groups,
// whole-page redaction, form filling by each widget's own on-state,
// metadata with its XMP copy, image extraction by object, and the JPEG
// pictures compression may re-encode; files of rendered pages and the OCR
// text layer laid over kept pages.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "orvane/pdf/text.h"
#include "orvane/pdfworkshop/raster.h"
#include "orvane/pdfworkshop/workshop.h"

using namespace orvane::pdfworkshop;
using orvane::EngineError;
namespace pdf = orvane::pdf;

namespace {

// The id passed to the builds in these tests; being fixed, it adds no variation from run to run.
const std::string kId = "00112233445566778899aabbccddeeff";

// A file from numbered object bodies, with a classic table.
std::string writeFile(const std::map<int, std::string>& objects, const std::string& trailerExtra = "") {
  // Builds the file in one pass, noting where each object starts, since the table at the end needs
  // byte offsets. Object 1 must be the catalogue because the trailer names it as /Root, and the
  // map must not be empty because the highest number sets the table's size.
  std::string out = "%PDF-1.7\n";
  std::map<int, size_t> offsets;
  for (const auto& [n, body] : objects) {
    offsets[n] = out.size();
    out += std::to_string(n) + " 0 obj\n" + body + "\nendobj\n";
  }
  size_t xref = out.size();
  int size = objects.rbegin()->first + 1;
  out += "xref\n0 " + std::to_string(size) + "\n0000000000 65535 f \n";
  // Gaps in the numbering get free entries, so tests may skip numbers. Each row has to be exactly
  // 20 bytes, as readers find entry n by multiplying; the space before the line feed makes up that
  // length.
  for (int n = 1; n < size; ++n) {
    char row[32];
    if (offsets.count(n)) std::snprintf(row, sizeof row, "%010zu 00000 n \n", offsets[n]);
    else std::snprintf(row, sizeof row, "0000000000 65535 f \n");
    out += row;
  }
  out += "trailer\n<< /Size " + std::to_string(size) + " /Root 1 0 R " + trailerExtra + ">>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return out;
}

// Length counts the data alone, not the line feed before endstream. The caller's dictionary text
// must therefore not hold a Length of its own.
std::string stream(const std::string& dict, const std::string& data) {
  return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// `count` pages of 595 × 842 showing "Page N", each with `pageExtra` in its dictionary.
std::map<int, std::string> pagesFile(int count, const std::string& pageExtra = "") {
  // Page i is object 10 + 2i and its content is 11 + 2i, numbers the tests rely on when they
  // replace an object. Objects 4 to 9 stay free for additions such as outlines or metadata. The
  // MediaBox sits on the page tree's root, so the pages inherit it.
  std::map<int, std::string> o;
  std::string kids;
  for (int i = 0; i < count; ++i) kids += std::to_string(10 + 2 * i) + " 0 R ";
  o[1] = "<< /Type /Catalog /Pages 2 0 R >>";
  o[2] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(count) + " /MediaBox [0 0 595 842] >>";
  o[3] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
  for (int i = 0; i < count; ++i) {
    o[10 + 2 * i] = "<< /Type /Page /Parent 2 0 R /Contents " + std::to_string(11 + 2 * i) +
                    " 0 R /Resources << /Font << /F1 3 0 R >> >> " + pageExtra + ">>";
    o[11 + 2 * i] = stream("", "BT /F1 12 Tf 72 700 Td (Page " + std::to_string(i + 1) + ") Tj ET");
  }
  return o;
}

std::unique_ptr<PdfDoc> load(const std::string& s) { return PdfDoc::load(Bytes(s.begin(), s.end())); }
std::unique_ptr<PdfDoc> load(const Bytes& b) { return PdfDoc::load(b); }

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Takes all pages in their own order, each as document index 0, page index and no added rotation.
// The plan holds a plain pointer, so the document must outlive it.
Plan planOver(PdfDoc& doc) {
  Plan p{{&doc}, {}};
  for (size_t i = 0; i < doc.pages().size(); ++i) p.pages.push_back({0, i, 0});
  return p;
}

// An empty result means that no EngineError came. Exceptions of other types pass through and fail
// the test.
std::string codeOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const EngineError& e) {
    return e.code();
  }
  return "";
}

// The content of the overlay added last to a page of an output file.
std::string lastContent(PdfDoc& out, size_t page) {
  pdf::Value contents = out.resolve(out.pages()[page].dict->get("Contents"));
  // An overlay turns Contents into an array and the newest stream stands at its end. A page with a
  // single stream gives that stream.
  pdf::Value last = contents.isArray() ? out.resolve(contents.array()->back()) : contents;
  return std::string(reinterpret_cast<const char*>(last.stream()->data().data()), last.stream()->length);
}

}  // namespace

TEST(WorkshopPlan, AddedRotationAddsToThePagesOwnOrInherited) {
  auto o = pagesFile(3);
  // The whole page tree node is replaced to add a rotation for all three pages, so its Kids must
  // list the same page objects again. Page 1 then overrides it with 270 of its own, while pages 2
  // and 3 inherit 90.
  o[2] = "<< /Type /Pages /Kids [10 0 R 12 0 R 14 0 R] /Count 3 /MediaBox [0 0 595 842] /Rotate 90 >>";
  o[10] = "<< /Type /Page /Parent 2 0 R /Contents 11 0 R /Rotate 270 /Resources << /Font << /F1 3 0 R >> >> >>";
  auto doc = load(writeFile(o));
  Plan plan = planOver(*doc);
  plan.pages[0].rot = 180;  // own 270 + 180 → 90
  plan.pages[1].rot = 90;   // inherited 90 + 90 → 180
  Finished f = buildPlan(plan, json::object(), "t", "2027-01-02", kId);
  auto out = load(f.bytes);
  EXPECT_EQ(out->pageSize(out->pages()[0]).rot, 90);
  EXPECT_EQ(out->pageSize(out->pages()[1]).rot, 180);
  // No rotation was added here, yet the inherited 90 has to survive the move into a new page tree.
  EXPECT_EQ(out->pageSize(out->pages()[2]).rot, 90);
  // Worked out from the plan without a build: 595 by 842 turned by an inherited and an added 90
  // would be upright again, but page 1 ends at 90 and so is 842 wide.
  EXPECT_EQ(outputSize(plan, 0).w, 842);  // seen in landscape
  EXPECT_EQ(codeOf([&] { buildPlan(Plan{{doc.get()}, {}}, json::object(), "t", "", kId); }), "atelierPlanEmpty");
  // Compression is not one of the treatments buildPlan runs, so asking for it is an error rather
  // than being passed over.
  EXPECT_EQ(codeOf([&] { buildPlan(plan, {{"compression", {{"quality", 60}}}}, "t", "", kId); }),
            "atelierCompressionSeparate");
}

TEST(WorkshopTreatments, PageNumbersFromTheStartPageWithTheirTotal) {
  auto doc = load(writeFile(pagesFile(10)));
  Plan plan = planOver(*doc);
  json t = {{"numerotation", {{"startPage", 3}, {"firstNumber", 1}, {"format", "nsn"}}}};
  auto out = load(buildPlan(plan, t, "t", "", kId).bytes);
  // Before the start page nothing is drawn, so the page's text is only its own.
  EXPECT_EQ(pdf::extractPageText(*out, out->pages()[0]), "Page 1");
  // Output page 3 is the first one numbered, and the total is (10 - 3 + 1) + 1 - 1 = 8 instead of
  // the file's 10 pages.
  EXPECT_EQ(pdf::extractPageText(*out, out->pages()[2]), "Page 3\n1 / 8");
  EXPECT_EQ(pdf::extractPageText(*out, out->pages()[9]), "Page 10\n8 / 8");
  // bx: odd output positions bottom right, even ones bottom left.
  t = {{"numerotation", {{"position", "bx"}, {"format", "pnsn"}, {"pageLabel", "Seite"}, {"ofLabel", "von"}}}};
  out = load(buildPlan(plan, t, "t", "", kId).bytes);
  EXPECT_EQ(pdf::extractPageText(*out, out->pages()[1]), "Page 2\nSeite 2 von 10");
  // The same string and default size as the drawing uses, so the expected start can be computed:
  // right-aligned text begins at the page width less margin and text width.
  const double w = pdf::textWidth("Seite 1 von 10", 10);
  std::string right = lastContent(*out, 0), left = lastContent(*out, 1);
  char expect[64];
  std::snprintf(expect, sizeof expect, "1 0 0 1 %.2f 28.00 Tm", 595 - 28 - w);
  EXPECT_NE(right.find(expect), std::string::npos) << right;
  // Left-aligned text starts at the margin itself, whatever its width; both 28s are the default
  // margin.
  EXPECT_NE(left.find("1 0 0 1 28.00 28.00 Tm"), std::string::npos) << left;
}

TEST(WorkshopTreatments, WatermarkSizeAndItsPages) {
  auto doc = load(writeFile(pagesFile(3)));
  Plan plan = planOver(*doc);
  // Reads the font size back from the drawn content. The 6 is the length of "/Forv ", and the size
  // runs from there to " Tf".
  auto sizeOn = [&](const std::string& text) {
    auto out = load(buildPlan(plan, {{"filigrane", {{"text", text}}}}, "t", "", kId).bytes);
    std::string c = lastContent(*out, 0);
    size_t at = c.find("/Forv ");
    return c.substr(at + 6, c.find(" Tf", at) - at - 6);
  };
  EXPECT_EQ(sizeOn("I"), "160.00");                   // a very short text: capped
  // In Helvetica Bold 300 W's are about 283 times the size wide, so fitting them to 476 points
  // would give about 1.7; the clamp raises that to 12.
  EXPECT_EQ(sizeOn(std::string(300, 'W')), "12.00");  // a very long one: never below 12
  // A tiled watermark on a page of any size stays bounded.
  auto huge = pagesFile(1);
  // At the automatic size of 160 the tiles step by 640 and 512 points, which without a cap would
  // mean well over 200 million copies on this page.
  huge[2] = "<< /Type /Pages /Kids [10 0 R] /Count 1 /MediaBox [0 0 9000000 9000000] >>";
  auto big = load(writeFile(huge));
  auto tiled = load(buildPlan(planOver(*big), {{"filigrane", {{"text", "X"}, {"layout", "mosaique"}}}}, "t", "", kId).bytes);
  std::string tiles = lastContent(*tiled, 0);
  size_t copies = 0;
  // Each copy writes one Tj. The page's own text lies in another stream, so it does not add to the
  // count.
  for (size_t at = tiles.find(" Tj"); at != std::string::npos; at = tiles.find(" Tj", at + 1)) ++copies;
  EXPECT_EQ(copies, kMaxWatermarkCopies);
  // Named pages: only those; a list that lost all its pages is refused, never read as "all".
  auto out = load(buildPlan(plan, {{"filigrane", {{"text", "X"}, {"pages", {2}}}}}, "t", "", kId).bytes);
  EXPECT_EQ(pdf::extractPageText(*out, out->pages()[0]), "Page 1");
  EXPECT_EQ(pdf::extractPageText(*out, out->pages()[2]), "Page 3\nX");
  // The named flag tells an emptied list from one that was never given. Without that difference a
  // watermark meant for a few pages would land on all of them.
  json gone = {{"filigrane", {{"text", "X"}, {"pages", json::array()}, {"named", true}}}};
  EXPECT_EQ(codeOf([&] { buildPlan(plan, gone, "t", "", kId); }), "atelierWatermarkPagesGone");
  // A blank name is trimmed to nothing and counts as missing.
  json signature = {{"signature", {{"name", " "}}}};
  EXPECT_EQ(codeOf([&] { buildPlan(plan, signature, "t", "", kId); }), "atelierSignatureName");
  signature = {{"signature", {{"name", "Ana"}, {"mode", "proof"}, {"reason", "Accord"}}}};
  // No date is given in the options, so the one passed to the build is shown. No pages are named
  // either, and the block is looked for on the last page.
  out = load(buildPlan(plan, signature, "t", "2027-01-02", kId).bytes);
  EXPECT_EQ(pdf::extractPageText(*out, out->pages()[2]),
            "Page 3\nSignature : Ana\nDate : 2027-01-02\nMotif : Accord\nPreuve locale (non qualifiée)");
  WorkshopBuild b(plan, "t", json());
  // The Japanese text lies outside WinAnsi and warns under its treatment's name. Numbering with an
  // empty object still runs, but its default text is plain ASCII and adds no warning. The
  // watermark's text is checked before its page loop.
  b.applyTreatments({{"filigrane", {{"text", "日本"}}}, {"numerotation", json::object()}}, "");
  EXPECT_EQ(b.warnings, std::vector<std::string>{"filigrane"});
}

TEST(WorkshopSplit, GroupsAreCheckedBeforeAnyBuild) {
  json groups = json::array();
  // Makes 1-10, 11-20 and 21-25. The labels count from 1 while the page positions count from 0,
  // and min shortens the last group.
  for (int from = 0; from < 25; from += 10) {
    json pages = json::array();
    for (int i = from; i < std::min(from + 10, 25); ++i) pages.push_back(i);
    groups.push_back({{"label", std::to_string(from + 1) + "-" + std::to_string(std::min(from + 10, 25))}, {"pages", pages}});
  }
  std::vector<Group> checked = checkGroups(groups, 25);
  ASSERT_EQ(checked.size(), 3u);
  EXPECT_EQ(checked[2].label, "21-25");
  EXPECT_EQ(checked[2].positions.size(), 5u);
  // The space in the title becomes a hyphen, and the label joins it the same way.
  EXPECT_EQ(groupFileName("Mon rapport", "1-10"), "Mon-rapport-1-10.pdf");
  json many = json::array();
  // Each of these groups would do by itself; it is their number that is refused.
  for (int i = 0; i < 401; ++i) many.push_back({{"pages", {0}}});
  EXPECT_EQ(codeOf([&] { checkGroups(many, 25); }), "atelierGroupsTooMany");
  EXPECT_EQ(codeOf([&] { checkGroups(json::array(), 25); }), "atelierGroupNone");
  try {
    // In the second group 99 is past the end, -1 is before the start and 1.5 is no whole number,
    // so no page is left. Having no label, the group is reported by its position counted from 1.
    checkGroups(json::array({{{"pages", {0}}}, {{"pages", {99, -1, 1.5}}}}), 25);
    FAIL();
  } catch (const EngineError& e) {
    EXPECT_EQ(e.code(), "atelierGroupEmpty");
    EXPECT_EQ(json::parse(e.paramsJson())["label"], "2");
  }
  auto doc = load(writeFile(pagesFile(25)));
  Plan plan = planOver(*doc);
  // Position 20 is the first page of the third group. The rotation is set on the whole plan and
  // must come along into the group's own file.
  plan.pages[20].rot = 90;
  Finished f = buildGroup(plan, checked[2], "Mon rapport", json(), kId);
  auto out = load(f.bytes);
  ASSERT_EQ(out->pages().size(), 5u);
  EXPECT_EQ(out->pageSize(out->pages()[0]).rot, 90);
  // Fifth page of the group, position 24 of the plan, so source page 25.
  EXPECT_EQ(pdf::extractPageText(*out, out->pages()[4]), "Page 25");
}

TEST(WorkshopRedaction, WholePagesBecomeBlackPagesOfTheViewerSize) {
  auto doc = load(writeFile(pagesFile(3)));
  Plan plan = planOver(*doc);
  // The plan is reordered and one page turned, so the redacted file has to follow the plan and not
  // the source.
  std::swap(plan.pages[0], plan.pages[2]);
  plan.pages[1].rot = 90;
  Bytes file = redactWholePages(plan, "secret", kId);
  std::string text(file.begin(), file.end());
  // The hand-made streams are not compressed, so a copied page would show up as plain text in this
  // search. The next check does the same for the font object.
  EXPECT_EQ(text.find("(Page"), std::string::npos);  // no byte of the sources' content
  EXPECT_EQ(text.find("Helvetica"), std::string::npos);
  auto out = load(file);
  ASSERT_EQ(out->pages().size(), 3u);
  // The black page is made in the size that is seen, 842 by 595, with no rotation left. A fill in
  // those measures then covers it entirely.
  EXPECT_EQ(out->pageSize(out->pages()[1]).w, 842);
  EXPECT_EQ(out->pageSize(out->pages()[1]).rot, 0);
  EXPECT_EQ(lastContent(*out, 1), "q 0 0 0 rg 0 0 842.00 595.00 re f Q\n");
  EXPECT_EQ(codeOf([&] { redactWholePages(Plan{{doc.get()}, {}}, "x", kId); }), "atelierRedactNoPage");
}

TEST(WorkshopForms, ButtonsTakeTheirWidgetsOwnOnStates) {
  auto doc = load(readFile(ORVANE_SOURCE_DIR "/tests/fixtures/pdf-forms/forms.pdf"));
  std::map<std::string, FormField> byName;
  for (FormField& f : listFields({doc.get()})) byName[f.name] = f;
  ASSERT_EQ(byName.size(), 5u);
  EXPECT_EQ(byName["Zustimmung"].onStates, std::vector<std::string>{"Ja"});
  EXPECT_EQ(byName["Newsletter"].onStates, std::vector<std::string>{"Choice1"});
  EXPECT_EQ(byName["Newsletter"].value, "Choice1");  // the state it shows, not LibreOffice's /Yes
  EXPECT_EQ(byName["Versand"].onStates, (std::vector<std::string>{"Post", "Mail"}));
  EXPECT_EQ(byName["Land"].options, (std::vector<std::string>{"Deutschland", "Frankreich", "Spanien"}));
  Plan plan = planOver(*doc);
  // Keys are the document's index in the plan, a colon and the field's name. The values take
  // several forms: true or "oui" ticks a box, a radio group takes a state's name, and a list takes
  // an index, where 2 is the third option.
  json values = {{"0:Zustimmung", true}, {"0:Versand", "Post"}, {"0:Name", "Max"}, {"0:Land", 2},
                 {"0:Newsletter", "oui"}};
  WorkshopBuild b(plan, "t", json());
  EXPECT_EQ(b.fillForms(values), 5u);  // Newsletter too: its /Yes becomes the state it draws
  // The fields are read again from the finished bytes, so the values must have been written out
  // and not merely held in memory.
  auto out = load(b.finish(kId).bytes);
  std::map<std::string, FormField> after;
  for (FormField& f : listFields({out.get()})) after[f.name] = f;
  EXPECT_EQ(after["Zustimmung"].value, "Ja");
  EXPECT_EQ(after["Versand"].value, "Post");
  EXPECT_EQ(after["Name"].value, "Max");
  EXPECT_EQ(after["Land"].value, "Spanien");
  EXPECT_EQ(after["Newsletter"].value, "Choice1");
  pdf::Value form = out->resolve(out->catalog()->get("AcroForm"));
  // The flag asks viewers to draw the fields' appearances anew, so that filled values are shown.
  EXPECT_TRUE(std::get<bool>(out->resolve(form.dict()->get("NeedAppearances")).v));
  // A value the field has already is not written.
  WorkshopBuild same(plan, "t", json());
  // The same plan and source serve again. Had the first build changed the source, Name would now
  // be "Max" and writing "Erika" would count as a change.
  EXPECT_EQ(same.fillForms({{"0:Name", "Erika"}, {"0:Zustimmung", false}}), 0u);
}

TEST(WorkshopMetadata, EditedEntriesReplaceTheXmpCopyAndASingleSourcesInfoStays) {
  std::string xmp = "<x:xmpmeta><dc:title>Ancien titre</dc:title><dc:creator>Ancien auteur</dc:creator></x:xmpmeta>";
  auto o = pagesFile(1);
  o[1] = "<< /Type /Catalog /Pages 2 0 R /Metadata 5 0 R >>";
  o[5] = stream("/Type /Metadata /Subtype /XML", xmp);
  // The Info dictionary and the XMP packet hold the same title and author, so an edit that reached
  // only one of them would leave the old value in the other. Only Info has a subject.
  o[6] = "<< /Title (Ancien titre) /Author (Ancien auteur) /Subject (Sujet) >>";
  auto doc = load(writeFile(o, "/Info 6 0 R "));
  Plan plan = planOver(*doc);
  // A missing or non-text entry reads as an empty string, so a lost value fails the comparison
  // instead of stopping the test.
  auto info = [](PdfDoc& d, const char* key) {
    pdf::Value v = d.resolve(d.resolve(d.trailer.get("Info")).dict()->get(key));
    return v.isStr() ? v.str().toText() : std::string();
  };
  auto xmpOf = [](PdfDoc& d) {
    pdf::Value m = d.resolve(d.catalog()->get("Metadata"));
    return m.isStream() ? std::string(reinterpret_cast<const char*>(m.stream()->data().data()), m.stream()->length)
                        : std::string();
  };
  auto kept = load(buildPlan(plan, json::object(), "export", "", kId).bytes);
  EXPECT_EQ(info(*kept, "Author"), "Ancien auteur");  // carried over
  // The build's title "export" does not displace a title that the single source already has.
  EXPECT_EQ(info(*kept, "Title"), "Ancien titre");
  // With nothing edited the packet is carried over byte for byte.
  EXPECT_EQ(xmpOf(*kept), xmp);
  // The blank author is no override: the checks below still find the old author in the new packet.
  auto edited = load(buildPlan(plan, {{"metadonnees", {{"Title", "Nouveau"}, {"Author", " "}}}}, "export", "", kId).bytes);
  EXPECT_EQ(info(*edited, "Title"), "Nouveau");
  EXPECT_EQ(info(*edited, "Subject"), "Sujet");  // not overridden: kept, in both copies
  std::string x = xmpOf(*edited);
  // The old packet must be replaced, not added to, so the former title may appear nowhere in it.
  EXPECT_EQ(x.find("Ancien titre"), std::string::npos) << x;
  EXPECT_NE(x.find("<rdf:li xml:lang=\"x-default\">Nouveau</rdf:li>"), std::string::npos) << x;
  EXPECT_NE(x.find("<dc:creator><rdf:Seq><rdf:li>Ancien auteur"), std::string::npos) << x;
  // The subject was in Info only; finding it here shows that the new packet is made from the
  // merged entries and not from the old packet.
  EXPECT_NE(x.find("<dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">Sujet"), std::string::npos) << x;
}

TEST(WorkshopImages, EachObjectOnceAndAtMost300Files) {
  // Pages 1 and 2 each show their own picture of the same size and length,
  // and both show a logo object: three files (the rule of size and length gave two).
  auto o = pagesFile(2, "");
  // Objects 20 and 21 share these bytes and their dictionary, so nothing but the object number
  // tells them apart. Object 22 is the logo on both pages.
  std::string grey(64, '\x80');
  o[10] = "<< /Type /Page /Parent 2 0 R /Contents 11 0 R /Resources << /XObject << /A 20 0 R /L 22 0 R >> >> >>";
  o[12] = "<< /Type /Page /Parent 2 0 R /Contents 13 0 R /Resources << /XObject << /B 21 0 R /L 22 0 R >> >> >>";
  for (int n : {20, 21, 22})
    o[n] = stream("/Type /XObject /Subtype /Image /Width 8 /Height 8 /ColorSpace /DeviceGray /BitsPerComponent 8",
                  n == 22 ? std::string(64, '\x10') : grey);
  auto doc = load(writeFile(o));
  ImageExtraction run("scan", 0);
  for (size_t i = 0; i < 2; ++i) run.addPage(0, *doc, i, i);
  ASSERT_EQ(run.files.size(), 3u);
  EXPECT_EQ(run.files[0].name, "scan-p001-01-8x8.png");
  // The number after the page starts again at 01 on each page. The logo was written for page 1, so
  // page 2 adds only its own picture.
  EXPECT_EQ(run.files[2].name, "scan-p002-01-8x8.png");
  EXPECT_EQ(run.summary()["archive"], true);
  // With a limit of 9 both 8 by 8 pictures of the first page fall below it: they are counted as
  // filtered, and the output is empty.
  ImageExtraction filtered("scan", 9);
  filtered.addPage(0, *doc, 0, 0);
  EXPECT_EQ(filtered.filtered, 2u);
  EXPECT_TRUE(filtered.output().empty());
  // 301 pictures: 300 files, one left out and counted.
  std::map<int, std::string> big = pagesFile(1);
  std::string names;
  // Objects 100 to 400 all hold the same single byte, so this also shows that equal content does
  // not merge pictures. The one past the limit is counted rather than silently dropped.
  for (int i = 0; i < 301; ++i) {
    names += "/I" + std::to_string(i) + " " + std::to_string(100 + i) + " 0 R ";
    big[100 + i] = stream("/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8", "A");
  }
  big[10] = "<< /Type /Page /Parent 2 0 R /Contents 11 0 R /Resources << /XObject << " + names + ">> >> >>";
  auto many = load(writeFile(big));
  ImageExtraction capped("x", 0);
  capped.addPage(0, *many, 0, 0);
  EXPECT_EQ(capped.files.size(), 300u);
  EXPECT_EQ(capped.leftOut, 1u);
}

TEST(WorkshopCompression, OnlyPicturesACanvasReproducesAreOffered) {
  auto o = pagesFile(1);
  std::string xobjects;
  // The first three can be offered. The other four must stay: CMYK, an ICC profile of four
  // components, a Decode array that inverts the colours, and an image mask.
  const char* spaces[] = {"/DeviceRGB", "/DeviceGray", "[/ICCBased 40 0 R]", "/DeviceCMYK", "[/ICCBased 41 0 R]",
                          "/DeviceRGB /Decode [1 0 1 0 1 0]", "/DeviceGray /ImageMask true"};
  for (int i = 0; i < 7; ++i) {
    xobjects += "/J" + std::to_string(i) + " " + std::to_string(30 + i) + " 0 R ";
    // The data is a run of one letter and no real JPEG, so these pictures can only be sorted by
    // their dictionaries.
    o[30 + i] = stream("/Type /XObject /Subtype /Image /Width 4 /Height 4 /BitsPerComponent 8 /Filter /DCTDecode /ColorSpace " +
                           std::string(spaces[i]),
                       std::string(600, 'j'));
  }
  // N is the profile's number of components: object 40 makes the third picture acceptable and
  // object 41 rules out the fifth.
  o[40] = stream("/N 3", "icc");
  o[41] = stream("/N 4", "icc");
  o[10] = "<< /Type /Page /Parent 2 0 R /Contents 11 0 R /Resources << /XObject << " + xobjects + ">> >> >>";
  // Two thousand spaces shrink well, which makes this the one stream that compressStreams counts.
  o[11] = stream("", std::string(2000, ' ') + "BT ET");  // long, unfiltered: deflated
  auto doc = load(writeFile(o));
  WorkshopBuild b(planOver(*doc), "t", json());
  EXPECT_EQ(b.compressStreams(), 1u);
  std::vector<JpegCandidate> c = b.jpegCandidates();
  ASSERT_EQ(c.size(), 3u);  // RGB, grey, ICC with 3 components
  EXPECT_EQ(b.keptImages, 4u);
  // The new data has the same 600 bytes as the old. Equal length is no gain, so the call refuses
  // it and the picture can still be replaced by the next call.
  EXPECT_FALSE(b.replaceJpeg(c[0].object, Bytes(600, 'k'), 2, 2));  // not smaller: kept
  EXPECT_TRUE(b.replaceJpeg(c[0].object, Bytes(100, 'k'), 2, 2));
  auto out = load(b.finish(kId).bytes);
  pdf::Value page = out->resolve(out->pages()[0].dict->get("Resources"));
  pdf::Value j0 = out->resolve(out->resolve(page.dict()->get("XObject")).dict()->get("J0"));
  // The candidate's object is J0, the first picture of the page. Its data and its Width must
  // change together, or a viewer would read the new picture with the old size.
  EXPECT_EQ(j0.stream()->length, 100u);
  EXPECT_EQ(out->resolve(j0.stream()->dict->get("Width")).num(), 2);
  pdf::Value content = out->resolve(out->pages()[0].dict->get("Contents"));
  EXPECT_TRUE(content.stream()->dict->get("Filter").isName("FlateDecode"));
}

// ---- Files of rendered pages and the OCR text layer ----

TEST(WorkshopRaster, LayerTextKeepsWinAnsiAndMarksTheRest) {
  struct Case {
    const char* in;
    const char* text;
    bool unsupported;
  } cases[] = {
      {"  Bonjour\n le\t\tmonde  ", "Bonjour le monde", false},
      {"Œuvre à 12 € — «oui»", "Œuvre à 12 € — «oui»", false},
      {"مرحبا 2025 abc", "2025 abc", true},
      {"Łódź", "ód", true},          // Ł and ź are outside WinAnsi
      {"a\u00a0\u202fb", "a b", false},  // no-break spaces are white space
      {"", "", false},
  };
  // The Arabic case shows how the rules combine: its five letters count as leading white space, so
  // "2025 abc" starts without a blank and the flag alone tells that something was lost.
  for (const Case& c : cases) {
    LayerText t = layerText(c.in);
    EXPECT_EQ(t.text, c.text) << c.in;
    EXPECT_EQ(t.unsupported, c.unsupported) << c.in;
  }
}

TEST(WorkshopRaster, TextLayerPlacesEachWordOnItsBox) {
  // Scale 2: a box from (100, 200) to (300, 240) pixels is 50 pt from the
  // left, its bottom 120 pt below the top of an 842 pt page, 20 pt high.
  std::vector<OcrWord> words = {{"Bonjour", 100, 200, 300, 240},
                                {"مرحبا", 320, 200, 400, 240},      // nothing left in WinAnsi
                                {"nan", std::nan(""), 0, 10, 10},  // no finite box
                                {"x", 0, 0, 2, 100}};               // 50 pt high: kept at 50
  // The whole text must not appear, because words were given. Two of the four are drawn; the
  // Arabic word has no text left and the other has no finite box.
  TextLayer layer = ocrTextLayer(words, "ignored", 842, 2);
  EXPECT_EQ(layer.operations, 2u);
  EXPECT_TRUE(layer.unsupported);
  // The box is 200 pixels wide, 100 points at scale 2, and Tz is a percentage: 100 times the box
  // width over the natural width at size 20.
  const double stretch = 100 * 100 / pdf::textWidth("Bonjour", 20);
  std::string tz;
  pdf::writeFixed(tz, stretch, 3);
  // For "x" the lower edge at pixel 100 is 50 points below the top, so its baseline is 842 - 50 =
  // 792. Its box is only 1 point wide, which drives the stretch to the lower limit of 10.
  EXPECT_EQ(layer.content, "BT /Focr 1 Tf 3 Tr 0 g\n/Focr 20.000 Tf " + tz + " Tz 1 0 0 1 50.000 722.000 Tm (Bonjour) Tj\n" +
                               "/Focr 50.000 Tf 10.000 Tz 1 0 0 1 0.000 792.000 Tm (x) Tj\nET\n");
  // No word: the whole text is one line near the top; nothing: no layer.
  EXPECT_EQ(ocrTextLayer({}, " deux\nlignes ", 842, 2).content,
            "BT /Focr 1 Tf 3 Tr 0 g\n/Focr 10 Tf 1 0 0 1 0 828.000 Tm (deux lignes) Tj\nET\n");
  // Nothing was written, so the content is empty and not a bare BT and ET pair; addLayer relies on
  // that to leave the page alone.
  EXPECT_EQ(ocrTextLayer({}, "مرحبا", 842, 2).content, "");
}

TEST(WorkshopRaster, PictureDocumentCarriesOnlyItsPictures) {
  PictureDocument pictures;
  // Only the two leading bytes and the length matter to addPage, so this needs no picture that
  // decodes.
  const Bytes jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3, 0xFF, 0xD9};
  pictures.addPage(595.28, 841.89, 1191, 1684, jpeg);
  pictures.addPage(300, 400, 600, 800, jpeg);
  // The first bytes of a PNG. This and the next two calls must add nothing, which the count of two
  // pages below confirms.
  EXPECT_THROW(pictures.addPage(595, 842, 10, 10, Bytes{0x89, 'P', 'N', 'G'}), std::invalid_argument);
  EXPECT_THROW(pictures.addPage(0, 842, 10, 10, jpeg), std::invalid_argument);
  EXPECT_THROW(pictures.addPage(595, 842, 0, 10, jpeg), std::invalid_argument);
  auto out = load(pictures.finish("scan-caviarde", "PDF aplati localement dans le navigateur", kId));
  ASSERT_EQ(out->pages().size(), 2u);
  EXPECT_EQ(lastContent(*out, 0), "q 595.2800 0 0 841.8900 0 0 cm /Im0 Do Q\n");
  EXPECT_NEAR(out->pageSize(out->pages()[1]).w, 300, 1e-9);
  pdf::Value resources = out->resolve(out->pages()[0].dict->get("Resources"));
  pdf::Value image = out->resolve(out->resolve(resources.dict()->get("XObject")).dict()->get("Im0"));
  ASSERT_TRUE(image.isStream());
  // The dictionary holds the picture's pixels, while the content stream above holds the page's
  // points; the two are independent.
  EXPECT_EQ(out->resolve(image.stream()->dict->get("Width")).num(), 1191);
  EXPECT_TRUE(out->resolve(image.stream()->dict->get("Filter")).isName("DCTDecode"));
  EXPECT_TRUE(out->resolve(image.stream()->dict->get("ColorSpace")).isName("DeviceRGB"));
  pdf::Value info = out->resolve(out->trailer.get("Info"));
  std::set<std::string> keys;
  for (const auto& [k, v] : info.dict()->items) keys.insert(k);
  // Comparing the whole set also fails on any extra key. Title and Subject come from finish, and
  // Producer is added when the file is assembled.
  EXPECT_EQ(keys, (std::set<std::string>{"Producer", "Subject", "Title"}));
  PictureDocument none;
  EXPECT_THROW(none.finish("t", "s", kId), std::invalid_argument);
}

TEST(WorkshopRaster, SearchableCopyKeepsThePagesAndTheirBookmarks) {
  auto o = pagesFile(2);
  o[1] = "<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R >>";
  o[4] = "<< /Type /Outlines /First 5 0 R /Last 5 0 R /Count 1 >>";
  // The bookmark points at object 12, the second page, so the copy has to carry outlines as well
  // as pages.
  o[5] = "<< /Title (Chapitre) /Parent 4 0 R /Dest [12 0 R /XYZ 0 800 0] >>";
  o[12] = "<< /Type /Page /Parent 2 0 R /Contents 13 0 R /Rotate 90 /Resources << /Font << /F1 3 0 R >> >> >>";
  auto doc = load(writeFile(o));
  SearchableCopy copy(*doc);
  ASSERT_EQ(copy.pageCount(), 2u);
  // The rotated page is 842 × 595 as it is seen; its layer is drawn in that upright frame.
  TextLayer layer = copy.addLayer(1, {{"Scanned", 10, 20, 110, 40}}, "", 2);
  EXPECT_EQ(layer.operations, 1u);
  EXPECT_EQ(copy.addLayer(0, {}, "", 2).operations, 0u);  // nothing recognised: the page stays as it was
  // Page 1 has its layer already. A second one would put the same words into search and selection
  // twice.
  EXPECT_THROW(copy.addLayer(1, {}, "", 2), std::invalid_argument);
  // Page 0 was handed in but received no text, so it is not counted.
  EXPECT_EQ(copy.searchablePages(), 1u);
  auto out = load(copy.finish("t-recherchable", kId));
  ASSERT_EQ(out->pages().size(), 2u);
  EXPECT_EQ(pdf::extractPageText(*out, out->pages()[0]), "Page 1");
  const std::string second = pdf::extractPageText(*out, out->pages()[1]);
  EXPECT_NE(second.find("Page 2"), std::string::npos);
  EXPECT_NE(second.find("Scanned"), std::string::npos);
  // rfind with position 0 tests the start of the string. The matrix takes an upright point (x, y)
  // to (595 - y, x) on the unrotated page, so the word at (5, 575) lands at (20, 5).
  EXPECT_EQ(lastContent(*out, 1).rfind("q 1 0 0 1 0 0 cm 0 1 -1 0 595 0 cm\nBT /Focr 1 Tf 3 Tr 0 g\n", 0), 0u);
  // The page keeps its rotation; the layer adapts to it instead of the page being turned upright.
  EXPECT_EQ(out->pageSize(out->pages()[1]).rot, 90);
  pdf::Value outlines = out->resolve(out->resolve(out->trailer.get("Root")).dict()->get("Outlines"));
  ASSERT_TRUE(outlines.isDict());
  pdf::Value first = out->resolve(outlines.dict()->get("First"));
  EXPECT_EQ(out->resolve(first.dict()->get("Title")).str().toText(), "Chapitre");
}
