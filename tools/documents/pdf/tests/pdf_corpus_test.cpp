// The corpus of tests/fixtures/pdf (made by Ghostscript, qpdf, cairo and
// img2pdf, see its README) against pdfinfo and pdftotext, and every file the
// engine writes from it against qpdf --check.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>

#include "orvane/pdf/builder.h"
#include "orvane/pdf/compose.h"
#include "orvane/pdf/images.h"
#include "orvane/pdf/text.h"

using namespace orvane::pdf;
namespace fs = std::filesystem;

namespace {

// Returns the command's output with its error text mixed in. The optional status receives what
// pclose returns, which is a wait status and not the plain exit code, so it is only meaningful
// here as zero or not zero.
std::string run(const std::string& command, int* status = nullptr) {
  std::string out;
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return out;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
  int rc = pclose(p);
  if (status) *status = rc;
  return out;
}

// Built on first use and then shared by the tests, which also write their own output files into
// it. A failing script is reported with its log through ADD_FAILURE, because the ASSERT macros
// cannot be used in a function that returns a value.
const fs::path& corpus() {
  static fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("orvane-pdf-corpus-" + std::to_string(getpid()));
    int rc = 0;
    std::string log = run("sh " ORVANE_SOURCE_DIR "/tests/fixtures/pdf/make.sh " + d.string(), &rc);
    if (rc != 0) ADD_FAILURE() << log;
    return d;
  }();
  return dir;
}

// A file that cannot be opened gives empty bytes and no error, so a missing file shows up later,
// in the check that uses its content.
Bytes readFile(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(f), {});
}

void writeBytes(const fs::path& p, const Bytes& b) {
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<long>(b.size()));
}

// A multiset forgets the order and the spacing but keeps how often each word occurs. Two
// extractors may lay out a page differently and still agree, while a lost or doubled word is
// noticed.
std::multiset<std::string> words(const std::string& text) {
  std::multiset<std::string> w;
  std::istringstream in(text);
  for (std::string s; in >> s;) w.insert(s);
  return w;
}

// gs.pdf has to stay first: the write test takes the first three collected pages as the whole of
// that file.
const char* kReadable[] = {"gs.pdf", "objstm.pdf", "linear.pdf", "qdf.pdf", "rotated.pdf", "twice.pdf",
                           "cairo.pdf", "image.pdf", "junk500.pdf", "badstartxref.pdf", "notable.pdf"};

}  // namespace

TEST(PdfCorpus, PagesSizesRotationsAndTextMatchPoppler) {
  for (const char* name : kReadable) {
    SCOPED_TRACE(name);
    auto doc = PdfDoc::load(readFile(corpus() / name));
    // Damaged files are compared with the file they were made from (poppler
    // does not read a file without a table).
    std::string n = name;
    fs::path path = corpus() / (n == "notable.pdf" || n == "badstartxref.pdf" ? "qdf.pdf" : n == "junk500.pdf" ? "gs.pdf" : n);
    // The page range makes pdfinfo print a size and a rotation line for each page; the upper bound
    // of 1000 is just higher than the page counts of the corpus.
    std::string info = run("pdfinfo -f 1 -l 1000 " + path.string());
    std::smatch m;
    ASSERT_TRUE(std::regex_search(info, m, std::regex("Pages: +([0-9]+)")));
    ASSERT_EQ(doc->pages().size(), std::stoul(m[1]));
    std::regex sizeRe("Page +([0-9]+) size: ([0-9.]+) x ([0-9.]+) pts"), rotRe("Page +([0-9]+) rot: +([0-9]+)");
    for (auto it = std::sregex_iterator(info.begin(), info.end(), sizeRe); it != std::sregex_iterator(); ++it) {
      // pdfinfo numbers pages from 1 and the engine's vector starts at 0, hence the subtraction.
      PageSize s = doc->pageSize(doc->pages()[std::stoul((*it)[1]) - 1]);
      // pdfinfo prints the unrotated box
      EXPECT_NEAR(s.rawW, std::stod((*it)[2]), 0.01);
      EXPECT_NEAR(s.rawH, std::stod((*it)[3]), 0.01);
    }
    for (auto it = std::sregex_iterator(info.begin(), info.end(), rotRe); it != std::sregex_iterator(); ++it)
      EXPECT_EQ(doc->pageSize(doc->pages()[std::stoul((*it)[1]) - 1]).rot, std::stoi((*it)[2]));
    // The same words as pdftotext, page by page.
    for (size_t i = 0; i < doc->pages().size(); ++i) {
      std::string theirs = run("pdftotext -q -f " + std::to_string(i + 1) + " -l " + std::to_string(i + 1) + " " +
                               path.string() + " -");
      EXPECT_EQ(words(extractPageText(*doc, doc->pages()[i])), words(theirs)) << "page " << i + 1;
    }
  }
}

