// The page composer: line breaking, paragraphs across pages, tables, the
// content it writes and the file around it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "orvane/pdf/builder.h"
#include "orvane/pdf/compose.h"
#include "orvane/pdf/doc.h"
#include "orvane/pdf/text.h"

using namespace orvane::pdf;

// Checks fixed cases first, then compares splitLines with a plain, slow version of the same rule
// on 300 generated texts.
TEST(Compose, LineBreaking) {
  // No-break spaces keep an amount together even when it overflows.
  SplitLines amount = splitLines("Total 200\u00A0000,00\u00A0€ dû", 30);
  EXPECT_EQ(amount.lines, (std::vector<std::string>{"Total", "200\u00A0000,00\u00A0€", "dû"}));
  // Each line break ends a line even when nothing is on it, so two breaks before "A" make three
  // lines, and measure below counts all three: 3 × 14.2 = 42.6.
  SplitLines blank = splitLines("\n\nA", 100);
  EXPECT_EQ(blank.lines, (std::vector<std::string>{"", "", "A"}));
  Page p;
  EXPECT_DOUBLE_EQ(p.measure(100, "\n\nA"), 3 * 10 * 1.42);
  // Greedy filling at the measured width.
  double w = textWidth("aa bb", 10);
  // The width is exactly that of "aa bb", which must still fit: a line breaks when it is wider,
  // not when it is equal.
  EXPECT_EQ(splitLines("aa bb cc", w).lines, (std::vector<std::string>{"aa bb", "cc"}));
  // Just too narrow for two words. Runs of spaces and the tab separate words without producing
  // empty ones.
  EXPECT_EQ(splitLines("aa   aa\taa", textWidth("aa aa", 10) - 0.01).lines, (std::vector<std::string>{"aa", "aa", "aa"}));
  // Widths grown word by word break exactly where measuring each candidate
  // line whole does, on mixed texts, fonts and widths near the boundaries.
  const std::vector<std::string> words = {"a", "Opération", "200\u00A0€", "WW", "ж", "i", "—", "x\ty", "\n", "œuvre"};
  // A fixed seed, so every run tests the same texts and a failure can be repeated.
  uint32_t seed = 7;
  for (int round = 0; round < 300; ++round) {
    std::string text;
    for (int i = 0; i < 12; ++i) {
      seed = seed * 1664525 + 1013904223;
      // One bit of the generator chooses between one space and two, which must make no difference
      // to the lines.
      text += words[seed % words.size()] + (seed & 0x100 ? " " : "  ");
    }
    TextOpt opt;
    opt.bold = round % 2 == 1;
    // The width is measured from the first 0 to 39 bytes of the text itself, so candidate lines
    // often land right at the limit. The cut may split a character, which is harmless as only the
    // width is used.
    double width = textWidth(text.substr(0, round % 40), opt.size, opt.bold);
    std::vector<std::string> expected;
    size_t start = 0;
    while (true) {  // the greedy rule, each candidate measured whole
      size_t nl = text.find('\n', start);
      std::string block = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start), line, word;
      std::vector<std::string> blockWords;
      // The added space ends the last word, which would otherwise never be pushed.
      for (char c : block + " ") {
        if (c == ' ' || c == '\t') {
          if (!word.empty()) blockWords.push_back(word);
          word.clear();
        } else {
          word += c;
        }
      }
      for (const std::string& next : blockWords) {
        // The first word of a line is taken without measuring, so a word wider than the line
        // stands alone instead of leaving an empty line before it.
        if (line.empty()) line = next;
        else if (textWidth(line + " " + next, opt.size, opt.bold) > width) expected.push_back(std::exchange(line, next));
        else line += " " + next;
      }
      // Pushed even when empty: a block without words is still a line.
      expected.push_back(line);
      if (nl == std::string::npos) break;
      start = nl + 1;
    }
    ASSERT_EQ(splitLines(text, width, opt).lines, expected) << text << " at " << width;
  }
}

