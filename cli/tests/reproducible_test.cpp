// Files orvane-cli writes under SOURCE_DATE_EPOCH: the same epoch and inputs
// give the same bytes, carrying that time (read back by pdfinfo and unzip);
// another epoch gives other bytes; a malformed value is a command-line error.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>

#include "../../tools/common/tests/test_corpus.h"  // run, TempDir, readFile, writeFile
#include "orvane/pdf/compose.h"
#include "run_cli.h"

namespace {

namespace fs = std::filesystem;

using orvane::cli::testing::runCli;
using orvane::testing::TempDir;

// SOURCE_DATE_EPOCH set (or unset) for one scope.
class Epoch {
 public:
  // The old value is saved before anything changes, so the destructor can put it back. A null
  // value removes the variable, while "" sets it to an empty string, a separate case that the
  // malformed values below include.
  explicit Epoch(const char* value) {
    if (const char* old = std::getenv("SOURCE_DATE_EPOCH")) old_ = old;
    if (value) setenv("SOURCE_DATE_EPOCH", value, 1);
    else unsetenv("SOURCE_DATE_EPOCH");
  }
  // This also runs when a failed ASSERT returns early, so one test's epoch does not leak into the
  // next.
  ~Epoch() {
    if (old_) setenv("SOURCE_DATE_EPOCH", old_->c_str(), 1);
    else unsetenv("SOURCE_DATE_EPOCH");
  }