TEST(PdfCorpus, RefusalsWithTheirMessages) {
  std::pair<const char*, const char*> cases[] = {
      {"encrypted.pdf", "Ce PDF est protégé par un mot de passe. Retirez la protection avant de le traiter."},
      {"junk1100.pdf", "Ce fichier n'est pas un PDF."}};
  for (auto& [name, message] : cases) {
    try {
      // Reaching the next line means the file was accepted, which is a failure here. The exact
      // sentence is compared because it is what users see.
      PdfDoc::load(readFile(corpus() / name));
      ADD_FAILURE() << name;
    } catch (const PdfError& e) {
      EXPECT_STREQ(e.what(), message) << name;
    }
  }
  // Both files load, but only after their objects were found again without a usable table, which
  // the flag records.
  EXPECT_TRUE(PdfDoc::load(readFile(corpus() / "notable.pdf"))->recovered);
  EXPECT_TRUE(PdfDoc::load(readFile(corpus() / "badstartxref.pdf"))->recovered);
}

TEST(PdfCorpus, EverythingWeWritePassesQpdfCheck) {
  // The entries hold plain pointers to the documents, so this vector must outlive the builds. The
  // documents sit behind unique_ptr and do not move when the vector grows.
  std::vector<std::unique_ptr<PdfDoc>> docs;
  std::vector<BuildEntry> all;
  for (const char* name : kReadable) {
    docs.push_back(PdfDoc::load(readFile(corpus() / name)));
    for (size_t i = 0; i < docs.back()->pages().size(); ++i) all.push_back({docs.back().get(), i, std::nullopt});
  }
  auto check = [&](const std::vector<BuildEntry>& entries, const std::string& label) {
    OpenBuild ob = openBuild(entries);
    // The identifier is passed in as 32 hex digits and is the same for each output.
    Bytes out = assemble(*ob.builder, ob.refs, {{"Title", "Essai à l'été"}}, std::string(32, 'a'));
    fs::path p = corpus() / ("out-" + label + ".pdf");
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(out.data()), static_cast<long>(out.size()));
    int rc = 0;
    std::string log = run("qpdf --check " + p.string(), &rc);
    EXPECT_EQ(rc, 0) << label << "\n" << log;
    EXPECT_NE(log.find("No syntax or stream encoding errors found"), std::string::npos) << label << "\n" << log;
    std::string info = run("pdfinfo " + p.string());
    EXPECT_NE(info.find("Pages:           " + std::to_string(entries.size())), std::string::npos) << info;
  };
  check(all, "merge-all");
  // All three pages of gs.pdf in their own order, so the document is copied whole. The next case
  // takes its pages 3 and 1, which leaves one out and changes the order.
  check({all.begin(), all.begin() + 3}, "intact-gs");
  check({all[2], all[0]}, "reduced");
}

// Splitting in one call writes, byte for byte, the files of one assembly per
// group; each passes qpdf --check. LibreOffice's file: bookmarks, form and links.
TEST(PdfCorpus, SplitWritesTheFilesOfOneAssemblyPerGroup) {
  auto doc = PdfDoc::load(readFile(corpus() / "labelled.pdf"));
  const std::vector<std::vector<std::vector<size_t>>> cases = {{{0}, {1}, {2}}, {{2, 0}, {1}}};
  for (const auto& groups : cases) {
    std::vector<std::string> ids;
    // Pads the group number to 32 digits, so group 1 gets 31 zeros and a 1. This gives distinct
    // identifiers of the right length as long as there are fewer than ten groups.
    for (size_t g = 0; g < groups.size(); ++g) ids.push_back(std::string(31, '0') + std::to_string(g));
    std::vector<SplitFile> files = split(*doc, groups, {{"Title", "Partie"}}, ids);
    ASSERT_EQ(files.size(), groups.size());
    for (size_t g = 0; g < groups.size(); ++g) {
      std::vector<BuildEntry> entries;
      for (size_t page : groups[g]) entries.push_back({doc.get(), page, std::nullopt});
      // The reference is a new build for each group, so anything that split shares between its
      // files must not leak from one into another. The information and the identifier have to be
      // the same on both sides for the bytes to match.
      OpenBuild ob = openBuild(entries);
      EXPECT_EQ(files[g].bytes, assemble(*ob.builder, ob.refs, {{"Title", "Partie"}}, ids[g])) << "group " << g;
      EXPECT_EQ(bilanStructure(files[g].report), bilanStructure(ob.builder->report));
      fs::path path = corpus() / ("split-" + std::to_string(groups.size()) + "-" + std::to_string(g) + ".pdf");
      writeBytes(path, files[g].bytes);
      int rc = 0;
      std::string log = run("qpdf --check " + path.string(), &rc);
      EXPECT_EQ(rc, 0) << path << "\n" << log;
      EXPECT_EQ(PdfDoc::load(files[g].bytes)->pages().size(), groups[g].size());
    }
  }
  const std::string id(32, 'a');
  // Wrong arguments are the caller's mistake and throw invalid_argument, not PdfError. Here page
  // index 3 lies past the end, since indexes start at 0; the next line has a group without pages.
  EXPECT_THROW(split(*doc, {{0}, {3}}, {}, {id, id}), std::invalid_argument);
  EXPECT_THROW(split(*doc, {{}}, {}, {id}), std::invalid_argument);
  EXPECT_THROW(split(*doc, {{0}, {1}}, {}, {id}), std::invalid_argument);  // one identifier per file
}

