// Invisible characters and look-alikes: the table's families, the scan's
// counts and the cleaning options.
#include "orvane/textdev/invisible.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

using namespace orvane::textdev;

TEST(Invisible, FindsRemovesAndKeepsTypographicSpaces) {
  // A zero-width space, a right-to-left override and a narrow no-break space before ";".
  const std::string text = "Bon\u200Bjour\u202E\u202F;";
  InvisibleScan scan = scanInvisible(text, {});
  EXPECT_EQ(scan.cleaned, "Bonjour\u202F;");
  EXPECT_EQ(scan.parasites, 2u);
  EXPECT_EQ(scan.typographic, 1u);
  EXPECT_EQ(scan.unitsBefore, 11u);
  EXPECT_EQ(scan.unitsAfter, 9u);
  ASSERT_EQ(scan.found.size(), 3u);
  EXPECT_EQ(scan.found[0].codePoint, U'\u200B');
  EXPECT_EQ(scan.found[0].first, 3u);
  EXPECT_EQ(scan.found[1].family, InvisibleFamily::direction);
  CleanOptions replaceTypographic;
  replaceTypographic.typographic = true;
  EXPECT_EQ(scanInvisible(text, replaceTypographic).cleaned, "Bonjour ;");
  CleanOptions keepAll{false, false, false, false, false};
  EXPECT_EQ(scanInvisible(text, keepAll).cleaned, text);
  // Space variants become a normal space; tag characters (as in a flag) are parasites.
  EXPECT_EQ(scanInvisible("a\u2003b\u3000c", {}).cleaned, "a b c");
  InvisibleScan tags = scanInvisible("\U0001F3F4\U000E0067\U000E0062\U000E007F", {});
  EXPECT_EQ(tags.parasites, 3u);
  EXPECT_EQ(tags.cleaned, "\U0001F3F4");
}

TEST(Invisible, LookAlikesOnlyInsideWordsMixingLatin) {
  struct Case {
    std::string text, cleaned;
    uint32_t deceptive;
  };
  const std::vector<Case> cases = {
      {"p\u0430ypal", "paypal", 1},                       // Cyrillic а among Latin letters
      {"Москва", "Москва", 0},                             // real Russian
      {"ρ = m/V, α + β", "ρ = m/V, α + β", 0},             // formulas
      {"Ελληνικά και Paris", "Ελληνικά και Paris", 0},      // Greek beside Latin, in other words
      {"Ρaris, Москва", "Paris, Москва", 1},               // a Greek capital Rho in a Latin word
      {"mi\u200Bх", "mix", 1},                             // a zero-width space does not end the word
  };
  for (const Case& c : cases) {
    InvisibleScan scan = scanInvisible(c.text, {});
    EXPECT_EQ(scan.cleaned, c.cleaned) << c.text;
    EXPECT_EQ(scan.deceptive, c.deceptive) << c.text;
  }
  InvisibleScan found = scanInvisible("p\u0430yp\u0430l", {});
  ASSERT_EQ(found.found.size(), 1u);
  EXPECT_EQ(found.found[0].latin, 'a');
  EXPECT_EQ(found.found[0].count, 2u);
  CleanOptions keepLetters;
  keepLetters.lookAlikes = false;
  EXPECT_EQ(scanInvisible("p\u0430ypal", keepLetters).cleaned, "p\u0430ypal");
}

TEST(Invisible, TheFileScanCountsItsMarkers) {
  // U+200B–U+200F, U+202A–U+202E, U+2060–U+2064, U+2066–U+2069, U+00AD and
  // U+FEFF, not a leading byte-order mark, nor spaces or line separators.
  EXPECT_EQ(countHiddenMarkers("\uFEFFa\u200B\u200F\u202A\u202E\u2060\u2064\u2066\u2069\u00AD\uFEFF"), 10u);
  EXPECT_EQ(countHiddenMarkers("a\u00A0\u2028\u180E\U000E0041\u2003"), 0u);
  EXPECT_EQ(invisibleEntry(0x202F)->family, InvisibleFamily::typographic);
  EXPECT_EQ(invisibleEntry('a'), nullptr);
}

TEST(Invisible, PreviewMarksAndPageJson) {
  std::string text = "\u200B" + std::string(5000, 'a') + "\u200B";
  InvisibleScan scan = scanInvisible(text, {});
  ASSERT_EQ(scan.preview.size(), 1u);  // only within the first 4000 units
  EXPECT_EQ(scan.found[0].count, 2u);
  auto answer = nlohmann::json::parse(scanInvisibleJson("x\u00A0y", R"({"typographic":true})"));
  EXPECT_EQ(answer["cleaned"], "x y");
  EXPECT_EQ(answer["found"][0]["code"], "U+00A0");
  EXPECT_EQ(answer["found"][0]["family"], "typographic");
  EXPECT_EQ(answer["preview"][0], nlohmann::json::parse("[1, 160]"));
}

}  // namespace