 private:
  // Holds nothing when the variable was absent, so it is unset again rather than restored as an
  // empty string.
  std::optional<std::string> old_;
};

std::string textOf(const fs::path& p) {
  auto bytes = orvane::testing::readFile(p.string());
  return std::string(bytes.begin(), bytes.end());
}

// The inputs: a three-page PDF (written by the composer), a CSV and a text.
struct Inputs {
  TempDir dir;
  Inputs() {
    std::vector<orvane::pdf::Page> pages(3);
    for (size_t i = 0; i < pages.size(); ++i) pages[i].text(40, 40, "Page " + std::to_string(i + 1));
    // Date and identifier are given explicitly, and each test builds its inputs once, before any
    // Epoch, so differences between outputs do not come from the input PDF.
    orvane::pdf::BuildOpts opts;
    opts.now = 0;
    opts.id = std::string(32, 'e');
    orvane::testing::writeFile(dir / "in.pdf", orvane::pdf::buildPdf(pages, opts));
    std::string csv = "Nom;Montant\nLoyer;800\nEau;35,5\n", txt = "Compte rendu\n\nTout va bien.\n";
    orvane::testing::writeFile(dir / "in.csv", std::span(reinterpret_cast<const uint8_t*>(csv.data()), csv.size()));
    orvane::testing::writeFile(dir / "in.txt", std::span(reinterpret_cast<const uint8_t*>(txt.data()), txt.size()));
  }
  std::string operator/(const std::string& name) const { return (dir / name).string(); }
};

// Every file-writing command once, in `out` (created); each file by name.
std::map<std::string, std::string> writeAll(const Inputs& in, const fs::path& out) {
  fs::create_directories(out);
  const std::vector<std::vector<std::string>> commands = {
      {"pdf", "merge", "-o", (out / "merged.pdf").string(), in / "in.pdf", in / "in.pdf"},
      {"pdf", "pages", in / "in.pdf", "3,1", "-o", (out / "picked.pdf").string()},
      {"pdf", "split", in / "in.pdf", (out / "split").string()},
      {"office", "csv-to-xlsx", in / "in.csv", (out / "out.xlsx").string()},
      {"office", "txt-to-docx", in / "in.txt", (out / "out.docx").string()},
  };
  for (const auto& args : commands) {
    // EXPECT rather than ASSERT, which cannot be used in a function returning a value: a failed
    // command is reported and the remaining ones still run.
    auto run = runCli(args);
    EXPECT_EQ(run.status, 0) << args[0] << " " << args[1] << ": " << run.err;
  }
  std::map<std::string, std::string> files;
  // Keys are relative to `out`, so the same output has the same key in each run, such as
  // "split/in-1.pdf", and whole maps can be compared. Directories are skipped.
  for (const auto& entry : fs::recursive_directory_iterator(out))
    if (entry.is_regular_file()) files[fs::relative(entry.path(), out).string()] = textOf(entry.path());
  return files;
}

TEST(Reproducible, SameEpochSameBytesWithThatTimeInside) {
  Inputs in;
  TempDir out;
  std::map<std::string, std::string> first, second, other;
  {
    // Both runs share this scope; only their output directories differ, so a path leaking into the
    // bytes would show up as a difference.
    Epoch epoch("1782864000");  // 2026-07-01T00:00:00Z
    first = writeAll(in, out / "first");
    second = writeAll(in, out / "second");
  }
  {
    Epoch epoch("1700000000");
    other = writeAll(in, out / "other");
  }
  ASSERT_EQ(first.size(), 7u);  // merged, picked, three split pages, xlsx, docx
  // Comparing whole maps also catches a file present only in the second run, which the loop below,
  // walking the names in `first`, would miss.
  EXPECT_TRUE(first == second);
  for (const auto& [name, bytes] : first) {
    EXPECT_EQ(bytes, second[name]) << name;
    EXPECT_NE(bytes, other[name]) << name;
  }
  for (const char* pdf : {"merged.pdf", "picked.pdf", "split/in-2.pdf"}) {
    auto info = orvane::testing::run("pdfinfo -isodates " + (out / "first" / pdf).string());
    EXPECT_NE(info.output.find("CreationDate:    2026-07-01T00:00:00Z\n"), std::string::npos) << pdf << "\n" << info.output;
  }
  for (const char* office : {"out.xlsx", "out.docx"}) {
    auto core = orvane::testing::run("unzip -p " + (out / "first" / office).string() + " docProps/core.xml");
    EXPECT_NE(core.output.find(">2026-07-01T00:00:00Z</dcterms:created>"), std::string::npos) << office << "\n" << core.output;
  }
  // The split pages are different files, so they carry different identifiers.
  auto idOf = [](const std::string& pdf) { return pdf.substr(pdf.rfind("/ID [")); };
  // The compared text runs from the last "/ID [" to the end of the file. If there is none, rfind
  // gives npos and substr throws, which fails the test.
  EXPECT_NE(idOf(first["split/in-1.pdf"]), idOf(first["split/in-2.pdf"]));
}

// Without SOURCE_DATE_EPOCH the identifiers are random: two runs differ.
TEST(Reproducible, WithoutEpochIdentifiersAreRandom) {
  Inputs in;
  TempDir out;
  // Removes a value inherited from the environment, which would otherwise make both merges
  // identical.
  Epoch unset(nullptr);
  for (const char* name : {"a.pdf", "b.pdf"})
    ASSERT_EQ(runCli({"pdf", "merge", "-o", (out / name).string(), in / "in.pdf"}).status, 0);
  EXPECT_NE(textOf(out / "a.pdf"), textOf(out / "b.pdf"));
}

TEST(Reproducible, MalformedEpochIsACommandLineError) {
  Inputs in;
  TempDir out;
  // The last two are made of digits only but out of range: 253402300800 is the first second of
  // year 10000, and twenty nines do not fit in 64 bits.
  for (const char* value : {"", "abc", "-1", "+5", "1.5", " 1", "1e9", "253402300800", "99999999999999999999"}) {
    Epoch epoch(value);
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"pdf", "merge", "-o", out / "m.pdf", in / "in.pdf"},
             {"pdf", "split", in / "in.pdf", out / "split"},
             {"office", "csv-to-xlsx", in / "in.csv", out / "o.xlsx"},
             {"office", "txt-to-docx", in / "in.txt", out / "o.docx"}}) {
      auto run = runCli(args);
      EXPECT_EQ(run.status, 2) << value << " " << args[1];
      EXPECT_NE(run.err.find("SOURCE_DATE_EPOCH must be a whole number of seconds"), std::string::npos) << run.err;
    }
    // The split directory must not exist either, so the value has to be rejected before a command
    // creates any output.
    EXPECT_TRUE(fs::is_empty(out.str())) << value;  // nothing written
  }
}

}  // namespace
