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
// Calls the pdf command in-process with string streams for its input and output, then inspects the
// files it writes with qpdf and pdfinfo. The input files come from a script run once into a
// temporary directory. Steps of the test depend on each other: the merged file is later searched
// for images, and the picked pages are later read as text, so their order matters.
int pdfCommand(std::span<const std::string> args, std::istream& in, std::ostream& out, std::ostream& err);
}

namespace fs = std::filesystem;

namespace {

// Merges stderr into the result and drops the exit status, so callers must look for expected text.
// If the command cannot be started the result is empty and such a search fails.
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
CliRun pdf(std::vector<std::string> args) {
  std::istringstream in;
  std::ostringstream out, err;
  int status = orvane::cli::pdfCommand(args, in, out, err);
  return {status, out.str(), err.str()};
}

const fs::path& dir() {
  // A static local runs the script on first use only; the process id in the name keeps parallel
  // test runs apart.
  static fs::path d = [] {
    fs::path p = fs::temp_directory_path() / ("orvane-pdf-cli-" + std::to_string(getpid()));
    shell("sh " ORVANE_SOURCE_DIR "/tests/fixtures/pdf/make.sh " + p.string());
    return p;
  }();
  return d;
}

void expectValid(const fs::path& file, int pages) {
  EXPECT_NE(shell("qpdf --check " + file.string()).find("No syntax or stream encoding errors found"), std::string::npos)
      << file;
  // The closing newline matters: without it, 1 page would also match "10".
  EXPECT_NE(shell("pdfinfo " + file.string()).find("Pages:           " + std::to_string(pages) + "\n"), std::string::npos)
      << file;
}

}  // namespace

TEST(PdfCli, MergePagesSplitInfoTextImages) {
  fs::path d = dir(), merged = d / "cli-merged.pdf", picked = d / "cli-picked.pdf", parts = d / "cli-split";
  ASSERT_EQ(pdf({"merge", "-o", merged.string(), (d / "gs.pdf").string(), (d / "objstm.pdf").string(),
                 (d / "image.pdf").string()}).status, 0);
  expectValid(merged, 7);
  ASSERT_EQ(pdf({"pages", (d / "twice.pdf").string(), "6-5, 1", "-o", picked.string()}).status, 0);
  expectValid(picked, 3);
  ASSERT_EQ(pdf({"split", (d / "rotated.pdf").string(), parts.string()}).status, 0);
  for (int i = 1; i <= 3; ++i) expectValid(parts / ("rotated-" + std::to_string(i) + ".pdf"), 1);
  EXPECT_NE(shell("pdfinfo " + (parts / "rotated-2.pdf").string()).find("Page rot:        90"), std::string::npos);
  CliRun info = pdf({"info", (d / "rotated.pdf").string()});
  EXPECT_NE(info.out.find("\"rot\":180"), std::string::npos) << info.out;
  // "6-5" is taken in ascending order: pages 5, 6, then 1.
  EXPECT_EQ(pdf({"text", picked.string()}).out, "Page deux avec des mots\n\fTroisieme page\n\fBonjour le monde\nDeuxieme ligne du texte\n\f");
  CliRun images = pdf({"images", merged.string(), (d / "cli-images").string()});
  EXPECT_EQ(images.out, "1\n");
  // Pages are numbered from 1 in the merged file, and the image's document came last, hence p7.
  EXPECT_TRUE(fs::exists(d / "cli-images" / "cli-merged-p7-Im0.png"));
  CliRun refused = pdf({"info", (d / "encrypted.pdf").string()});
  // A refused document gives status 1, an unknown command 2.
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err,
            "orvane-cli pdf: Ce PDF est protégé par un mot de passe. Retirez la protection avant de le traiter.\n");
  // Page numbers start at 1, so "0" is an error and not the first page.
  CliRun bad = pdf({"pages", (d / "gs.pdf").string(), "0", "-o", picked.string()});
  EXPECT_EQ(bad.err, "orvane-cli pdf: Plage incomprise : « 0 ».\n");
  EXPECT_EQ(pdf({"frobnicate"}).status, 2);
}
