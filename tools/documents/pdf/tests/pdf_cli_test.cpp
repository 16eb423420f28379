// orvane-cli pdf on the corpus: its files pass qpdf --check and count the
// pages pdfinfo counts; errors are the engine's sentences.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <span>
#include <sstream>
#include <string>
#include <vector>

namespace orvane::cli {
int pdfCommand(std::span<const std::string> args, std::istream& in, std::ostream& out, std::ostream& err);
}

namespace fs = std::filesystem;

namespace {

// The command runs through the shell with its error output folded into the text that is returned.
// The exit status is dropped, so callers judge a tool by what it printed; a pipe that could not be
// opened gives an empty string.
std::string shell(const std::string& command) {
  std::string out;
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  char buf[4096];
  size_t n;
  while (p && (n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  if (p) pclose(p);
  return out;
}

struct CliRun {
  int status;
  std::string out, err;
};
// Runs the command inside the test process, with an empty input stream and string streams for its
// output, so the status, the normal output and the error text can each be checked on their own.
CliRun pdf(std::vector<std::string> args) {
  std::istringstream in;
  std::ostringstream out, err;
  int status = orvane::cli::pdfCommand(args, in, out, err);
  return {status, out.str(), err.str()};
}

// The static is initialised on the first call, so make.sh runs once per process and both tests
// share its directory. The process id in the path keeps two runs at the same time apart.
const fs::path& dir() {
  static fs::path d = [] {
    fs::path p = fs::temp_directory_path() / ("orvane-pdf-cli-" + std::to_string(getpid()));
    shell("sh " ORVANE_SOURCE_DIR "/tests/fixtures/pdf/make.sh " + p.string());
    return p;
  }();
  return d;
}

// The newline after the page count matters: without it, a search for 1 page would also match a
// file of 12.
void expectValid(const fs::path& file, int pages) {
  EXPECT_NE(shell("qpdf --check " + file.string()).find("No syntax or stream encoding errors found"), std::string::npos)
      << file;
  EXPECT_NE(shell("pdfinfo " + file.string()).find("Pages:           " + std::to_string(pages) + "\n"), std::string::npos)
      << file;
}

}  // namespace

TEST(PdfCli, MergePagesSplitInfoTextImages) {
  fs::path d = dir(), merged = d / "cli-merged.pdf", picked = d / "cli-picked.pdf", parts = d / "cli-split";
  // The order of the inputs is the order of the pages. image.pdf comes last, which is why its
  // image is looked for on page 7 below.
  ASSERT_EQ(pdf({"merge", "-o", merged.string(), (d / "gs.pdf").string(), (d / "objstm.pdf").string(),
                 (d / "image.pdf").string()}).status, 0);
  expectValid(merged, 7);
  ASSERT_EQ(pdf({"pages", (d / "twice.pdf").string(), "6-5, 1", "-o", picked.string()}).status, 0);
  expectValid(picked, 3);
  ASSERT_EQ(pdf({"split", (d / "rotated.pdf").string(), parts.string()}).status, 0);
  // The parts are named after the source's base name with a number that starts at 1, and each
  // holds a single page.
  for (int i = 1; i <= 3; ++i) expectValid(parts / ("rotated-" + std::to_string(i) + ".pdf"), 1);
  EXPECT_NE(shell("pdfinfo " + (parts / "rotated-2.pdf").string()).find("Page rot:        90"), std::string::npos);
  CliRun info = pdf({"info", (d / "rotated.pdf").string()});
  EXPECT_NE(info.out.find("\"rot\":180"), std::string::npos) << info.out;
  // "6-5" is taken in ascending order: pages 5, 6, then 1.
  EXPECT_EQ(pdf({"text", picked.string()}).out, "Page deux avec des mots\n\fTroisieme page\n\fBonjour le monde\nDeuxieme ligne du texte\n\f");
  // The command prints how many images it wrote. The file name joins the merged file's base name,
  // the page and the image's name on it.
  CliRun images = pdf({"images", merged.string(), (d / "cli-images").string()});
  EXPECT_EQ(images.out, "1\n");
  EXPECT_TRUE(fs::exists(d / "cli-images" / "cli-merged-p7-Im0.png"));
  // Status 1 goes with a request the engine refuses, with its sentence on the error stream; status
  // 2, at the end of this test, goes with a subcommand that does not exist.
  CliRun refused = pdf({"info", (d / "encrypted.pdf").string()});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err,
            "orvane-cli pdf: Ce PDF est protégé par un mot de passe. Retirez la protection avant de le traiter.\n");
  // Pages count from 1, so 0 is reported as a range that makes no sense, not as a page beyond the
  // end.
  CliRun bad = pdf({"pages", (d / "gs.pdf").string(), "0", "-o", picked.string()});
  EXPECT_EQ(bad.err, "orvane-cli pdf: Plage incomprise : « 0 ».\n");
  EXPECT_EQ(pdf({"frobnicate"}).status, 2);
}

// The PDF workshop's operations on one file, checked by qpdf, pdfinfo,
// pdftotext, pdftk and exiftool.
TEST(PdfCli, WorkshopOperations) {
  fs::path d = dir();
  auto file = [&](const char* name) { return (d / name).string(); };
  const std::string forms = ORVANE_SOURCE_DIR "/tests/fixtures/pdf-forms/forms.pdf";
  // Page 2 is outside the range and keeps its own 90; page 3 goes from 180 to 270.
  ASSERT_EQ(pdf({"rotate", file("rotated.pdf"), "90", "1, 3", "-o", file("ws-rot.pdf")}).status, 0);
  expectValid(file("ws-rot.pdf"), 3);
  std::string rot = shell("pdfinfo -f 1 -l 3 " + file("ws-rot.pdf"));
  for (const char* page : {"Page    1 rot:   90", "Page    2 rot:   90", "Page    3 rot:   270"})
    EXPECT_NE(rot.find(page), std::string::npos) << rot;  // added to the pages' own 0, 90 and 180
  ASSERT_EQ(pdf({"number", file("gs.pdf"), R"({"format":"pnsn","startPage":2})", "-o", file("ws-num.pdf")}).status, 0);
  expectValid(file("ws-num.pdf"), 3);
  std::string numbered = shell("pdftotext " + file("ws-num.pdf") + " -");
  // From page 2: that page shows 1, and the total is the last number shown.
  EXPECT_NE(numbered.find("Page 1 sur 2"), std::string::npos) << numbered;
  EXPECT_NE(numbered.find("Page 2 sur 2"), std::string::npos) << numbered;
  // The file has three pages, but the first carries no number and must not count towards the
  // total.
  EXPECT_EQ(numbered.find("sur 3"), std::string::npos) << numbered;
  ASSERT_EQ(pdf({"watermark", file("gs.pdf"), "BROUILLON", R"({"layout":"horiz"})", "-o", file("ws-wm.pdf")}).status, 0);
  expectValid(file("ws-wm.pdf"), 3);
  // Reading the last page alone shows that the watermark is not limited to the first one, and that
  // it is real text.
  EXPECT_NE(shell("pdftotext -f 3 -l 3 " + file("ws-wm.pdf") + " -").find("BROUILLON"), std::string::npos);
  CliRun compressed = pdf({"compress", file("qdf.pdf"), "-o", file("ws-small.pdf")});
  ASSERT_EQ(compressed.status, 0) << compressed.err;
  expectValid(file("ws-small.pdf"), 3);
  EXPECT_LT(fs::file_size(file("ws-small.pdf")), fs::file_size(file("qdf.pdf")));
  CliRun fields = pdf({"fields", forms});
  EXPECT_NE(fields.out.find("\"onStates\": [\n      \"Choice1\"\n    ]"), std::string::npos) << fields.out;
  // The values are keyed by field name. True ticks the check box by choosing its own "on" state,
  // here Ja; a radio group takes the name of the choice. The flags 49152 below are 32768 + 16384,
  // the two bits of a radio group that cannot be switched off.
  ASSERT_EQ(pdf({"fill", forms, R"({"Zustimmung":true,"Versand":"Post","Name":"Max"})", "-o", file("ws-fill.pdf")}).status, 0);
  std::string dumped = shell("pdftk " + file("ws-fill.pdf") + " dump_data_fields");
  for (const char* line : {"FieldName: Zustimmung\nFieldFlags: 0\nFieldValue: Ja", "FieldName: Versand\nFieldFlags: 49152\nFieldValue: Post",
                           "FieldName: Name\nFieldFlags: 0\nFieldValue: Max"})
    EXPECT_NE(dumped.find(line), std::string::npos) << dumped;
  ASSERT_EQ(pdf({"metadata", file("gs.pdf"), "--set", R"({"Title":"Nouveau","Author":"Ana"})", "-o", file("ws-meta.pdf")}).status, 0);
  std::string meta = shell("exiftool -PDF:all -XMP:all " + file("ws-meta.pdf"));
  EXPECT_NE(meta.find("Title                           : Nouveau"), std::string::npos) << meta;
  // XMP keeps the author under dc:creator, which exiftool prints as Creator. Finding Ana here
  // therefore shows that the XMP packet was written, besides the information dictionary.
  EXPECT_NE(meta.find("Creator                         : Ana"), std::string::npos) << meta;
  EXPECT_NE(pdf({"metadata", file("ws-meta.pdf")}).out.find("\"Author\": \"Ana\""), std::string::npos);
  ASSERT_EQ(pdf({"metadata", file("ws-meta.pdf"), "--clear", "-o", file("ws-clear.pdf")}).status, 0);
  std::string cleared = shell("exiftool -PDF:all -XMP:all " + file("ws-clear.pdf"));
  // The dump covers both the information dictionary and the XMP packet, so a value left in either
  // one fails the test.
  EXPECT_EQ(cleared.find("Nouveau"), std::string::npos) << cleared;
  EXPECT_EQ(cleared.find("Ana"), std::string::npos) << cleared;
  ASSERT_EQ(pdf({"redact-pages", file("rotated.pdf"), "2", "-o", file("ws-black.pdf")}).status, 0);
  expectValid(file("ws-black.pdf"), 1);
  // The output holds just the chosen page. Page 2 of the source is turned by 90, and the new page
  // has the landscape size a reader sees.
  EXPECT_NE(shell("pdfinfo " + file("ws-black.pdf")).find("Page size:       842 x 595 pts"), std::string::npos);
  // pdftotext ends each page with a form feed, so a lone form feed means one page without any
  // text.
  EXPECT_EQ(shell("pdftotext " + file("ws-black.pdf") + " -"), "\f");
  // Options that are not JSON fail with status 1, while the missing angle on the next line is a
  // usage error with status 2.
  EXPECT_EQ(pdf({"watermark", file("gs.pdf"), "X", "not json", "-o", file("ws-bad.pdf")}).status, 1);
  EXPECT_EQ(pdf({"rotate", file("gs.pdf"), "-o", file("ws-bad.pdf")}).status, 2);
}
