/*
 * Turns an indented outline into an organisation chart and draws it as SVG or as a one-page PDF.
 * parseOutline builds a flat node list linked by indexes, layoutOrgChart gives the nodes their
 * coordinates, and both writers then read the finished chart. They share the label wrapping and
 * the connector geometry, so the two outputs break lines and route lines alike. Layout has to come
 * before drawing, since it clamps the settings and fills in positions and the chart's size.
 */
#include "orvane/data/orgchart.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "orvane/common/js_number.h"
#include "orvane/common/text_codec.h"
#include "orvane/common/xml.h"
#include "orvane/data/office_messages.h"
#include "orvane/pdf/compose.h"
#include "orvane/pdf/text.h"
#include "orvane/pdf/value.h"

namespace orvane::data {

namespace {

// levelColour takes the depth modulo 6, the length of this list, so the two must change together.
constexpr const char* kLevelColours[] = {"#16a07d", "#5b8def", "#7c3aed", "#f2a93b", "#0e7490", "#be185d"};
constexpr const char* kFontStack = "-apple-system, 'Segoe UI', Roboto, Helvetica, Arial, sans-serif";
// The margin counts on both sides, which is the 60 added to the chart's width and height. The
// title band is reserved only when there is a title.
constexpr double kMargin = 30, kTitleBand = 40;

std::string_view trimSpaces(std::string_view s) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

// Covers `from` up to but not including `to`, which must not exceed the length.
std::string fromCodePoints(const std::u32string& cps, size_t from, size_t to) {
  std::string out;
  for (size_t i = from; i < to; ++i) appendUtf8(out, cps[i]);
  return out;
}

// Appends each piece to `out`, without building the concatenation first.
template <class... Pieces>
void add(std::string& out, const Pieces&... pieces) {
  (out.append(std::string_view(pieces)), ...);
}

// A coordinate as the SVG writes it: rounded to two decimals, written as
// JavaScript writes the rounded number ("12.5", "-3", "0.07"). Coordinates
// stay far below 2^53 hundredths, where that is the integer part and the
// hundredths without trailing zeros; written by hand because the general
// shortest-form writer is the bulk of the SVG's cost in the wasm build.
std::string n2(double v) {
  // Example: 12.499 becomes 1250 hundredths, so the integer part is 12, the rest is 50, and "12.5"
  // is written.
  double hundredths = jsRound(v * 100);
  if (!std::isfinite(hundredths) || std::fabs(hundredths) >= 9e15) return numberToString(hundredths / 100 + 0.0);
  // The integer has no negative zero, so a tiny negative value is written as "0".
  auto h = static_cast<int64_t>(hundredths);
  std::string out;
  // The sign is written separately because dividing -7 by 100 gives 0 and would lose it; this way
  // -0.07 comes out as "-0.07".
  if (h < 0) {
    out += '-';
    h = -h;
  }
  out += std::to_string(h / 100);
  int frac = static_cast<int>(h % 100);
  if (frac != 0) {
    out += '.';
    // The tens digit is written even when it is 0, as in "0.07"; the last digit is left out when
    // it is 0.
    out += static_cast<char>('0' + frac / 10);
    if (frac % 10 != 0) out += static_cast<char>('0' + frac % 10);
  }
  return out;
}

// NaN and infinities take the fallback instead of a limit, so they must be caught before min and
// max.
double clampTo(double v, double lo, double hi, double fallback) {
  if (!std::isfinite(v)) return fallback;
  return std::min(hi, std::max(lo, v));
}

}  // namespace

// Builds the tree in one pass, with a stack holding the open ancestors of the current line. Two
// spaces or one tab make a level, and an odd space is ignored. Blank lines are skipped and do not
// close any level. Nodes refer to each other by index because the vector may move while it grows,
// and a parent always comes before its children.
OrgOutline parseOutline(std::string_view text) {
  if (text.size() > kOrgMaxOutlineBytes) throw tableError(kOrgChartMessages, "outlineTooLarge", {{"max", kOrgMaxNodes}});
  OrgOutline out;
  struct Open {
    size_t node;
    int level;
  };
  std::vector<Open> stack;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    int spaces = 0;
    size_t i = 0;
    for (; i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r'); ++i) {
      if (line[i] == ' ') spaces += 1;
      else if (line[i] == '\t') spaces += 2;
    }
    std::string_view body = trimSpaces(line.substr(i));
    if (body.empty()) continue;
    // The list marker: "-", "*" or "•" (E2 80 A2) and the spaces after it.
    if (body[0] == '-' || body[0] == '*') body = trimSpaces(body.substr(1));
    else if (body.substr(0, 3) == "\xE2\x80\xA2") body = trimSpaces(body.substr(3));
    // Tested before the node is added, so an outline with exactly kOrgMaxNodes entries is
    // accepted.
    if (out.nodes.size() == kOrgMaxNodes) throw tableError(kOrgChartMessages, "outlineTooLarge", {{"max", kOrgMaxNodes}});
    OrgNode node;
    // The first bar separates name from role, and later bars stay in the role. Without a bar, find
    // returns npos and the whole text is the name.
    size_t bar = body.find('|');
    std::string name(trimSpaces(body.substr(0, bar)));
    node.name.reserve(name.size());
    for (char c : name)
      if (c != '\r') node.name += c;
    if (bar != std::string_view::npos) {
      for (char c : trimSpaces(body.substr(bar + 1)))
        if (c != '\r') node.role += c;
    }
    // The loop below closes ancestors at this depth or deeper, which leaves the nearest shallower
    // line as the parent.
    int depth = spaces / 2;
    while (!stack.empty() && stack.back().level >= depth) stack.pop_back();
    size_t index = out.nodes.size();
    if (stack.empty()) {
      // With no ancestor left the node is a root at depth 0, even if its line is indented.
      node.depth = 0;
      out.roots.push_back(index);
    } else {
      // Indentation that jumps several levels counts as one: "A" followed by "B" with six spaces
      // asks for depth 3 but gets 1.
      node.depth = std::min(depth, stack.back().level + 1);
      out.nodes[stack.back().node].children.push_back(index);
    }
    int level = node.depth;
    out.nodes.push_back(std::move(node));
    // The capped level is stored, not the written one, so later lines are compared with the depth
    // the node really has.
    stack.push_back({index, level});
    if (end == text.size()) break;
  }
  return out;
}

