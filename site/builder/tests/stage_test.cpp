#include "orvane/site/stage.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

TEST(Stage, RewritesTheQueryOfQuotedSiteAddressesOnly) {
  struct Case {
    const char* text;
    const char* expected;
  };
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
    write("wasm/engines/finance.wasm", std::string("\0asm\x01\0\0\0?v=1", 12));
    write("wasm/engines/probe.mjs", "// test only\n");
  }
  void TearDown() override { fs::remove_all(root_); }

  void write(const std::string& path, const std::string& content) {
    fs::create_directories((root_ / path).parent_path());
    std::ofstream(root_ / path, std::ios::binary) << content;
  }
  std::string read(const std::string& path) {
    std::ifstream in(root_ / path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
  }
  std::vector<orvane::site::StagedFile> collect() {
    auto files = orvane::site::collectModules(root_ / "repo");
    auto engines = orvane::site::collectEngines(root_ / "wasm");
    files.insert(files.end(), engines.begin(), engines.end());
    return files;
  }

  fs::path root_;
};

TEST_F(StageTree, PublishesModulesAndEnginesAtTheirAddressesWithOneVersion) {
  std::string version = orvane::site::stageSite(collect(), root_ / "site");
  EXPECT_EQ(version.size(), 12u);
  EXPECT_EQ(read("site/tools/vat-calc"), "import { v } from \"/tools/_ui?v=" + version + "\";\n");
  EXPECT_EQ(read("site/tools/_ui"), "export const v = 1;\n");
  EXPECT_EQ(read("site/engines/finance.wasm"), std::string("\0asm\x01\0\0\0?v=1", 12));  // binaries untouched
  EXPECT_TRUE(fs::exists(root_ / "site/engines/finance.mjs"));
  EXPECT_FALSE(fs::exists(root_ / "site/engines/probe.mjs"));
  EXPECT_FALSE(fs::exists(root_ / "site/tools/helper"));
}

TEST_F(StageTree, AnyChangeGivesANewVersionAndRemovedModulesDisappear) {
  std::string first = orvane::site::stageSite(collect(), root_ / "site");
  EXPECT_EQ(orvane::site::stageSite(collect(), root_ / "site"), first);
  write("wasm/engines/finance.wasm", "changed engine");
  std::string second = orvane::site::stageSite(collect(), root_ / "site");
  EXPECT_NE(second, first);
  fs::remove(root_ / "repo/tools/finance/vat-calc.js");
  EXPECT_NE(orvane::site::stageSite(collect(), root_ / "site"), second);
  EXPECT_FALSE(fs::exists(root_ / "site/tools/vat-calc"));
}

TEST_F(StageTree, TwoModulesWithOneNameAreRefused) {
  write("repo/tools/images/vat-calc.js", "// same name\n");
  EXPECT_THROW(collect(), std::runtime_error);
}

}  // namespace
