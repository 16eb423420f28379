// The PDF engine: hand-made files (healthy and broken), filters, the writer,
// the importer and assembly, text, and the small text helpers.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <tuple>

#include "orvane/common/deflate.h"
#include "orvane/pdf/builder.h"
#include "orvane/pdf/text.h"

using namespace orvane::pdf;

namespace {

Bytes bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }
std::string str(const Bytes& b) { return std::string(b.begin(), b.end()); }
// The file identifier of the files written here.
const std::string kId = "00112233445566778899aabbccddeeff";

// A file from numbered object bodies, with a correct classic table unless told.
struct FileParts {
  // Tests replace this to put junk in front of the header.
  std::string head = "%PDF-1.7\n";
  std::vector<std::pair<int, std::string>> objects;
  std::string trailer = "<< /Size 20 /Root 1 0 R >>";
  bool table = true;
  // Added to the true offset of the table, so any value other than 0 makes startxref point
  // elsewhere.
  long startxrefDelta = 0;
};

// Writes the objects in the order given and notes where each one starts, then builds the table
// from those notes. Offsets count from the first byte of the output, so junk in the head is
// included in them. A number that occurs twice is written twice, but the table knows only the
// later one.
std::string writeFile(const FileParts& f) {
  std::string out = f.head;
  std::map<int, size_t> offs;
  for (auto& [n, body] : f.objects) {
    offs[n] = out.size();
    out += std::to_string(n) + " 0 obj\n" + body + "\nendobj\n";
  }
  size_t xref = out.size();
  if (f.table) {
    // The size is the highest number plus one, because entry 0 is always there. With objects 1 to
    // 5 it is 6; without objects it is 1.
    int size = offs.empty() ? 1 : offs.rbegin()->first + 1;
    out += "xref\n0 " + std::to_string(size) + "\n0000000000 65535 f \n";
    for (int n = 1; n < size; ++n) {
      char row[32];
      // A table row must be exactly 20 bytes, because readers may compute a row's position from
      // its number: ten digits, a space, five digits, a space, the letter, then a space and a line
      // feed. Numbers without an object become free entries, so the rows after them keep their
      // place.
      if (offs.count(n)) std::snprintf(row, sizeof row, "%010zu 00000 n \n", offs[n]);
      else std::snprintf(row, sizeof row, "0000000000 65535 f \n");
      out += row;
    }
    out += "trailer\n" + f.trailer + "\n";
  }
  // The sum is done in a signed type so that a negative delta works.
  out += "startxref\n" + std::to_string(static_cast<long>(xref) + f.startxrefDelta) + "\n%%EOF\n";
  return out;
}

const std::string kText = "BT /F1 12 Tf 72 700 Td (Hello) Tj ET";

// A smallest complete file: catalogue, page tree, page, content and font. Object n sits at index n
// - 1, and tests rely on this when they replace a body through objects[i]. The MediaBox is on the
// tree node and not on the page, so reading the size needs inheritance.
FileParts onePage(const std::string& content = kText) {
  FileParts f;
  f.objects = {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
               {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 612 792] >>"},
               {3, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>"},
               {4, "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream"},
               {5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}};
  return f;
}

std::unique_ptr<PdfDoc> load(const std::string& s) { return PdfDoc::load(bytes(s)); }

// Gives an empty string when the file loads, so a comparison with an expected message also fails
// if there was no error at all.
std::string errorOf(const std::string& file) {
  try {
    load(file);
  } catch (const PdfError& e) {
    return e.what();
  }
  return "";
}

}  // namespace

TEST(PdfLoad, HealthyFileGivesPagesSizesAndText) {
  auto doc = load(writeFile(onePage()));
  ASSERT_EQ(doc->pages().size(), 1u);
  EXPECT_FALSE(doc->recovered);
  PageSize s = doc->pageSize(doc->pages()[0]);  // MediaBox inherited from the tree
  EXPECT_EQ(s.w, 612);
  EXPECT_EQ(s.h, 792);
  EXPECT_EQ(extractPageText(*doc, doc->pages()[0]), "Hello");
}

TEST(PdfLoad, BrokenFilesLoadThroughTheRebuildOrFailWithTheirMessage) {
  FileParts junk500 = onePage();
  // With 500 bytes of junk the header is still found, and since the offsets in the table count
  // from the start of the file, no rebuild is needed. With 1100 bytes the header lies too far in
  // and the file is refused.
  junk500.head = std::string(500, 'x') + "\n%PDF-1.7\n";
  FileParts junk1100 = onePage();
  junk1100.head = std::string(1100, 'x') + "\n%PDF-1.7\n";
  FileParts badStart = onePage();
  // Moves startxref 37 bytes back, so that it no longer lands on the word xref.
  badStart.startxrefDelta = -37;
  FileParts noTable = onePage();
  noTable.table = false;
  struct Case {
    const char* what;
    std::string file;
    bool recovered;
  } cases[] = {{"junk before the header (500 bytes)", writeFile(junk500), false},
               {"wrong startxref", writeFile(badStart), true},
               {"no table", writeFile(noTable), true}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto doc = load(c.file);
    EXPECT_EQ(doc->recovered, c.recovered);
    ASSERT_EQ(doc->pages().size(), 1u);
    EXPECT_EQ(extractPageText(*doc, doc->pages()[0]), "Hello");
  }
  EXPECT_EQ(errorOf(writeFile(junk1100)), "Ce fichier n'est pas un PDF.");
  EXPECT_EQ(errorOf("hello"), "Ce fichier n'est pas un PDF.");
  EXPECT_EQ(errorOf("%PDF-1.4\n1 0 obj << /Type /Catalog >> endobj\n"),
            "PDF illisible ou endommagé : l'arborescence des pages est introuvable.");
  FileParts enc = onePage();
  // The refusal needs no real encryption: an Encrypt entry in the trailer is enough.
  enc.trailer = "<< /Size 6 /Root 1 0 R /Encrypt << /Filter /Standard >> >>";
  EXPECT_EQ(errorOf(writeFile(enc)),
            "Ce PDF est protégé par un mot de passe. Retirez la protection avant de le traiter.");
}