// A default-constructed OrgSettings supplies the values that replace non-finite numbers; finite
// ones are moved to the nearest limit.
OrgSettings clampSettings(OrgSettings s) {
  OrgSettings d;
  s.boxWidth = clampTo(s.boxWidth, 90, 340, d.boxWidth);
  s.boxHeight = clampTo(s.boxHeight, 40, 160, d.boxHeight);
  s.gapX = clampTo(s.gapX, 6, 120, d.gapX);
  s.gapY = clampTo(s.gapY, 16, 200, d.gapY);
  std::u32string title = pdf::utf8ToCodePoints(s.title);
  // Cut by code points, so no UTF-8 sequence is broken.
  if (title.size() > kOrgMaxTitle) s.title = fromCodePoints(title, 0, kOrgMaxTitle);
  return s;
}

// Depth must not be negative. Colours repeat after six levels, so depth 6 looks like depth 0; with
// colouring off, each level uses the first.
std::string levelColour(const OrgSettings& settings, int depth) {
  return settings.colourByLevel ? kLevelColours[static_cast<size_t>(depth) % 6] : kLevelColours[0];
}

// Works in two steps: positions in units of slots, then coordinates. A leaf takes the next free
// slot, and a parent sits halfway between its first and last child: three leaves at 0, 1 and 2 put
// their parent at 1. The outline is taken by value, filled in and moved into the chart.
OrgChart layoutOrgChart(OrgOutline tree, const OrgSettings& settings) {
  OrgChart chart;
  chart.settings = clampSettings(settings);
  // The clamped copy is used from here on, and the writers read the same one from the chart.
  const OrgSettings& s = chart.settings;
  // Positions: a depth-first walk with an explicit stack (an outline may be
  // as deep as it has lines); a node is placed after its children.
  double cursor = 0;
  int deepest = -1;
  for (size_t root : tree.roots) {
    std::vector<std::pair<size_t, size_t>> stack{{root, 0}};  // node, next child
    while (!stack.empty()) {
      auto& [node, next] = stack.back();
      OrgNode& n = tree.nodes[node];
      if (next < n.children.size()) {
        // The counter is advanced and the child copied before the push, because emplace_back may
        // move the stack and leave `node` and `next` dangling. The `continue` then fetches fresh
        // references.
        size_t child = n.children[next++];
        stack.emplace_back(child, 0);
        continue;
      }
      if (n.children.empty()) {
        n.position = cursor;
        cursor += 1;
        ++chart.leaves;
      } else {
        n.position = (tree.nodes[n.children.front()].position + tree.nodes[n.children.back()].position) / 2;
      }
      deepest = std::max(deepest, n.depth);
      stack.pop_back();
    }
    // Separates the trees of different roots: after three leaves the next root's first leaf sits
    // at 3.6, not 3.
    cursor += 0.6;
  }
  chart.slots = cursor;
  chart.levels = deepest + 1;
  const double band = s.title.empty() ? 0 : kTitleBand;
  // "Across" runs along one level and "down" from level to level. In a horizontal chart the levels
  // run to the right, so box width and height swap roles, while gapX stays the gap between
  // siblings and gapY the gap between levels.
  const double across = s.horizontal ? s.boxHeight + s.gapX : s.boxWidth + s.gapX;
  const double down = s.horizontal ? s.boxWidth + s.gapY : s.boxHeight + s.gapY;
  const double spanAcross = std::max(1.0, chart.slots) * across;
  // No gap follows the last level: three levels with a box height of 60 and a gap of 40 need 3 *
  // 100 - 40 = 260.
  const double spanDown = chart.levels * down - s.gapY;
  chart.width = 60 + (s.horizontal ? spanDown : spanAcross);
  chart.height = 60 + band + (s.horizontal ? spanAcross : spanDown);
  for (OrgNode& n : tree.nodes) {
    double a = kMargin + n.position * across;
    double d = kMargin + band + n.depth * down;
    n.x = s.horizontal ? d : a;
    n.y = s.horizontal ? a : d;
  }
  chart.tree = std::move(tree);
  return chart;
}