// Compares fmt, writeFixed and writeNumber with snprintf. The list of values grows between the
// loops, so the later checks cover the first values as well.
TEST(Compose, NumbersAsPrintfWritesThem) {
  std::vector<double> values = {0.0625, 2.0005, -0.0004, 0.0005, 1.0005, 841.89, -595.28, 1e11 + 0.5, 123456.0015, 0.1 + 0.2};
  // Steps of 0.0005 put every odd i halfway between two values of three decimals, up to the binary
  // error that decides the rounding.
  for (int i = 1; i < 200000; ++i) values.push_back(i * 0.0005 - 37.3);  // many near-ties
  for (double v : values) {
    char expected[64];
    // fmt writes whole values without decimals, unlike printf; the end of this test checks one of
    // them.
    if (v == std::floor(v)) continue;
    std::snprintf(expected, sizeof expected, "%.3f", v);
    ASSERT_EQ(fmt(v), expected) << v;
  }
  // The same writer at every precision, and the writer's numbers (five
  // decimals, trailing zeros dropped), on near-ties and on spread values.
  uint64_t bits = 0x9E3779B97F4A7C15ULL;
  for (int i = 0; i < 100000; ++i) {
    // A shift generator from a fixed start, so the values are the same on every run.
    bits ^= bits << 13, bits ^= bits >> 7, bits ^= bits << 17;
    // Multiples of 1/8192 are exact in binary, so real ties occur: 64/8192 is 0.0078125, halfway
    // at six decimals, and must go to the even digit.
    values.push_back(static_cast<double>(static_cast<int64_t>(bits % 2000000001) - 1000000000) / 8192.0);  // exact ties
    // A fraction below 1 scaled by a power of ten from -6 to 10, to spread the magnitudes.
    values.push_back(std::ldexp(static_cast<double>(bits >> 11), -53) * std::pow(10.0, static_cast<int>(bits % 17) - 6));
    // Runs from -0.25 to just under 0.25 in half steps of the fifth decimal, so it also gives tiny
    // negatives that round to zero.
    values.push_back(i * 0.000005 - 0.25);
  }
  // Covers the whole range of decimals that formatFixed accepts without clamping.
  for (int decimals = 0; decimals <= 6; ++decimals) {
    for (double v : values) {
      char expected[400];
      std::snprintf(expected, sizeof expected, "%.*f", decimals, v);
      std::string got;
      writeFixed(got, v, decimals);
      ASSERT_EQ(got, expected) << v << " at " << decimals;
    }
  }
  for (double v : values) {
    char printed[400];
    std::snprintf(printed, sizeof printed, "%.5f", v);
    std::string expected = printed;
    // Applies writeNumber's rule to printf's text: trailing zeros go, then a bare point, and "-0"
    // loses its sign.
    if (v != std::floor(v)) {
      while (expected.back() == '0') expected.pop_back();
      if (expected.back() == '.') expected.pop_back();
      if (expected == "-0") expected = "0";
    } else {
      // Whole values here stay far below 1e15, where writeNumber uses the integer form.
      expected = std::to_string(static_cast<long long>(v));
    }
    std::string got;
    writeNumber(got, v);
    ASSERT_EQ(got, expected) << v;
  }
  EXPECT_EQ(fmt(12), "12");
  // Negative zero loses its sign, and NaN below becomes 0, as neither should reach a page's
  // content.
  EXPECT_EQ(fmt(-0.0), "0");
  EXPECT_EQ(fmt(std::nan("")), "0");
}

