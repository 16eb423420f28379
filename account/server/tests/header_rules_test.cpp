/*
 * Checks how a text of header rules is parsed and then applied to a request path. A line with a
 * path pattern opens a rule, and the indented lines below it add a header or, after "!", remove
 * one. HeaderRules::parse turns the text into rules, and headersFor goes through those that match
 * the path in file order, each working on the result of the earlier ones. The comparisons use
 * ordered field lists, so the position of a header counts as well as its value. The tests cover
 * pattern matching alone, the combining of rules, and the line reported for malformed text.
 */
#include "orvane/server/header_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace orvane::server {
namespace {

// The shape of the rules the site builder writes (policies shortened).
constexpr const char* kRules =
    "# comment\n"
    "/*\n"
    "  Content-Security-Policy: default-src 'self'; script-src 'self' 'wasm-unsafe-eval'\n"
    "  X-Content-Type-Options: nosniff\n"
    "  Referrer-Policy: no-referrer\n"
    "  Cache-Control: public, max-age=0, must-revalidate, stale-while-revalidate=604800\n"
    "\n"
    "/vendor/*\n"
    "  ! Cache-Control\n"
    "  Cache-Control: public, max-age=31536000, immutable\n"
    "/icons/*\r\n"
    "  ! cache-control\r\n"
    "  Cache-Control: public, max-age=31536000, immutable\r\n"
    "/tools/*\n"
    "  Content-Type: text/javascript; charset=utf-8\n"
    "/sw\n"
    "  Content-Type: text/javascript; charset=utf-8\n"
    "  Content-Security-Policy: default-src 'self'; connect-src 'self'\n"
    "  ! Cache-Control\n"
    "  Cache-Control: public, max-age=0, must-revalidate\n";

// These three values repeat text from kRules and must be changed together with it.
constexpr const char* kPagePolicy = "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'";
constexpr const char* kRevalidate = "public, max-age=0, must-revalidate, stale-while-revalidate=604800";
constexpr const char* kImmutable = "public, max-age=31536000, immutable";

TEST(HeaderRules, PatternMatching) {
  struct Case {
    const char* pattern;
    const char* path;
    bool matches;
  };
  const Case cases[] = {
      {"/*", "/", true},
      {"/*", "/calcul-tva/index.html", true},
      {"/vendor/*", "/vendor/pdfjs/pdf.worker.min", true},
      {"/vendor/*", "/vendor/", true},
      {"/vendor/*", "/vendor", false},
      {"/vendor/*", "/vendorx/a", false},
      {"/vendor/*", "/x/vendor/a", false},
      {"/sw", "/sw", true},
      {"/sw", "/sw/", false},
      {"/sw", "/swx", false},
      {"/a/*/c", "/a/b/x/c", true},
      {"/a/*/c", "/a/c", false},
      {"/*.png", "/icons/a.png", true},
      {"/*.png", "/icons/a.png.txt", false},
      {"/a*b*c", "/aXbYbZc", true},
      {"/a*b*c", "/aXcYb", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(patternMatches(c.pattern, c.path), c.matches) << c.pattern << " vs " << c.path;
}

TEST(HeaderRules, CombinesMatchingRulesInFileOrder) {
  const auto rules = HeaderRules::parse(kRules);
  ASSERT_EQ(rules.rules().size(), 5u);

  const Fields page = {{"Content-Security-Policy", kPagePolicy},
                       {"X-Content-Type-Options", "nosniff"},
                       {"Referrer-Policy", "no-referrer"},
                       {"Cache-Control", kRevalidate}};
  EXPECT_EQ(rules.headersFor("/"), page);
  EXPECT_EQ(rules.headersFor("/calcul-tva/"), page);
  EXPECT_EQ(rules.headersFor("/vendorx"), page);

  // Removal, then the replacement at the end; nothing else touched.
  const Fields longCache = {{"Content-Security-Policy", kPagePolicy},
                            {"X-Content-Type-Options", "nosniff"},
                            {"Referrer-Policy", "no-referrer"},
                            {"Cache-Control", kImmutable}};
  EXPECT_EQ(rules.headersFor("/vendor/pdfjs/pdf.worker.min"), longCache);
  EXPECT_EQ(rules.headersFor("/icons/orvane-192.png"), longCache);  // "! cache-control": names ignore case

  auto tool = page;
  tool.emplace_back("Content-Type", "text/javascript; charset=utf-8");
  EXPECT_EQ(rules.headersFor("/tools/_ui"), tool);

  // Both policies apply to the service worker (one field, comma-joined);
  // its cache rule replaces the inherited one.
  const Fields sw = {{"Content-Security-Policy", std::string(kPagePolicy) + ", default-src 'self'; connect-src 'self'"},
                     {"X-Content-Type-Options", "nosniff"},
                     {"Referrer-Policy", "no-referrer"},
                     {"Content-Type", "text/javascript; charset=utf-8"},
                     {"Cache-Control", "public, max-age=0, must-revalidate"}};
  // The joined policy keeps the place of the first one. Cache-Control moves to the end, behind
  // Content-Type, because it was removed and then added anew.
  EXPECT_EQ(rules.headersFor("/sw"), sw);
}

TEST(HeaderRules, RemovalOnlyAffectsEarlierRules) {
  const auto rules = HeaderRules::parse(
      "/a/*\n  X-One: 1\n  X-Two: 2\n"
      "/*\n  ! X-One\n  ! X-Absent\n"
      "/a/b\n  X-One: again\n");
  EXPECT_EQ(rules.headersFor("/a/b"), (Fields{{"X-Two", "2"}, {"X-One", "again"}}));
  EXPECT_EQ(rules.headersFor("/a/c"), (Fields{{"X-Two", "2"}}));
  EXPECT_EQ(rules.headersFor("/z"), Fields{});
}

TEST(HeaderRules, RefusesMalformedFilesWithTheLine) {
  struct Case {
    const char* text;
    std::size_t line;
  };
  const Case cases[] = {
      {"  X-A: 1\n", 1},                        // header before any pattern
      {"/*\n  X-A 1\n", 2},                     // no colon
      {"/*\n  X A: 1\n", 2},                    // space in the name
      {"/*\n  X-A:\n", 2},                      // empty value
      {"/*\n  !\n", 2},                         // removal without a name
      {"# c\nhttps://example.com/*\n", 2},      // not a path
      {"/*\n  X-A: a\x01z\n", 2},               // control character
      {"/a b\n", 1},                            // space in a pattern
  };
  for (const auto& c : cases) {
    try {
      HeaderRules::parse(c.text);
      // Reached only when parse did not throw. An exception of another type is not caught here and
      // fails the test as well.
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const HeaderRulesError& e) {
      EXPECT_EQ(e.line, c.line) << c.text;
    }
  }
}

}  // namespace
}  // namespace orvane::server
