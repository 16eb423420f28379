/*
 * Turns a table text and a set of options into an SVG chart. chartJson reads the request,
 * chartData splits the rows into categories and series, and drawChart prepares the canvas and the
 * free area, then hands over to drawPie or drawAxes. These append to one Svg string and update the
 * counters of the Chart. Later elements cover earlier ones, so the order of the calls is the order
 * of the layers. Each series must hold one optional value per category, in the same order, because
 * the drawing code indexes one with the position of the other without a test.
 */
#include "orvane/data/chart.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "orvane/common/js_number.h"
#include "orvane/common/wasm_boundary.h"
#include "orvane/common/xml.h"
#include "orvane/data/pivot.h"
#include "orvane/office/office.h"

namespace orvane::data {
namespace {

constexpr const char* kPalette[] = {"#16a07d", "#5b8def", "#f2a93b", "#7c3aed", "#e2574a", "#0e7490", "#b45309", "#4338ca", "#be185d", "#15803d"};
constexpr double kPi = 3.14159265358979323846;

// The palette repeats after its last entry. Marks and legend agree because both pass the same
// index.
const char* colour(size_t i) { return kPalette[i % std::size(kPalette)]; }

// A coordinate rounded to two decimals, written as JavaScript writes it
// (String(Math.round(v * 100) / 100)): from the integer of hundredths, whose
// decimal form is the shortest that reads back below 1e15 of them.
std::string n(double v) {
  // 12.5 becomes 1250 and is written "12.5"; 3.05 becomes 305 and is written "3.05".
  double hundredths = jsRound(v * 100);
  // The negated test also catches NaN, which must not reach the integer cast below.
  if (!(std::abs(hundredths) < 1e15)) return numberToString(hundredths / 100);
  int64_t h = static_cast<int64_t>(hundredths);
  uint64_t a = static_cast<uint64_t>(h < 0 ? -h : h);
  // The sign is written apart because the whole part may be zero: -5 hundredths must give "-0.05".
  // A value that rounds to zero has no sign.
  std::string out = (h < 0 ? "-" : "") + std::to_string(a / 100);
  if (uint64_t f = a % 100; f != 0) {
    out += '.';
    out += static_cast<char>('0' + f / 10);
    if (f % 10 != 0) out += static_cast<char>('0' + f % 10);
  }
  return out;
}

// Characters, not bytes, for the width estimates.
size_t length(const std::string& s) {
  size_t count = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx; counting the others gives one per code point.
  for (unsigned char c : s) count += (c & 0xC0) != 0x80;
  return count;
}

std::string esc(const std::string& s) { return xmlEsc(s); }

struct Svg {
  std::string out;
  // body is escaped here, so callers pass plain text. attrs goes in as it stands and must already
  // be valid markup.
  void text(double x, double y, const std::string& body, const std::string& attrs) {
    out += "<text x=\"" + n(x) + "\" y=\"" + n(y) + "\" " + attrs + ">" + esc(body) + "</text>\n";
  }
};

// Puts a space between groups of three digits counted from the right: "1234567" has lead 1 and
// gives "1 234 567". Only digits may be passed, without sign or decimals.
std::string grouped(const std::string& digits) {
  std::string out;
  size_t lead = digits.size() % 3;
  for (size_t i = 0; i < digits.size(); ++i) {
    // i - lead is unsigned and wraps around while i < lead, and the wrapped value can be a
    // multiple of 3. For "12345" at i = 1 only the last test prevents a space after the "1".
    if (i > 0 && (i - lead) % 3 == 0 && i >= lead) out += ' ';
    out += digits[i];
  }
  return out;
}

}  // namespace

// Names match exactly, case included. An unknown one gives no value, and chartJson then draws
// bars.
std::optional<ChartKind> chartKind(std::string_view name) {
  static constexpr std::pair<const char*, ChartKind> kNames[] = {
      {"bar", ChartKind::bar}, {"barh", ChartKind::barh}, {"stack", ChartKind::stack}, {"line", ChartKind::line},
      {"area", ChartKind::area}, {"pie", ChartKind::pie}, {"donut", ChartKind::donut}, {"scatter", ChartKind::scatter}};
  for (auto [n2, k] : kNames) if (name == n2) return k;
  return std::nullopt;
}

// Widens a range to round bounds, with a step of 1, 2, 2.5, 5 or 10 times a power of ten. For 0 to
// 87 and 5 ticks the rough step is 17.4, or 1.74 times 10, so the step is 20 and the scale runs
// from 0 to 100. The number of ticks is a target, not a promise.
NiceScale niceScale(double min, double max, int ticks) {
  // Infinite bounds are what the callers' minimum and maximum searches leave when no value was
  // found; they get the scale 0 to 1.
  if (!std::isfinite(min) || !std::isfinite(max)) return {0, 1, 1};
  // Equal bounds would give a step of zero. A single value 40 is widened to 20 to 60, and 0 to
  // -0.5 to 0.5.
  if (min == max) {
    double widen = min == 0 ? 0.5 : std::abs(min) / 2;
    min -= widen;
    max += widen;
  }
  double rough = (max - min) / ticks;
  double magnitude = std::pow(10, std::floor(std::log10(rough)));
  // Stands if rounding in log10 or pow leaves the ratio just above 10, so that no candidate fits.
  double step = 10 * magnitude;
  for (double m : {1.0, 2.0, 2.5, 5.0, 10.0}) {
    if (m >= rough / magnitude) {
      step = m * magnitude;
      break;
    }
  }
  return {std::floor(min / step) * step, std::ceil(max / step) * step, step};
}

std::vector<double> scaleTicks(const NiceScale& s) {
  std::vector<double> out;
  // Repeated addition drifts, so the end has a tolerance of a thousandth of a step and each tick
  // is rounded to ten decimals, which turns a sum like 0.30000000000000004 into 0.3. The limit of
  // 1000 also ends the loop when the step is too small to change v.
  for (double v = s.low; v <= s.high + s.step / 1000 && out.size() < 1000; v += s.step) out.push_back(std::round(v * 1e10) / 1e10);
  return out;
}

std::string chartValue(double value, const std::string& unit) {
  double a = std::abs(value);
  int decimals = a >= 1000 || std::floor(value) == value ? 0 : a >= 10 ? 1 : 2;
  std::string fixed = toFixed(a, decimals);
  size_t point = fixed.find('.');
  std::string whole = fixed.substr(0, point), fraction = point == std::string::npos ? "" : fixed.substr(point + 1);
  // The sign is added only if a digit other than 0 is left after rounding, so -0.001 is written
  // "0,00" and not "-0,00".
  std::string out = (value < 0 && fixed.find_first_not_of("0.") != std::string::npos ? "-" : "") + grouped(whole);
  if (!fraction.empty()) out += "," + fraction;
  if (!unit.empty()) out += " " + unit;
  return out;
}

// Row 0 is the header and column 0 holds the category labels; each further column may become a
// series. Blank rows are skipped before the limit applies, so they are not counted as left out.
ChartData chartData(const TableRows& table, bool pageDecimalComma, const std::string& itemWord) {
  ChartData d;
  std::vector<size_t> dataRows;
  for (size_t r = 1; r < table.size(); ++r) {
    bool blank = std::all_of(table[r].begin(), table[r].end(), [](const std::string& v) {
      return v.find_first_not_of(" \t\r\n") == std::string::npos;
    });
    if (blank) continue;
    if (dataRows.size() == kChartMaxCategories) {
      d.categoriesLeftOut++;
      continue;
    }
    dataRows.push_back(r);
  }
  size_t width = 0;
  // The widest row sets the number of columns, so data under a missing header cell is still read.
  for (const auto& row : table) width = std::max(width, row.size());
  for (size_t i = 0; i < dataRows.size(); ++i) {
    const auto& row = table[dataRows[i]];
    std::string label = row.empty() ? "" : row[0];
    size_t b = label.find_first_not_of(" \t"), e = label.find_last_not_of(" \t");
    label = b == std::string::npos ? "" : label.substr(b, e - b + 1);
    // The number is the position among the kept rows, not the row in the table: a blank label in
    // the third kept row gives itemWord followed by 3.
    d.categories.push_back(label.empty() ? itemWord + " " + std::to_string(i + 1) : label);
  }
  for (size_t c = 1; c < width; ++c) {
    ChartSeries s;
    std::string name = !table.empty() && c < table[0].size() ? table[0][c] : "";
    s.name = name.find_first_not_of(" \t") == std::string::npos ? office::colName(static_cast<double>(c)) : name;
    // How the numbers are written is settled once for the whole column, then applied to each cell,
    // so that one column is not read in two ways.
    ColumnReading reading = columnReading(table, 1, c, pageDecimalComma);
    bool any = false;
    for (size_t r : dataRows) {
      std::optional<double> v = c < table[r].size() ? cellNumber(table[r][c], reading, true) : std::nullopt;
      any = any || v.has_value();
      // Unreadable and missing cells are stored as empty optionals rather than skipped. This keeps
      // values aligned with categories.
      s.values.push_back(v);
    }
    // A column without a single number, such as one of remarks, makes no series. The series kept
    // therefore have at least one value.
    if (any) d.series.push_back(std::move(s));
  }
  return d;
}

namespace {

// The image size and the vertical limits of the drawing area. drawChart moves top down as it
// places the headings.
struct Frame {
  double W, H, top, bottom;
};

void message(Svg& svg, const Frame& f, const std::string& text) {
  svg.text(f.W / 2, (f.top + f.bottom) / 2, text, "text-anchor=\"middle\" font-size=\"14\" fill=\"#8a94a6\"");
}

// Draws the first series as sectors, or ring pieces for a donut, with a list of amounts and shares
// on the right. Other series are ignored.
void drawPie(Svg& svg, const Frame& f, const ChartData& d, const ChartOptions& o, Chart& chart) {
  const ChartSeries& s = d.series[0];
  std::vector<double> values;
  double total = 0;
  for (const auto& v : s.values) {
    // Sectors need positive sizes, so a negative value is drawn by its magnitude and counted in
    // absoluteValues. A missing value takes a size of 0 and keeps its place, so indexes still
    // match the categories.
    double a = v ? std::abs(*v) : 0;
    if (v && *v < 0) chart.absoluteValues++;
    if (v) chart.plotted++;
    values.push_back(a);
    total += a;
  }
  // With nothing but zeros the shares below would divide by zero.
  if (!(total > 0)) {
    message(svg, f, o.words.zeroTotal);
    return;
  }
  double cx = 0.34 * f.W, cy = (f.top + f.bottom) / 2;
  double r = std::max(10.0, std::min(0.26 * f.W, (f.bottom - f.top) / 2 - 8));
  double ri = o.kind == ChartKind::donut ? 0.58 * r : 0;
  auto at = [&](double radius, double angle) { return n(cx + radius * std::cos(angle)) + " " + n(cy + radius * std::sin(angle)); };
  // Angles start at twelve o'clock. Since y grows downwards in SVG, a growing angle turns
  // clockwise.
  double angle = -kPi / 2;
  for (size_t i = 0; i < values.size(); ++i) {
    // The loop index still advances past a zero, so the later sectors keep the colours shown in
    // the list.
    if (values[i] == 0) continue;
    // A value of 30 in a total of 120 sweeps a quarter turn, pi / 2.
    double sweep = values[i] / total * 2 * kPi;
    std::string path;
    if (values[i] == total) {
      // One sector is the whole circle: an arc whose ends meet draws nothing, so two half circles.
      path = "M" + at(r, -kPi / 2) + " A" + n(r) + " " + n(r) + " 0 1 1 " + at(r, kPi / 2) + " A" + n(r) + " " + n(r) + " 0 1 1 " + at(r, -kPi / 2) + " Z";
      // The inner circle is a second subpath, and the even-odd fill leaves it as a hole.
      if (ri > 0) path += " M" + at(ri, -kPi / 2) + " A" + n(ri) + " " + n(ri) + " 0 1 0 " + at(ri, kPi / 2) + " A" + n(ri) + " " + n(ri) + " 0 1 0 " + at(ri, -kPi / 2) + " Z";
    } else {
      // Two arcs of one radius join the same end points; the flag selects the longer one when the
      // sector passes half a turn.
      std::string large = sweep > kPi ? "1" : "0";
      path = "M" + at(r, angle) + " A" + n(r) + " " + n(r) + " 0 " + large + " 1 " + at(r, angle + sweep);
      // A ring piece runs along the outer arc, steps inwards and comes back along the inner arc in
      // the other direction, hence the sweep flag 0. A plain sector closes through the centre.
      if (ri > 0) path += " L" + at(ri, angle + sweep) + " A" + n(ri) + " " + n(ri) + " 0 " + large + " 0 " + at(ri, angle) + " Z";
      else path += " L" + n(cx) + " " + n(cy) + " Z";
    }
    svg.out += "<path d=\"" + path + "\" fill=\"" + colour(i) + "\" fill-rule=\"evenodd\" stroke=\"#ffffff\" stroke-width=\"1.5\"/>\n";
    // Sectors of 4.5 % or less, about 16 degrees, have no label because the text would not fit.
    if (o.values && values[i] / total > 0.045) {
      // The label sits halfway along the sector's thickness: 0.79 r for a donut. In a full pie it
      // is moved out from 0.5 r to 0.6 r, where the sector is wider.
      double mid = angle + sweep / 2, radius = (r + ri) / 2 + (ri == 0 ? 0.1 * r : 0);
      svg.text(cx + radius * std::cos(mid), cy + radius * std::sin(mid) + 4, numberToString(std::round(values[i] / total * 100)) + " %",
               "text-anchor=\"middle\" font-size=\"12\" font-weight=\"700\" fill=\"#ffffff\"");
    }
    angle += sweep;
  }
  if (ri > 0) {
    svg.text(cx, cy + 4, chartValue(total, o.unit), "text-anchor=\"middle\" font-size=\"19\" font-weight=\"800\" fill=\"#1d2733\"");
    svg.text(cx, cy + 22, o.words.total, "text-anchor=\"middle\" font-size=\"12\"");
  }
  double y = f.top + 14;
  // Every category is listed, zeros included, until the next line would start below the image.
  for (size_t i = 0; i < values.size() && y < f.H; ++i, y += 22) {
    svg.out += "<rect x=\"" + n(0.63 * f.W) + "\" y=\"" + n(y - 10) + "\" width=\"12\" height=\"12\" rx=\"3\" fill=\"" + colour(i) + "\"/>\n";
    svg.text(0.63 * f.W + 18, y, d.categories[i], "font-size=\"12.5\" font-weight=\"600\" fill=\"#1d2733\"");
    std::string share = toFixed(values[i] / total * 100, 1);
    std::replace(share.begin(), share.end(), '.', ',');
    svg.text(f.W - 30, y, chartValue(values[i], o.unit) + " (" + share + " %)", "text-anchor=\"end\" font-size=\"12\"");
  }
}

// Draws every kind that has axes. The order is fixed by dependencies: the values give the scale,
// the scale its ticks, the tick or category labels the left margin, and the margin the positions
// used by all marks.
void drawAxes(Svg& svg, const Frame& f, const ChartData& d, const ChartOptions& o, Chart& chart) {
  bool horizontal = o.kind == ChartKind::barh;
  bool stacked = o.kind == ChartKind::stack;
  bool scatter = o.kind == ChartKind::scatter;
  bool linear = o.kind == ChartKind::line || o.kind == ChartKind::area;
  if (scatter && d.series.size() < 2) {
    message(svg, f, o.words.scatterNeedsTwo);
    return;
  }
  size_t nc = d.categories.size();
  // The values the scale must hold.
  double lo = INFINITY, hi = -INFINITY;
  auto take = [&](double v) { lo = std::min(lo, v), hi = std::max(hi, v); };
  // A stack is as tall as the sum of its positive parts, so the sums go into the scale, not the
  // single values. Negative parts are counted as dropped, and the drawing loop further down skips
  // them by the same rule.
  if (stacked) {
    for (size_t c = 0; c < nc; ++c) {
      double sum = 0;
      for (const ChartSeries& s : d.series) {
        if (s.values[c] && *s.values[c] > 0) sum += *s.values[c];
        else if (s.values[c] && *s.values[c] < 0) chart.negativesDropped++;
      }
      take(sum);
    }
  } else {
    // In a scatter chart series 0 holds the x values and has a scale of its own, so it stays out
    // of this one.
    for (size_t i = scatter ? 1 : 0; i < d.series.size(); ++i) for (const auto& v : d.series[i].values) if (v) take(*v);
  }
  // Bars and stacks include zero whatever fromZero says, because their length stands for the
  // value. Only lines, areas and scatter charts may start elsewhere.
  if (!((linear || scatter) && !o.fromZero)) take(0);
  NiceScale scale = niceScale(lo, hi, 5);
  std::vector<double> ticks = scaleTicks(scale);

  size_t longest = 0;
  if (horizontal) {
    for (const std::string& c : d.categories) longest = std::max(longest, length(c));
  } else {
    for (double t : ticks) longest = std::max(longest, length(chartValue(t, "")));
  }
  // The margin is estimated from the longest label at about 7 units a character and capped so the
  // plot keeps its room. Ticks up to "1 000", five characters, give 30 + 30 + 35 = 95.
  double left = 30 + (horizontal ? std::min(220.0, 20 + 6.6 * static_cast<double>(longest)) : std::min(110.0, 30 + 7 * static_cast<double>(longest)));
  double right = f.W - 30, top = f.top, bottom = f.bottom;
  // Value → position along the value axis.
  auto pos = [&](double v) {
    // t runs from 0 to 1 along the scale. Vertical charts subtract it from bottom because y grows
    // downwards: on a scale of 0 to 100 between top 70 and bottom 446, the value 25 lands at 352.
    double t = (v - scale.low) / (scale.high - scale.low);
    return horizontal ? left + t * (right - left) : bottom - t * (bottom - top);
  };
  // Only a scatter chart fills xs, so xpos must not be called for the other kinds.
  NiceScale xs;
  if (scatter) {
    double xl = INFINITY, xh = -INFINITY;
    for (const auto& v : d.series[0].values) if (v) xl = std::min(xl, *v), xh = std::max(xh, *v);
    xs = niceScale(xl, xh, 5);
  }
  auto xpos = [&](double v) { return left + (v - xs.low) / (xs.high - xs.low) * (right - left); };

  if (o.grid) {
    for (double t : ticks) {
      const char* stroke = t == 0 ? "#c8d1e0" : "#eef2f7";
      if (horizontal) svg.out += "<line x1=\"" + n(pos(t)) + "\" y1=\"" + n(top) + "\" x2=\"" + n(pos(t)) + "\" y2=\"" + n(bottom) + "\" stroke=\"" + stroke + "\"/>\n";
      else svg.out += "<line x1=\"" + n(left) + "\" y1=\"" + n(pos(t)) + "\" x2=\"" + n(right) + "\" y2=\"" + n(pos(t)) + "\" stroke=\"" + stroke + "\"/>\n";
    }
  }
  for (double t : ticks) {
    if (horizontal) svg.text(pos(t), bottom + 18, chartValue(t, ""), "text-anchor=\"middle\" font-size=\"11.5\"");
    else svg.text(left - 8, pos(t) + 4, chartValue(t, ""), "text-anchor=\"end\" font-size=\"11.5\"");
  }
  if (scatter) {
    for (double t : scaleTicks(xs)) svg.text(xpos(t), bottom + 18, chartValue(t, ""), "text-anchor=\"middle\" font-size=\"11.5\"");
  }
  if (!o.unit.empty() && !horizontal) svg.text(left - 8, top - 10, o.unit, "text-anchor=\"end\" font-size=\"11.5\"");

  // Each category owns an equal band of the category axis, and marks are placed relative to its
  // start.
  double band = (horizontal ? bottom - top : right - left) / static_cast<double>(std::max<size_t>(nc, 1));
  auto bandStart = [&](size_t c) { return (horizontal ? top : left) + band * static_cast<double>(c); };
  if (!scatter) {
    bool rotate = false;
    if (!horizontal) {
      // One long name tilts all the labels, so that they stay alike. The limits are 8 categories
      // and 9 characters.
      rotate = nc > 8;
      for (const std::string& c : d.categories) rotate = rotate || length(c) > 9;
    }
    for (size_t c = 0; c < nc; ++c) {
      double mid = bandStart(c) + band / 2;
      if (horizontal) svg.text(left - 8, mid + 4, d.categories[c], "text-anchor=\"end\" font-size=\"11.5\"");
      else if (rotate) svg.text(mid, bottom + 16, d.categories[c], "text-anchor=\"end\" font-size=\"11.5\" transform=\"rotate(-32 " + n(mid) + " " + n(bottom + 16) + ")\"");
      else svg.text(mid, bottom + 18, d.categories[c], "text-anchor=\"middle\" font-size=\"11.5\"");
    }
  }

  // Bars grow from this line. Their scale holds 0, since take(0) ran for them: on a scale from -20
  // to 40 it lies a third of the way up.
  double zero = pos(std::clamp(0.0, scale.low, scale.high));
  auto bar = [&](double start, double thickness, double v, const char* fill, bool rounded) {
    double p = pos(v);
    // SVG rectangles need a positive size, so the smaller coordinate is the origin and the
    // distance the length. The minimum of 1 keeps a bar of value 0 visible.
    double a = std::min(p, zero), len = std::max(1.0, std::abs(p - zero));
    if (horizontal) {
      a = std::min(p, zero);
      svg.out += "<rect x=\"" + n(a) + "\" y=\"" + n(start) + "\" width=\"" + n(len) + "\" height=\"" + n(thickness) + "\"";
    } else {
      svg.out += "<rect x=\"" + n(start) + "\" y=\"" + n(a) + "\" width=\"" + n(thickness) + "\" height=\"" + n(len) + "\"";
    }
    svg.out += std::string(rounded ? " rx=\"2\"" : "") + " fill=\"" + fill + "\"/>\n";
  };

  size_t ns = d.series.size();
  if (o.kind == ChartKind::bar || horizontal) {
    for (size_t c = 0; c < nc; ++c) {
      // 18 % of the band stays free on each side, and the series share the rest. With a band of
      // 100 and two series, each share is 32; the first bar starts at 20.24 and is 27.52 thick.
      double inner = band * (1 - 2 * 0.18), start = bandStart(c) + band * 0.18, share = inner / static_cast<double>(ns);
      for (size_t i = 0; i < ns; ++i) {
        const auto& v = d.series[i].values[c];
        // A missing value leaves its slot empty; the other bars of the category do not move.
        if (!v) continue;
        chart.plotted++;
        double at = start + share * static_cast<double>(i) + share * 0.07;
        bar(at, share * 0.86, *v, colour(i), true);
        if (o.values) {
          // The label goes past the free end of the bar, which is on the other side for negative
          // values. 0.43 is half the bar's thickness of 0.86.
          double p = pos(*v);
          if (horizontal) svg.text(p + (*v < 0 ? -6 : 6), at + share * 0.43 + 4, chartValue(*v, o.unit), std::string("font-size=\"11\" font-weight=\"600\" text-anchor=\"") + (*v < 0 ? "end" : "start") + "\"");
          else svg.text(at + share * 0.43, *v < 0 ? p + 14 : p - 5, chartValue(*v, o.unit), "font-size=\"11\" font-weight=\"600\" text-anchor=\"middle\"");
        }
      }
    }
  } else if (stacked) {
    for (size_t c = 0; c < nc; ++c) {
      double start = bandStart(c) + band * 0.18, inner = band * (1 - 2 * 0.18), base = 0;
      for (size_t i = 0; i < ns; ++i) {
        const auto& v = d.series[i].values[c];
        if (!v || *v <= 0) continue;
        chart.plotted++;
        // Each part starts where the last one ended: 30 then 20 covers 0 to 30 and 30 to 50. The
        // upper edge has the smaller y, so y1 is the origin.
        double y0 = pos(base), y1 = pos(base + *v);
        svg.out += "<rect x=\"" + n(start) + "\" y=\"" + n(y1) + "\" width=\"" + n(inner) + "\" height=\"" + n(std::max(1.0, y0 - y1)) + "\" fill=\"" + colour(i) + "\"/>\n";
        base += *v;
      }
      if (o.values && base > 0) svg.text(start + inner / 2, pos(base) - 6, chartValue(base, o.unit), "font-size=\"11.5\" font-weight=\"700\" text-anchor=\"middle\"");
    }
  } else if (linear) {
    // Areas are closed down to zero, or to the bottom of the scale when it starts above zero: with
    // a low of 40 the floor is at 40.
    double floorY = pos(std::max(0.0, scale.low));
    for (size_t i = 0; i < ns; ++i) {
      std::string points;
      double firstX = 0, lastX = 0;
      bool any = false;
      for (size_t c = 0; c < nc; ++c) {
        const auto& v = d.series[i].values[c];
        // A gap does not break the line: the points on either side are joined directly.
        if (!v) continue;
        double x = bandStart(c) + band / 2;
        if (!any) firstX = x;
        lastX = x;
        any = true;
        points += (points.empty() ? "" : " ") + n(x) + "," + n(pos(*v));
      }
      if (!any) continue;
      if (o.kind == ChartKind::area) {
        // The first and last x are those of real points, so the area does not spread under missing
        // values at the ends.
        svg.out += "<polygon points=\"" + n(firstX) + "," + n(floorY) + " " + points + " " + n(lastX) + "," + n(floorY) + "\" fill=\"" + colour(i) + "\" fill-opacity=\"0.16\"/>\n";
      }
      svg.out += "<polyline points=\"" + points + "\" fill=\"none\" stroke=\"" + colour(i) + "\" stroke-width=\"2.4\" stroke-linejoin=\"round\" stroke-linecap=\"round\"/>\n";
      // The markers come in a second pass so that they lie over the line. Points are counted here,
      // not above, to count each one once.
      for (size_t c = 0; c < nc; ++c) {
        const auto& v = d.series[i].values[c];
        if (!v) continue;
        chart.plotted++;
        double x = bandStart(c) + band / 2, y = pos(*v);
        svg.out += "<circle cx=\"" + n(x) + "\" cy=\"" + n(y) + "\" r=\"3.6\" fill=\"#ffffff\" stroke=\"" + colour(i) + "\" stroke-width=\"2\"/>\n";
        if (o.values) svg.text(x, y - 9, chartValue(*v, o.unit), std::string("font-size=\"11\" text-anchor=\"middle\" fill=\"") + colour(i) + "\"");
      }
    }
  } else {  // scatter
    for (size_t i = 1; i < ns; ++i) {
      for (size_t c = 0; c < nc; ++c) {
        const auto& x = d.series[0].values[c];
        const auto& y = d.series[i].values[c];
        // A point needs both coordinates; a row that lacks either is neither drawn nor counted.
        if (!x || !y) continue;
        chart.plotted++;
        svg.out += "<circle cx=\"" + n(xpos(*x)) + "\" cy=\"" + n(pos(*y)) + "\" r=\"5\" fill=\"" + colour(i) + "\" fill-opacity=\"0.72\"/>\n";
      }
    }
  }
  // The axis lines come after the marks, so bars do not hide them.
  svg.out += "<line x1=\"" + n(left) + "\" y1=\"" + n(bottom) + "\" x2=\"" + n(right) + "\" y2=\"" + n(bottom) + "\" stroke=\"#c8d1e0\" stroke-width=\"1.2\"/>\n";
  svg.out += "<line x1=\"" + n(left) + "\" y1=\"" + n(top) + "\" x2=\"" + n(left) + "\" y2=\"" + n(bottom) + "\" stroke=\"#c8d1e0\" stroke-width=\"1.2\"/>\n";

  if (o.legend && ns >= 2) {
    double x = left;
    // A scatter chart has no entry for series 0, which is its x axis. The index is not shifted, so
    // the colours match the points.
    for (size_t i = scatter ? 1 : 0; i < ns; ++i) {
      svg.out += "<rect x=\"" + n(x) + "\" y=\"" + n(f.H - 26) + "\" width=\"12\" height=\"12\" rx=\"3\" fill=\"" + colour(i) + "\"/>\n";
      svg.text(x + 18, f.H - 16, d.series[i].name, "font-size=\"12\" font-weight=\"600\"");
      // The next entry starts after an estimated text width of 7 units a character.
      x += 30 + 7 * static_cast<double>(length(d.series[i].name));
    }
  }
}

}  // namespace

// Builds the whole document from the opening tag to the closing one. The requested size is
// clamped, and the chart reports the size really used.
Chart drawChart(const ChartData& d, const ChartOptions& o) {
  Chart chart;
  chart.width = std::clamp(o.width, kChartMinWidth, kChartMaxWidth);
  chart.height = std::clamp(o.height, kChartMinHeight, kChartMaxHeight);
  Frame f{static_cast<double>(chart.width), static_cast<double>(chart.height), 30, 0};
  // The accessible name must not be empty, so the word for "chart" replaces a missing title.
  std::string label = o.title.empty() ? o.words.chart : o.title;
  Svg svg;
  svg.out = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(chart.width) + "\" height=\"" + std::to_string(chart.height) +
            "\" viewBox=\"0 0 " + std::to_string(chart.width) + " " + std::to_string(chart.height) + "\" role=\"img\" aria-label=\"" + esc(label) +
            "\" font-family=\"-apple-system, 'Segoe UI', Roboto, Helvetica, Arial, sans-serif\" font-size=\"12\" fill=\"#6b7686\">\n";
  svg.out += "<title>" + esc(label) + "</title>\n";
  if (!o.subtitle.empty()) svg.out += "<desc>" + esc(o.subtitle) + "</desc>\n";
  svg.out += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
  if (!o.title.empty()) {
    svg.text(30, 36, o.title, "font-size=\"18\" font-weight=\"800\" fill=\"#1d2733\"");
    f.top += 26;
  }
  if (!o.subtitle.empty()) {
    svg.text(30, f.top + 24, o.subtitle, "font-size=\"12.5\"");
    f.top += 20;
  }
  // With a title and a subtitle top is now 30 + 26 + 20 + 14 = 90. Without them it is 44.
  f.top += 14;
  bool pie = o.kind == ChartKind::pie || o.kind == ChartKind::donut;
  // 44 units are kept for the labels under the axis, and 30 more when drawAxes will draw its
  // legend. The condition must stay the same as the one there, or the legend meets the labels.
  f.bottom = f.H - 44 - (!pie && o.legend && d.series.size() >= 2 ? 30 : 0);
  // This test comes first because drawPie reads series 0 without checking that it exists.
  if (d.series.empty() || d.categories.empty()) message(svg, f, o.words.noData);
  else if (pie) drawPie(svg, f, d, o, chart);
  else drawAxes(svg, f, d, o, chart);
  svg.out += "</svg>\n";
  chart.svg = std::move(svg.out);
  return chart;
}

// Entry point for a JSON request; the answer is JSON too, with the SVG, its size and the counters
// the page can show.
std::string chartJson(std::string_view request) {
  // The last argument turns exceptions off: malformed JSON gives a discarded value instead of a
  // throw.
  nlohmann::json j = nlohmann::json::parse(request, nullptr, false);
  engine::Options o(j);
  TableFile table = readTableText(o.text("text"));
  ChartData data = chartData(table.rows, o.flag("decimalComma", true), o.text("itemWord", "Élément"));
  ChartOptions options;
  options.kind = chartKind(o.text("kind", "bar")).value_or(ChartKind::bar);
  options.unit = o.text("unit").substr(0, 64);
  options.title = o.text("title").substr(0, 512);
  options.subtitle = o.text("subtitle").substr(0, 640);
  // The clamp comes before the cast because converting a double outside the range of int is
  // undefined. drawChart then applies the real limits.
  options.width = static_cast<int>(std::clamp(o.number("width", 900), 0.0, 1e5));
  options.height = static_cast<int>(std::clamp(o.number("height", 520), 0.0, 1e5));
  options.grid = o.flag("grid", true);
  options.values = o.flag("values", true);
  options.legend = o.flag("legend", true);
  options.fromZero = o.flag("fromZero", true);
  engine::Options w = o.object("words");
  // Each word falls back to the default already held in options.words, so a request may replace
  // only some of them.
  options.words.noData = w.text("noData", options.words.noData);
  options.words.zeroTotal = w.text("zeroTotal", options.words.zeroTotal);
  options.words.scatterNeedsTwo = w.text("scatterNeedsTwo", options.words.scatterNeedsTwo);
  options.words.total = w.text("total", options.words.total);
  options.words.chart = w.text("chart", options.words.chart);
  Chart chart = drawChart(data, options);
  // categoriesLeftOut adds the rows readTableText left out to those chartData dropped at its own
  // limit.
  return engine::dump({{"svg", chart.svg}, {"width", chart.width}, {"height", chart.height}, {"series", data.series.size()},
                       {"categories", data.categories.size()}, {"plotted", chart.plotted}, {"negativesDropped", chart.negativesDropped},
                       {"absoluteValues", chart.absoluteValues}, {"categoriesLeftOut", data.categoriesLeftOut + table.rowsLeftOut}});
}

}  // namespace orvane::data