// Breaks text by an estimated width of 0.55 times the type size per character, not by measuring a
// font. A width of 156 at size 13 allows floor(156 / 7.15) = 21 characters, and at least 6 are
// always allowed. Text that does not fit in maxLines ends in an ellipsis.
std::vector<std::string> wrapLabel(std::string_view text, double width, double size, int maxLines) {
  const size_t perLine = static_cast<size_t>(std::max(6.0, std::floor(width / (0.55 * size))));
  std::u32string cps = pdf::utf8ToCodePoints(text);
  std::vector<std::u32string> lines;
  std::u32string current;
  bool overflow = false;
  // Refusing a line sets the flag that stops the loops, and so marks the text as cut.
  auto push = [&](std::u32string line) {
    if (static_cast<int>(lines.size()) == maxLines) {
      overflow = true;
      return;
    }
    lines.push_back(std::move(line));
  };
  size_t i = 0;
  while (i < cps.size() && !overflow) {
    while (i < cps.size() && (cps[i] == ' ' || cps[i] == '\t' || cps[i] == 0xA0)) ++i;
    size_t j = i;
    while (j < cps.size() && cps[j] != ' ' && cps[j] != '\t') ++j;
    if (j == i) break;
    std::u32string word = cps.substr(i, j - i);
    i = j;
    // The 1 is the space that joins the word to the line.
    if (!current.empty() && current.size() + 1 + word.size() <= perLine) {
      current += U' ';
      current += word;
      continue;
    }
    if (!current.empty()) push(std::move(current));
    // A moved-from string has no guaranteed content, so it is emptied explicitly.
    current.clear();
    // A word longer than a line is cut into lines of its own.
    while (word.size() > perLine && !overflow) {
      push(word.substr(0, perLine));
      word.erase(0, perLine);
    }
    // What is left of a long word stays open for the next words: with 21 per line, a word of 50
    // gives two full lines and a rest of 8.
    current = std::move(word);
  }
  if (!current.empty()) push(std::move(current));
  std::vector<std::string> out;
  for (const std::u32string& l : lines) out.push_back(fromCodePoints(l, 0, l.size()));
  if (overflow && !lines.empty()) {
    const std::u32string& last = lines.back();
    // The ellipsis takes the place of the last character, so the line does not grow. Stored lines
    // are never empty, so the subtraction cannot wrap.
    out.back() = fromCodePoints(last, 0, last.size() - 1) + "\u2026";
  }
  return out;
}

