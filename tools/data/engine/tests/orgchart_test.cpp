#include "orvane/data/orgchart.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "orvane/common/engine_error.h"

namespace od = orvane::data;

namespace {

struct OutlineCase {
  const char* outline;
  std::vector<std::pair<std::string, int>> nameDepth;  // in outline order
  size_t roots;
};

TEST(OrgChart, OutlineLinesBecomeNodesAtTheirLevel) {
  const OutlineCase cases[] = {
      // A skipped level is brought back to the next one.
      {"Direction\n      Équipe", {{"Direction", 0}, {"Équipe", 1}}, 1},
      // Two unindented lines: two roots; an indented first line is still a root.
      {"  A\nB\n  C", {{"A", 0}, {"B", 0}, {"C", 1}}, 2},
      // Tabs count as two spaces, CR and blank lines are dropped, markers removed.
      {"- Root\r\n\r\n\t* Child\n\t\t\xE2\x80\xA2 Leaf", {{"Root", 0}, {"Child", 1}, {"Leaf", 2}}, 1},
  };
  for (const OutlineCase& c : cases) {
    od::OrgOutline t = od::parseOutline(c.outline);
    ASSERT_EQ(t.nodes.size(), c.nameDepth.size()) << c.outline;
    for (size_t i = 0; i < t.nodes.size(); ++i) {
      EXPECT_EQ(t.nodes[i].name, c.nameDepth[i].first) << c.outline;
      EXPECT_EQ(t.nodes[i].depth, c.nameDepth[i].second) << c.outline;
    }
    EXPECT_EQ(t.roots.size(), c.roots) << c.outline;
  }
  od::OrgOutline skipped = od::parseOutline("Direction\n      Équipe");
  EXPECT_EQ(skipped.nodes[0].children, std::vector<size_t>{1});
}

TEST(OrgChart, RoleIsEverythingAfterTheFirstBar) {
  od::OrgOutline t = od::parseOutline("Ventes | 12 | Paris  ");
  EXPECT_EQ(t.nodes[0].name, "Ventes");
  EXPECT_EQ(t.nodes[0].role, "12 | Paris");
}

TEST(OrgChart, ParentsSitOverTheMiddleOfTheirChildrenAndTreesAreApart) {
  od::OrgChart c = od::layoutOrgChart(od::parseOutline("P\n  a\n  b\n  c\nQ"), {});
  const auto& n = c.tree.nodes;
  EXPECT_EQ(n[0].position, 1);
  EXPECT_EQ(n[0].x, n[2].x);  // exactly above the middle child
  EXPECT_DOUBLE_EQ(n[4].position, 3.6);  // three slots, then 0.6 between the trees
  EXPECT_DOUBLE_EQ(c.slots, 5.2);
  EXPECT_EQ(c.levels, 2);
  EXPECT_EQ(c.leaves, 4);
  EXPECT_DOUBLE_EQ(c.width, 60 + 5.2 * (180 + 26));
  EXPECT_DOUBLE_EQ(c.height, 60 + 2 * (62 + 48) - 48);
  // Horizontal charts exchange the axes; a title adds its band.
  od::OrgSettings s;
  s.horizontal = true;
  s.title = "T";
  od::OrgChart h = od::layoutOrgChart(od::parseOutline("P\n  a\n  b"), s);
  EXPECT_DOUBLE_EQ(h.tree.nodes[1].x, 30 + 40 + 180 + 48);
  EXPECT_DOUBLE_EQ(h.tree.nodes[2].y, 30 + 62 + 26);
}

TEST(OrgChart, BoxesNeverOverlapInDeepRandomTrees) {
  std::mt19937 random(7);
  for (int round = 0; round < 20; ++round) {
    std::string outline;
    int depth = 0;
    for (int i = 0; i < 300; ++i) {
      depth = std::max(0, std::min(depth + static_cast<int>(random() % 3) - 1, 40));
      outline += std::string(2 * depth, ' ') + "n" + std::to_string(i) + "\n";
    }
    od::OrgChart c = od::layoutOrgChart(od::parseOutline(outline), {});
    const auto& n = c.tree.nodes;
    for (size_t a = 0; a < n.size(); ++a) {
      for (size_t b = a + 1; b < n.size(); ++b) {
        bool apart = n[a].x + 180 <= n[b].x || n[b].x + 180 <= n[a].x || n[a].y + 62 <= n[b].y || n[b].y + 62 <= n[a].y;
        ASSERT_TRUE(apart) << "round " << round << " boxes " << a << " and " << b;
      }
      if (!n[a].children.empty()) {
        double mid = (n[n[a].children.front()].x + n[n[a].children.back()].x) / 2;
        ASSERT_DOUBLE_EQ(n[a].x, mid);
      }
    }
  }
}

TEST(OrgChart, LabelsWrapAndEndWithAnEllipsisWhenTooLong) {
  // (180 − 24) / (0.55 × 13) → 21 characters a line.
  std::vector<std::string> fits = od::wrapLabel("Direction des ressources humaines", 156, 13, 3);
  EXPECT_EQ(fits, (std::vector<std::string>{"Direction des", "ressources humaines"}));
  std::vector<std::string> cut = od::wrapLabel("un deux trois quatre cinq six sept huit neuf dix onze douze treize quatorze quinze", 156, 13, 3);
  ASSERT_EQ(cut.size(), 3u);
  EXPECT_EQ(cut[2].substr(cut[2].size() - 3), "\u2026");
  // A word longer than a line is cut rather than overflowing the box.
  std::vector<std::string> word = od::wrapLabel(std::string(30, 'x'), 156, 13, 3);
  EXPECT_EQ(word, (std::vector<std::string>{std::string(21, 'x'), std::string(9, 'x')}));
  // Narrow boxes still give six characters a line.
  EXPECT_EQ(od::wrapLabel("abcdefghij", 10, 13, 1), (std::vector<std::string>{"abcde\u2026"}));
}

TEST(OrgChart, SvgEscapesTextsAndShowsTheEmptyOutlineSentence) {
  od::OrgSettings s;
  s.title = "R&D <2027>";
  std::string svg = od::orgChartSvg(od::layoutOrgChart(od::parseOutline("A & B | \"chef\""), s));
  EXPECT_NE(svg.find("R&amp;D &lt;2027&gt;"), std::string::npos);
  EXPECT_NE(svg.find(">A &amp; B</text>"), std::string::npos);
  EXPECT_EQ(svg.find("<2027>"), std::string::npos);
  od::OrgTexts texts;
  texts.empty = "Nothing to draw.";
  std::string empty = od::orgChartSvg(od::layoutOrgChart(od::parseOutline("\n  \n"), {}), texts);
  EXPECT_NE(empty.find("Nothing to draw."), std::string::npos);
  EXPECT_NE(empty.find("aria-label=\"Organigramme\""), std::string::npos);
}

TEST(OrgChart, SvgCoordinatesAreWrittenAsJavaScriptWritesThemRounded) {
  // A chart whose coordinates take fractions: 0.6 slot between trees, a box width of 91.
  od::OrgSettings s;
  s.boxWidth = 91.005;
  s.gapX = 6.2;
  std::string svg = od::orgChartSvg(od::layoutOrgChart(od::parseOutline("a\nb\nc"), s));
  // Positions 0, 1.6 and 3.2 slots of 97.205 points, after the 30-point margin.
  EXPECT_NE(svg.find("<rect x=\"185.53\" y=\"30\" width=\"91.01\""), std::string::npos) << svg;
  EXPECT_NE(svg.find("<rect x=\"341.06\""), std::string::npos);
  EXPECT_NE(svg.find("x=\"44\""), std::string::npos);  // 30 + 14: no decimals written
}

TEST(OrgChart, SettingsAreBroughtWithinTheirRanges) {
  od::OrgSettings s;
  s.boxWidth = 10;
  s.boxHeight = 1e9;
  s.gapX = NAN;
  s.title = std::string(200, 'e');
  od::OrgSettings c = od::clampSettings(s);
  EXPECT_EQ(c.boxWidth, 90);
  EXPECT_EQ(c.boxHeight, 160);
  EXPECT_EQ(c.gapX, 26);
  EXPECT_EQ(c.title.size(), 120u);
}

TEST(OrgChart, NamesTheStandardFontsCannotPrintAreFoundBeforeThePdf) {
  od::OrgChart c = od::layoutOrgChart(od::parseOutline("الإدارة | مدير\nÉquipe – café"), {});
  std::vector<std::string> missing = od::orgChartUnprintable(c);
  EXPECT_EQ(missing.front(), "\u0627");
  for (const std::string& ch : missing) EXPECT_NE(ch, "\u00c9");  // É and – print
  EXPECT_TRUE(od::orgChartUnprintable(od::layoutOrgChart(od::parseOutline("Équipe – café"), {})).empty());
}

TEST(OrgChart, OutlinesAreBounded) {
  std::string many;
  for (size_t i = 0; i <= od::kOrgMaxNodes; ++i) many += "x\n";
  EXPECT_THROW(od::parseOutline(many), orvane::EngineError);
  // A chain as deep as the bound is laid out without recursion.
  std::string deep;
  for (int i = 0; i < 1500; ++i) deep += std::string(2 * i, ' ') + "n\n";
  od::OrgChart c = od::layoutOrgChart(od::parseOutline(deep), {});
  EXPECT_EQ(c.levels, 1500);
}

}  // namespace