// Compares the exact operators written to a page 100 points high. The calls measure y down from
// the top while PDF measures it up from the bottom, so each expected y is subtracted from 100.
TEST(Compose, TextAndShapesContent) {
  Page p(200, 100);
  TextOpt o;
  o.width = 100;
  o.align = "right";
  o.size = 10;
  std::string word = "WWWW";  // 4 × 9.44 = 37.76 points
  p.text(10, 20, word, o);
  // Right alignment starts the text at 10 + 100 - 37.76 = 72.24. The baseline is 71.8 = 100 - 20 -
  // 8.2.
  EXPECT_EQ(p.content, "q\n0.114 0.153 0.200 rg\nBT /F1 10 Tf\n1 0 0 1 " + fmt(10 + 100 - textWidth(word, 10)) +
                           " 71.800 Tm\n(WWWW) Tj ET\nQ");
  p.content.clear();
  p.text(0, 0, "");
  // Empty text leaves no trace, not even an empty q and Q pair.
  EXPECT_TRUE(p.content.empty());
  ShapeOpt both;
  both.fill = "#f00";
  both.stroke = "00ff00";
  p.rect(10, 10, 50, 20, both);
  // A colour may have three or six digits, with or without "#". The rectangle's lower edge is at
  // 100 - 10 - 20 = 70, and B both fills and strokes it.
  EXPECT_EQ(p.content, "q\n1 0 0 rg\n0 1 0 RG\n0.700 w\n10 70 50 20 re\nB\nQ");
  p.content.clear();
  ShapeOpt dashed;
  dashed.dash = 3;
  p.line(0, 0, 10, 10, dashed);
  // One dash number gives equal dashes and gaps. No stroke colour was set, so the default appears.
  EXPECT_EQ(p.content, "q\n0.890 0.910 0.937 RG\n0.700 w\n[3 3] 0 d\n0 100 m 10 90 l S\nQ");
  p.content.clear();
  p.imageJpeg(Bytes{0xFF, 0xD8}, 4, 2, 10, 10, 40, 20);
  p.imageJpeg(Bytes{}, 4, 2, 10, 10, 40, 20);
  // One image for two calls: the one without bytes draws nothing.
  EXPECT_EQ(p.content, "q 40 0 0 20 10 70 cm /Im1 Do Q");
  // A colour that cannot be read gives 0 for red instead of an error.
  EXPECT_EQ(rgb("zz").r, 0);
}

// The page's limit is 1.5 lines below the start, 21.3 points, so one line of 14.2 fits and two do
// not.
TEST(Compose, FlowTextKeepsTheFirstLinesTogether) {
  std::vector<Page> pages(1);
  // The callback adds the page itself and returns the y where text goes on. The context holds a
  // pointer to the vector and not to a page, since emplace_back may move the pages.
  auto newPage = [&] {
    pages.emplace_back();
    return 50.0;
  };
  double lead = 10 * 1.42;
  // Room for exactly one line: a three-line paragraph moves whole.
  FlowCtx ctx{&pages, 0, 100, 40, 515, 100 + lead * 1.5, newPage};
  Cursor c = flowText(ctx, "un\ndeux\ntrois");
  EXPECT_EQ(pages.size(), 2u);
  // Nothing may stay behind on the first page, and the cursor ends after three lines on the
  // second, at 50 + 42.6 = 92.6.
  EXPECT_TRUE(pages[0].content.empty());
  EXPECT_DOUBLE_EQ(c.y, 50 + 3 * lead);
  // A one-line paragraph needs one leading only.
  std::vector<Page> one(1);
  FlowCtx ctx2{&one, 0, 100, 40, 515, 100 + lead * 1.5, [&] {
                 one.emplace_back();
                 return 50.0;
               }};
  flowText(ctx2, "seul");
  EXPECT_EQ(one.size(), 1u);
}

// 200 rows are far more than one page holds, so the table must continue over several and repeat
// its header on each.
TEST(Compose, TableSpansPagesWithItsHeader) {
  std::vector<Page> pages(1);
  TableOpt t;
  t.columns = {{"Libellé", 2, "left"}, {"Montant", 1, "right"}};
  for (int i = 0; i < 200; ++i) t.rows.push_back({"Ligne " + std::to_string(i), std::to_string(i * 10) + ",00"});
  // Unlike the callback of flowText, this one returns a page and drawTable adds it to the vector.
  // onNewPage then gives the y where the table resumes.
  t.newPage = [] { return Page(); };
  t.onNewPage = [](Page&) { return 80.0; };
  t.bottom = 800;
  Cursor c = drawTable(pages, t);
  // Fatal on failure, so that the loop below does not pass simply for having few pages to look at.
  ASSERT_GT(pages.size(), 3u);
  EXPECT_EQ(c.page, pages.size() - 1);
  for (size_t i = 1; i < pages.size(); ++i) {
    // The header's fill at y 80 (PDF y = 841.89 - 80 - 21.5), then its bold label.
    EXPECT_TRUE(pages[i].content.starts_with("q\n0.933 0.949 0.969 rg\n40 740.390 515 21.500 re\n")) << i;
    // The é is written as the octal escape \351, its single byte E9.
    EXPECT_NE(pages[i].content.find("(Libell\\351) Tj"), std::string::npos);
  }
}