TEST(PdfLoad, RebuildKeepsTheLaterOfTwoDefinitions) {
  // Object 4 is now in the file twice and there is no table to say which one counts. The rebuild
  // must take the one that comes later, as an update appended to a file would.
  FileParts f = onePage("BT /F1 12 Tf (Old) Tj ET");
  f.objects.push_back({4, "<< /Length 3 >>\nstream\nBT /F1 12 Tf (New) Tj ET\nendstream"});  // wrong Length too
  f.table = false;
  auto doc = load(writeFile(f));
  EXPECT_TRUE(doc->recovered);
  EXPECT_EQ(extractPageText(*doc, doc->pages()[0]), "New");
}

TEST(PdfLoad, WrongLengthIsCutAtEndstreamWithoutTheLineEnd) {
  FileParts f = onePage();
  // The length runs far past the end of the data, so the reader has to look for endstream. The
  // line ends after stream and before endstream are not part of the data, which leaves the three
  // letters.
  f.objects[3].second = "<< /Length 999 >>\nstream\r\nABC\r\nendstream";
  auto doc = load(writeFile(f));
  Value s = doc->object(4);
  ASSERT_TRUE(s.isStream());
  EXPECT_EQ(str(doc->streamBytes(*s.stream())), "ABC");
}

TEST(PdfLoad, DamagedZlibTailKeepsWhatWasDecoded) {
  // Changing every seventh letter keeps the text from being uniform, so that output which is
  // shifted or has a hole does not pass as a prefix of it.
  std::string text(3000, 'a');
  for (size_t i = 0; i < text.size(); i += 7) text[i] = static_cast<char>('a' + (i * 31) % 26);
  Bytes z = orvane::deflateZlib(orvane::asBytes(text), 0);  // stored blocks: the damage is at the end
  // Stored data takes one byte per letter plus a few bytes of headers and checksum. About 1500
  // letters are left after the cut, above the 1000 asked for below.
  z.resize(z.size() - 1500);
  auto s = std::make_shared<PStream>();
  s->dict = newDict();
  s->dict->set("Filter", name("FlateDecode"));
  s->buffer = std::make_shared<const Bytes>(z);
  s->length = z.size();
  auto doc = load(writeFile(onePage()));
  Bytes out = doc->streamBytes(*s);
  ASSERT_GT(out.size(), 1000u);
  EXPECT_EQ(str(out), text.substr(0, out.size()));
  // Bytes that are no zlib data from the start yield nothing to keep, so this case must throw and
  // not return an empty result. The length is set along with the buffer, as the stream holds the
  // two separately.
  s->buffer = std::make_shared<const Bytes>(bytes("not zlib at all"));
  s->length = 15;
  try {
    doc->streamBytes(*s);
    FAIL();
  } catch (const PdfError& e) {
    EXPECT_STREQ(e.what(), "Flux compressé illisible.");
  }
}

