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

namespace orvane::shell {
namespace {

// What a page may read back: only what was forwarded, under the very string
// that was forwarded, while it is still a regular file.
class ForwardedFilesTest : public ArgumentsTest {
 protected:
  std::string read(const OpenedFile& file) {
    std::string bytes(file.size, '\0');
    EXPECT_EQ(::read(file.fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(file.fd);
    return bytes;
  }
};

TEST_F(ForwardedFilesTest, ServesExactlyTheForwardedStrings) {
  std::ofstream(dir / "doc.PDF") << "%PDF-1.7 body";
  std::ofstream(dir / "scan") << "\x89PNG\r\n\x1A\n....";
  std::ofstream(dir / "page.html") << "<script>x</script>";
  const std::string absolute = (dir / "b.pdf").string();
  ForwardedFiles files;
  files.add({"a.pdf", absolute, "doc.PDF", "scan", "page.html"}, false);

  OpenedFile a = files.open("a.pdf");
  ASSERT_EQ(a.status, OpenedFile::Status::Served);
  EXPECT_EQ(a.contentType, "application/pdf");
  EXPECT_EQ(read(a), "x");
  OpenedFile doc = files.open("doc.PDF");
  ASSERT_EQ(doc.status, OpenedFile::Status::Served);
  EXPECT_EQ(doc.contentType, "application/pdf");  // the extension in any case
  EXPECT_EQ(read(doc), "%PDF-1.7 body");
  OpenedFile scan = files.open("scan");
  EXPECT_EQ(scan.contentType, "image/png");  // no extension: the signature
  ::close(scan.fd);
  OpenedFile page = files.open("page.html");
  EXPECT_EQ(page.contentType, "application/octet-stream");  // never rendered as one of our pages
  ::close(page.fd);
  OpenedFile b = files.open(absolute);
  EXPECT_EQ(b.status, OpenedFile::Status::Served);
  ::close(b.fd);

  // Other spellings of forwarded files, files never forwarded, a folder.
  for (std::string other : {std::string("./a.pdf"), (dir / "a.pdf").string(), std::string("folder/../a.pdf"),
                            std::string("b.pdf"), std::string("-dash.pdf"), std::string("folder"),
                            std::string(""), std::string("a.pdf\n"), std::string("A.PDF")}) {
    EXPECT_EQ(files.open(other).status, OpenedFile::Status::Refused) << other;
  }
}

TEST_F(ForwardedFilesTest, AFileThatChangedSinceItWasForwarded) {
  ForwardedFiles files;
  files.add({"a.pdf", "b.pdf", "link.pdf", "caf\xC3\xA9.pdf"}, false);
  fs::remove(dir / "a.pdf");  // vanished (the link to it dangles now)
  EXPECT_EQ(files.open("a.pdf").status, OpenedFile::Status::Missing);
  EXPECT_EQ(files.open("link.pdf").status, OpenedFile::Status::Missing);
  fs::remove(dir / "b.pdf");  // a folder in its place
  fs::create_directory(dir / "b.pdf");
  EXPECT_EQ(files.open("b.pdf").status, OpenedFile::Status::Refused);
  // A pipe in its place is refused at once (opening it must not wait for a writer).
  fs::remove(dir / "caf\xC3\xA9.pdf");
  ASSERT_EQ(::mkfifo("caf\xC3\xA9.pdf", 0600), 0);
  EXPECT_EQ(files.open("caf\xC3\xA9.pdf").status, OpenedFile::Status::Refused);
  // A link that loops cannot be read.
  fs::remove(dir / "link.pdf");
  fs::create_symlink("link.pdf", dir / "link.pdf");
  EXPECT_EQ(files.open("link.pdf").status, OpenedFile::Status::Unreadable);
}

TEST_F(ForwardedFilesTest, StartUpPathsAreTakenOnceAndTheOldestAreForgottenPastTheBound) {
  ForwardedFiles files;
  files.add({"a.pdf", "b.pdf"}, true);
  files.add({"b.pdf"}, false);  // a second launch is not a start-up
  EXPECT_EQ(files.takeStartUp(), (std::vector<std::string>{"a.pdf", "b.pdf"}));
  EXPECT_TRUE(files.takeStartUp().empty());
  OpenedFile a = files.open("a.pdf");  // still served after the start-up list was taken
  EXPECT_EQ(a.status, OpenedFile::Status::Served);
  ::close(a.fd);

  std::vector<std::string> many;
  for (size_t i = 0; i < ForwardedFiles::kMaxPaths; ++i) many.push_back("n" + std::to_string(i));
  files.add(many, false);
  EXPECT_EQ(files.open("a.pdf").status, OpenedFile::Status::Refused);  // forgotten
  EXPECT_EQ(files.open("n4095").status, OpenedFile::Status::Missing);  // recorded (it names no file)
}

}  // namespace
}  // namespace orvane::shell