// A layout must survive encoding and decoding unchanged, and a truncated one must throw. Cells are
// given row by row, so four cells in two columns make two rows.
TEST(Compose, TableLayoutCrossesWholeAndRefusesDamagedBytes) {
  TableLayout geometry;
  geometry.x = 40;
  geometry.width = 300;
  geometry.columnX = {40, 140};
  geometry.columnW = {100, 200};
  geometry.align = {"left", "right"};
  const TableLayout table = layoutTable(geometry, {"a\nb", "", "long text that wraps over lines", "é"});
  ASSERT_EQ(table.heights.size(), 2u);
  // Rows as tall as their tallest cell: two lines, then three.
  EXPECT_DOUBLE_EQ(table.heights[0], 2 * 9.5 * 1.42 + 12);
  const Bytes bytes = encodeTableLayout(table);
  const TableLayout back = decodeTableLayout(bytes);
  EXPECT_EQ(back.heights, table.heights);
  EXPECT_EQ(back.text, table.text);
  EXPECT_EQ(back.cellStart, table.cellStart);
  EXPECT_EQ(back.lineStart, table.lineStart);
  EXPECT_EQ(back.align, table.align);
  // Drawn from the decoded layout or the original, the page is the same.
  Page a, b;
  // Comparing the drawn pages also covers the column positions and widths, which the checks above
  // do not compare directly.
  a.tableRows(table, 0, 2, 60);
  b.tableRows(back, 0, 2, 60);
  EXPECT_EQ(a.content, b.content);
  // Every cut is refused (damaged bytes are fuzz_pdf_layout's work).
  for (size_t n = 0; n < bytes.size(); ++n)
    EXPECT_THROW(decodeTableLayout(std::span(bytes.data(), n)), std::invalid_argument) << n;
  // Cells that do not fill the rows are refused.
  EXPECT_THROW(layoutTable(geometry, {"a", "b", "c"}), std::invalid_argument);
}