TEST(PdfCorpus, ComposedDocumentPassesQpdfAndReadsBackInPoppler) {
  std::vector<Page> pages(1);
  TableOpt t;
  t.columns = {{"Libellé", 2, "left"}, {"Montant", 1, "right"}};
  // The table gets 120 rows, and drawTable is handed the whole page vector with a callback for new
  // pages, so it can go on beyond the first page. Only the first page is read back below.
  for (int i = 0; i < 120; ++i) t.rows.push_back({"Ligne " + std::to_string(i), std::to_string(i) + ",00 €"});
  t.newPage = [] { return Page(); };
  pages[0].text(40, 30, "Relevé été", {});
  drawTable(pages, t);
  BuildOpts o;
  o.title = "Relevé";
  o.now = 1767225600;
  o.id = std::string(32, 'b');
  o.attachments.push_back({"note.txt", Bytes{'o', 'k'}, "text/plain", "", ""});
  Bytes file = buildPdf(pages, o);
  fs::path p = corpus() / "out-composed.pdf";
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), static_cast<long>(file.size()));
  int rc = 0;
  std::string log = run("qpdf --check " + p.string(), &rc);
  EXPECT_EQ(rc, 0) << log;
  EXPECT_NE(log.find("No syntax or stream encoding errors found"), std::string::npos) << log;
  std::string text = run("pdftotext -q -f 1 -l 1 " + p.string() + " -");
  EXPECT_NE(text.find("Relevé été"), std::string::npos) << text;
  EXPECT_NE(text.find("Ligne 0"), std::string::npos) << text;
  auto doc = PdfDoc::load(file);
  // Here the engine reads its own output, and the words must be those pdftotext found on the same
  // page, accents included.
  EXPECT_EQ(words(extractPageText(*doc, doc->pages()[0])), words(text));
}

TEST(PdfCorpus, ImagesAndTheirPixelsMatchPdfimages) {
  fs::path path = corpus() / "image.pdf";
  auto doc = PdfDoc::load(readFile(path));
  std::vector<PageImageRef> images = collectImages(*doc, doc->pages()[0]);
  ASSERT_EQ(images.size(), 1u);  // the soft mask is not listed
  Decoded d = doc->decodeStream(*images[0].stream);
  // An empty codec means that the filters were undone down to raw samples. Otherwise the data
  // would still be in an image format and could not go to samplesToRgba.
  ASSERT_TRUE(d.codec.empty());
  auto rgba = samplesToRgba(*doc, *images[0].stream, d.data);
  ASSERT_TRUE(rgba);
  // pdfimages writes the image (then its mask) as binary PPM/PGM.
  run("pdfimages -f 1 -l 1 " + path.string() + " " + (corpus() / "ref").string());
  Bytes ppm = readFile(corpus() / "ref-000.ppm");
  // The slice is capped by the file's size, so a missing or short file fails the comparison and is
  // not read past its end. For this image of 200 by 100 the expected header takes 15 bytes, within
  // the 20 kept.
  std::string header(ppm.begin(), ppm.begin() + std::min<size_t>(ppm.size(), 20));
  std::string expected = "P6\n" + std::to_string(rgba->width) + " " + std::to_string(rgba->height) + "\n255\n";
  ASSERT_EQ(header.substr(0, expected.size()), expected);
  const uint8_t* pixels = ppm.data() + expected.size();
  // PPM stores three bytes per pixel after the header, so 200 by 100 pixels make 60000 bytes.
  // Checking this first keeps the loop below inside the buffer.
  ASSERT_EQ(ppm.size() - expected.size(), static_cast<size_t>(rgba->width * rgba->height * 3));
  // The two buffers advance at different steps, 4 bytes per pixel in ours and 3 in the PPM. Alpha
  // is not compared, as the PPM has none.
  for (size_t i = 0; i < static_cast<size_t>(rgba->width * rgba->height); ++i)
    for (int c = 0; c < 3; ++c) ASSERT_EQ(rgba->data[i * 4 + c], pixels[i * 3 + c]) << "pixel " << i;
  Bytes png = encodePng(*rgba);
  fs::path out = corpus() / "ours.png";
  writeBytes(out, png);
  EXPECT_NE(run("file " + out.string()).find("PNG image data, 200 x 100, 8-bit/color RGBA"), std::string::npos);
}
