// The organisation chart: an indented outline read as a forest, laid out with
// one slot per leaf and each parent centred over its children, drawn as SVG
// and as a one-page landscape PDF with the composer's primitives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "orvane/common/deflate.h"

namespace orvane::data {

// Bounds of an outline: its size in bytes and its number of boxes. A larger
// outline is refused with EngineError "outlineTooLarge".
inline constexpr size_t kOrgMaxOutlineBytes = 4u << 20;
inline constexpr size_t kOrgMaxNodes = 10000;
inline constexpr size_t kOrgMaxTitle = 120;  // characters

struct OrgNode {
  std::string name, role;
  int depth = 0;
  double position = 0;  // along its level, in slots
  std::vector<size_t> children;
  double x = 0, y = 0;  // the box's top-left corner
};

struct OrgOutline {
  std::vector<OrgNode> nodes;  // in outline order: a parent before its children
  std::vector<size_t> roots;
};

// CR removed, blank lines skipped, a tab as two spaces; depth = leading
// spaces / 2; a leading "-", "*" or "•" marker dropped; name | role. A line
// deeper than the level under its parent is brought back to that level.
OrgOutline parseOutline(std::string_view text);

struct OrgSettings {
  std::string title;
  bool horizontal = false;  // left to right instead of top to bottom
  bool colourByLevel = true;
  double boxWidth = 180, boxHeight = 62, gapX = 26, gapY = 48;
};
// Each measure brought within its range (width 90–340, height 40–160,
// horizontal gap 6–120, vertical gap 16–200; a value that is not finite
// takes the default) and the title cut to kOrgMaxTitle characters.
OrgSettings clampSettings(OrgSettings settings);

struct OrgChart {
  OrgOutline tree;
  OrgSettings settings;
  double width = 0, height = 0;
  double slots = 0;
  int levels = 0, leaves = 0;
};
OrgChart layoutOrgChart(OrgOutline tree, const OrgSettings& settings);

// The colour of a box at `depth`.
std::string levelColour(const OrgSettings& settings, int depth);

// A label broken into at most `maxLines` lines of
// max(6, floor(width / (0.55 × size))) characters, words added greedily (a
// longer word cut); text that does not fit ends its last line with "…".
std::vector<std::string> wrapLabel(std::string_view text, double width, double size, int maxLines);

// The page's texts for what the engine writes: the chart's default name
// (accessible label and PDF title when there is no title) and the sentence
// of an empty outline.
struct OrgTexts {
  std::string defaultName = "Organigramme";
  std::string empty = "Le plan n\u2019a pas pu \u00eatre lu.";
};

std::string orgChartSvg(const OrgChart& chart, const OrgTexts& texts = {});

// The distinct characters of the chart's texts (title, names, roles) that the
// PDF's standard fonts cannot print, in order of first appearance, at most
// `limit`. Empty when the PDF prints every character.
std::vector<std::string> orgChartUnprintable(const OrgChart& chart, size_t limit = 12);

// One landscape A4 page, 12 mm margins, the chart scaled by
// k = min(room / size, 1) and centred. `now` and `id` as buildPdf takes them.
Bytes orgChartPdf(const OrgChart& chart, const OrgTexts& texts, int64_t now, const std::string& id);

}  // namespace orvane::data
