// Word-processing documents: text and structure in, a minimal conforming file out.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "package.h"

namespace orvane::office {
namespace {

// Self-closing elements count as open because most properties arrive that way: `<w:numId
// w:val="2"/>` yields one token and no close.
bool isOpen(const XmlToken& t) { return t.kind == XmlKind::open || t.kind == XmlKind::self; }

// Goes byte by byte through std::tolower. The cast to unsigned char is needed because passing a
// negative char would be undefined behaviour.
std::string lowerAscii(std::string_view s) {
  std::string out(s);
  for (char& ch : out) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return out;
}

// What headingOf and the list choice need from one paragraph style. An outline of -1 means the
// style sets none, and an empty numId means it carries no numbering.
struct StyleInfo {
  std::string name;      // w:name, lowered
  int outline = -1;      // outlineLvl
  std::string numId;     // numPr of the style
  std::string basedOn;
};

// Single pass in which `current` holds the identifier of the style being read, so each property
// element lands in the right entry. The result is keyed by styleId, the same value a paragraph's
// pStyle carries.
std::map<std::string, StyleInfo> readStyles(std::string_view xml) {
  std::map<std::string, StyleInfo> out;
  XmlTokenizer tokens(xml);
  XmlToken t;
  std::string current;
  while (tokens.next(t)) {
    std::string_view name = localName(t.name);
    // Without this reset, elements that follow a style would overwrite its entry.
    if (t.kind == XmlKind::close && name == "style") current.clear();
    if (!isOpen(t)) continue;
    if (name == "style") {
      current = detail::attrLocal(t, "styleId");
      // The bare lookup creates the entry, so a style with no further properties can still be
      // found.
      out[current];
    } else if (current.empty()) {
      continue;
    } else if (name == "name") {
      out[current].name = lowerAscii(detail::attrLocal(t, "val"));
    } else if (name == "outlineLvl") {
      out[current].outline = std::atoi(detail::attrLocal(t, "val").c_str());
    } else if (name == "numId") {
      out[current].numId = detail::attrLocal(t, "val");
    } else if (name == "basedOn") {
      out[current].basedOn = detail::attrLocal(t, "val");
    }
  }
  return out;
}

// `none` is kept apart from a missing level: it makes the paragraph plain, while a missing level
// is taken for a bullet.
enum class ListKind { bullet, number, none };

// The kind of each list level: key "numId/ilvl".
std::map<std::string, ListKind> readNumbering(std::string_view xml) {
  // A paragraph names a numId, the numId names an abstractNum, and that holds the levels. Both
  // maps are filled first and joined at the end, so the order of the elements does not matter. For
  // example numId 2 → abstract 1 → level 0 "decimal" gives "2/0" = number.
  std::map<std::string, std::map<std::string, ListKind>> abstracts;  // abstractNumId → ilvl → kind
  std::map<std::string, std::string> nums;                       // numId → abstractNumId
  XmlTokenizer tokens(xml);
  XmlToken t;
  std::string abstractId, lvl, numId;
  while (tokens.next(t)) {
    std::string_view name = localName(t.name);
    if (t.kind == XmlKind::close) {
      if (name == "abstractNum") abstractId.clear();
      else if (name == "num") numId.clear();
      continue;
    }
    if (!isOpen(t)) continue;
    if (name == "abstractNum") abstractId = detail::attrLocal(t, "abstractNumId");
    else if (name == "lvl") lvl = detail::attrLocal(t, "ilvl");
    else if (name == "numFmt" && !abstractId.empty()) {
      std::string fmt = detail::attrLocal(t, "val");
      // Only "bullet" and "none" are special; every other format, such as "decimal" or
      // "lowerRoman", counts as numbered. A numFmt outside an abstractNum, as in a level override
      // of a num, never gets here.
      abstracts[abstractId][lvl] = fmt == "bullet" ? ListKind::bullet : fmt == "none" ? ListKind::none : ListKind::number;
    }
    else if (name == "num") numId = detail::attrLocal(t, "numId");
    else if (name == "abstractNumId" && !numId.empty()) nums[numId] = detail::attrLocal(t, "val");
  }
  std::map<std::string, ListKind> out;
  for (const auto& [id, abstract] : nums) {
    auto found = abstracts.find(abstract);
    // A num whose abstract is undefined leaves no key, and the reader then falls back to a bullet.
    if (found == abstracts.end()) continue;
    for (const auto& [level, bullet] : found->second) out[id + "/" + level] = bullet;
  }
  return out;
}

// A heading level from a style's identifier or name: 0 = title, 1-9 heading, -1 none.
int headingOf(std::string_view styleId, const StyleInfo* style) {
  // The identifier is tried before the display name, and the outline level only when neither says
  // anything. `style` may be null when the paragraph names an unknown style; the identifier alone
  // then decides.
  std::vector<std::string> names = {lowerAscii(styleId)};
  if (style && !style->name.empty()) names.push_back(style->name);
  for (const std::string& n : names) {
    // Dropping spaces, hyphens and underscores lets "Heading 2", "heading-2" and "Heading2" all
    // compare as "heading2".
    std::string compact;
    for (char ch : n) {
      if (ch != ' ' && ch != '-' && ch != '_') compact += ch;
    }
    // The exact match has to come before the prefixes, since "title" and "titre" are in that list
    // too: "Titre" gives 0 here, while "Titre 1" goes on and gives 1.
    if (compact == "title" || compact == "titre" || compact == "titel" || compact == "título" ||
        compact == "titulo" || compact == "ttulo" || compact == "titolo") {
      return 0;
    }
    // Heading, Titre, Überschrift (the identifier "berschrift" too), Título/Titulo, Encabezado, Cabeçalho.
    for (std::string_view prefix : {"heading", "titre", "title", "überschrift", "berschrift", "título", "titulo",
                                    "ttulo", "encabezado", "titolo", "kop", "cabeçalho", "cabealho"}) {
      if (compact.starts_with(prefix)) {
        // Only the first digit after the prefix counts, wherever it stands: "heading2char" gives
        // 2.
        auto digit = std::find_if(compact.begin() + static_cast<long>(prefix.size()), compact.end(),
                                  [](char ch) { return ch >= '0' && ch <= '9'; });
        if (digit == compact.end()) {
          if (prefix == "heading" || prefix == "titre" || prefix == "title") return 1;
          continue;  // "Titulo" alone is no heading level
        }
        // A digit of 0 is raised to 1, because a result of 0 would mean the document title.
        return *digit - '0' == 0 ? 1 : *digit - '0';
      }
    }
  }
  // Outline levels count from zero, so 0-8 become headings 1-9; a value of 9 or more falls through
  // to -1.
  if (style && style->outline >= 0 && style->outline <= 8) return style->outline + 1;
  return -1;
}

// Flattens a block to plain text, both for paragraphs inside table cells and for the document's
// full text. Rows {a, b} and {c} become "a\tb\nc"; rows may differ in length.
std::string blockText(const Block& b) {
  if (b.type == "table") {
    std::string out;
    for (size_t r = 0; r < b.rows.size(); ++r) {
      if (r) out += '\n';
      for (size_t c = 0; c < b.rows[r].size(); ++c) {
        if (c) out += '\t';
        out += b.rows[r][c];
      }
    }
    return out;
  }
  std::string out;
  for (const Run& r : b.runs) out += r.text;
  return out;
}

// Where the reader stands inside the current paragraph: one place at a time.
enum class At {
  outside,         // between paragraphs
  paragraph,       // in <w:p>, outside its properties and runs
  paragraphProps,  // in <w:pPr>: style, numbering, outline level, alignment
  run,             // in <w:r>, outside its properties and texts
  runProps,        // in the run's <w:rPr>: bold, italic, underline
  runText,         // in the run's <w:t>: its characters are the run's text
};

// Properties and text are nested in the run, so all three states count as inside it; a closing `r`
// or a line break is accepted in any of them.
bool inRun(At at) { return at == At::run || at == At::runProps || at == At::runText; }

// A subtree whose content is not read (deleted revisions, alternative
// renderings, text boxes, equations, field instructions): the qualified
// name of its root, and how many elements of that name are open.
struct Skipped {
  // Counting elements of the same name keeps a nested one from ending the skip early: two nested
  // txbxContent take the depth 1, 2, 1, 0.
  std::string name;
  int depth = 0;
  bool active() const { return depth > 0; }
};

// A toggle without a value, such as `<w:b/>`, is on, because attrLocal returns an empty string for
// a missing attribute. "none" matters for underline, whose value is a line style.
bool onValue(const XmlToken& t) {
  std::string v = detail::attrLocal(t, "val");
  return v != "0" && v != "false" && v != "none";
}

}  // namespace

// Sections count only above one, since readDocx reports at least one for every document. The
// conditions mirror those in phraseNonLu, so a new field belongs in both.
bool Absent::any() const {
  return revisions || comments || footnotes || endnotes || headers || footers || images || links || formFields ||
         charts || embeddedObjects || diagrams || textBoxes || equations || sections > 1;
}

// Loads the styles and numbering first, notes features visible from part names, then walks the
// main part once as a small state machine that fills `doc.blocks`. The plain text is derived from
// the finished blocks. An archive without word/document.xml is refused with OoxmlError; the styles
// and numbering parts are optional.
Document readDocx(std::span<const uint8_t> bytes, const InflateLimits& limits) {
  auto parts = detail::readParts(bytes, limits);
  auto main = parts.find("word/document.xml");
  if (main == parts.end()) throw OoxmlError("notDocument");
  std::map<std::string, StyleInfo> styles;
  if (auto s = parts.find("word/styles.xml"); s != parts.end()) styles = readStyles(s->second);
  std::map<std::string, ListKind> numbering;
  // Tells a file without a numbering part from one whose part lacks the wanted list; endParagraph
  // guesses differently in the two cases.
  bool hasNumbering = false;
  if (auto s = parts.find("word/numbering.xml"); s != parts.end()) numbering = readNumbering(s->second), hasNumbering = true;

  Document doc;
  Absent& a = doc.absent;
  bool footRef = false, endRef = false;
  int sectPr = 0;
  // These features are recognised by path alone. Images are counted as stored media files, so a
  // picture placed twice from one file counts once. The "chart" prefix keeps companion parts such
  // as word/charts/colors1.xml out of the count.
  for (const auto& [name, data] : parts) {
    if (name.starts_with("word/media/")) ++a.images;
    else if (name.starts_with("word/charts/chart") && name.ends_with(".xml")) ++a.charts;
    else if (name.starts_with("word/embeddings/")) a.embeddedObjects = true;
    else if (name.starts_with("word/diagrams/data")) a.diagrams = true;
    else if (name.starts_with("word/header") && name.ends_with(".xml")) a.headers = true;
    else if (name.starts_with("word/footer") && name.ends_with(".xml")) a.footers = true;
    else if (name == "word/comments.xml") a.comments = true;
  }

  XmlTokenizer tokens(main->second);
  XmlToken t;
  Skipped skipped;
  // Rows and cells are recorded only at depth 1. A nested table produces no block of its own: its
  // paragraphs are appended to the text of the outer cell.
  int tableDepth = 0;
  At at = At::outside;
  Block para, table;
  std::vector<std::string> row;
  std::string cellText;
  // Needed besides `cellText`, which cannot show that an empty paragraph came first: an empty
  // paragraph followed by "x" must give "\nx".
  bool cellHasPara = false;
  std::string pStyle, numId, ilvl;
  int pOutline = -1;
  Run run;

  // Runs once the paragraph's content is complete. Inside a table it only adds text to the cell,
  // dropping style, list and alignment; elsewhere it settles the block type and moves `para` into
  // the document.
  auto endParagraph = [&] {
    if (tableDepth > 0) {
      std::string text = blockText(para);
      if (cellHasPara) cellText += '\n';
      cellText += text;
      cellHasPara = true;
      return;
    }
    const StyleInfo* style = nullptr;
    if (auto s = styles.find(pStyle); s != styles.end()) style = &s->second;
    // A list: the paragraph's own numbering, else its style's unless the style
    // is a heading (outline numbering); a level numbered "none" is no list.
    int level = headingOf(pStyle, style);
    // The paragraph's own outline level is used only if its style gave no heading; like the
    // style's, it is shifted by one.
    if (level < 0 && pOutline >= 0 && pOutline <= 8) level = pOutline + 1;
    // A paragraph can switch off its style's numbering with numId "0": the string is not empty, so
    // the style is not consulted, and the test for "0" then rejects it.
    std::string list = numId;
    if (list.empty() && style && level < 0) list = style->numId;
    std::string listType;
    if (!list.empty() && list != "0") {
      if (hasNumbering) {
        auto found = numbering.find(list + "/" + (ilvl.empty() ? "0" : ilvl));
        // A level without a definition borrows level 0 of the same list, and if that is missing
        // too the item becomes a bullet. With only "3/0" defined, numId 3 at ilvl 2 takes the kind
        // of "3/0".
        if (found == numbering.end()) found = numbering.find(list + "/0");
        ListKind kind = found == numbering.end() ? ListKind::bullet : found->second;
        if (kind != ListKind::none) listType = kind == ListKind::bullet ? "li" : "ol";
      } else {
        // With no numbering part, the identifiers are read the way paragraphXml writes them: 2 for
        // numbered, 1 for bullets.
        listType = list == "2" ? "ol" : "li";
      }
    }
    // A list type outranks a heading level. Levels 4-9 are folded into "h3", the deepest heading
    // type produced here.
    if (!listType.empty()) para.type = listType;
    else if (level == 0) para.type = "h1";
    else if (level > 0) para.type = "h" + std::to_string(std::min(level, 3));
    else para.type = "p";
    // `para` is left moved-from; that is fine because the next opening `p` assigns a fresh Block
    // before anything is added.
    doc.blocks.push_back(std::move(para));
  };

  while (tokens.next(t)) {
    std::string_view name = localName(t.name);
    // This test comes before all others, so nothing inside a skipped subtree is counted, read as
    // text or allowed to change `at`. Self-closing elements leave the depth alone, as no close
    // will follow them.
    if (skipped.active()) {
      if (t.name == skipped.name) {
        if (t.kind == XmlKind::open) ++skipped.depth;
        else if (t.kind == XmlKind::close) --skipped.depth;
      }
      continue;
    }
    // Text outside a run's `t`, such as indentation between elements, is discarded.
    if (t.kind == XmlKind::text) {
      if (at == At::runText) run.text += t.text();
      continue;
    }
    // Each close returns `at` to the enclosing state, and only from a state it fits, so a stray
    // close of another vocabulary with the same local name is mostly ignored.
    if (t.kind == XmlKind::close) {
      if (name == "t" && at == At::runText) at = At::run;
      else if (name == "rPr" && at == At::runProps) at = At::run;
      else if (name == "pPr" && at == At::paragraphProps) at = At::paragraph;
      else if (name == "r" && inRun(at)) {
        at = At::paragraph;
        // Runs that gathered no text are dropped, whatever their formatting.
        if (!run.text.empty()) para.runs.push_back(std::move(run));
      } else if (name == "p" && at != At::outside) {
        at = At::outside;
        endParagraph();
      } else if (name == "tc" && tableDepth == 1) {
        // The depth test keeps the end of a nested table's cell from closing the outer one.
        row.push_back(std::move(cellText));
        cellText.clear();
      } else if (name == "tr" && tableDepth == 1) {
        table.rows.push_back(std::move(row));
        row.clear();
      } else if (name == "tbl" && tableDepth > 0) {
        // Only the outermost close emits the block, so a table stands in `doc.blocks` after the
        // paragraphs that precede it.
        if (--tableDepth == 0) doc.blocks.push_back(std::move(table));
      }
      continue;
    }
    bool open = t.kind == XmlKind::open;
    // What the report counts, wherever it is.
    if (name == "ins" || name == "del" || name == "moveFrom" || name == "moveTo") ++a.revisions;
    else if (name == "commentRangeStart" || name == "commentReference") a.comments = true;
    else if (name == "footnoteReference") footRef = true;
    else if (name == "endnoteReference") endRef = true;
    else if (name == "hyperlink") a.links = true;
    else if (name == "sdt") a.formFields = true;
    else if (name == "sectPr") ++sectPr;
    else if (name == "object" || name == "OLEObject") a.embeddedObjects = true;
    else if (name == "relIds") a.diagrams = true;
    else if (name == "txbxContent" || name == "wsp" || name == "textbox") a.textBoxes = true;
    else if (name == "oMath" || name == "oMathPara") a.equations = true;
    else if (name == "chart" && t.name.starts_with("c:")) a.charts = std::max(a.charts, 1);

    // Comes after the counting above, so a deletion is still counted although its content is
    // skipped. Only real open tags start a skip: a self-closing `<w:footnoteReference/>` has no
    // close, and the rest of the document would be swallowed. Content of `ins` and `moveTo` is not
    // skipped and reads as ordinary text.
    if (open && (name == "del" || name == "moveFrom" || name == "Fallback" || name == "txbxContent" ||
                 name == "oMath" || name == "oMathPara" || name == "instrText" || name == "delText" ||
                 name == "footnoteReference" || name == "endnoteReference")) {
      skipped = {std::string(t.name), 1};
      continue;
    }
    if (name == "tbl" && open) {
      // The old depth is tested, so only an outermost table starts a fresh block and a nested one
      // keeps the rows gathered so far.
      if (tableDepth++ == 0) table = Block{}, table.type = "table";
    } else if (name == "tr" && open && tableDepth == 1) {
      row.clear();
    } else if (name == "tc" && open && tableDepth == 1) {
      cellText.clear();
      cellHasPara = false;
    } else if (name == "p" && t.name.find(':') != std::string_view::npos && !t.name.starts_with("a:")) {
      // The prefix test leaves out DrawingML paragraphs (`a:p`) and unprefixed `p` elements.
      at = open ? At::paragraph : At::outside;
      para = Block{};
      // Cleared for every paragraph, otherwise one without properties would inherit the style or
      // list of the one before.
      pStyle.clear(), numId.clear(), ilvl.clear();
      pOutline = -1;
      // `<w:p/>` is an empty paragraph with no close token, so it must be finished here to keep
      // its blank line.
      if (!open) endParagraph();
    } else if (name == "pPr" && at == At::paragraph) {
      // A self-closing `pPr` must not change the state, since no close would bring it back.
      if (open) at = At::paragraphProps;
    } else if (at == At::paragraphProps && name == "pStyle") {
      pStyle = detail::attrLocal(t, "val");
    } else if (at == At::paragraphProps && name == "numId") {
      numId = detail::attrLocal(t, "val");
    } else if (at == At::paragraphProps && name == "ilvl") {
      ilvl = detail::attrLocal(t, "val");
    } else if (at == At::paragraphProps && name == "outlineLvl") {
      pOutline = std::atoi(detail::attrLocal(t, "val").c_str());
    } else if (name == "r" && at != At::outside && open) {
      at = At::run;
      // A fresh Run also clears bold, italic and underline left from the previous one.
      run = Run{};
    } else if (at == At::run && name == "rPr") {
      // Requires At::run, so the `rPr` inside `pPr`, which formats the paragraph mark, does not
      // touch any run.
      if (open) at = At::runProps;
    } else if (at == At::runProps && name == "b") {
      run.b = onValue(t);
    } else if (at == At::runProps && name == "i") {
      run.i = onValue(t);
    } else if (at == At::runProps && name == "u") {
      run.u = onValue(t);
    } else if (at == At::run && name == "t") {
      if (open) at = At::runText;
    } else if (at == At::run && name == "tab") {
      // Accepted only directly in a run: the same element name inside paragraph properties defines
      // a tab stop and is no character.
      run.text += '\t';
    } else if (inRun(at) && (name == "br" || name == "cr")) {
      run.text += '\n';
    } else if (name == "jc" && at == At::paragraphProps) {
      std::string v = detail::attrLocal(t, "val");
      // Translates the file's names into those of Block: "both" is justified, and "start" and
      // "end" are taken as left and right. Other values are kept as they are.
      para.align = v == "both" ? "justify" : v == "start" ? "left" : v == "end" ? "right" : v;
    }
  }
  // Both a reference in the body and the notes part are required; either one alone reports
  // nothing.
  a.footnotes = footRef && parts.count("word/footnotes.xml");
  a.endnotes = endRef && parts.count("word/endnotes.xml");
  // Every sectPr met is counted, including the one that closes the body, so an ordinary document
  // gives 1. The floor covers a body without any.
  a.sections = std::max(sectPr, 1);
  for (size_t k = 0; k < doc.blocks.size(); ++k) {
    if (k) doc.text += '\n';
    doc.text += blockText(doc.blocks[k]);
  }
  return doc;
}

// Builds one sentence from the labels, listing features in the order of the calls below, or
// returns nullopt if there is nothing to report.
std::optional<std::string> phraseNonLu(const Absent& a, const Labels& labels) {
  std::vector<std::string> items;
  // A count of one takes the `…One` key, any other the `…Many` key.
  auto counted = [&](int count, const char* one, const char* many) {
    // A count of zero adds no item.
    if (count == 1) items.push_back(labels.text(one));
    else if (count > 1) items.push_back(labels.text(many, "count", std::to_string(count)));
  };
  auto present = [&](bool is, const char* key) {
    if (is) items.push_back(labels.text(key));
  };
  counted(a.revisions, "pendingRevisionOne", "pendingRevisionMany");
  present(a.comments, "comments");
  present(a.footnotes, "footnotes");
  present(a.endnotes, "endnotes");
  present(a.headers, "headers");
  present(a.footers, "footers");
  counted(a.images, "embeddedImageOne", "embeddedImageMany");
  present(a.links, "links");
  present(a.formFields, "formFields");
  counted(a.charts, "chartOne", "chartMany");
  present(a.embeddedObjects, "embeddedObjects");
  present(a.diagrams, "diagrams");
  present(a.textBoxes, "textBoxes");
  present(a.equations, "equations");
  present(a.sections > 1, "layoutSections");
  if (items.empty()) return std::nullopt;
  std::string joined;
  const std::string separator = labels.text("listSeparator");
  // The separator goes before every item but the first: with ", " as the label, two items a and b
  // give "a, b".
  for (size_t k = 0; k < items.size(); ++k) joined += (k ? separator : "") + items[k];
  return labels.text("missingDocumentFeatures", "items", joined);
}

// Only the first two letters decide, in either case, so "pt-BR" gives "pt-PT". Anything unlisted,
// an empty locale included, becomes French.
std::string officeLang(std::string_view locale) {
  std::string l = lowerAscii(locale.substr(0, 2));
  if (l == "en") return "en-GB";
  if (l == "es") return "es-ES";
  if (l == "ar") return "ar-MA";
  if (l == "pt") return "pt-PT";
  if (l == "de") return "de-DE";
  return "fr-FR";
}

// ---- Writing ----------------------------------------------------------------------

namespace {

constexpr char kW[] = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

// Properties are appended in the sequence the WordprocessingML schema prescribes (fonts, bold,
// italic, colour, size, underline); a new one must be inserted at its place, not at the end.
std::string runXml(const Run& r) {
  std::string props;
  if (r.mono) props += "<w:rFonts w:ascii=\"Consolas\" w:hAnsi=\"Consolas\" w:cs=\"Consolas\"/>";
  if (r.b) props += "<w:b/>";
  if (r.i) props += "<w:i/>";
  // Accepts "1F2937" and "#1F2937"; the file format wants the form without "#". Anything else,
  // such as a colour name, is left out and the style's colour applies.
  bool hex = r.color.size() == 6 || (r.color.size() == 7 && r.color[0] == '#');
  if (hex) {
    std::string c = r.color.size() == 7 ? r.color.substr(1) : r.color;
    bool ok = std::all_of(c.begin(), c.end(), [](char ch) { return std::isxdigit(static_cast<unsigned char>(ch)); });
    if (ok) props += "<w:color w:val=\"" + c + "\"/>";
  }
  if (r.size > 0 && std::isfinite(r.size)) {
    // `w:sz` counts half-points, so 10.5 becomes 21, and the cap of 1638 points gives 3276. The
    // test above also rejects NaN and infinity, which lround could not convert.
    props += "<w:sz w:val=\"" + std::to_string(std::lround(std::min(r.size, 1638.0) * 2)) + "\"/>";
  }
  if (r.u) props += "<w:u w:val=\"single\"/>";
  std::string x = "<w:r>";
  if (!props.empty()) x += "<w:rPr>" + props + "</w:rPr>";
  // A newline inside `w:t` would not show as a line break, so the text is cut there: "a\nb"
  // becomes two `w:t` with a `w:br` between. Empty text still yields one empty `w:t`.
  size_t start = 0;
  for (;;) {
    size_t nl = r.text.find('\n', start);
    std::string_view piece = std::string_view(r.text).substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    // Without xml:space="preserve", spaces at the ends of a piece may be lost, joining words
    // across runs.
    x += "<w:t xml:space=\"preserve\">" + xmlEsc(piece) + "</w:t>";
    if (nl == std::string::npos) break;
    x += "<w:br/>";
    start = nl + 1;
  }
  return x + "</w:r>";
}

// Style identifiers must exist in stylesXml and list numbers in numberingXml. A type not named
// here gets no pStyle and falls back to the default style. As in runXml, the order of the
// properties follows the schema.
std::string paragraphXml(const Block& b) {
  std::string props;
  if (b.type == "h1") props += "<w:pStyle w:val=\"Heading1\"/>";
  else if (b.type == "h2") props += "<w:pStyle w:val=\"Heading2\"/>";
  else if (b.type == "h3") props += "<w:pStyle w:val=\"Heading3\"/>";
  else if (b.type == "title") props += "<w:pStyle w:val=\"Title\"/>";
  else if (b.type == "li" || b.type == "ol") {
    props += "<w:pStyle w:val=\"ListParagraph\"/><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"";
    props += b.type == "li" ? "1" : "2";
    props += "\"/></w:numPr>";
  }
  // A negative spaceAfter means unset and leaves the spacing to the style; zero is written out.
  // The unit is a twentieth of a point, so 7 points become 140.
  if (b.spaceAfter >= 0 && std::isfinite(b.spaceAfter)) {
    props += "<w:spacing w:after=\"" + std::to_string(std::lround(std::min(b.spaceAfter, 1584.0) * 20)) + "\"/>";
  }
  // Only the four known alignments are written; any other value, including an empty one, is left
  // out.
  if (b.align == "center" || b.align == "right" || b.align == "left" || b.align == "justify") {
    props += "<w:jc w:val=\"" + (b.align == "justify" ? std::string("both") : b.align) + "\"/>";
  }
  std::string x = "<w:p>";
  if (!props.empty()) x += "<w:pPr>" + props + "</w:pPr>";
  if (b.runs.empty()) x += "<w:r/>";
  for (const Run& r : b.runs) x += runXml(r);
  return x + "</w:p>";
}

std::string tableXml(const Block& b) {
  // Starts at 1 so that the division below is defined and the grid has a column even for a table
  // without cells. The widest row sets the count.
  size_t cols = 1;
  for (const auto& r : b.rows) cols = std::max(cols, r.size());
  // The width is shared equally in whole units: 3 columns get 3120 each, 7 get 1337 with the
  // remainder dropped.
  std::string w = std::to_string(9360 / cols);
  std::string x = "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/><w:tblBorders>";
  for (std::string_view edge : {"top", "left", "bottom", "right", "insideH", "insideV"}) {
    x += "<w:" + std::string(edge) + " w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"D0D7E2\"/>";
  }
  x += "</w:tblBorders><w:tblLook w:val=\"04A0\" w:firstRow=\"1\" w:lastRow=\"0\" w:firstColumn=\"1\" "
       "w:lastColumn=\"0\" w:noHBand=\"0\" w:noVBand=\"1\"/></w:tblPr><w:tblGrid>";
  for (size_t c = 0; c < cols; ++c) x += "<w:gridCol w:w=\"" + w + "\"/>";
  x += "</w:tblGrid>";
  for (size_t r = 0; r < b.rows.size(); ++r) {
    bool head = b.header && r == 0;
    x += "<w:tr>";
    // Makes the row repeat at the top of each page the table runs over.
    if (head) x += "<w:trPr><w:tblHeader/></w:trPr>";
    // Runs to `cols`, not to the row's own length, so short rows are filled up with empty cells
    // and match the grid.
    for (size_t c = 0; c < cols; ++c) {
      x += "<w:tc><w:tcPr><w:tcW w:w=\"" + w + "\" w:type=\"dxa\"/>";
      if (head) x += "<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"EEF2F7\"/>";
      // A cell must contain at least one paragraph, even when empty. The zero spacing overrides
      // the 140 that stylesXml sets as default.
      x += "</w:tcPr><w:p><w:pPr><w:spacing w:after=\"0\"/></w:pPr>";
      Run run;
      run.text = c < b.rows[r].size() ? b.rows[r][c] : std::string();
      run.b = head;
      x += runXml(run) + "</w:p></w:tc>";
    }
    x += "</w:tr>";
  }
  return x + "</w:tbl>";
}

// Defines every style paragraphXml refers to, on top of defaults for font, language and spacing.
// Sizes are in half-points (22 is 11 points) and spacing in twentieths of a point (140 is 7
// points).
std::string stylesXml(std::string_view lang) {
  std::string x(kXmlDecl);
  x += "<w:styles xmlns:w=\"";
  x += kW;
  x += "\"><w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii=\"Calibri\" w:hAnsi=\"Calibri\" "
       "w:eastAsia=\"Calibri\" w:cs=\"Calibri\"/><w:sz w:val=\"22\"/><w:szCs w:val=\"22\"/><w:lang w:val=\"";
  x += lang;
  x += "\"/></w:rPr></w:rPrDefault><w:pPrDefault><w:pPr><w:spacing w:after=\"140\" w:line=\"276\" "
       "w:lineRule=\"auto\"/></w:pPr></w:pPrDefault></w:docDefaults>"
       "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/><w:qFormat/></w:style>"
       "<w:style w:type=\"paragraph\" w:styleId=\"Title\"><w:name w:val=\"Title\"/><w:basedOn w:val=\"Normal\"/>"
       "<w:next w:val=\"Normal\"/><w:qFormat/><w:pPr><w:spacing w:before=\"0\" w:after=\"260\"/></w:pPr>"
       "<w:rPr><w:b/><w:sz w:val=\"56\"/><w:szCs w:val=\"56\"/></w:rPr></w:style>";
  // Heading number, font size in half-points, and the space before and after in twentieths of a
  // point.
  struct H {
    int n, size, before, after;
  };
  // The outline level is written as n - 1, so Heading2 carries 1, which headingOf turns back into
  // 2 when the style is read.
  for (H h : {H{1, 36, 300, 140}, H{2, 30, 240, 120}, H{3, 26, 200, 100}}) {
    std::string n = std::to_string(h.n);
    x += "<w:style w:type=\"paragraph\" w:styleId=\"Heading" + n + "\"><w:name w:val=\"heading " + n +
         "\"/><w:basedOn w:val=\"Normal\"/><w:next w:val=\"Normal\"/><w:qFormat/><w:pPr><w:keepNext/><w:spacing "
         "w:before=\"" + std::to_string(h.before) + "\" w:after=\"" + std::to_string(h.after) +
         "\"/><w:outlineLvl w:val=\"" + std::to_string(h.n - 1) + "\"/></w:pPr><w:rPr><w:b/><w:sz w:val=\"" +
         std::to_string(h.size) + "\"/><w:szCs w:val=\"" + std::to_string(h.size) + "\"/></w:rPr></w:style>";
  }
  x += "<w:style w:type=\"paragraph\" w:styleId=\"ListParagraph\"><w:name w:val=\"List Paragraph\"/>"
       "<w:basedOn w:val=\"Normal\"/><w:qFormat/><w:pPr><w:ind w:left=\"720\"/><w:contextualSpacing/></w:pPr></w:style>"
       "</w:styles>";
  return x;
}

// Abstract 0 holds the bullet and abstract 1 the decimal format; num 1 and num 2 point to them, as
// paragraphXml expects. Only level 0 is defined, the one level written. The schema wants all
// abstractNum elements before the first num.
std::string numberingXml() {
  std::string x(kXmlDecl);
  x += "<w:numbering xmlns:w=\"";
  x += kW;
  x += "\">"
       "<w:abstractNum w:abstractNumId=\"0\"><w:multiLevelType w:val=\"hybridMultilevel\"/><w:lvl w:ilvl=\"0\">"
       "<w:start w:val=\"1\"/><w:numFmt w:val=\"bullet\"/><w:lvlText w:val=\"•\"/><w:lvlJc w:val=\"left\"/>"
       "<w:pPr><w:ind w:left=\"720\" w:hanging=\"360\"/></w:pPr><w:rPr><w:rFonts w:ascii=\"Symbol\" "
       "w:hAnsi=\"Symbol\" w:hint=\"default\"/></w:rPr></w:lvl></w:abstractNum>"
       "<w:abstractNum w:abstractNumId=\"1\"><w:multiLevelType w:val=\"hybridMultilevel\"/><w:lvl w:ilvl=\"0\">"
       "<w:start w:val=\"1\"/><w:numFmt w:val=\"decimal\"/><w:lvlText w:val=\"%1.\"/><w:lvlJc w:val=\"left\"/>"
       "<w:pPr><w:ind w:left=\"720\" w:hanging=\"360\"/></w:pPr></w:lvl></w:abstractNum>"
       "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>"
       "<w:num w:numId=\"2\"><w:abstractNumId w:val=\"1\"/></w:num></w:numbering>";
  return x;
}

}  // namespace

// Builds the body block by block and wraps it with the fixed parts. A malformed `doc.created`
// makes coreXml throw std::invalid_argument, so no file is produced.
Bytes writeDocx(const WriteDoc& doc) {
  std::string body(kXmlDecl);
  body += "<w:document xmlns:w=\"";
  body += kW;
  body += "\" xmlns:r=\"";
  body += detail::kRelNs;
  body += "\"><w:body>";
  for (const Block& b : doc.blocks) {
    if (b.type == "table") body += tableXml(b);
    else if (b.type == "pagebreak") body += "<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>";
    else body += paragraphXml(b);
  }
  // The section properties have to be the last child of the body. Lengths are twentieths of a
  // point: an A4 page with margins of 1134, about 2 cm.
  body += "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1134\" w:right=\"1134\" "
          "w:bottom=\"1134\" w:left=\"1134\" w:header=\"708\" w:footer=\"708\" w:gutter=\"0\"/></w:sectPr>"
          "</w:body></w:document>";
  std::string rels(kXmlDecl);
  rels += "<Relationships xmlns=\"";
  rels += detail::kPkgRelNs;
  rels += "\"><Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
          "styles\" Target=\"styles.xml\"/><Relationship Id=\"rId2\" "
          "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/numbering\" "
          "Target=\"numbering.xml\"/></Relationships>";
  // A further part needs an entry here, a relationship above and its text in the package call
  // below. The docProps parts are left out because contentTypes adds them itself.
  std::vector<std::pair<std::string, std::string>> overrides = {
      {"word/document.xml", "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"},
      {"word/styles.xml", "application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"},
      {"word/numbering.xml", "application/vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml"}};
  return detail::package({{"[Content_Types].xml", detail::contentTypes(overrides)},
                          {"_rels/.rels", detail::packageRels("word/document.xml")},
                          {"docProps/core.xml", detail::coreXml(doc.title, doc.created)},
                          {"docProps/app.xml", detail::appXml()},
                          {"word/document.xml", std::move(body)},
                          {"word/_rels/document.xml.rels", std::move(rels)},
                          {"word/styles.xml", stylesXml(doc.lang)},
                          {"word/numbering.xml", numberingXml()}});
}

}  // namespace orvane::office
