/*
 * Checks the steps that gather files for the site and write them out: rewriting version queries,
 * collecting modules, engines and vendored parts, writing the output folder and deriving the asset
 * version. Rewriting and versioning are tested on values in memory, the rest on a small temporary
 * tree made anew for each test. Collectors give files with site addresses, and writing takes a map
 * from address to content, so most checks compare addresses.
 */
#include "orvane/site/stage.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// An address qualifies when it starts with a slash right after a quote or backtick. Whatever
// version it had, even an empty one, is replaced.
TEST(Stage, RewritesTheQueryOfQuotedSiteAddressesOnly) {
  struct Case {
    const char* text;
    const char* expected;
  };
  // The last case starts with a slash inside backticks but is still left alone: its address and
  // version are computed when the script runs.
  for (const auto& c : std::vector<Case>{
           {R"(import { root } from "/tools/_ui?v=21";)", R"(import { root } from "/tools/_ui?v=abc123";)"},
           {"import('/engines/finance.mjs?v=x.y-z')", "import('/engines/finance.mjs?v=abc123')"},
           {"`/i18n-modules/fr?v=`", "`/i18n-modules/fr?v=abc123`"},
           {R"(<script type="module" src="/tools/vat-calc?v=35"></script>)",
            R"(<script type="module" src="/tools/vat-calc?v=abc123"></script>)"},
           // Not a site address: relative, outside quotes, or another origin.
           {R"("tools/_ui?v=21")", R"("tools/_ui?v=21")"},
           {"the query ?v=21 in prose", "the query ?v=21 in prose"},
           {R"("https://example.com/a?v=1")", R"("https://example.com/a?v=1")"},
           {R"(`/engines/${domain}.mjs?v=${VERSION}`)", R"(`/engines/${domain}.mjs?v=${VERSION}`)"},
       }) {
    EXPECT_EQ(orvane::site::rewriteVersionQueries(c.text, "abc123"), c.expected) << c.text;
  }
}

// Holds one module of each source folder and one engine, plus two files that must not be
// published: a helper under tests and the probe engine.
class StageTree : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("orvane-stage-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    write("repo/site/frame/_ui.js", "export const v = 1;\n");
    write("repo/tools/finance/vat-calc.js", "import { v } from \"/tools/_ui?v=21\";\n");
    write("repo/tools/finance/tests/helper.js", "not a module of the site\n");
    write("wasm/engines/finance.mjs", "// glue\n");
    // The length is given because the content starts with a zero byte: as a plain C string it
    // would be empty.
    write("wasm/engines/finance.wasm", std::string("\0asm\x01\0\0\0", 8));
    write("wasm/engines/probe.mjs", "// test only\n");
  }
  void TearDown() override { fs::remove_all(root_); }

  void write(const std::string& path, const std::string& content) {
    fs::create_directories((root_ / path).parent_path());
    std::ofstream(root_ / path, std::ios::binary) << content;
  }

  fs::path root_;
};

TEST_F(StageTree, ModulesAndEnginesAreFoundAtTheirAddresses) {
  std::vector<std::string> addresses;
  for (const auto& file : orvane::site::collectModules(root_ / "repo")) addresses.push_back(file.address);
  for (const auto& file : orvane::site::collectEngines(root_ / "wasm")) addresses.push_back(file.address);
  // Modules lose their .js extension while engines keep theirs. Frame modules come before tools.
  EXPECT_EQ(addresses, (std::vector<std::string>{"tools/_ui", "tools/vat-calc", "engines/finance.mjs", "engines/finance.wasm"}));
  // The folder is not part of a module's address, so both files would claim tools/vat-calc.
  write("repo/tools/images/vat-calc.js", "// same name\n");
  EXPECT_THROW(orvane::site::collectModules(root_ / "repo"), std::runtime_error);
}

TEST_F(StageTree, VendoredPartsArePublishedFromNpmsPackages) {
  // Builds the packages from the table itself, so a part added there gets its source files here
  // without a change to the test.
  for (const auto& part : orvane::site::kVendoredParts) {
    const std::string source(part.source);
    // A trailing slash marks a folder to take files from; other sources name one file.
    if (source.ends_with('/')) {
      write("npm/" + source + "LICENSE", "licence, never published");
      write("npm/" + source + "a" + std::string(part.ending), "data");
      // Left out of cmaps, which takes one ending, but published from standard_fonts, as checked
      // below.
      write("npm/" + source + "b.other", "left out unless the folder takes every file");
    } else {
      write("npm/" + source, "file");
    }
  }
  std::set<std::string> addresses;
  for (const auto& file : orvane::site::collectVendored(root_ / "npm")) addresses.insert(file.address);
  EXPECT_TRUE(addresses.count("vendor/pdfjs/pdf.worker.min.mjs"));
  EXPECT_TRUE(addresses.count("vendor/pdfjs/cmaps/a.bcmap"));
  EXPECT_FALSE(addresses.count("vendor/pdfjs/cmaps/b.other"));
  EXPECT_TRUE(addresses.count("vendor/pdfjs/standard_fonts/b.other"));
  EXPECT_FALSE(addresses.count("vendor/pdfjs/cmaps/LICENSE"));
  EXPECT_TRUE(addresses.count("vendor/tesseract/lang/ara.traineddata.gz"));
  // A listed file that is absent is an error, not a part silently left out.
  fs::remove(root_ / "npm/tesseract.js/dist/worker.min.js");
  EXPECT_THROW(orvane::site::collectVendored(root_ / "npm"), std::runtime_error);
}

TEST_F(StageTree, WritingTheSiteKeepsUnchangedFilesAndRemovesStaleOnes) {
  orvane::site::SiteFiles files{{"tools/_ui", "a"}, {"calcul-tva/index.html", "page"}};
  EXPECT_EQ(orvane::site::writeSite(files, root_ / "site"), 2u);
  // The count covers files whose content differs from what is on disk, so a repeat gives 0.
  EXPECT_EQ(orvane::site::writeSite(files, root_ / "site"), 0u);
  files.erase("calcul-tva/index.html");
  files["tools/_ui"] = "b";
  // One file changed and one was removed; removals do not count as written.
  EXPECT_EQ(orvane::site::writeSite(files, root_ / "site"), 1u);
  EXPECT_FALSE(fs::exists(root_ / "site/calcul-tva/index.html"));
  EXPECT_EQ(orvane::site::readFile(root_ / "site/tools/_ui"), "b");
}

TEST(AssetVersion, FollowsEveryAddressAndContent) {
  const orvane::site::SiteFiles base{{"tools/_ui", "a"}, {"engines/x.wasm", "b"}};
  // Same content under another name: the address alone must be enough to change the version.
  auto moved = base;
  moved["tools/_ui2"] = moved["tools/_ui"];
  moved.erase("tools/_ui");
  auto changed = base;
  changed["engines/x.wasm"] = "c";
  const std::string version = orvane::site::assetVersion(base);
  EXPECT_EQ(version.size(), 12u);
  // Equal input gives an equal version, without which every rebuild would rewrite all versioned
  // pages.
  EXPECT_EQ(orvane::site::assetVersion(base), version);
  EXPECT_NE(orvane::site::assetVersion(moved), version);
  EXPECT_NE(orvane::site::assetVersion(changed), version);
  EXPECT_EQ(orvane::site::offlineCacheName("abc"), "orvane-abc");
}

}  // namespace