namespace {

// The name and role lines of a box, and where the first of each sits (the
// baseline, below the box's top), shared by the SVG and the PDF.
struct BoxText {
  std::vector<std::string> name, role;
};

// The 24 is the room kept free at the sides. A box without a role can use three lines for the
// name; otherwise name and role have two each.
BoxText boxText(const OrgNode& n, double boxWidth, double nameSize, double roleSize) {
  BoxText t;
  t.name = wrapLabel(n.name, boxWidth - 24, nameSize, n.role.empty() ? 3 : 2);
  if (!n.role.empty()) t.role = wrapLabel(n.role, boxWidth - 24, roleSize, 2);
  return t;
}

struct Connector {
  double points[8];  // four points, x y each
};

// Joins the middle of the parent's edge to the middle of the child's facing edge, turning halfway
// through the gap. With a parent at (100, 30), boxes of 180 by 60 and a gap of 40, the line leaves
// (190, 90) and turns at y 110. Children of one parent share that turn, so their lines meet in one
// bar.
Connector connector(const OrgSettings& s, const OrgNode& parent, const OrgNode& child) {
  const double bw = s.boxWidth, bh = s.boxHeight;
  if (!s.horizontal) {
    double x1 = parent.x + bw / 2, y1 = parent.y + bh, ym = y1 + s.gapY / 2, x2 = child.x + bw / 2;
    return {{x1, y1, x1, ym, x2, ym, x2, child.y}};
  }
  double x1 = parent.x + bw, y1 = parent.y + bh / 2, xm = x1 + s.gapY / 2, y2 = child.y + bh / 2;
  return {{x1, y1, xm, y1, xm, y2, child.x, y2}};
}

}  // namespace