// Builds one file with two text pages, an image page and an attachment, then reads it back through
// PdfDoc to check what was stored.
TEST(Compose, BuildPdfCompressionImagesAndAttachments) {
  auto contentOf = [](size_t bytes) {
    Page p;
    p.write(std::string(bytes, '%'));
    return p;
  };
  Page pic;
  pic.imageJpeg(Bytes{0xFF, 0xD8, 0xFF, 0xD9}, 1, 1, 0, 0, 10, 10);
  BuildOpts o;
  o.title = "Essai";
  o.attachments.push_back({"facture.xml", Bytes{'<', 'a', '/', '>'}, "text/xml", "", ""});
  o.pdfa3 = true;
  o.now = 0;
  o.id = std::string(32, 'c');
  // 800 and 801 bytes stand on either side of the compression limit: the first is stored as it is,
  // the second gets FlateDecode and must decode to its full length.
  Bytes file = buildPdf({contentOf(800), contentOf(801), pic}, o);
  auto doc = PdfDoc::load(file);
  ASSERT_EQ(doc->pages().size(), 3u);
  auto contents = [&](size_t i) { return doc->resolve(doc->pages()[i].dict->get("Contents")).stream(); };
  EXPECT_FALSE(contents(0)->dict->has("Filter"));
  EXPECT_TRUE(contents(1)->dict->get("Filter").isName("FlateDecode"));
  EXPECT_EQ(doc->streamBytes(*contents(1)).size(), 801u);
  auto res = [&](size_t i) { return doc->resolve(doc->pages()[i].dict->get("Resources")).dict(); };
  EXPECT_EQ(serialize(res(0)->get("ProcSet")), "[/PDF /Text]");
  // Image resources appear only on the page that has an image, in ProcSet and in XObject alike.
  EXPECT_FALSE(res(0)->has("XObject"));
  EXPECT_EQ(serialize(res(2)->get("ProcSet")), "[/PDF /Text /ImageC]");
  EXPECT_TRUE(res(2)->has("XObject"));
  DictP cat = doc->catalog();
  EXPECT_TRUE(cat->get("PageMode").isName("UseAttachments"));
  Value md = doc->resolve(cat->get("Metadata"));
  std::string xmp(md.stream()->data().begin(), md.stream()->data().end());
  EXPECT_NE(xmp.find("<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">Essai</rdf:li>"), std::string::npos);
  // Time 0 must appear in both notations, here in the metadata and below in the Info dictionary.
  EXPECT_NE(xmp.find("<xmp:CreateDate>1970-01-01T00:00:00.000Z</xmp:CreateDate>"), std::string::npos);
  EXPECT_EQ(xmp.find("pdfaid"), std::string::npos);  // no conformance claim
  Value info = doc->resolve(doc->trailer.get("Info"));
  EXPECT_EQ(info.dict()->get("CreationDate").str().bytes, "D:19700101000000Z");
  EXPECT_EQ(info.dict()->get("Title").str().bytes, "Essai");
}

// The engine reads no clock and no random source: a file's time and
// identifier come from the caller, natively and in a page's description,
// and a missing or malformed one is refused rather than made up.
TEST(Compose, TimeAndIdentifierAreTheCallers) {
  const std::string id(32, 'd');
  struct Case {
    std::optional<int64_t> now;
    std::string id;
  };
  // Each case spoils one thing: no time, a negative one, one past the latest, then an identifier
  // that is empty, in capitals, one digit short, or not hexadecimal.
  const Case refused[] = {{std::nullopt, id},   {-1, id}, {kLatestTime + 1, id}, {0, ""},
                          {0, std::string(32, 'D')}, {0, std::string(31, 'd')}, {0, std::string(32, 'g')}};
  for (const Case& c : refused) {
    BuildOpts o;
    o.now = c.now;
    o.id = c.id;
    // A missing time is shown as -2 in the message, since -1 is a case of its own.
    EXPECT_THROW(buildPdf({Page()}, o), std::invalid_argument) << c.id << " " << c.now.value_or(-2);
  }
  BuildOpts o;
  o.now = kLatestTime;
  o.id = id;
  Bytes latest = buildPdf({Page()}, o);
  auto doc = PdfDoc::load(latest);
  // The latest time accepted is the last second of the year 9999, beyond which a year would need
  // five digits.
  EXPECT_EQ(doc->resolve(doc->trailer.get("Info")).dict()->get("CreationDate").str().bytes, "D:99991231235959Z");

  // The same through the description a page sends: one A4 page, no drawing calls.
  Bytes sizes(sizeof kA4);
  std::memcpy(sizes.data(), kA4, sizeof kA4);
  // The description refers to these by index: "sizes" is 0, the page's size, and "ops" is 1, an
  // empty list of drawing calls.
  const std::vector<std::span<const uint8_t>> blobs = {sizes, {}};
  auto describe = [&](const std::string& opts) {
    return buildDescribedPdf(R"({"sizes":0,"pages":[{"ops":1}],"opts":)" + opts + "}", blobs);
  };
  // The number is kLatestTime written out, so both routes get the same input and must give the
  // same file byte for byte.
  EXPECT_EQ(describe(R"({"now":253402300799,"id":")" + id + "\"}"), latest);
  // In order: no time, a time given as text, one far out of range, a negative one, and no
  // identifier.
  for (const char* opts : {R"({"id":"dddddddddddddddddddddddddddddddd"})", R"({"now":"0","id":"dddddddddddddddddddddddddddddddd"})",
                           R"({"now":1e300,"id":"dddddddddddddddddddddddddddddddd"})", R"({"now":-1,"id":"dddddddddddddddddddddddddddddddd"})",
                           R"({"now":0})"})
    EXPECT_THROW(describe(opts), std::invalid_argument) << opts;
}