// Cross-reference streams and object streams, written by hand: an update
// moves object 6 to a new object stream while the old one still holds object 7.
TEST(PdfLoad, NewestTableWinsOverAnOlderObjectStream) {
  // Builds an object stream: first pairs of object number and offset, then the bodies. Offsets
  // count from the end of the pairs, the position given as /First. For objects 5 (kept) and 6
  // (old) the pairs are "5 0 6 7 ", since the first body with its space takes 7 bytes, and /First
  // is 8.
  auto objStm = [](const std::vector<std::pair<int, std::string>>& objs) {
    std::string head, body;
    for (auto& [n, text] : objs) {
      head += std::to_string(n) + " " + std::to_string(body.size()) + " ";
      body += text + " ";
    }
    return "<< /Type /ObjStm /N " + std::to_string(objs.size()) + " /First " + std::to_string(head.size()) +
           " /Length " + std::to_string(head.size() + body.size()) + " >>\nstream\n" + head + body + "\nendstream";
  };
  std::string out = "%PDF-1.7\n";
  std::map<int, size_t> off;
  auto put = [&](int n, const std::string& body) {
    off[n] = out.size();
    out += std::to_string(n) + " 0 obj\n" + body + "\nendobj\n";
  };
  // Builds a cross-reference stream from rows of number, type and two fields. /W [1 4 2] gives 7
  // bytes per row, high byte first, so an offset of 300 is written 00 00 01 2C. Type 1 holds a
  // file offset and a generation, type 2 the number of an object stream and the place in it. Each
  // row gets its own /Index pair, so the numbers need not follow each other.
  auto xrefStream = [&](int self, const std::vector<std::tuple<int, int, int, int>>& rows, const std::string& extra) {
    std::string data, index;
    for (auto& [num, type, f2, f3] : rows) {
      index += std::to_string(num) + " 1 ";
      data += static_cast<char>(type);
      for (int k = 3; k >= 0; --k) data += static_cast<char>((f2 >> (8 * k)) & 0xFF);
      data += static_cast<char>(f3 >> 8);
      data += static_cast<char>(f3 & 0xFF);
    }
    // Taken before put appends the object: this is the offset that startxref and /Prev must name.
    size_t at = out.size();
    put(self, "<< /Type /XRef /Size 30 /W [1 4 2] /Index [" + index + "] /Root 1 0 R" + extra +
                  " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream");
    return at;
  };
  put(1, "<< /Type /Catalog /Pages 2 0 R >>");
  put(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  put(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Marker 6 0 R /Other 5 0 R >>");
  // Object 5 (first in number order) makes the old stream the first expanded.
  put(10, objStm({{5, "(kept)"}, {6, "(old)"}}));
  size_t x1 = xrefStream(11, {{1, 1, static_cast<int>(off[1]), 0}, {2, 1, static_cast<int>(off[2]), 0},
                              {3, 1, static_cast<int>(off[3]), 0}, {5, 2, 10, 0}, {6, 2, 10, 1},
                              {10, 1, static_cast<int>(off[10]), 0}},
                         "");
  put(20, objStm({{6, "(new)"}}));
  // The newer table lists only what changed; objects 1, 2, 3, 5 and 10 are found by following
  // /Prev to the older one.
  size_t x2 = xrefStream(21, {{6, 2, 20, 0}, {20, 1, static_cast<int>(off[20]), 0}},
                         " /Prev " + std::to_string(x1));
  out += "startxref\n" + std::to_string(x2) + "\n%%EOF\n";
  auto doc = load(out);
  EXPECT_FALSE(doc->recovered);
  // Reading object 5 expands the old stream, which also contains an object 6. That copy must not
  // replace the one the newest table points to, whatever order the objects are resolved in.
  EXPECT_EQ(doc->resolve(doc->pages()[0].dict->get("Marker")).str().bytes, "new");
  EXPECT_EQ(doc->resolve(doc->pages()[0].dict->get("Other")).str().bytes, "kept");
}

TEST(PdfFilters, DecodersAndPredictors) {
  // LZW example of the format's reference (EarlyChange 1).
  Bytes lzw = {0x80, 0x0B, 0x60, 0x50, 0x22, 0x0C, 0x0C, 0x85, 0x01};
  // The second argument is the EarlyChange setting and the third the most bytes the decoder may
  // produce.
  EXPECT_EQ(lzwDecode(lzw, 1, 1 << 20), (Bytes{0x2D, 0x2D, 0x2D, 0x2D, 0x2D, 0x41, 0x2D, 0x2D, 0x2D, 0x42}));
  EXPECT_EQ(str(ascii85Decode(bytes("87cURD_*#-6q/;CDfTZ)+T~>"))), "Hello, PDF world!");
  // In ASCII85 a single z stands for four zero bytes.
  EXPECT_EQ(str(ascii85Decode(bytes("z~>"))), std::string(4, '\0'));
  // Spaces are skipped and an odd last digit is completed with 0, so the final 6 becomes 60, the
  // backquote.
  EXPECT_EQ(str(asciiHexDecode(bytes("48 65 6c6C 6>"))), "Hell`");
  // A length byte of 2 copies the next 3 bytes; FE, which is 254, repeats the next byte 257 - 254
  // = 3 times; 80 ends the data, so the rest is not read. The literal is split because "\x02abc"
  // would be read as one long hex escape.
  EXPECT_EQ(str(runLengthDecode(bytes("\x02" "abc" "\xFE" "z" "\x80" "ignored"), 100)), "abczzz");
  // Decoders stop at their output cap instead of exhausting memory.
  EXPECT_THROW(runLengthDecode(Bytes(100, 0x81), 1000), PdfError);
  // The same data decodes to 10 bytes above, so a cap of 5 must stop it.
  EXPECT_THROW(lzwDecode(lzw, 1, 5), PdfError);
  // PNG Up predictor: two rows of 3 bytes.
  Bytes rows = {2, 1, 2, 3, 2, 1, 1, 1};
  Dict parms;
  parms.set("Predictor", Value(12));
  parms.set("Columns", Value(3));
  // Each row begins with its filter type, 2 for Up, which adds the byte above. The first row is
  // added to zeros and stays 1 2 3; the second becomes 1+1, 1+2, 1+3. The type bytes are removed,
  // so 8 bytes shrink to 6 in place.
  applyPredictor(rows, parms, nullptr);
  EXPECT_EQ(rows, (Bytes{1, 2, 3, 2, 3, 4}));
  // Chained filters, an image codec stopping the chain, an unknown filter.
  Dict d;
  d.set("Filter", Value(newArray({name("AHx"), name("DCTDecode")})));
  // AHx is the short name of ASCIIHexDecode. It is undone, while the JPEG data behind it is handed
  // back as it is, with the codec's name, for the caller to decode.
  Decoded dec = decodeFilters(bytes("FFD8>"), d, nullptr);
  EXPECT_EQ(dec.codec, "DCTDecode");
  EXPECT_EQ(dec.data, (Bytes{0xFF, 0xD8}));
  d.set("Filter", name("Bogus"));
  try {
    decodeFilters(bytes("x"), d, nullptr);
    FAIL();
  } catch (const PdfError& e) {
    EXPECT_STREQ(e.what(), "Filtre inconnu : Bogus.");
  }
}

TEST(PdfValues, ParserAndSerialisation) {
  // Each input is parsed and written again, which shows both sides at once. A # without two hex
  // digits is kept as a character and then escaped as #23. In the string, \101 is the letter A and
  // a backslash before a line end removes both. The dictionary drops what follows when a key was
  // expected, an extra bracket after the array is left unread, and reals are rounded to five
  // decimals.
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"/A#20B", "/A#20B"},
      {"/Bad#zz", "/Bad#23zz"},
      {"(a\\(b\\)\\n\\101\\\nc)", "<612862290a4163>"},
      {"<41 4>", "<4140>"},
      {"[1 2 0 R -3.5 +4 .5 true null]", "[1 2 0 R -3.5 4 0.5 true null]"},
      {"<< /K 1 /K2 << >> 3 4 >>", "<< /K 1 /K2 << >> >>"},
      {"[1 ] ]", "[1]"},
      {"0.1234567", "0.12346"},
  };
  for (auto& c : cases) {
    Parser p(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(c.in), strlen(c.in)), 0);
    EXPECT_EQ(serialize(p.parse()), c.out) << c.in;
  }
  // 200 arrays are opened and none is closed, so this covers deep nesting and an early end of
  // input together. Neither may throw.
  std::string deep(200, '[');
  Parser p(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(deep.data()), deep.size()), 0);
  EXPECT_NO_THROW(p.parse());
  // The accented text must survive the way to a PDF string and back, while plain ASCII is stored
  // byte for byte.
  EXPECT_EQ(PStr::fromText("Résumé").toText(), "Résumé");
  EXPECT_EQ(PStr::fromText("plain").bytes, "plain");
}