std::string orgChartSvg(const OrgChart& chart, const OrgTexts& texts) {
  const OrgSettings& s = chart.settings;
  const std::string label = s.title.empty() ? texts.defaultName : s.title;
  std::string svg;
  // An estimate that spares repeated growth of the string; a longer result still works.
  svg.reserve(600 + chart.tree.nodes.size() * 900);
  add(svg, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"", n2(chart.width), "\" height=\"", n2(chart.height),
         "\" viewBox=\"0 0 ", n2(chart.width), " ", n2(chart.height), "\" role=\"img\" aria-label=\"", xmlEsc(label),
         "\" font-family=\"", xmlEsc(kFontStack), "\">\n");
  add(svg, "<title>", xmlEsc(label), "</title>\n");
  add(svg, "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n");
  if (!s.title.empty())
    add(svg, "<text x=\"30\" y=\"30\" font-size=\"17\" font-weight=\"800\" fill=\"#1d2733\">", xmlEsc(s.title), "</text>\n");
  // An empty chart closes the document here, with a sentence in place of boxes.
  if (chart.tree.nodes.empty()) {
    add(svg, "<text x=\"", n2(chart.width / 2), "\" y=\"", n2(chart.height / 2),
           "\" text-anchor=\"middle\" font-size=\"14\" fill=\"#8a94a6\">", xmlEsc(texts.empty), "</text>\n</svg>\n");
    return svg;
  }
  // Connectors are written before the boxes because SVG paints in document order, which keeps the
  // boxes on top.
  add(svg, "<g fill=\"none\" stroke=\"#c8d1e0\" stroke-width=\"1.4\">\n");
  for (const OrgNode& parent : chart.tree.nodes) {
    for (size_t c : parent.children) {
      Connector k = connector(s, parent, chart.tree.nodes[c]);
      add(svg, "<path d=\"M", n2(k.points[0]), " ", n2(k.points[1]));
      for (int p = 1; p < 4; ++p) add(svg, " L", n2(k.points[2 * p]), " ", n2(k.points[2 * p + 1]));
      add(svg, "\"/>\n");
    }
  }
  add(svg, "</g>\n");
  const double bw = s.boxWidth, bh = s.boxHeight;
  for (const OrgNode& n : chart.tree.nodes) {
    const std::string colour = levelColour(s, n.depth);
    add(svg, "<g class=\"box\">\n<rect x=\"", n2(n.x), "\" y=\"", n2(n.y), "\" width=\"", n2(bw), "\" height=\"", n2(bh),
           "\" rx=\"9\" fill=\"#ffffff\" stroke=\"", colour, "\" stroke-width=\"1.6\"/>\n");
    add(svg, "<rect x=\"", n2(n.x), "\" y=\"", n2(n.y), "\" width=\"4.5\" height=\"", n2(bh), "\" rx=\"2\" fill=\"", colour, "\"/>\n");
    BoxText t = boxText(n, bw, 13, 11.5);
    // Without a role the name is centred: each further line raises the first by 8, half the line
    // step of 16, so two lines sit at 3 above and 13 below the middle. With a role the text starts
    // 22 below the box's top.
    double y = n.role.empty() ? n.y + bh / 2 - (static_cast<double>(t.name.size()) - 1) * 8 + 5 : n.y + 22;
    for (const std::string& line : t.name) {
      add(svg, "<text x=\"", n2(n.x + 14), "\" y=\"", n2(y), "\" font-size=\"13\" font-weight=\"700\" fill=\"#1d2733\">", xmlEsc(line), "</text>\n");
      y += 16;
    }
    // The step after the last name line was 16; this makes it 14 for the first role line.
    y -= 2;
    for (const std::string& line : t.role) {
      add(svg, "<text x=\"", n2(n.x + 14), "\" y=\"", n2(y), "\" font-size=\"11.5\" fill=\"#6b7686\">", xmlEsc(line), "</text>\n");
      y += 14;
    }
    add(svg, "</g>\n");
  }
  add(svg, "</svg>\n");
  return svg;
}

// Lists each character the PDF cannot print once, in the order title, then name and role of each
// node, up to `limit`. It reads the laid-out chart, so the title is the one already cut to length.
std::vector<std::string> orgChartUnprintable(const OrgChart& chart, size_t limit) {
  std::vector<std::string> out;
  std::u32string seen;
  auto scan = [&](std::string_view text) {
    forEachCodePoint(text, [&](char32_t c) {
      if (out.size() >= limit || pdf::winAnsiCode(c) >= 0 || seen.find(c) != std::u32string::npos) return;
      seen += c;
      std::string one;
      appendUtf8(one, c);
      out.push_back(std::move(one));
    });
  };
  scan(chart.settings.title);
  for (const OrgNode& n : chart.tree.nodes) {
    scan(n.name);
    scan(n.role);
  }
  return out;
}

