// diff, json, css and invisible from the command line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "run_cli.h"

namespace {

namespace fs = std::filesystem;
using orvane::cli::testing::runCli;

struct Files {
  // The process id keeps test processes running at the same time out of each other's directory.
  fs::path dir = fs::temp_directory_path() / ("orvane-cli-text-" + std::to_string(::getpid()));
  Files() { fs::create_directories(dir); }
  ~Files() { fs::remove_all(dir); }
  std::string write(const std::string& name, const std::string& text) const {
    // The temporary stream is closed at the end of this statement, so the content is on disk
    // before the path is returned.
    std::ofstream(dir / name, std::ios::binary) << text;
    return (dir / name).string();
  }
};

TEST(TextCommands, DiffPrintsTheReportRowsAndWords) {
  Files files;
  std::string a = files.write("a.txt", "Titre\nPréavis de quinze jours.\nFin\n");
  std::string b = files.write("b.txt", "Titre\nPréavis de trente jours.\nFin\n");
  auto lines = runCli({"diff", a, b});
  ASSERT_EQ(lines.status, 0) << lines.err;
  EXPECT_EQ(lines.out, "     1  Titre\n-    2  Préavis de quinze jours.\n+    2  Préavis de trente jours.\n     3  Fin\n");
  // Differing files still give status 0, unlike the usual diff tool; the counts go to standard
  // error.
  EXPECT_EQ(lines.err, "1 added, 1 removed, 2 unchanged\n");
  auto words = runCli({"diff", "--words", a, b});
  EXPECT_NE(words.out.find("-    2  Préavis de [-quinze-] jours.\n+    2  Préavis de {+trente+} jours.\n"), std::string::npos) << words.out;
  EXPECT_EQ(runCli({"diff", a}).status, 2);
  EXPECT_EQ(runCli({"diff", a, (files.dir / "absent").string()}).status, 1);
  // The file exists and is readable, so status 1 here comes from the limit on lines, not from a
  // failed read.
  std::string many;
  for (int i = 0; i < 3001; ++i) many += "l\n";
  EXPECT_EQ(runCli({"diff", a, files.write("many.txt", many)}).status, 1);
}

TEST(TextCommands, JsonKeepsLiteralsAndReportsProblems) {
  // Neither number survives a trip through a double: the first has too many digits and 1e400
  // overflows. Column 42 is the opening quote of the second "n".
  auto formatted = runCli({"json", "compact"}, "{ \"n\": 12345678901234567890, \"x\": 1e400, \"n\": 1 }");
  ASSERT_EQ(formatted.status, 0);
  EXPECT_EQ(formatted.out, "{\"n\":12345678901234567890,\"x\":1e400,\"n\":1}\n");
  EXPECT_EQ(formatted.err, "orvane-cli json: duplicate key \"n\" at line 1, column 42\n");
  // Column 4 of the second line is the bracket, after a space, the 2 and the comma.
  auto broken = runCli({"json", "format"}, "[1,\n 2,]");
  EXPECT_EQ(broken.status, 1);
  EXPECT_EQ(broken.err, "orvane-cli json: line 2, column 4: Virgule en trop avant « ] ».\n");
  EXPECT_EQ(broken.out, "");
  EXPECT_EQ(runCli({"json", "check"}, "{}").out, "");
  EXPECT_EQ(runCli({"json", "pretty"}).status, 2);
}

TEST(TextCommands, CssAndInvisible) {
  // The space before ":hover" has to stay: without it the selector would match .nav itself instead
  // of its descendants.
  EXPECT_EQ(runCli({"css", "minify"}, ".nav :hover { color : #FFFFFF ; }").out, ".nav :hover{color:#FFF}\n");
  EXPECT_EQ(runCli({"css", "minify", "--keep-long"}, "a { color: #FFFFFF }").out, "a{color:#FFFFFF}\n");
  // Positions count UTF-16 units from 0: the Cyrillic letter is at 1, the two zero-width spaces at
  // 6 and 7, the plain space at 8 and the no-break space at 9. In bytes the first zero-width space
  // would be at 7.
  auto scan = runCli({"invisible", "scan"}, "p\xD0\xB0ypal\xE2\x80\x8B\xE2\x80\x8B \xC2\xA0");
  ASSERT_EQ(scan.status, 0);
  EXPECT_EQ(scan.out, "U+200B\tparasite\t2\t6\nU+0430\tlook-alike:a\t1\t1\nU+00A0\ttypographic\t1\t9\n");
  EXPECT_EQ(runCli({"invisible", "clean"}, "p\xD0\xB0ypal\xE2\x80\x8B").out, "paypal");
  EXPECT_EQ(runCli({"invisible", "clean", "--keep-look-alikes", "--replace-typographic"}, "p\xD0\xB0y\xC2\xA0").out,
            "p\xD0\xB0y ");
  EXPECT_EQ(runCli({"invisible", "tidy"}).status, 2);
}

}  // namespace