TEST(PdfText, WinAnsiAndWidths) {
  EXPECT_EQ(textWidth("é", 10), textWidth("e", 10));
  // Font widths are given in thousandths of the size, so at size 1000 the result is the table's
  // own number. The third argument selects the bold widths.
  EXPECT_DOUBLE_EQ(textWidth("@", 1000), 1015);
  EXPECT_DOUBLE_EQ(textWidth("@", 1000, true), 975);
  // The widths are simply added up, 944 for W and 833 for m.
  EXPECT_DOUBLE_EQ(textWidth("Wm", 1000), 944 + 833);
  EXPECT_DOUBLE_EQ(textWidth("'i", 1000, true), 238 + 278);
  EXPECT_DOUBLE_EQ(textWidth("€", 1000), 556);
  // A character outside WinAnsi is measured as the question mark that is written in its place, so
  // the width matches what is drawn.
  EXPECT_DOUBLE_EQ(textWidth("ж", 10), textWidth("?", 10));
  EXPECT_FALSE(fitsWinAnsi("ж"));
  EXPECT_FALSE(fitsWinAnsi("a\nb"));
  EXPECT_TRUE(fitsWinAnsi("Œuvre – 20 €"));
  EXPECT_EQ(winAnsiBytes("€ œ"), "\x80 \x9C");
  // Malformed UTF-8: each byte that starts no whole sequence is one U+FFFD;
  // a code point beyond 16 bits is two UTF-16 units, both outside the table.
  const std::pair<const char*, const char*> malformed[] = {
      {"\xC3", "?"}, {"a\xE2\x82", "a??"}, {"\xC3(", "?("}, {"\xFF\xFE", "??"}, {"\xF0\x9F\x98\x80.", "??."},
      {"\xC3\xA9\xE2\x82\xAC", "\xE9\x80"}, {"\x80\xBF", "??"}};
  for (auto [text, bytes] : malformed) {
    EXPECT_EQ(winAnsiBytes(text), bytes) << text;
    std::string same;  // well-formed text of the same WinAnsi bytes
    // Measuring and encoding must treat broken input alike. The expected bytes are turned back
    // into proper UTF-8, and that text has to measure the same as the malformed one; otherwise
    // aligned text would be off by the difference.
    for (const char* b = bytes; *b; ++b) appendUtf8(same, winAnsiChar(static_cast<uint8_t>(*b)));
    EXPECT_EQ(textUnits(text), textUnits(same)) << text;
  }
  // Parentheses and backslashes would end or change the string, so they get a backslash. The é is
  // byte E9, which is 351 in octal.
  EXPECT_EQ(pdfString("(é)\\"), "(\\(\\351\\)\\\\)");
  // Every code above ASCII is escaped in three octal digits.
  for (int code = 128; code < 256; ++code) {
    // A result of 0 marks a code that has no character, and such codes are skipped.
    uint32_t cp = winAnsiChar(static_cast<uint8_t>(code));
    if (cp == 0) continue;
    std::string utf8;
    appendUtf8(utf8, cp);
    char expected[16];
    std::snprintf(expected, sizeof expected, "(\\%03o)", code);
    EXPECT_EQ(pdfString(utf8), expected) << code;
  }
}

