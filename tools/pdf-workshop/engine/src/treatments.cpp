// The treatments that draw over the kept pages: page numbers, the
// watermark and the visual signature block, each in the page's upright
// viewer frame, so that a rotated page is drawn the way it is seen.
#include <algorithm>
#include <cmath>

#include "orvane/pdf/text.h"
#include "orvane/pdfworkshop/workshop.h"
#include "strings.h"

namespace orvane::pdfworkshop {

using detail::trimmed;

using pdf::Value;

namespace {

std::string fixed(double v) {
  std::string s;
  pdf::writeFixed(s, v, 2);
  return s;
}

// An option that is missing or of another type takes the fallback without an error, so the string
// "12" is not read as 12. The contains test must come first, because reading an absent key of a
// const json object is not allowed.
double number(const json& o, const char* key, double fallback) {
  return o.contains(key) && o[key].is_number() ? o[key].get<double>() : fallback;
}

std::string text(const json& o, const char* key, const std::string& fallback = "") {
  return o.contains(key) && o[key].is_string() ? o[key].get<std::string>() : fallback;
}

// The first `n` characters (code points) of UTF-8 text.
std::string cut(const std::string& s, size_t n) {
  std::u32string cps = pdf::utf8ToCodePoints(s);
  std::string out;
  for (size_t i = 0; i < cps.size() && i < n; ++i) pdf::appendUtf8(out, cps[i]);
  return out;
}

// The fonts a PDF reader supplies itself, so they can be named without being embedded. Page
// numbers asked for in any other font are set in Helvetica.
constexpr const char* kStandardFonts[] = {"Helvetica",   "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique",
                                          "Times-Roman", "Times-Bold",     "Times-Italic",      "Times-BoldItalic",
                                          "Courier",     "Courier-Bold",   "Courier-Oblique",   "Courier-BoldOblique",
                                          "Symbol",      "ZapfDingbats"};

using Extra = std::vector<std::pair<std::string, std::vector<std::pair<std::string, Value>>>>;

// Forv is the name that the Tf operators in the drawn content use; change it in both places or the
// text loses its font.
Extra fontResource(const std::string& font) { return {{"Font", {{"Forv", Value(pdf::stdFont(font))}}}}; }

}  // namespace

void WorkshopBuild::numberPages(const json& o) {
  const size_t n = plan_.pages.size();
  // Pages are counted from 1 here and fractions are dropped: 2.7 starts at page 2, and 0 or less
  // at page 1.
  const double startPage = std::max(1.0, std::floor(number(o, "startPage", 1)));
  const double firstNumber = std::max(0.0, std::floor(number(o, "firstNumber", 1)));
  const double size = std::clamp(number(o, "size", 10), 6.0, 36.0);
  const double margin = std::clamp(number(o, "margin", 28), 8.0, 120.0);
  std::string font = text(o, "font", "Helvetica");
  if (std::find(std::begin(kStandardFonts), std::end(kStandardFonts), font) == std::end(kStandardFonts))
    font = "Helvetica";
  const bool bold = font == "Helvetica-Bold";
  const std::string position = text(o, "position", "bc"), format = text(o, "format", "n");
  const std::string label = text(o, "pageLabel", "Page"), of = text(o, "ofLabel", "sur");
  // The number the last page receives, not the count of pages. With 10 pages, startPage 3 and
  // firstNumber 5 it is (10 - 3 + 1) + 5 - 1 = 12, and the tenth page gets 5 + (9 + 1 - 3) = 12
  // below.
  const double total = (static_cast<double>(n) - startPage + 1) + firstNumber - 1;
  std::string totalText;
  pdf::writeNumber(totalText, total);
  for (size_t i = 0; i < n; ++i) {
    if (static_cast<double>(i + 1) < startPage) continue;
    std::string num;
    pdf::writeNumber(num, firstNumber + (static_cast<double>(i) + 1 - startPage));
    std::string t = format == "pn"     ? label + " " + num
                    : format == "nsn"  ? num + " / " + totalText
                    : format == "pnsn" ? label + " " + num + " " + of + " " + totalText
                    : format == "tiret" ? "- " + num + " -"
                                        : num;
    warnUnlessWinAnsi(t, "numerotation");
    pdf::ViewerFrame f = pdf::viewerFrame(sizes_[i]);
    const double width = pdf::textWidth(t, size, bold);
    // The first letter is the edge, h for the top and anything else for the bottom; the second is
    // the side, g for left, d for right and anything else for the centre. A string too short for
    // either falls back to bottom centre.
    char vertical = position.empty() ? 'b' : position[0];
    char horizontal = position.size() > 1 ? position[1] : 'c';
    if (position == "bx") {
      vertical = 'b';
      horizontal = (i + 1) % 2 == 1 ? 'd' : 'g';
    }
    double x = horizontal == 'g' ? margin : horizontal == 'd' ? f.W - margin - width : (f.W - width) / 2;
    // This is the baseline, so at the top 0.8 of the size is taken off to keep the letters, not
    // their feet, inside the margin: 842 - 28 - 8 = 806 at size 10.
    double y = vertical == 'h' ? f.H - margin - 0.8 * size : margin;
    std::string c = "q " + f.cm + " 0 0 0 rg BT /Forv " + fixed(size) + " Tf 1 0 0 1 " + fixed(x) + " " + fixed(y) +
                    " Tm " + pdf::pdfString(t) + " Tj ET Q\n";
    pdf::overlay(*build_.builder, build_.refs[i], c, fontResource(font), false);
  }
}

// Blank text means no watermark and returns before the page list is read, so a list whose pages
// are gone raises no error in that case.
void WorkshopBuild::watermark(const json& o) {
  const std::string t = trimmed(text(o, "text"));
  if (t.empty()) return;
  std::vector<size_t> pages = targets(o, "atelierWatermarkPagesGone", false);
  warnUnlessWinAnsi(t, "filigrane");
  const double opacity = std::clamp(number(o, "opacity", 0.18), 0.05, 0.8);
  std::string color = trimmed(text(o, "color", "0.5 0.5 0.5"));
  {
    // Three numbers in 0–1, or the default grey.
    double c[3];
    // Counts the numbers accepted so far. The loop stops at the first part that is no number or
    // lies outside 0 to 1, so "0.2 0.4 2" ends with 2 and takes the default grey.
    int got = 0;
    std::string rest = color;
    for (; got < 3; ++got) {
      size_t used = 0;
      try {
        c[got] = std::stod(rest, &used);
      } catch (const std::exception&) {
        break;
      }
      if (!(c[got] >= 0 && c[got] <= 1)) break;
      rest = rest.substr(used);
    }
    // Text left after the third number also rejects the colour, as in "0 0 0 1". An accepted
    // colour is written again from the parsed numbers, so the option's own text never reaches the
    // content stream.
    color = got == 3 && trimmed(rest).empty() ? fixed(c[0]) + " " + fixed(c[1]) + " " + fixed(c[2]) : "0.5 0.5 0.5";
  }
  const std::string layout = text(o, "layout", "diag");
  const bool under = o.contains("under") && o["under"].is_boolean() && o["under"].get<bool>();
  // The width at size 1, held to at least 1 so that a very short text cannot blow up the automatic
  // size: "I" on a page 595 wide gives 0.8 * 595 / 1 = 476, which the clamp brings to 160.
  const double unit = std::max(1.0, pdf::textWidth(t, 1, true));
  auto gs = pdf::newDict();
  gs->set("Type", pdf::name("ExtGState"));
  gs->set("ca", Value(opacity));
  gs->set("CA", Value(opacity));
  for (size_t i : pages) {
    pdf::ViewerFrame f = pdf::viewerFrame(sizes_[i]);
    // A positive size is the same on each page, up to 200. Zero or a missing size fits the text to
    // the width of the page at hand, so pages of different widths get different sizes.
    double size = number(o, "size", 0);
    size = size > 0 ? std::min(size, 200.0) : std::clamp(0.8 * f.W / unit, 12.0, 160.0);
    const double width = pdf::textWidth(t, size, true);
    // The matrix moves the origin to the anchor and turns the axes; dx and dy then apply along the
    // turned axes. That is how half a width back centres the text at any angle.
    auto copy = [&](const std::string& matrix, double dx, double dy) {
      return "q " + matrix + " cm BT /Forv " + fixed(size) + " Tf " + fixed(dx) + " " + fixed(dy) + " Td " +
             pdf::pdfString(t) + " Tj ET Q\n";
    };
    std::string c = "q " + f.cm + " /GSorv gs " + color + " rg\n";
    if (layout == "mosaique") {
      // Short texts would crowd, so the step is at least four sizes: at size 10, a text 6 wide
      // steps by 40 rather than 22.
      const double stepX = std::max(width + 1.6 * size, 4 * size), stepY = 3.2 * size;
      // A file's page may be of any size: the copies are counted and capped.
      size_t copies = 0;
      // Both loops test the count. The inner test alone would end a row, but the outer one would
      // still walk the rest of a huge page. The tiles are turned by 25 degrees.
      for (double y = stepY / 2; y < f.H + stepY && copies < kMaxWatermarkCopies; y += stepY)
        for (double x = -width; x < f.W + width && copies < kMaxWatermarkCopies; x += stepX, ++copies)
          c += copy("0.9063 0.4226 -0.4226 0.9063 " + fixed(x) + " " + fixed(y), 0, 0);
    } else if (layout == "horiz") {
      c += copy("1 0 0 1 " + fixed(f.W / 2) + " " + fixed(f.H / 2), -width / 2, -0.35 * size);
    } else {
      c += copy("0.7071 0.7071 -0.7071 0.7071 " + fixed(f.W / 2) + " " + fixed(f.H / 2), -width / 2, -0.35 * size);
    }
    c += "Q\n";
    pdf::overlay(*build_.builder, build_.refs[i], c,
                 {{"Font", {{"Forv", Value(pdf::stdFont("Helvetica-Bold"))}}}, {"ExtGState", {{"GSorv", Value(gs)}}}},
                 under);
  }
}

// Draws one framed block at the bottom right of each target page. A blank name is refused before
// anything is drawn, and the texts are cut after trimming, so outer blanks do not use up the
// limit.
void WorkshopBuild::sign(const json& o, const std::string& today) {
  const std::string who = cut(trimmed(text(o, "name")), 120);
  if (who.empty()) throw atelierError("atelierSignatureName");
  const std::string date = cut(trimmed(text(o, "date")).empty() ? today : trimmed(text(o, "date")), 40);
  const std::string reason = cut(trimmed(text(o, "reason")), 160);
  std::vector<std::string> lines{"Signature : " + who, "Date : " + date};
  if (!reason.empty()) lines.push_back("Motif : " + reason);
  if (text(o, "mode", "visual") == "proof") lines.push_back("Preuve locale (non qualifiée)");
  for (const std::string& l : lines) warnUnlessWinAnsi(l, "signature");
  for (size_t i : targets(o, "atelierSignaturePagesGone", true)) {
    pdf::ViewerFrame f = pdf::viewerFrame(sizes_[i]);
    // The 56 leaves 28 points on either side of a narrow page. The height follows the lines: two
    // give 18 + 30 = 48, four give 78.
    const double width = std::min(300.0, f.W - 56), height = 18 + 15.0 * static_cast<double>(lines.size());
    const double x = std::max(28.0, f.W - 28 - width), y = 28;
    std::string c = "q " + f.cm + " 0.97 g " + fixed(x) + " " + fixed(y) + " " + fixed(width) + " " + fixed(height) +
                    " re f 0 G 0.8 w " + fixed(x) + " " + fixed(y) + " " + fixed(width) + " " + fixed(height) +
                    " re S 0 g\n";
    // Baselines go down from 16 below the frame's top in steps of 15. With four lines the frame
    // runs from 28 to 106 and the baselines are 90, 75, 60 and 45.
    for (size_t n = 0; n < lines.size(); ++n)
      c += "BT /Forv 10 Tf 1 0 0 1 " + fixed(x + 10) + " " + fixed(y + height - 16 - 15.0 * static_cast<double>(n)) +
           " Tm " + pdf::pdfString(lines[n]) + " Tj ET\n";
    c += "Q\n";
    pdf::overlay(*build_.builder, build_.refs[i], c, fontResource("Helvetica"), false);
  }
}

}  // namespace orvane::pdfworkshop
