/*
 * Checks the path from site files to the table the shell reads. The generator tests write small
 * sites to a temporary folder, then examine the collected files, the compression cache and the
 * generated sources. The store test skips generation and builds a StoreTable by hand over a
 * compressed blob, so that it can hold damaged entries. hashOf computes the expected script hashes
 * from sha256 and base64.
 */
#include <gtest/gtest.h>

#include "orvane/common/base64.h"
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "orvane/common/sha256.h"
#include "orvane/shell/asset_store.h"
#include "orvane/shell/policy.h"
#include "orvane/store/generator.h"

namespace orvane::store {
namespace {

namespace fs = std::filesystem;

std::string hashOf(std::string_view text) {
  auto d = sha256(text);
  return "'sha256-" + orvane::base64(d.data(), d.size()) + "'";
}

TEST(InlineScriptTest, HashesEveryInlineScriptAndNoExternalOne) {
  // Tag names match in any letter case and data blocks count as inline. data-src and a title with
  // the value src are no src attribute, so those two scripts are hashed; scripts is another
  // element.
  const std::string html =
      "<script type=\"application/ld+json\">{\"@type\":\"WebPage\"}</script>"
      "<script type=module src=\"/tools/_amorce?v=1\"></script>"
      "<SCRIPT type=\"speculationrules\">{\"prerender\":[]}</Script>"
      "<script data-src=\"x\">one()</script>"
      "<script title='src'>two()</script>"
      "<scripts>not a script</scripts>"
      "<script></script>";
  EXPECT_EQ(inlineScriptHashes(html),
            (std::vector<std::string>{hashOf("{\"@type\":\"WebPage\"}"), hashOf("{\"prerender\":[]}"),
                                      hashOf("one()"), hashOf("two()"), hashOf("")}));
  // Known answer: the hash of "" as every browser writes it.
  EXPECT_EQ(hashSource(""), "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='");
  EXPECT_TRUE(inlineScriptHashes("<script>unterminated").empty());
}

TEST(GeneratorTest, MountsAndCompressionCache) {
  fs::path dir = fs::temp_directory_path() / ("orvane-gen-" + std::to_string(getpid()));
  fs::create_directories(dir / "site/calcul-tva");
  std::ofstream(dir / "site/index.html") << "<script>a()</script>";
  std::ofstream(dir / "site/calcul-tva/index.html") << "x";
  std::ofstream(dir / "engine.js") << "export {}";
  auto files = collectFiles({parseMount("/=" + (dir / "site").string()), parseMount("/tools/_engine=" + (dir / "engine.js").string())});
  ASSERT_EQ(files.size(), 3u);
  // Keys come out sorted, not in the order the files were written: calcul-tva/index.html precedes
  // index.html, which was created first.
  EXPECT_EQ(files[0].key, "calcul-tva/index.html");
  EXPECT_EQ(files[1].key, "index.html");
  EXPECT_EQ(files[2].key, "tools/_engine");
  // Both mounts give index.html, and a duplicate key is an error instead of one file replacing the
  // other.
  EXPECT_THROW(collectFiles({parseMount("/=" + (dir / "site").string()), parseMount("/index.html=" + (dir / "engine.js").string())}),
               std::runtime_error);
  EXPECT_THROW(collectFiles({parseMount("/=" + (dir / "nothing").string())}), std::runtime_error);
  EXPECT_THROW(parseMount("site=/x"), std::invalid_argument);

  // The cache answers by content: a planted entry is returned as it is.
  std::string text(5000, 'z');
  std::string fresh = compressCached(text, 5, dir / "cache");
  ASSERT_EQ(std::distance(fs::directory_iterator(dir / "cache"), fs::directory_iterator()), 1);
  // The count of one above makes this the only entry, so the first one listed is the file to
  // overwrite.
  fs::path cached = fs::directory_iterator(dir / "cache")->path();
  std::ofstream(cached, std::ios::binary | std::ios::trunc) << "planted";
  EXPECT_EQ(compressCached(text, 5, dir / "cache"), "planted");
  // The number takes part in the lookup, or the entry planted for 5 would answer for 6 as well.
  EXPECT_EQ(compressCached(text, 6, dir / "cache"), compressCached(text, 6, ""));
  fs::remove_all(dir);
}

TEST(GeneratorTest, GeneratedTableDescribesTheBlob) {
  fs::path dir = fs::temp_directory_path() / ("orvane-gen2-" + std::to_string(getpid()));
  fs::create_directories(dir / "site");
  std::ofstream(dir / "site/index.html") << "<script>go()</script><p>accueil</p>";
  std::ofstream(dir / "site/sw") << "self.x = 1;";
  Options options{{parseMount("/=" + (dir / "site").string())}, dir / "out", "", 9, {"/"}};
  Summary summary = generate(options);
  EXPECT_EQ(summary.entries, 2u);
  std::stringstream table;
  table << std::ifstream(dir / "out/store_table.cpp").rdbuf();
  EXPECT_NE(table.str().find("{\"index.html\", \"text/html; charset=utf-8\", 0u, "), std::string::npos);
  EXPECT_NE(table.str().find(hashOf("go()")), std::string::npos);
  EXPECT_NE(table.str().find(hashOf("self.x = 1;")), std::string::npos);  // script files are hashed
  std::stringstream assembly;
  assembly << std::ifstream(dir / "out/store.S").rdbuf();
  EXPECT_NE(assembly.str().find(".incbin \"" + fs::absolute(dir / "out/store.bin").string() + "\""), std::string::npos);
  // Unchanged input leaves the outputs untouched (nothing relinks).
  auto before = fs::last_write_time(dir / "out/store_table.cpp");
  // The write time stays the same only if the generator leaves an identical file alone.
  generate(options);
  EXPECT_EQ(fs::last_write_time(dir / "out/store_table.cpp"), before);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace orvane::store

namespace orvane::shell {
namespace {

TEST(StoreTest, FindAndDecompressNeverTrustTheEntry) {
  const std::string good = store::compressCached("bonjour", 5, "");
  const std::string blob = good + "not brotli at all";
  const uint64_t g = good.size();
  // e wraps around: its offset plus 2 overflows to 1, which a plain end-of-range test would
  // accept. d starts inside the blob but claims 1073741824 bytes, and c holds good data of 7 bytes
  // declared as 8.
  const StoreEntry entries[] = {
      {"a", "text/plain", 0, g, 7, 0, 0},          // sound
      {"b", "text/plain", g, 17, 7, 0, 0},         // corrupt bytes
      {"c", "text/plain", 0, g, 8, 0, 0},          // wrong decompressed size
      {"d", "text/plain", 5, 1u << 30, 7, 0, 0},   // beyond the blob
      {"e", "text/plain", ~0ull, 2, 7, 5, 1},      // offset overflow, hashes beyond the table
  };
  const std::string_view hashes[] = {"'sha256-x='"};
  StoreTable table{entries, hashes, {}, {}, reinterpret_cast<const uint8_t*>(blob.data()), blob.size()};
  ASSERT_NE(table.find("a"), nullptr);
  EXPECT_EQ(table.find("f"), nullptr);
  EXPECT_EQ(table.find(""), nullptr);
  auto a = decompress(table, *table.find("a"));
  ASSERT_TRUE(a);
  EXPECT_EQ(std::string(a->data, a->size), "bonjour");
  // The caller owns the decompressed buffer and releases it with free.
  free(a->data);
  for (const char* key : {"b", "c", "d", "e"}) EXPECT_FALSE(decompress(table, *table.find(key))) << key;
  // Hash index 5 lies past the one hash in the table, so the range comes back empty instead of
  // being read.
  EXPECT_TRUE(table.hashesOf(*table.find("e")).empty());
}

}  // namespace
}  // namespace orvane::shell
