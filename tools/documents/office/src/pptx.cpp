// Presentations: a 16:9 deck of text boxes, and reading back their text.
#include <algorithm>
#include <cmath>

#include "package.h"

namespace orvane::office {
namespace {

// The drawing namespace (a:) covers shapes, text and theme; kP below covers slides and the
// presentation itself.
constexpr char kA[] = "http://schemas.openxmlformats.org/drawingml/2006/main";
constexpr char kP[] = "http://schemas.openxmlformats.org/presentationml/2006/main";
// EMU per point. Positions and sizes here are given in points and become EMU at the moment they
// are written.
constexpr int64_t kEmu = 12700;

// Rounds to the nearest whole EMU because the format takes integers there: 720 points give 9144000
// and 405 give 5143500.
std::string emu(double points) { return std::to_string(static_cast<int64_t>(std::llround(points * kEmu))); }

// The three namespace declarations for a root element. The text starts with a space so that it can
// follow the element name directly.
std::string ns() {
  return std::string(" xmlns:a=\"") + kA + "\" xmlns:r=\"" + std::string(detail::kRelNs) + "\" xmlns:p=\"" + kP + "\"";
}

// One paragraph with a single run. The size is in points and the colour is six hex digits without
// "#". An empty align writes no algn attribute, which leaves the alignment to the viewer's
// default.
struct Para {
  std::string text;
  double size = 18;
  bool bold = false;
  std::string color = "1D2733";
  std::string align = {};  // l ctr r
  bool bullet = false;
};

// A rectangle in points from the top left corner of the slide. A box without paragraphs but with a
// fill serves as a coloured bar.
struct Box {
  double x, y, w, h;
  std::vector<Para> paras;
  std::string fill;  // hex, or empty for none
};

// Writes one text box shape. The id must be unique within the slide and also feeds the box's
// default name. The label and the paragraph text are escaped here; fill, colour and align go in as
// they are, so they have to stay plain tokens like the constants slideXml passes.
std::string boxXml(const Box& box, int id, const Deck& deck) {
  const std::string& lang = deck.lang;
  std::string n = std::to_string(id);
  std::string x = "<p:sp><p:nvSpPr><p:cNvPr id=\"" + n + "\" name=\"" + xmlEsc(deck.labels.text("textBoxName", "index", n)) +
                  "\"/><p:cNvSpPr txBox=\"1\"/><p:nvPr/></p:nvSpPr><p:spPr><a:xfrm><a:off x=\"" + emu(box.x) +
                  "\" y=\"" + emu(box.y) + "\"/><a:ext cx=\"" + emu(box.w) + "\" cy=\"" + emu(box.h) +
                  "\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom>";
  x += box.fill.empty() ? "<a:noFill/>" : "<a:solidFill><a:srgbClr val=\"" + box.fill + "\"/></a:solidFill>";
  // Zero insets make the text start exactly at the box edge, so that titles, bullets and bars
  // sharing the same x line up.
  x += "</p:spPr><p:txBody><a:bodyPr wrap=\"square\" lIns=\"0\" tIns=\"0\" rIns=\"0\" bIns=\"0\"><a:normAutofit/>"
       "</a:bodyPr><a:lstStyle/>";
  // A text body must hold at least one paragraph, even for the coloured bars that have no text.
  if (box.paras.empty()) x += "<a:p><a:endParaRPr lang=\"" + std::string(lang) + "\"/></a:p>";
  for (const Para& p : box.paras) {
    x += "<a:p><a:pPr";
    // 342900 EMU is 27 points. The equal negative indent pulls the first line back to the box
    // edge, where the bullet sits, while wrapped lines stay 27 points in.
    if (p.bullet) x += " marL=\"342900\" indent=\"-342900\"";
    else x += " marL=\"0\" indent=\"0\"";
    if (!p.align.empty()) x += " algn=\"" + p.align + "\"";
    x += ">";
    x += p.bullet ? "<a:buFont typeface=\"Arial\"/><a:buChar char=\"•\"/>" : "<a:buNone/>";
    // Font sizes are written in hundredths of a point: 18 becomes 1800 and 15 becomes 1500.
    x += "</a:pPr><a:r><a:rPr lang=\"" + std::string(lang) + "\" sz=\"" +
         std::to_string(std::lround(p.size * 100)) + "\"" + (p.bold ? " b=\"1\"" : "") +
         " dirty=\"0\"><a:solidFill><a:srgbClr val=\"" + p.color + "\"/></a:solidFill></a:rPr><a:t>" +
         xmlEsc(p.text) + "</a:t></a:r></a:p>";
  }
  return x + "</p:txBody></p:sp>";
}

// Lays out one slide as a list of boxes and then serialises them. The slide is 720 by 405 points;
// a left edge of 56 and a width of 608 end at 664, which leaves the same margin of 56 on the
// right. `number` counts from 1 and is used for the default title and the page number, neither of
// which a cover has.
std::string slideXml(const Slide& s, size_t number, const Deck& deck) {
  std::vector<Box> boxes;
  if (s.cover) {
    boxes.push_back({56, 130, 608, 90, {Para{s.title, 40, true, "1D2733", "", false}}, ""});
    if (!s.subtitle.empty()) boxes.push_back({56, 232, 608, 60, {Para{s.subtitle, 18, false, "6B7686", "", false}}, ""});
    // The accent bar covers y 108 to 114, just above the title box that starts at 130.
    boxes.push_back({56, 108, 64, 6, {}, "16A07D"});
  } else {
    // An empty title falls back to the numbered label, so a content slide has a heading even when
    // none was given.
    std::string title = s.title.empty() ? deck.labels.text("defaultSlide", "index", std::to_string(number)) : s.title;
    boxes.push_back({56, 44, 608, 54, {Para{title, 28, true, "1D2733", "", false}}, ""});
    std::vector<std::string> bullets;
    for (const std::string& b : s.bullets) {
      // Blank entries are dropped before the count below, so they neither draw a lone bullet nor
      // push the list into the smaller size.
      if (b.find_first_not_of(" \t\r\n") != std::string::npos) bullets.push_back(b);
    }
    if (!bullets.empty()) {
      Box list{56, 120, 608, 235, {}, ""};
      // Six bullets still get 18 points; from seven on the text shrinks to 15 to fit the 235 point
      // high box.
      double size = bullets.size() > 6 ? 15 : 18;
      for (const std::string& b : bullets) {
        Para p{b, size, false, "1D2733", "", true};
        p.bullet = true;
        list.paras.push_back(p);
      }
      boxes.push_back(list);
    }
    // The bar covers y 100 to 104, between the title box, which ends at 98, and the list, which
    // starts at 120.
    boxes.push_back({56, 100, 40, 4, {}, "16A07D"});
    Para num{std::to_string(number), 11, false, "6B7686", "r", false};
    // Right-aligned in a box that starts at y 365, below the end of the bullet list at 355.
    boxes.push_back({630, 365, 44, 20, {num}, ""});
  }
  std::string x(kXmlDecl);
  // The root group of the shape tree takes id 1.
  x += "<p:sld" + ns() + "><p:cSld><p:spTree><p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/>"
       "</p:nvGrpSpPr><p:grpSpPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"0\" cy=\"0\"/><a:chOff x=\"0\" y=\"0\"/>"
       "<a:chExt cx=\"0\" cy=\"0\"/></a:xfrm></p:grpSpPr>";
  // Shape ids start at 2 because the root group holds 1. Later boxes are drawn over earlier ones.
  for (size_t k = 0; k < boxes.size(); ++k) x += boxXml(boxes[k], static_cast<int>(k + 2), deck);
  x += "</p:spTree></p:cSld><p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sld>";
  return x;
}

// Builds the theme that the master and the layout's master chain rely on. Its format scheme must
// list at least three fills, lines, effects and background fills, which is why near-identical
// entries are repeated below; a shorter list makes the part invalid.
std::string themeXml() {
  std::string x(kXmlDecl);
  x += "<a:theme xmlns:a=\"";
  x += kA;
  x += "\" name=\"Orvane\"><a:themeElements><a:clrScheme name=\"Orvane\">"
       "<a:dk1><a:srgbClr val=\"1D2733\"/></a:dk1><a:lt1><a:srgbClr val=\"FFFFFF\"/></a:lt1>"
       "<a:dk2><a:srgbClr val=\"0B1426\"/></a:dk2><a:lt2><a:srgbClr val=\"EEF2F7\"/></a:lt2>"
       "<a:accent1><a:srgbClr val=\"16A07D\"/></a:accent1><a:accent2><a:srgbClr val=\"5B8DEF\"/></a:accent2>"
       "<a:accent3><a:srgbClr val=\"F2A93B\"/></a:accent3><a:accent4><a:srgbClr val=\"7C3AED\"/></a:accent4>"
       "<a:accent5><a:srgbClr val=\"E2574A\"/></a:accent5><a:accent6><a:srgbClr val=\"6B7686\"/></a:accent6>"
       "<a:hlink><a:srgbClr val=\"5B8DEF\"/></a:hlink><a:folHlink><a:srgbClr val=\"7C3AED\"/></a:folHlink>"
       "</a:clrScheme><a:fontScheme name=\"Orvane\"><a:majorFont><a:latin typeface=\"Calibri Light\"/>"
       "<a:ea typeface=\"\"/><a:cs typeface=\"\"/></a:majorFont><a:minorFont><a:latin typeface=\"Calibri\"/>"
       "<a:ea typeface=\"\"/><a:cs typeface=\"\"/></a:minorFont></a:fontScheme><a:fmtScheme name=\"Orvane\">"
       "<a:fillStyleLst>";
  // phClr stands for the colour of whichever shape refers to the style, so one entry suits every
  // accent.
  for (int k = 0; k < 3; ++k) x += "<a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>";
  x += "</a:fillStyleLst><a:lnStyleLst>";
  // Line widths in EMU: 0.75, 1.25 and 2 points.
  for (const char* w : {"9525", "15875", "25400"}) {
    x += std::string("<a:ln w=\"") + w + "\"><a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill></a:ln>";
  }
  x += "</a:lnStyleLst><a:effectStyleLst>";
  for (int k = 0; k < 3; ++k) x += "<a:effectStyle><a:effectLst/></a:effectStyle>";
  x += "</a:effectStyleLst><a:bgFillStyleLst>";
  for (int k = 0; k < 3; ++k) x += "<a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>";
  x += "</a:bgFillStyleLst></a:fmtScheme></a:themeElements><a:objectDefaults/><a:extraClrSchemeLst/></a:theme>";
  return x;
}

// Ties the logical colours (background, text, accents) to the theme's slots. The master carries
// this map, and the layout and slides refer back to it with masterClrMapping.
const char* kClrMap =
    "<p:clrMap bg1=\"lt1\" tx1=\"dk1\" bg2=\"lt2\" tx2=\"dk2\" accent1=\"accent1\" accent2=\"accent2\" "
    "accent3=\"accent3\" accent4=\"accent4\" accent5=\"accent5\" accent6=\"accent6\" hlink=\"hlink\" "
    "folHlink=\"folHlink\"/>";
// A shape tree with just its required root group. The master and the layout both use it, so they
// add no shapes or placeholders to a slide.
const char* kEmptyTree =
    "<p:spTree><p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr><a:xfrm>"
    "<a:off x=\"0\" y=\"0\"/><a:ext cx=\"0\" cy=\"0\"/><a:chOff x=\"0\" y=\"0\"/><a:chExt cx=\"0\" cy=\"0\"/>"
    "</a:xfrm></p:grpSpPr></p:spTree>";

// Writes a relationships part. Identifiers follow the position in the list, the first being rId1,
// so the order of `rels` must match the r:id values written in the owning part. `first` is the
// last segment of the type address, and targets are relative to the folder of the owning part.
std::string relsXml(const std::vector<std::pair<std::string, std::string>>& rels) {
  std::string x(kXmlDecl);
  x += "<Relationships xmlns=\"";
  x += detail::kPkgRelNs;
  x += "\">";
  for (size_t k = 0; k < rels.size(); ++k) {
    x += "<Relationship Id=\"rId" + std::to_string(k + 1) +
         "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/" + rels[k].first +
         "\" Target=\"" + rels[k].second + "\"/>";
  }
  return x + "</Relationships>";
}

}  // namespace

// Builds the whole package in memory: the presentation points at the master and the slides, each
// slide at the one blank layout, the layout at the master, and the master at the layout and the
// theme. A new part needs its file entry, its content type and a relationship that leads to it.
Bytes writePptx(const Deck& deck) {
  const std::string pml = "application/vnd.openxmlformats-officedocument.presentationml.";
  size_t count = deck.slides.size();
  std::string pres(kXmlDecl);
  // Master and layout identifiers share one range that starts at 2147483648 and must differ from
  // each other, hence the next number for the layout further down.
  pres += "<p:presentation" + ns() + " saveSubsetFonts=\"1\"><p:sldMasterIdLst><p:sldMasterId id=\"2147483648\" "
          "r:id=\"rId1\"/></p:sldMasterIdLst>";
  // The master comes first so that it gets rId1, the identifier already written above.
  std::vector<std::pair<std::string, std::string>> presRels = {{"slideMaster", "slideMasters/slideMaster1.xml"}};
  // A deck without slides leaves the list out altogether.
  if (count) {
    pres += "<p:sldIdLst>";
    for (size_t k = 0; k < count; ++k) {
      // Slide ids start at 256, the lowest the format allows. With three slides they are 256 to
      // 258 and use rId2 to rId4, in step with the entries pushed to presRels.
      pres += "<p:sldId id=\"" + std::to_string(256 + k) + "\" r:id=\"rId" + std::to_string(k + 2) + "\"/>";
      presRels.push_back({"slide", "slides/slide" + std::to_string(k + 1) + ".xml"});
    }
    pres += "</p:sldIdLst>";
  }
  // 720 by 405 points is 16:9; the notes page swaps the two sides.
  pres += "<p:sldSz cx=\"" + emu(720) + "\" cy=\"" + emu(405) + "\"/><p:notesSz cx=\"" + emu(405) + "\" cy=\"" +
          emu(720) + "\"/><p:defaultTextStyle/></p:presentation>";
  // These come after the slides so that they do not shift the slide identifiers. Nothing in the
  // presentation XML names their rIds, which vary with the slide count.
  for (auto [type, target] : std::initializer_list<std::pair<const char*, const char*>>{
           {"theme", "theme/theme1.xml"}, {"presProps", "presProps.xml"}, {"viewProps", "viewProps.xml"},
           {"tableStyles", "tableStyles.xml"}}) {
    presRels.push_back({type, target});
  }
  std::string presProps = std::string(kXmlDecl) + "<p:presentationPr" + ns() + "/>";
  std::string viewProps = std::string(kXmlDecl) + "<p:viewPr" + ns() + "/>";
  std::string tableStyles = std::string(kXmlDecl) + "<a:tblStyleLst xmlns:a=\"" + kA +
                            "\" def=\"{5C22544A-7EE6-4342-B048-85BDC9FD1C3A}\"/>";
  // rId1 here is looked up in the master's own relationships, where the layout is listed first.
  std::string master = std::string(kXmlDecl) + "<p:sldMaster" + ns() +
                       "><p:cSld><p:bg><p:bgRef idx=\"1001\"><a:schemeClr val=\"bg1\"/></p:bgRef></p:bg>" +
                       kEmptyTree + "</p:cSld>" + kClrMap +
                       "<p:sldLayoutIdLst><p:sldLayoutId id=\"2147483649\" r:id=\"rId1\"/></p:sldLayoutIdLst>"
                       "<p:txStyles><p:titleStyle/><p:bodyStyle/><p:otherStyle/></p:txStyles></p:sldMaster>";
  std::string layout = std::string(kXmlDecl) + "<p:sldLayout" + ns() +
                       " type=\"blank\" preserve=\"1\"><p:cSld name=\"" + xmlEsc(deck.labels.text("blankLayout")) + "\">" + kEmptyTree +
                       "</p:cSld><p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sldLayout>";

  std::vector<std::pair<std::string, std::string>> overrides = {
      {"ppt/presentation.xml", pml + "presentation.main+xml"},
      {"ppt/theme/theme1.xml", "application/vnd.openxmlformats-officedocument.theme+xml"},
      {"ppt/presProps.xml", pml + "presProps+xml"},
      {"ppt/viewProps.xml", pml + "viewProps+xml"},
      {"ppt/tableStyles.xml", pml + "tableStyles+xml"},
      {"ppt/slideMasters/slideMaster1.xml", pml + "slideMaster+xml"},
      {"ppt/slideLayouts/slideLayout1.xml", pml + "slideLayout+xml"}};
  // The names must match the slide entries added to `files` below, or a slide would lack its
  // content type.
  for (size_t k = 0; k < count; ++k) {
    overrides.push_back({"ppt/slides/slide" + std::to_string(k + 1) + ".xml", pml + "slide+xml"});
  }
  // The large strings are handed over by constructing from moved values, so pres, master, layout
  // and the others must not be read after this.
  std::vector<std::pair<std::string, std::string>> files = {
      {"[Content_Types].xml", detail::contentTypes(overrides)},
      {"_rels/.rels", detail::packageRels("ppt/presentation.xml")},
      {"docProps/core.xml", detail::coreXml(deck.title, deck.created)},
      {"docProps/app.xml", detail::appXml()},
      {"ppt/presentation.xml", std::move(pres)},
      {"ppt/_rels/presentation.xml.rels", relsXml(presRels)},
      {"ppt/theme/theme1.xml", themeXml()},
      {"ppt/presProps.xml", std::move(presProps)},
      {"ppt/viewProps.xml", std::move(viewProps)},
      {"ppt/tableStyles.xml", std::move(tableStyles)},
      {"ppt/slideMasters/slideMaster1.xml", std::move(master)},
      {"ppt/slideMasters/_rels/slideMaster1.xml.rels",
       relsXml({{"slideLayout", "../slideLayouts/slideLayout1.xml"}, {"theme", "../theme/theme1.xml"}})},
      {"ppt/slideLayouts/slideLayout1.xml", std::move(layout)},
      {"ppt/slideLayouts/_rels/slideLayout1.xml.rels", relsXml({{"slideMaster", "../slideMasters/slideMaster1.xml"}})}};
  // Every slide has its own relationships part, since that is how it is bound to the layout.
  for (size_t k = 0; k < count; ++k) {
    std::string n = std::to_string(k + 1);
    files.push_back({"ppt/slides/slide" + n + ".xml", slideXml(deck.slides[k], k + 1, deck)});
    files.push_back({"ppt/slides/_rels/slide" + n + ".xml.rels", relsXml({{"slideLayout", "../slideLayouts/slideLayout1.xml"}})});
  }
  return detail::package(files);
}

// Returns one list per slide part, ordered by the number in the part name, with one string per
// non-empty text run. Paragraph and box limits are not kept. The presentation part is not
// consulted.
std::vector<std::vector<std::string>> readPptxText(std::span<const uint8_t> bytes, const InflateLimits& limits) {
  auto parts = detail::readParts(bytes, limits);
  // The pointers refer to values inside `parts`, which must stay unchanged until the loop below is
  // done.
  std::vector<std::pair<uint64_t, const std::string*>> slides;
  for (const auto& [name, data] : parts) {
    std::string_view n = name;
    if (!n.starts_with("ppt/slides/slide") || !n.ends_with(".xml")) continue;
    // The prefix has 16 characters and ".xml" has 4, and the two cannot overlap, so the length
    // never goes below zero. "ppt/slides/slide12.xml" has 22 characters and yields "12".
    std::string_view digits = n.substr(16, n.size() - 20);
    // Nine digits at most keep std::stoull from overflowing and throwing.
    if (digits.empty() || digits.size() > 9 ||
        !std::all_of(digits.begin(), digits.end(), [](char ch) { return ch >= '0' && ch <= '9'; })) {
      continue;
    }
    slides.push_back({std::stoull(std::string(digits)), &data});
  }
  // The map yields names in text order, where slide10 comes before slide2; sorting by number puts
  // them right.
  std::sort(slides.begin(), slides.end());
  std::vector<std::vector<std::string>> out;
  for (const auto& [number, xml] : slides) {
    std::vector<std::string> texts;
    XmlTokenizer tokens(*xml);
    XmlToken t;
    bool inT = false;
    std::string current;
    while (tokens.next(t)) {
      // Matching the local name accepts any namespace prefix. A self-closing t is neither opened
      // nor closed here and so adds nothing.
      if (localName(t.name) == "t" && t.kind != XmlKind::text) {
        if (t.kind == XmlKind::open) inT = true, current.clear();
        else if (t.kind == XmlKind::close && inT) {
          inT = false;
          if (!current.empty()) texts.push_back(std::move(current));
          // A moved-from string has unspecified content, so it is cleared before reuse.
          current.clear();
        }
      } else if (inT && t.kind == XmlKind::text) {
        current += t.text();
      }
    }
    // A slide without text still adds an empty list, which keeps the positions of the following
    // slides.
    out.push_back(std::move(texts));
  }
  return out;
}

}  // namespace orvane::office
