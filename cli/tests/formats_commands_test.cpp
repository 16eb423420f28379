// zip, deflate, inflate and csv from the command line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "run_cli.h"
#include "orvane/common/deflate.h"
#include "orvane/common/zip.h"

namespace {

namespace fs = std::filesystem;

using orvane::cli::testing::Outcome;
using orvane::cli::testing::runCli;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void spit(const fs::path& p, std::string_view s) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << s;
}

// A working folder for one test, emptied on entry and removed on exit. Its name depends only on
// the process number, so two objects alive at once in a process would share the folder and delete
// each other's files.
struct Scratch {
  fs::path dir = fs::temp_directory_path() / ("orvane-cli-" + std::to_string(::getpid()));
  fs::path previous = fs::current_path();
  Scratch() {
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  ~Scratch() {
    // The process leaves the folder before it is removed, because a test may have made it the
    // current directory.
    fs::current_path(previous);
    fs::remove_all(dir);
  }
};

TEST(ZipCommand, CreateListExtractRoundTrip) {
  Scratch s;
  spit(s.dir / "src/a.txt", std::string(1000, 'a'));
  spit(s.dir / "src/sub/é.bin", "\x01\x02");
  // zip create refuses names outside the current directory, so the test moves there and passes the
  // relative "src". The entries are then named src/….
  fs::current_path(s.dir);
  Outcome made = runCli({"zip", "create", "out.zip", "src"});
  ASSERT_EQ(made.status, 0) << made.err;
  Outcome listed = runCli({"zip", "list", "out.zip"});
  // The compressed size is computed with deflateRaw instead of being written as a number, so the
  // test follows the compressor. The two-byte file is listed as stored, 2 bytes for 2, and comes
  // second because the files are sorted by path.
  EXPECT_EQ(listed.out, "1000\t" + std::to_string(orvane::deflateRaw(orvane::asBytes(std::string(1000, 'a'))).size()) +
                            "\tdeflate\tsrc/a.txt\n2\t2\tstored\tsrc/sub/é.bin\n");
  Outcome extracted = runCli({"zip", "extract", "out.zip", "dest"});
  ASSERT_EQ(extracted.status, 0) << extracted.err;
  EXPECT_EQ(slurp(s.dir / "dest/src/a.txt"), std::string(1000, 'a'));
  EXPECT_EQ(slurp(s.dir / "dest/src/sub/é.bin"), "\x01\x02");
  EXPECT_EQ(runCli({"zip", "create", "x.zip", "../etc"}).status, 1) << "paths outside the current directory";
  EXPECT_EQ(runCli({"zip", "explode", "x.zip"}).status, 2);
}

TEST(ZipCommand, ExtractNeverWritesOutsideTheFolder) {
  Scratch s;
  fs::create_directories(s.dir / "outside");
  fs::create_directories(s.dir / "dest");
  // The link exists before extraction, for the last part of the test.
  fs::create_symlink(s.dir / "outside", s.dir / "dest/link");
  const std::string payload = "pwned";
  auto bytes = orvane::asBytes(payload);
  // One name for each rule: climbing at once, an absolute path, climbing after going down, a
  // backslash as separator, and a drive letter.
  for (const char* name : {"../evil.txt", "/tmp/orvane-abs.txt", "a/../../evil.txt", "..\\evil.txt", "C:/evil.txt"}) {
    // ok.txt comes first, so an extraction that checked names as it wrote would have created it
    // before meeting the bad one.
    std::vector<orvane::ZipInput> entries = {{"ok.txt", bytes}, {name, bytes}};
    orvane::Bytes zip = orvane::storedZip(entries);
    spit(s.dir / "bad.zip", std::string(zip.begin(), zip.end()));
    Outcome r = runCli({"zip", "extract", (s.dir / "bad.zip").string(), (s.dir / "dest").string()});
    EXPECT_EQ(r.status, 1) << name;
    EXPECT_NE(r.err.find("refused entry"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(s.dir / "dest/ok.txt")) << "nothing is written when one name is unsafe";
  }
  // Through a link already in the folder.
  std::vector<orvane::ZipInput> entries = {{"link/x.txt", bytes}, {"link", bytes}};
  // Both names are plain relative ones and pass the check on names. The refusal has to come from
  // the opening itself: "link/x.txt" would use the link as a folder, "link" would write through it
  // as a file.
  orvane::Bytes zip = orvane::storedZip(entries);
  spit(s.dir / "link.zip", std::string(zip.begin(), zip.end()));
  Outcome r = runCli({"zip", "extract", (s.dir / "link.zip").string(), (s.dir / "dest").string()});
  EXPECT_EQ(r.status, 1);
  // Nothing was written through the link, and the next line checks that the link was not replaced
  // by a file either.
  EXPECT_TRUE(fs::is_empty(s.dir / "outside"));
  EXPECT_TRUE(fs::is_symlink(s.dir / "dest/link"));
  EXPECT_FALSE(fs::exists("/tmp/orvane-abs.txt"));
}

TEST(FlateCommands, RoundTripAndRefuseDamage) {
  std::string text;
  // Only 97 different lines repeat, which is what lets the size check below ask for less than a
  // fifth of the text.
  for (int i = 0; i < 2000; ++i) text += "ligne " + std::to_string(i % 97) + "\n";
  // The empty list runs the zlib format, the other the raw one, with the same flag given to both
  // commands.
  for (std::vector<std::string> flags : {std::vector<std::string>{}, {"--raw"}}) {
    std::vector<std::string> deflate = {"deflate", "--level", "9"};
    deflate.insert(deflate.end(), flags.begin(), flags.end());
    Outcome packed = runCli(deflate, text);
    ASSERT_EQ(packed.status, 0);
    EXPECT_LT(packed.out.size(), text.size() / 5);
    std::vector<std::string> inflate = {"inflate"};
    inflate.insert(inflate.end(), flags.begin(), flags.end());
    Outcome back = runCli(inflate, packed.out);
    ASSERT_EQ(back.status, 0) << back.err;
    EXPECT_EQ(back.out, text);
    // Half a stream has a valid start, so some text could be decoded before the damage shows. The
    // output must be empty all the same.
    Outcome cut = runCli(inflate, packed.out.substr(0, packed.out.size() / 2));
    EXPECT_EQ(cut.status, 1);
    EXPECT_EQ(cut.out, "") << "a damaged stream writes nothing";
    EXPECT_NE(cut.err.find("Flux compressé illisible."), std::string::npos);
  }
  EXPECT_EQ(runCli({"deflate", "--level", "10"}).status, 2);
}

TEST(CsvCommand, ConvertsSeparatorsWithTheFormulaGuard) {
  // The input mixes both line ends and finishes with an empty line, which gives no row. "a;b"
  // loses its quotes since a semicolon is ordinary text between tabs, and =1+1 gains an
  // apostrophe.
  Outcome r = runCli({"csv", "--to", "tab"}, "nom;prix\r\n\"a;b\";=1+1\n\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "nom\tprix\r\na;b\t'=1+1\r\n");
  // Without --to the output uses semicolons. The doubled quote is read as one character and
  // doubled again on writing.
  Outcome bom = runCli({"csv", "--from", ",", "--bom"}, "x,\"y\"\"z\"\n");
  EXPECT_EQ(bom.out, "\xEF\xBB\xBFx;\"y\"\"z\"\r\n");
  EXPECT_EQ(runCli({"csv", "--to"}).status, 2);
}

}  // namespace
