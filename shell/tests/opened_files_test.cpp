/*
 * Checks the argument filter against real files and the JSON text against fixed strings. The
 * fixture makes a temporary folder with regular files, a subfolder and two links, and enters it so
 * that relative names resolve there.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "orvane/shell/opened_files.h"

namespace orvane::shell {
namespace {

namespace fs = std::filesystem;

class ArgumentsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("orvane-args-" + std::to_string(getpid()));
    fs::create_directories(dir / "folder");
    for (const char* name : {"a.pdf", "b.pdf", "-dash.pdf", "caf\xC3\xA9.pdf"}) std::ofstream(dir / name) << "x";
    fs::create_symlink(dir / "a.pdf", dir / "link.pdf");
    fs::create_symlink(dir / "missing", dir / "dangling.pdf");
    old = fs::current_path();
    fs::current_path(dir);
  }
  void TearDown() override {
    // Leaves the folder before deleting it, so the process does not stay in a removed directory.
    fs::current_path(old);
    fs::remove_all(dir);
  }
  fs::path dir, old;
};

TEST_F(ArgumentsTest, KeepsOnlyExistingRegularFilesInOrder) {
  std::string a = (dir / "a.pdf").string();
  std::vector<std::string> argv = {"a.pdf",  // the program path is always skipped, even when it is a file
                                   "--flag", "-dash.pdf", a, "missing.pdf", "folder", (dir / "folder").string(), "",
                                   "b.pdf", "a.pdf", "link.pdf", "dangling.pdf", "caf\xC3\xA9.pdf",
                                   "caf\xE9.pdf"};  // not UTF-8: cannot travel in the event
  // Paths come back as given: a.pdf appears in its absolute and its relative form, since equal
  // files are not merged. -dash.pdf exists and is still dropped for its first character.
  EXPECT_EQ(keptArguments(argv),
            (std::vector<std::string>{a, "b.pdf", "a.pdf", "link.pdf", "caf\xC3\xA9.pdf"}));
  EXPECT_TRUE(keptArguments({"orvane-desktop"}).empty());
  EXPECT_TRUE(keptArguments({}).empty());
  EXPECT_TRUE(keptArguments({"orvane-desktop", "missing", "folder"}).empty());
}

TEST_F(ArgumentsTest, UnreadableContentIsStillKeptWhenItsMetadataIsReadable) {
  // stat needs search permission on the folders of the path, not read permission on the file.
  fs::permissions(dir / "b.pdf", fs::perms::none);
  EXPECT_EQ(keptArguments({"p", "b.pdf"}), std::vector<std::string>{"b.pdf"});
}

TEST(PayloadTest, JsonEscaping) {
  EXPECT_EQ(payloadJson({}), "[]");
  EXPECT_EQ(payloadJson({"/home/u/a.pdf"}), R"(["/home/u/a.pdf"])");
  EXPECT_EQ(payloadJson({R"(C:\Users\é\"q".pdf)", "b"}), R"(["C:\\Users\\é\\\"q\".pdf","b"])");
  // The expected text is a raw string, so its backslashes are literal, while the input holds real
  // control bytes.
  EXPECT_EQ(payloadJson({"tab\there\nline\x01"}), R"(["tab\there\nline\u0001"])");
  EXPECT_EQ(payloadJson({"日本/データ.csv", "😀"}), "[\"日本/データ.csv\",\"😀\"]");
}

}  // namespace
}  // namespace orvane::shell