Bytes orgChartPdf(const OrgChart& chart, const OrgTexts& texts, int64_t now, const std::string& id) {
  const OrgSettings& s = chart.settings;
  pdf::Page page(pdf::kA4Paysage[0], pdf::kA4Paysage[1]);
  const double margin = pdf::mm(12);
  const double roomW = page.w - 2 * margin, roomH = page.h - 2 * margin;
  // The smaller ratio makes the chart fit both ways, and the 1.0 keeps a small chart from being
  // enlarged. A chart 1500 wide in a room of 750 gets 0.5 if its height allows.
  const double k = std::min({roomW / chart.width, roomH / chart.height, 1.0});
  // Half of the room left over on each axis goes before the chart, which centres it.
  const double ox = margin + (roomW - chart.width * k) / 2, oy = margin + (roomH - chart.height * k) / 2;
  auto X = [&](double x) { return ox + x * k; };
  auto Y = [&](double y) { return oy + y * k; };
  // Text at a chart baseline: the composer places a text by its top.
  auto text = [&](double x, double baseline, const std::string& t, double size, bool bold, const char* colour) {
    pdf::TextOpt o;
    o.size = size;
    o.bold = bold;
    o.color = colour;
    // `size` is already the final size on the page, so it is not multiplied by k, unlike the
    // position.
    page.text(X(x), Y(baseline) - 0.82 * size, t, o);
  };
  if (!s.title.empty()) text(30, 26 + 15, s.title, std::max(8.0, 15 * k), true, "#1d2733");
  if (chart.tree.nodes.empty()) {  // the SVG's sentence, centred on the page
    pdf::TextOpt o;
    o.size = 14;
    o.color = "#8a94a6";
    o.width = page.w;
    o.align = "center";
    page.text(0, page.h / 2 - 7, texts.empty, o);
  }
  pdf::ShapeOpt wire;
  wire.color = "#c8d1e0";
  wire.lw = 0.9;
  for (const OrgNode& parent : chart.tree.nodes) {
    for (size_t c : parent.children) {
      Connector cn = connector(s, parent, chart.tree.nodes[c]);
      std::vector<std::pair<double, double>> pts;
      for (int p = 0; p < 4; ++p) pts.emplace_back(X(cn.points[2 * p]), Y(cn.points[2 * p + 1]));
      page.path(pts, wire);
    }
  }
  const double bw = s.boxWidth, bh = s.boxHeight;
  // The lower limits keep text from vanishing in large charts: at k = 0.4 a name would be 4.6 and
  // is drawn at 5.5.
  const double nameSize = std::max(5.5, 11.5 * k), roleSize = std::max(5.0, 10 * k);
  for (const OrgNode& n : chart.tree.nodes) {
    const std::string colour = levelColour(s, n.depth);
    pdf::ShapeOpt box;
    box.fill = "#ffffff";
    box.stroke = colour;
    box.lw = 1;
    page.roundRect(X(n.x), Y(n.y), bw * k, bh * k, 6 * k, box);
    pdf::ShapeOpt strip;
    strip.fill = colour;
    page.rect(X(n.x), Y(n.y), 3 * k, bh * k, strip);
    // Wraps with the SVG's type sizes and the unscaled width, so the line breaks do not depend on
    // k.
    BoxText t = boxText(n, bw, 13, 11.5);
    // Same centring as in the SVG with this page's line step of 15, hence 7.5 per further line.
    // These are chart units, which the text helper scales.
    double y = n.role.empty() ? n.y + bh / 2 + 4 - (static_cast<double>(t.name.size()) - 1) * 7.5 : n.y + 20;
    for (const std::string& line : t.name) {
      text(n.x + 12, y, line, nameSize, true, "#1d2733");
      y += 15;
    }
    y -= 2;
    for (const std::string& line : t.role) {
      text(n.x + 12, y, line, roleSize, false, "#6b7686");
      y += 13;
    }
  }
  pdf::BuildOpts opts;
  opts.title = s.title.empty() ? texts.defaultName : s.title;
  opts.now = now;
  opts.id = id;
  return pdf::buildPdf({page}, opts);
}

}  // namespace orvane::data