TEST(PdfText, ParseRangesAndBaseName) {
  // Page numbers in the text start at 1 and the results at 0. In "3-1, 2, 9" the range is put in
  // ascending order and gives 0, 1, 2; page 2 is already there and is not repeated, and 9 is
  // beyond the five pages and is dropped. An open end runs to the first or last page. The huge
  // number is cut down to the page count and must not overflow.
  struct Ok {
    const char* spec;
    size_t total;
    std::vector<size_t> want;
  } oks[] = {{"3-1, 2, 9", 5, {0, 1, 2}}, {"-", 5, {0, 1, 2, 3, 4}}, {"-3", 5, {0, 1, 2}},
             {"4-", 5, {3, 4}},           {"2 – 3; 1", 5, {1, 2, 0}}, {"5 : 4", 5, {3, 4}},
             {"99999999999999-1", 3, {0, 1, 2}}};
  for (auto& c : oks) EXPECT_EQ(parseRanges(c.spec, c.total), c.want) << c.spec;
  // Pages beyond the end are an error only if nothing else is left, as with "8, 9". Text that is
  // no range at all is refused at once, and the message quotes it.
  struct Bad {
    const char* spec;
    const char* message;
  } bads[] = {{"  ", "Indiquez au moins une page."},
              {"0", "Plage incomprise : « 0 »."},
              {"2-x", "Plage incomprise : « 2-x »."},
              {"8, 9", "Aucune page valide dans cette sélection (le document en compte 5)."}};
  for (auto& c : bads) {
    try {
      parseRanges(c.spec, 5);
      ADD_FAILURE() << c.spec;
    } catch (const PdfError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  // Only the last extension is removed. A run of characters that file names may not contain
  // becomes a single underscore, and a name with nothing left becomes "document".
  std::pair<const char*, const char*> names[] = {{"rapport final.v2.pdf", "rapport final.v2"},
                                                 {"a:b", "a_b"},
                                                 {"a<>|b.pdf", "a_b"},
                                                 {".pdf", "document"},
                                                 {"", "document"}};
  for (auto& [in, want] : names) EXPECT_EQ(baseName(in), want) << in;
  // Long names are cut to 80 characters.
  EXPECT_EQ(baseName(std::string(100, 'x')).size(), 80u);
}

TEST(PdfPages, DefaultsRotationAndViewerFrame) {
  FileParts f = onePage();
  // The tree node has no MediaBox now, so the default A4 size applies. A turn of 450 is one full
  // circle and 90, and a page on its side has its width and height exchanged.
  f.objects[1].second = "<< /Type /Pages /Kids [3 0 R] /Count 1 /Rotate 450 >>";
  auto doc = load(writeFile(f));
  PageSize s = doc->pageSize(doc->pages()[0]);
  EXPECT_EQ(s.rot, 90);
  EXPECT_EQ(s.w, 841.89);
  EXPECT_EQ(s.h, 595.28);
  ViewerFrame v = viewerFrame(s);
  EXPECT_EQ(v.W, 841.89);
  // The last matrix sends a point (x, y) of the upright view to (595.28 - y, x) on the page. The
  // view's origin thus lands in the lower right corner of the unrotated page, which is the lower
  // left one after the turn.
  EXPECT_EQ(v.cm, "1 0 0 1 0 0 cm 0 1 -1 0 595.28 0 cm");
}

TEST(PdfText, FormXObjectsDifferencesAndToUnicode) {
  // The map gives code 1 as H, code 2 as i, and a range that starts at a for code 3. The two-byte
  // codes 1, 2, 3 in the content therefore read "Hia".
  std::string cmap =
      "begincmap 1 begincodespacerange <0000> <ffff> endcodespacerange 2 beginbfchar <0001> <0048> <0002> <0069> "
      "endbfchar 1 beginbfrange <0003> <0004> <0061> endbfrange endcmap";
  FileParts f = onePage("BT /F1 12 Tf 72 700 Td (\x01x) Tj ET /X1 Do BT /F2 10 Tf 0 -20 TD <000100020003> Tj ET");
  f.objects[2].second =
      "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << /Font << /F1 5 0 R /F2 7 0 R >> "
      "/XObject << /X1 6 0 R >> >> >>";
  // The differences start at code 1, so byte 1 is é. The x after it is not listed and keeps its
  // meaning from the base encoding.
  f.objects[4].second =
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Differences [1 /eacute /Euro] >> >>";
  std::string form = "BT /F1 12 Tf 1 0 0 1 72 600 Tm (Form) Tj ET";
  f.objects.push_back({6, "<< /Type /XObject /Subtype /Form /Length " + std::to_string(form.size()) +
                              " >>\nstream\n" + form + "\nendstream"});
  f.objects.push_back({7, "<< /Type /Font /Subtype /Type0 /ToUnicode 8 0 R >>"});
  f.objects.push_back({8, "<< /Length " + std::to_string(cmap.size()) + " >>\nstream\n" + cmap + "\nendstream"});
  auto doc = load(writeFile(f));
  // The form's text appears where the page draws it, between the two blocks of the page itself,
  // and each starts a line of its own.
  EXPECT_EQ(extractPageText(*doc, doc->pages()[0]), "éx\nForm\nHia");
}

// Words that producers place with moves inside one text block (TeX, report
// generators): a gap of a space between the end of one string (from the
// font's widths) and the start of the next is a word break; strings that
// touch or overlap (kerning, words cut in pieces) stay one word.
TEST(PdfText, StringsPlacedWithMovesAreSpacedByTheirGap) {
  auto at = [](double points) {
    std::string s;
    writeFixed(s, points, 3);
    return s;
  };
  // Td moves from the start of the previous string and not from its end, so a move by the width of
  // "Wor" makes the strings touch. At size 10 that is 18.33 points (944 + 556 + 333 thousandths);
  // a gap of one space adds 2.78. The moves are computed from the widths so that they match the
  // Helvetica of onePage.
  const double wor = textWidth("Wor", 10), space = textWidth(" ", 10);
  // In a TJ array the numbers are thousandths of the font size, subtracted from the position. At
  // size 10, -250 opens a gap of 2.5 points and reads as a space, while 30 and -20 shift by 0.3
  // and 0.2 points and do not. In the last case the scale halves 20-point text, so the move is
  // doubled to leave the same gap on the page.
  struct Case {
    std::string content, text;
  } cases[] = {
      {"BT /F1 10 Tf 72 700 Td (Wor) Tj " + at(wor) + " 0 Td (d) Tj ET", "Word"},                 // touching
      {"BT /F1 10 Tf 72 700 Td (Wor) Tj " + at(wor - 1) + " 0 Td (d) Tj ET", "Word"},             // overlapping
      {"BT /F1 10 Tf 72 700 Td (Wor) Tj " + at(wor + space) + " 0 Td (d) Tj ET", "Wor d"},        // a space apart
      {"BT /F1 10 Tf 72 700 Td [(Wo) 30 (r) -20 (d)] TJ ET", "Word"},                              // kerning
      {"BT /F1 10 Tf 72 700 Td [(a) -250 (b)] TJ ET", "a b"},                                      // a TJ space
      {"BT /F1 10 Tf 400 700 Td ([Function]) Tj -328 0 Td (int) Tj ET", "[Function] int"},         // back: a column
      {"BT /F1 10 Tf 72 700 Td (Wor) Tj ET BT /F1 10 Tf " + at(72 + wor) + " 700 Td (d) Tj ET", "Word"},  // blocks that touch
      // The size and the matrices count: 20-point text under a halving cm.
      {"q 0.5 0 0 0.5 0 0 cm BT /F1 20 Tf 144 1400 Td (Wor) Tj " + at(2 * (wor + space)) + " 0 Td (d) Tj ET Q", "Wor d"},
  };
  for (const Case& c : cases) {
    auto doc = load(writeFile(onePage(c.content)));
    EXPECT_EQ(extractPageText(*doc, doc->pages()[0]), c.text) << c.content;
  }
}

// ---- Writing and assembling ----

namespace {

// A source document with three pages sharing a font, a radio group, page
// labels and bookmarks (one aimed at page 2 with a child aimed at page 3).
std::string sourceWithStructure() {
  FileParts f;
  // The three pages list the same widget, whose /Dest aims at page 2. A copy that followed this
  // reference without care would bring page 2 along even when it is not wanted.
  auto page = [](int content) {
    return "<< /Type /Page /Parent 2 0 R /Contents " + std::to_string(content) +
           " 0 R /Annots [20 0 R] >>";
  };
  f.objects = {
      {1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [21 0 R] >> /PageLabels << /Nums [0 << /S /r >>] >> "
          "/Outlines 30 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 /MediaBox [0 0 300 400] /Resources << /Font << /F1 9 0 R >> >> >>"},
      {3, page(6)}, {4, page(7)}, {5, page(8)},
      {6, "<< /Length 36 >>\nstream\nBT /F1 12 Tf 72 300 Td (One) Tj ET \nendstream"},
      {7, "<< /Length 36 >>\nstream\nBT /F1 12 Tf 72 300 Td (Two) Tj ET \nendstream"},
      {8, "<< /Length 38 >>\nstream\nBT /F1 12 Tf 72 300 Td (Three) Tj ET\nendstream"},
      {9, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
      {20, "<< /Type /Annot /Subtype /Widget /Parent 21 0 R /Rect [0 0 10 10] /AS /Off /Dest [4 0 R /Fit] >>"},
      {21, "<< /FT /Btn /Ff 49152 /T (radio) /Kids [20 0 R] >>"},
      {30, "<< /Type /Outlines /First 31 0 R /Last 32 0 R /Count 3 >>"},
      {31, "<< /Title (Second) /Parent 30 0 R /Next 32 0 R /Dest [4 0 R /XYZ 0 400 0] /First 33 0 R /Last 33 0 R /Count 1 >>"},
      {32, "<< /Title (First) /Parent 30 0 R /Prev 31 0 R /A << /S /GoTo /D [3 0 R /Fit] >> >>"},
      {33, "<< /Title (Third) /Parent 31 0 R /Dest [5 0 R /Fit] >>"}};
  f.trailer = "<< /Size 34 /Root 1 0 R >>";
  return writeFile(f);
}

// Pages are indexes from 0, and their order is the order of the output. The report is read after
// assembly, from the same builder, and turned into the JSON text the tests compare.
Bytes assembleOf(PdfDoc& doc, const std::vector<size_t>& pages, std::string* report = nullptr) {
  std::vector<BuildEntry> entries;
  for (size_t p : pages) entries.push_back({&doc, p, std::nullopt});
  OpenBuild ob = openBuild(entries);
  Bytes out = assemble(*ob.builder, ob.refs, {{"Title", "Essai é"}}, kId);
  if (report) *report = bilanStructure(ob.builder->report);
  return out;
}

}  // namespace

TEST(PdfAssemble, IntactCopyKeepsStructureAndSharesResources) {
  auto src = load(sourceWithStructure());
  std::string report;
  // All pages in their source order: only then are the form and the page labels carried over, as
  // the next test shows with a smaller selection.
  Bytes out = assembleOf(*src, {0, 1, 2}, &report);
  auto doc = PdfDoc::load(out);
  EXPECT_FALSE(doc->recovered);
  ASSERT_EQ(doc->pages().size(), 3u);
  EXPECT_EQ(doc->pageSize(doc->pages()[2]).w, 300);
  EXPECT_EQ(extractPageText(*doc, doc->pages()[2]), "Three");
  DictP cat = doc->catalog();
  EXPECT_TRUE(cat->has("AcroForm"));
  EXPECT_TRUE(cat->has("PageLabels"));
  // The radio group survives: the widget keeps its Parent.
  Value field = doc->resolve((*doc->resolve(doc->resolve(cat->get("AcroForm")).dict()->get("Fields")).array())[0]);
  Value widget = doc->resolve((*doc->resolve(field.dict()->get("Kids")).array())[0]);
  // The parent must remain a reference to the field, not a copy inside the widget, or the group
  // would no longer be one field.
  EXPECT_TRUE(widget.dict()->get("Parent").isRef());
  // One copy of the shared font.
  int fonts = 0;
  for (auto& [n, e] : doc->xref)
    if (e.type == 1 && doc->resolve(Value(Ref{n, 0})).isDict() &&
        doc->resolve(Value(Ref{n, 0})).dict()->get("Type").isName("Font"))
      ++fonts;
  // Three pages use the font through the resources they inherit. Walking the whole table would
  // also show a second copy that no page uses.
  EXPECT_EQ(fonts, 1);
  EXPECT_EQ(report,
            "{\"perdus\":[],\"repris\":[\"champs de formulaire\",\"numérotation apparente des pages\"],"
            "\"signets\":3,\"signetsConserves\":3,\"signetsPerdus\":[]}");
}

TEST(PdfAssemble, ReducedCopyDropsPagesKeysAndReportsThem) {
  auto src = load(sourceWithStructure());
  std::string report;
  Bytes out = assembleOf(*src, {2, 0}, &report);  // page 2 removed, order changed
  auto doc = PdfDoc::load(out);
  ASSERT_EQ(doc->pages().size(), 2u);
  EXPECT_EQ(extractPageText(*doc, doc->pages()[0]), "Three");
  EXPECT_FALSE(doc->catalog()->has("AcroForm"));
  // The removed page is gone from the file: no page object besides the two kept.
  int pageObjects = 0;
  // This goes through the whole table and not the page tree, since a page could be missing from
  // the tree and still have its content in the file.
  for (auto& [n, e] : doc->xref) {
    Value v = doc->resolve(Value(Ref{n, 0}));
    if (v.isDict() && v.dict()->get("Type").isName("Page")) ++pageObjects;
  }
  EXPECT_EQ(pageObjects, 2);
  // "Second" lost its page but keeps its child, without a destination.
  Value outlines = doc->resolve(doc->catalog()->get("Outlines"));
  Value second = doc->resolve(outlines.dict()->get("First"));
  EXPECT_EQ(second.dict()->get("Title").str().bytes, "Second");
  EXPECT_FALSE(second.dict()->has("Dest"));
  EXPECT_EQ(report,
            "{\"perdus\":[\"champs de formulaire\",\"numérotation apparente des pages\"],\"repris\":[],"
            "\"signets\":3,\"signetsConserves\":3,\"signetsPerdus\":[]}");
  // With page 1 alone, "Third" loses its page and so does "Second", which has no child left to
  // hold and goes too. The child is therefore listed before its parent.
  assembleOf(*src, {0}, &report);
  EXPECT_NE(report.find("\"signetsPerdus\":[\"Third\",\"Second\"]"), std::string::npos) << report;
}

namespace {

// Three pages; page 1 carries links to page 2 by a string in the name tree,
// to page 3 by a name of the old Dests dictionary in a GoTo action, to page 2
// by an explicit array, and to a web address.
std::string sourceWithLinks() {
  FileParts f;
  f.objects = {
      {1, "<< /Type /Catalog /Pages 2 0 R /Names << /Dests << /Names [(deux) [4 0 R /Fit]] >> >> "
          "/Dests << /trois [5 0 R /FitH 300] >> >>"},
      {2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 /MediaBox [0 0 300 400] >>"},
      {3, "<< /Type /Page /Parent 2 0 R /Annots [10 0 R 11 0 R 12 0 R 13 0 R] >>"},
      {4, "<< /Type /Page /Parent 2 0 R >>"},
      {5, "<< /Type /Page /Parent 2 0 R >>"},
      {10, "<< /Type /Annot /Subtype /Link /Rect [0 0 9 9] /Dest (deux) >>"},
      {11, "<< /Type /Annot /Subtype /Link /Rect [0 0 9 9] /A << /S /GoTo /D /trois >> >>"},
      {12, "<< /Type /Annot /Subtype /Link /Rect [0 0 9 9] /Dest [4 0 R /XYZ 0 400 0] >>"},
      {13, "<< /Type /Annot /Subtype /Link /Rect [0 0 9 9] /A << /S /URI /URI (https://example.org/) >> >>"}};
  f.trailer = "<< /Size 14 /Root 1 0 R >>";
  return writeFile(f);
}

// The links of the output's first page, as "page N /Kind" (N from 1 in the
// output), "name X" or "uri", and the number of link objects in the file.
std::pair<std::vector<std::string>, int> linksOf(const Bytes& file) {
  auto doc = PdfDoc::load(file);
  // Maps the object number of each page to its place in the output, so that a link's target can be
  // named by position.
  std::map<uint32_t, size_t> pageIndex;
  for (size_t i = 0; i < doc->pages().size(); ++i) pageIndex[doc->pages()[i].ref->num] = i + 1;
  std::vector<std::string> out;
  Value annots = doc->resolve(doc->pages()[0].dict->get("Annots"));
  for (const Value& a : annots.isArray() ? *annots.array() : Array{}) {
    const Dict& d = *doc->resolve(a).dict();
    Value action = doc->resolve(d.get("A"));
    // A link has its target in /Dest, or in an action under /D for a jump inside the document and
    // under /URI for a web address.
    Value dest = d.has("Dest") ? d.get("Dest") : action.dict()->get(action.dict()->has("D") ? "D" : "URI");
    if (dest.isArray()) {
      Value page = (*dest.array())[0];
      // A question mark stands for a target that is not one of the output's pages, so a link that
      // aims at a removed page fails the comparison.
      out.push_back("page " + (page.isRef() && pageIndex.count(page.ref().num) ? std::to_string(pageIndex[page.ref().num]) : "?") +
                    " /" + (*dest.array())[1].name());
    } else if (dest.isName() || (dest.isStr() && !action.isDict())) {
      out.push_back("name " + (dest.isName() ? dest.name() : dest.str().bytes));
    } else {
      out.push_back("uri");
    }
  }
  // Counts the link objects in the whole file, including those no page lists, so it can be higher
  // than the number of links found on the first page.
  int linkObjects = 0;
  for (auto& [n, e] : doc->xref) {
    Value v = doc->resolve(Value(Ref{n, 0}));
    if (v.isDict() && v.dict()->get("Subtype").isName("Link")) ++linkObjects;
  }
  return {out, linkObjects};
}

}  // namespace

TEST(PdfAssemble, LinksFollowTheKeptPagesAndNeverAimAtAMissingPageOrName) {
  auto src = load(sourceWithLinks());
  struct Case {
    std::vector<size_t> built, kept;  // kept: indexes into built
    std::vector<std::string> links;
    int linkObjects;
  };
  // In the second case page 3 becomes page 2 of the output, hence "page 2 /FitH". In the last one
  // the link objects were already made when page 2 was still part of the build: four stay in the
  // file, but the page lists only the two that lead somewhere.
  const Case cases[] = {
      // Intact: the names are copied with the catalogue and still resolve.
      {{0, 1, 2}, {0, 1, 2}, {"name deux", "name trois", "page 2 /XYZ", "uri"}, 4},
      // Page 2 removed: its links are not written; the name of page 3 becomes its copy.
      {{0, 2}, {0, 1}, {"page 2 /FitH", "uri"}, 2},
      {{0, 1}, {0, 1}, {"page 2 /Fit", "page 2 /XYZ", "uri"}, 3},
      // A build whose page 2 is left out when it is assembled.
      {{0, 1, 2}, {0, 2}, {"page 2 /FitH", "uri"}, 4},
  };
  for (const Case& c : cases) {
    std::vector<BuildEntry> entries;
    for (size_t p : c.built) entries.push_back({src.get(), p, std::nullopt});
    OpenBuild ob = openBuild(entries);
    // The build covers all its entries, and assembly receives the references of the kept pages
    // only. This is how a page can be left out after it was copied.
    std::vector<Ref> refs;
    for (size_t i : c.kept) refs.push_back(ob.refs[i]);
    auto [links, linkObjects] = linksOf(assemble(*ob.builder, refs, {}, kId));
    EXPECT_EQ(links, c.links) << c.built.size() << " built, " << c.kept.size() << " kept";
    EXPECT_EQ(linkObjects, c.linkObjects) << c.built.size() << " built, " << c.kept.size() << " kept";
  }
}

// Dates from 64-bit times on every platform (the wasm build's time_t has 32
// bits): leap days, a century that is no leap year, past 2038.
TEST(PdfWriter, DatesInBothForms) {
  // 2147483648 is one more than a signed 32-bit number can hold, and kLatestTime is the last
  // second that a year of four digits can express.
  const std::tuple<int64_t, const char*, const char*> cases[] = {
      {0, "D:19700101000000Z", "1970-01-01T00:00:00.000Z"},
      {951827696, "D:20000229123456Z", "2000-02-29T12:34:56.000Z"},
      {2147483648, "D:20380119031408Z", "2038-01-19T03:14:08.000Z"},
      {4107542400, "D:21000301000000Z", "2100-03-01T00:00:00.000Z"},
      {kLatestTime, "D:99991231235959Z", "9999-12-31T23:59:59.000Z"}};
  for (const auto& [time, pdf, xmp] : cases) {
    EXPECT_EQ(pdfDate(time), pdf);
    EXPECT_EQ(xmpDate(time), xmp);
  }
}

TEST(PdfWriter, LayoutOfTheFile) {
  PdfBuilder b;
  // Takes number 1 and never fills it. The stream then becomes object 2 and the catalogue object
  // 3, and the table has to show number 1 as free.
  Ref unused = b.reserve();
  (void)unused;
  auto d = newDict();
  // The wrong length is there to be replaced: the file must say 3, the size of the data actually
  // given.
  d->set("Length", Value(99));
  Ref s = b.addStream(d, bytes("abc"));
  auto cat = newDict();
  cat->set("S", Value(s));
  Ref root = b.add(Value(cat));
  std::string out = str(b.build(root, std::nullopt, "00112233445566778899aabbccddeeff"));
  // The second line is a comment of four bytes above 127, which tells transfer programs that the
  // file is binary. With the header line's 9 bytes that makes 15.
  EXPECT_EQ(out.substr(0, 15), "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n");
  EXPECT_NE(out.find("2 0 obj\n<< /Length 3 >>\nstream\nabc\nendstream\nendobj\n"), std::string::npos);
  // The two free rows are entry 0 and the reserved number 1.
  EXPECT_NE(out.find("xref\n0 4\n0000000000 65535 f \n0000000000 65535 f \n"), std::string::npos);
  EXPECT_NE(out.find("trailer\n<< /Size 4 /Root 3 0 R /ID [<00112233445566778899aabbccddeeff> "
                     "<00112233445566778899aabbccddeeff>] >>\nstartxref\n"),
            std::string::npos);
  // The catalogue built here has no page tree, so the file is well formed for the checks above but
  // the loader must refuse it.
  EXPECT_THROW(PdfDoc::load(Bytes(out.begin(), out.end())), PdfError);  // no pages
}
