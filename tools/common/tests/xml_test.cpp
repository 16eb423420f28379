// The XML tokenizer against expat (python's xml.parsers.expat) on real
// Office XML written by LibreOffice and on the edge cases, plus escaping.
//
// Differences decided for the tokenizer, allowed for in the comparison:
//  - attribute values are kept as written: expat turns literal tabs and line
//    breaks in them into spaces, so ours are normalised the same way first;
//  - text keeps its CR: expat turns CR LF and lone CR into LF, ours likewise;
//  - comments, processing instructions and declarations are skipped (expat
//    reports nothing for them here either: no handlers are set);
//  - CDATA content is text as it is; adjacent text pieces are joined.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "orvane/common/xml.h"
#include "orvane/common/zip.h"
#include "test_corpus.h"

namespace orvane {
namespace {

using nlohmann::json;

std::string normalised(std::string_view raw, bool attribute) {
  std::string s;
  for (size_t i = 0; i < raw.size(); ++i) {
    char c = raw[i];
    if (c == '\r') {
      if (i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
      c = '\n';
    }
    if (attribute && (c == '\n' || c == '\t')) c = ' ';
    s.push_back(c);
  }
  return s;
}

// Our tokens as expat's events: ["start", name, {attrs}], ["end", name], ["text", s].
json ourEvents(std::string_view xml) {
  json events = json::array();
  std::string pendingText;
  auto flush = [&] {
    if (!pendingText.empty()) events.push_back(json::array({"text", pendingText}));
    pendingText.clear();
  };
  XmlTokenizer tokens(xml);
  XmlToken t;
  while (tokens.next(t)) {
    if (t.kind == XmlKind::text) {
      pendingText += t.cdata ? normalised(t.raw, false) : xmlUnescape(normalised(t.raw, false));
      continue;
    }
    flush();
    if (t.kind == XmlKind::close) {
      events.push_back(json::array({"end", t.name}));
      continue;
    }
    json attrs = json::object();
    for (const XmlAttr& a : t.attrs) attrs[std::string(a.name)] = xmlUnescape(normalised(a.raw, true));
    events.push_back(json::array({"start", t.name, attrs}));
    if (t.kind == XmlKind::self) events.push_back(json::array({"end", t.name}));
  }
  flush();
  return events;
}

json expatEvents(const std::string& path) {
  static const char kScript[] =
      "import json, sys, xml.parsers.expat\n"
      "events = []\n"
      "text = []\n"
      "def flush():\n"
      "  if text: events.append(['text', ''.join(text)]); text.clear()\n"
      "def start(name, attrs): flush(); events.append(['start', name, attrs])\n"
      "def end(name): flush(); events.append(['end', name])\n"
      "p = xml.parsers.expat.ParserCreate()\n"
      "p.StartElementHandler = start\n"
      "p.EndElementHandler = end\n"
      "p.CharacterDataHandler = lambda s: text.append(s)\n"
      "p.ParseFile(open(sys.argv[1], 'rb'))\n"
      "flush()\n"
      "sys.stdout.write(json.dumps(events))\n";
  std::string script = path + ".py";
  testing::writeFile(script, std::span(reinterpret_cast<const uint8_t*>(kScript), sizeof kScript - 1));
  testing::Shell r = testing::run(std::string(testing::kPython) + " '" + script + "' '" + path + "'");
  EXPECT_EQ(r.status, 0) << r.output;
  return json::parse(r.output, nullptr, false);
}

void expectSameAsExpat(const std::string& what, std::string_view xml, const testing::TempDir& dir) {
  auto path = dir / "doc.xml";
  testing::writeFile(path, std::span(reinterpret_cast<const uint8_t*>(xml.data()), xml.size()));
  json theirs = expatEvents(path.string());
  json ours = ourEvents(xml);
  // Text outside the root element is no character data for expat.
  while (!ours.empty() && ours.front()[0] == "text") ours.erase(ours.begin());
  while (!ours.empty() && ours.back()[0] == "text") ours.erase(ours.end() - 1);
  ASSERT_EQ(ours.size(), theirs.size()) << what;
  for (size_t i = 0; i < ours.size(); ++i) ASSERT_EQ(ours[i], theirs[i]) << what << " event " << i;
}

TEST(XmlTokens, AgreeWithExpatOnTheEdgeCases) {
  testing::TempDir dir;
  const char* cases[] = {
      R"(<?xml version="1.0"?><a x="1>2" y='it"s'>t</a>)",
      "<r><![CDATA[<b>&amp; stays</b>]]> and &amp;lt; &#38;lt; &#x263A; &#65;</r>",
      "<!-- before --><r><!-- inside > still a comment -->x<?pi data?>y</r>",
      R"(<w:document xmlns:w="urn:w"><w:body><w:t xml:space="preserve"> deux  espaces </w:t></w:body></w:document>)",
      "<r a=\"line\nbreak\ttab\" b=\"&#10;kept\">\r\nCR LF\rCR</r>",
      R"(<r><e/><e  /><f a = "spaced" b='single'/></r>)",
      "<r>é 😀 &quot;&apos;&gt;</r>",
  };
  for (const char* xml : cases) expectSameAsExpat(xml, xml, dir);
}

TEST(XmlTokens, AgreeWithExpatOnSpreadsheetsWrittenByLibreOffice) {
  testing::TempDir dir;
  // Text that needs escaping, accents, numbers, a formula and an empty cell.
  constexpr std::string_view csv =
      "nom,montant,note\n\"Dupont & fils\",12.5,\"<b>gras</b>\"\n"
      "Élodie,=1+2,\"guillemets \"\" ici\"\nx,,'apostrophe'\n";
  testing::writeFile(dir / "in.csv", std::span(reinterpret_cast<const uint8_t*>(csv.data()), csv.size()));
  testing::Shell lo = testing::run("cd " + dir.str() + " && HOME=" + dir.str() +
                                   " libreoffice --headless --convert-to xlsx --outdir " + dir.str() + " in.csv");
  ASSERT_EQ(lo.status, 0) << lo.output;
  Bytes xlsx = testing::readFile((dir / "in.xlsx").string());
  ASSERT_FALSE(xlsx.empty()) << lo.output;
  size_t compared = 0;
  for (const ZipFile& part : readZip(xlsx)) {
    if (!part.name.ends_with(".xml") && !part.name.ends_with(".rels")) continue;
    std::string_view xml(reinterpret_cast<const char*>(part.data.data()), part.data.size());
    expectSameAsExpat(part.name, xml, dir);
    ++compared;
  }
  EXPECT_GE(compared, 5u) << "workbook, sheet, styles, shared strings and relationships";
}

TEST(XmlTokens, DecidedBehaviour) {
  auto kinds = [](std::string_view xml) {
    std::string out;
    XmlTokenizer tokens(xml);
    XmlToken t;
    while (tokens.next(t)) {
      const char* k[] = {"open", "self", "close", "text"};
      out += std::string(k[static_cast<int>(t.kind)]) + ":" +
             std::string(t.kind == XmlKind::text ? std::string_view(t.text()) : t.name) + " ";
    }
    return out;
  };
  EXPECT_EQ(kinds("avant<a>x</ a >après"), "text:avant open:a text:x close:a text:après ");
  EXPECT_EQ(kinds("<a><b"), "open:a ") << "an unterminated tag ends the pass";
  EXPECT_EQ(kinds("<a x='>'>t"), "open:a text:t ") << "the tag ends outside quotes";
  EXPECT_EQ(kinds("<a><!-- never closed <b>"), "open:a ");
  EXPECT_EQ(kinds("<a><![CDATA[open"), "open:a text:open ");
  EXPECT_EQ(kinds("<!DOCTYPE x><a/>"), "self:a ");
  EXPECT_EQ(xmlUnescape("&#38;lt; &amp;amp; &lt;"), "&lt; &amp; <") << "one pass, left to right";
  EXPECT_EQ(xmlUnescape("&unknown; & &#xZZ; &#1114112; &#xD800; &#0;"), "&unknown; & &#xZZ; &#1114112; &#xD800; &#0;");
  EXPECT_EQ(xmlUnescape("&#233;&#xE9;&#X1F600;"), "éé😀");
  auto attrs = attrsOf(R"( a="1" junk b = 'x&amp;y' c="no end)");
  ASSERT_EQ(attrs.size(), 2u);
  EXPECT_EQ(attrs[1], (std::pair<std::string, std::string>{"b", "x&y"}));
  EXPECT_EQ(localName("w:t"), "t");
  EXPECT_EQ(localName("t"), "t");
  EXPECT_EQ(textOf("<p><r>Bon</r><r>jour &amp; <![CDATA[<salut>]]></r></p>"), "Bonjour & <salut>");
  XmlTokenizer one("<c r=\"A1\" r=\"B2\"/>");
  XmlToken t;
  ASSERT_TRUE(one.next(t));
  EXPECT_EQ(t.attr("r"), "B2");
  EXPECT_EQ(t.attr("s", "0"), "0");
}

TEST(XmlEsc, EscapesTheFiveAndDropsForbiddenControls) {
  EXPECT_EQ(xmlEsc("a&b<c>d\"e'f"), "a&amp;b&lt;c&gt;d&quot;e&apos;f");
  EXPECT_EQ(xmlEsc(std::string("t\tn\nr\rv\vf\fz") + '\0' + "\x1F" + "é"), "t\tn\nr\rvfzé");
  // Escaped text reads back as itself.
  std::string tricky = "&#38;lt; <tag attr=\"v\"> 'q' &amp;";
  EXPECT_EQ(xmlUnescape(xmlEsc(tricky)), tricky);
  EXPECT_EQ(kXmlDecl, "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n");
}

}  // namespace
}  // namespace orvane
