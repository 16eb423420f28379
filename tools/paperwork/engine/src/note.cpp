/*
 * Turns a calculation note into a fingerprint, a file name and a paginated PDF. Control enters at
 * noteFrame, which reads a framed request into a NoteRecord and a NoteDocument, hands both to
 * composeNote and packs the answer as JSON followed by the PDF bytes. canonicalNote is the shared
 * base of identity: noteFingerprint hashes it and noteFrame returns it, so whoever holds the
 * answer can recompute the hash. Text is decoded through forEachCodePoint, with one visitor for
 * hashing, another for printing and another for file names.
 */
#include "orvane/paperwork/note.h"

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "note_frame_labels.h"
#include "orvane/common/civil_date.h"
#include "orvane/common/frame.h"
#include "orvane/common/js_number.h"
#include "orvane/common/messages.h"
#include "orvane/common/sha256.h"
#include "orvane/common/text_codec.h"
#include "orvane/paperwork/messages.h"
#include "orvane/pdf/compose.h"
#include "orvane/pdf/text.h"

namespace orvane::paperwork {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Code points of generalised UTF-8: well-formed sequences, and the
// three-byte forms of surrogates (ED A0..BF xx), which a JavaScript string's
// lone surrogate becomes; any other ill-formed byte is one U+FFFD.
template <class Visit>
void forEachCodePoint(std::string_view s, Visit visit) {
  // The cast to an unsigned byte matters where char is signed: bytes from 0x80 up would otherwise
  // be negative and fail the range tests below.
  const auto at = [&](size_t i) { return static_cast<uint8_t>(s[i]); };
  // The bound is tested before the byte is read, so a sequence cut off at the end of the text
  // falls through to the replacement branch.
  const auto continuation = [&](size_t i) { return i < s.size() && (at(i) & 0xC0) == 0x80; };
  for (size_t i = 0; i < s.size();) {
    const uint8_t b = at(i);
    if (b < 0x80) {
      visit(b);
      ++i;
    } else if (b >= 0xC2 && b < 0xE0 && continuation(i + 1)) {
      // Lead bytes C0 and C1 are kept out because they could only spell values below 0x80.
      // Example: C3 A9 gives (3 << 6) | 0x29 = 0xE9, "é".
      visit(static_cast<char32_t>(((b & 0x1F) << 6) | (at(i + 1) & 0x3F)));
      i += 2;
    } else if (b >= 0xE0 && b < 0xF0 && continuation(i + 1) && continuation(i + 2)) {
      const char32_t c = ((b & 0x0F) << 12) | ((at(i + 1) & 0x3F) << 6) | (at(i + 2) & 0x3F);
      // An overlong form such as E0 80 AF decodes to 0x2F, below 0x800, and its three bytes
      // together become one U+FFFD. Surrogate values pass unchanged, since jsonStringLiteral and
      // encode treat them differently.
      visit(c < 0x800 ? kReplacement : c);
      i += 3;
    } else if (b >= 0xF0 && b < 0xF5 && continuation(i + 1) && continuation(i + 2) && continuation(i + 3)) {
      const char32_t c = ((b & 0x07) << 18) | ((at(i + 1) & 0x3F) << 12) | ((at(i + 2) & 0x3F) << 6) | (at(i + 3) & 0x3F);
      // Both ends need the test: F0 80 80 80 is overlong, while F4 90 80 80 decodes to 0x110000,
      // just past the last code point.
      visit(c < 0x10000 || c > 0x10FFFF ? kReplacement : c);
      i += 4;
    } else {
      // Advancing by a single byte lets decoding pick up again at the next valid lead byte.
      visit(kReplacement);
      ++i;
    }
  }
}

// Printed text is well-formed: a lone surrogate becomes U+FFFD.
void encode(std::string& out, char32_t c) { appendUtf8(out, c >= 0xD800 && c <= 0xDFFF ? kReplacement : c); }

}  // namespace

// A stored number wins over the text, so the text is what shows when no number was given.
std::string NoteValue::asText() const { return number ? numberToString(*number) : text; }

// Rewrites text into characters the PDF fonts are more likely to carry. Its own output passes
// through unchanged, so normalising twice does no harm. Characters without a rule here are kept,
// and composeNote reports those that cannot be printed.
std::string normalizeNoteText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  forEachCodePoint(text, [&](char32_t c) {
    // These spaces become the no-break space U+00A0, so a number grouped with U+202F still holds
    // together on one line.
    if (c == 0x202F || c == 0x2007 || c == 0x2060 || (c >= 0x2000 && c <= 0x200A) || c == 0x3000) return encode(out, 0xA0);
    // The em dash U+2014 is not in this list, which is why the separators in the title and footer
    // survive normalisation.
    if (c == 0x2011 || c == 0x2012 || c == 0x2013 || c == 0x2212) return encode(out, '-');
    // Zero-width and direction marks, the byte order mark and the soft hyphen leave no ink, so
    // they are dropped rather than replaced.
    if ((c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF || c == 0xAD) return;
    switch (c) {
      case 0x03C0: out += "pi"; return;
      case 0x2248: out += "~"; return;
      case 0x221A: out += "racine de "; return;
      case 0x2264: out += "<="; return;
      case 0x2265: out += ">="; return;
      case 0x2260: out += "!="; return;
      case 0x2044: out += "/"; return;
      default: encode(out, c);
    }
  });
  return out;
}

// Writes the text as a quoted JSON string. The result feeds the fingerprint, so the choice of
// escapes and the lowercase hex digits are part of the format: changing either changes the hash of
// notes that contain such characters.
std::string jsonStringLiteral(std::string_view wtf8) {
  std::string out = "\"";
  out.reserve(wtf8.size() + 2);
  forEachCodePoint(wtf8, [&](char32_t c) {
    // The longest escape is a backslash, "u" and four hex digits, since the values that reach it
    // stop at 0xDFFF; with the terminator that is seven bytes.
    char escape[16];
    switch (c) {
      case '"': out += "\\\""; return;
      case '\\': out += "\\\\"; return;
      case '\b': out += "\\b"; return;
      case '\f': out += "\\f"; return;
      case '\n': out += "\\n"; return;
      case '\r': out += "\\r"; return;
      case '\t': out += "\\t"; return;
      default: break;
    }
    if (c < 0x20 || (c >= 0xD800 && c <= 0xDFFF)) {
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
      out += escape;
    } else {
      encode(out, c);
    }
  });
  out += '"';
  return out;
}

// Serialises the fields that identify a note, in a fixed order and without white space. The
// caveat, the author and the date are left out, as the printed explanation says. Values are
// written as strings, so the number 5 and the text "5" look alike. Example:
// {"outil":"A","objet":"B","h":[],"e":[],"r":["R","5","m"],"ref":""}.
std::string canonicalNote(const NoteRecord& r) {
  std::string out = "{\"outil\":" + jsonStringLiteral(r.outil) + ",\"objet\":" + jsonStringLiteral(r.objet) + ",\"h\":[";
  for (size_t i = 0; i < r.hypotheses.size(); ++i) {
    // The entered flag closes the entry, so the same value counts as a different note depending on
    // whether it was typed in or left at the tool's proposal.
    const Hypothesis& h = r.hypotheses[i];
    if (i) out += ',';
    out += '[' + jsonStringLiteral(h.libelle) + ',' + jsonStringLiteral(h.valeur.asText()) + ',' + jsonStringLiteral(h.unite) + ',' +
           (h.saisie ? "true" : "false") + ']';
  }
  out += "],\"e\":[";
  for (size_t i = 0; i < r.etapes.size(); ++i) {
    const Step& e = r.etapes[i];
    if (i) out += ',';
    out += '[' + jsonStringLiteral(e.libelle) + ',' + jsonStringLiteral(e.expression) + ',' + jsonStringLiteral(e.resultat.asText()) +
           ',' + jsonStringLiteral(e.unite) + ']';
  }
  // An absent reference is written like an empty one, so both give the same fingerprint;
  // composeNote prints them alike too.
  out += "],\"r\":[" + jsonStringLiteral(r.resultatLibelle) + ',' + jsonStringLiteral(r.resultatValeur.asText()) + ',' +
         jsonStringLiteral(r.resultatUnite) + "],\"ref\":" + jsonStringLiteral(r.reference.value_or("")) + '}';
  return out;
}

// Keeps the first 8 bytes of the SHA-256 digest, 64 bits, printed as 16 hex digits in upper case.
std::string noteFingerprint(const NoteRecord& record) {
  const auto digest = sha256(canonicalNote(record));
  std::string hex = toHex(std::string_view(reinterpret_cast<const char*>(digest.data()), 8));
  std::transform(hex.begin(), hex.end(), hex.begin(), [](char c) { return static_cast<char>(c >= 'a' && c <= 'f' ? c - 32 : c); });
  return hex;
}

// Builds the slug from letters and digits. The tool name must arrive with its accents decomposed:
// "e" followed by U+0301 gives "e", whereas the single character U+00E9 would count as a
// separator. "Calcul d'aire" gives "calcul-d-aire".
std::string noteFileName(std::string_view decomposedTool, int64_t day) {
  std::string slug;
  bool pendingHyphen = false;
  forEachCodePoint(decomposedTool, [&](char32_t c) {
    if (c >= 0x300 && c <= 0x36F) return;  // combining marks: the diacritics
    if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      // The hyphen is written just before the next letter or digit, so a run of separators yields
      // one hyphen and none is written at the start or for trailing separators.
      if (pendingHyphen && !slug.empty()) slug += '-';
      pendingHyphen = false;
      slug += static_cast<char>(c);
    } else {
      pendingHyphen = true;
    }
  });
  // The slug is pure ASCII at this point, so cutting by bytes cannot split a character.
  if (slug.size() > 40) slug.resize(40);
  if (slug.empty()) slug = "note";
  return "note-de-calcul-" + slug + "-" + compactDate(day) + ".pdf";
}

namespace {

// The code must match exactly: "fr-FR" would get the English set. The reference points to a
// constant with static storage, so composeNote can keep it.
const NoteLabels& labelsFor(std::string_view locale) {
  if (locale == "fr") return kNoteFr;
  if (locale == "es") return kNoteEs;
  if (locale == "pt") return kNotePt;
  if (locale == "de") return kNoteDe;
  return kNoteEn;  // English, Arabic (whose script the standard fonts lack) and any other
}

// For 15 January 2026, French, Spanish and Portuguese give 15/01/2026 and German 15.01.2026; other
// locales take the ISO form.
std::string noteDate(std::string_view locale, int64_t day) {
  const CivilDate d = civilFromDays(day);
  char text[32];
  if (locale == "fr" || locale == "es" || locale == "pt")
    std::snprintf(text, sizeof text, "%02d/%02d/%04lld", d.day, d.month, static_cast<long long>(d.year));
  else if (locale == "de")
    std::snprintf(text, sizeof text, "%02d.%02d.%04lld", d.day, d.month, static_cast<long long>(d.year));
  else
    return isoDate(day);
  return text;
}

// A value that reads as a number: a sign, then digits, spaces, no-break
// spaces, points and commas with at least one digit, then maybe white space and "%".
bool readsAsNumber(std::string_view v) {
  size_t i = 0;
  if (i < v.size() && (v[i] == '+' || v[i] == '-')) ++i;
  bool digit = false;
  while (i < v.size()) {
    if (v[i] >= '0' && v[i] <= '9') digit = true;
    else if (v[i] == ' ' || v[i] == '.' || v[i] == ',') {
    } else if (v.substr(i, 2) == "\xC2\xA0") ++i;
    else break;
    // A no-break space is two bytes: its branch above steps over the first and this line over the
    // second.
    ++i;
  }
  if (!digit) return false;
  while (i < v.size() && (v[i] == ' ' || v[i] == '\t')) ++i;
  if (i < v.size() && v[i] == '%') ++i;
  // The whole value must have been consumed, so "12 %" passes and "12 m" does not.
  return i == v.size();
}

}  // namespace

// Lays the note out from top to bottom with a single cursor, y, on the last page of the list. The
// lambdas below share y and pages by reference, so the order of the calls is the order on paper.
ComposedNote composeNote(const NoteRecord& r, const NoteDocument& doc, std::string_view decomposedTool) {
  using pdf::Page;
  using pdf::ShapeOpt;
  using pdf::TextOpt;
  constexpr const char* kInk = "#1d2733";
  constexpr const char* kGrey = "#6b7686";
  constexpr const char* kRule = "#e3e8ef";
  constexpr const char* kBand = "#eef2f7";
  constexpr const char* kAccent = "#16a07d";
  const bool arabic = doc.locale == "ar";
  const NoteLabels& L = labelsFor(doc.locale);
  const std::string pp(L.pp);
  const double pageW = pdf::kA4[0], pageH = pdf::kA4[1];
  // Content stops 20 mm above the page edge, which leaves room for the footer's rule at 15 mm and
  // its text at 10 mm.
  const double margin = pdf::mm(18), width = pageW - 2 * margin, bottom = pageH - pdf::mm(20);

  ComposedNote result;
  // The fingerprint is taken from the record as received, before any substitution made for
  // printing.
  result.fingerprint = noteFingerprint(r);
  result.fileName = noteFileName(decomposedTool, doc.day);
  const std::string date = noteDate(arabic ? "en" : doc.locale, doc.day);

  std::vector<std::string> printed;  // every text printed, for the check of unprintable characters
  // Returns a copy, not a reference into the list, so the text stays valid when a later call makes
  // the list grow.
  auto safe = [&](std::string_view text) {
    printed.push_back(normalizeNoteText(text));
    return printed.back();
  };
  auto opt = [](double size, const char* color, bool bold = false) {
    TextOpt o;
    o.size = size;
    o.color = color;
    o.bold = bold;
    return o;
  };

  std::vector<Page> pages{Page(pageW, pageH)};
  double y = margin;
  // Adding a page may move the existing ones in memory, so a Page& taken earlier must not be used
  // afterwards. That is why blocks call need first and pages.back() next.
  auto newPage = [&] {
    pages.emplace_back(pageW, pageH);
    return margin;
  };
  auto need = [&](double height) {
    if (y + height > bottom) y = newPage();
  };
  auto paragraph = [&](std::string_view text, const TextOpt& o) {
    pdf::FlowCtx ctx{&pages, pages.size() - 1, y, margin, width, bottom, newPage};
    y = pdf::flowText(ctx, safe(text), o).y;
  };

  // Header band.
  {
    Page& page = pages.back();
    ShapeOpt band;
    band.fill = kBand;
    page.rect(margin, y, width, 46, band);
    page.text(margin + 12, y + 15, safe(L.titre), opt(17, kInk, true));
    page.text(margin + 12, y + 34, safe(std::string(L.outil) + pp + r.outil), opt(9.5, kGrey));
    TextOpt right = opt(9.5, kGrey);
    // The box starts 12 in from the band's left edge and is 24 narrower than the band, so the date
    // ends 12 short of the right edge, level with the tool's name.
    right.width = width - 24;
    right.align = "right";
    page.text(margin + 12, y + 34, safe(std::string(L.etablie) + " " + date), right);
    y += 46 + 16;
  }
  if (arabic) {
    paragraph(kArabicNotice, opt(8.5, kGrey));
    y += 8;
  }
  pages.back().text(margin, y, safe(L.objet), opt(9, kGrey, true));
  y += 13;
  paragraph(r.objet, opt(11.5, kInk));
  y += 6;
  if (r.etabliPar && !r.etabliPar->empty()) {
    pages.back().text(margin, y, safe(std::string(L.par) + pp + *r.etabliPar), opt(9.5, kInk));
    y += 14;
  }

  // Sections are numbered as they are printed: the scope section is number 6 when there is a
  // caveat and 5 when there is none.
  int section = 0;
  auto heading = [&](std::string_view title) {
    // The heading itself uses 10 + 17 + 12 = 39 of these 64, so at least 25 remain below it for
    // the start of its content.
    need(64);
    y += 10;
    Page& page = pages.back();
    page.text(margin, y, safe(std::to_string(++section) + ". " + std::string(title)), opt(12, kInk, true));
    ShapeOpt accent;
    accent.stroke = kAccent;
    accent.lw = 1.1;
    page.line(margin, y + 17, margin + width, y + 17, accent);
    y += 17 + 12;
  };
  auto paginatedTable = [&](std::vector<pdf::Column> columns, std::vector<std::vector<std::string>> rows) {
    pdf::TableOpt table;
    // Labels and cells go through safe before the moves below, both to be normalised and to be
    // included in the check of unprintable characters.
    for (auto& column : columns) column.label = safe(column.label);
    for (auto& row : rows)
      for (auto& cell : row) cell = safe(cell);
    table.columns = std::move(columns);
    table.rows = std::move(rows);
    table.x = margin;
    table.y = y;
    table.width = width;
    table.size = 9.5;
    table.headerFill = kBand;
    table.bottom = bottom;
    table.newPage = [&] { return Page(pageW, pageH); };
    table.onNewPage = [&](Page&) { return margin; };
    y = pdf::drawTable(pages, table).y;
  };

  heading(L.h);
  // Entered values come first, then the untouched proposals. Each group gets its own table and
  // alignment, and a group without rows prints nothing, not even its title.
  for (bool entered : {true, false}) {
    std::vector<std::vector<std::string>> rows;
    bool numeric = true;
    for (const Hypothesis& h : r.hypotheses) {
      if (h.saisie != entered) continue;
      rows.push_back({h.libelle, h.valeur.asText(), h.unite});
      // One value that does not read as a number, say "acier", turns the group's whole column to
      // the left and widens its share from 1.4 to 2.2.
      numeric = numeric && readsAsNumber(h.valeur.asText());
    }
    if (rows.empty()) continue;
    need(46);
    pages.back().text(margin, y, safe(entered ? L.hSaisies : L.hDefauts), opt(9, kGrey, true));
    y += 14;
    paginatedTable({{std::string(L.colLib), 3, "left"}, {std::string(L.colVal), numeric ? 1.4 : 2.2, numeric ? "right" : "left"},
                    {std::string(L.colUni), 1, "left"}},
                   std::move(rows));
    y += 12;
  }

  heading(L.calc);
  {
    std::vector<std::vector<std::string>> rows;
    rows.reserve(r.etapes.size());
    for (const Step& e : r.etapes) {
      std::string calculation = e.expression + " = " + e.resultat.asText();
      if (!e.unite.empty()) calculation += " " + e.unite;
      rows.push_back({e.libelle, std::move(calculation)});
    }
    paginatedTable({{std::string(L.colEtape), 2, "left"}, {std::string(L.colCalcul), 3.6, "left"}}, std::move(rows));
  }

  heading(L.res);
  {
    need(46);
    Page& page = pages.back();
    ShapeOpt box;
    box.fill = "#ffffff";
    box.stroke = kAccent;
    box.lw = 1.2;
    page.rect(margin, y, width, 40, box);
    page.text(margin + 12, y + 15, safe(r.resultatLibelle), opt(9.5, kGrey));
    std::string value = r.resultatValeur.asText();
    if (!r.resultatUnite.empty()) value += " " + r.resultatUnite;
    page.text(margin + 12, y + 32, safe(value), opt(15, kAccent, true));
    y += 40;
  }

  heading(L.ref);
  paragraph(r.reference && !r.reference->empty() ? std::string_view(*r.reference) : L.noStandard, opt(10, kInk));

  if (r.prudence && !r.prudence->empty()) {
    heading(L.reserve);
    const std::string caveat = safe(*r.prudence);
    // Measured with the same text, width and font as the wrap call below, so the box fits its
    // content; the 18 is the 9 of padding above plus 9 below.
    const double height = pages.back().measure(width - 24, caveat, opt(10, kInk)) + 18;
    need(height);
    Page& page = pages.back();
    ShapeOpt box;
    box.fill = "#fdf6e8";
    page.rect(margin, y, width, height, box);
    page.wrap(margin + 12, y + 9, width - 24, caveat, opt(10, kInk));
    y += height;
  }

  heading(L.portee);
  paragraph(L.scope, opt(9.5, kInk));
  y += 4;
  paragraph(L.privacy, opt(9.5, kGrey));
  y += 4;
  paragraph(std::string(L.empreinte) + pp + result.fingerprint, opt(9.5, kInk, true));
  paragraph(L.fingerprint, opt(8.5, kGrey));

  // The block takes 12 of space and then 46 down to the captions, 58 in all, so the signature
  // lines and their captions stay on one page.
  need(62);
  y += 12;
  {
    Page& page = pages.back();
    const double half = width / 2 - 10;
    ShapeOpt line;
    line.stroke = kGrey;
    line.lw = 0.6;
    page.line(margin, y + 34, margin + half, y + 34, line);
    page.line(margin + width - half, y + 34, margin + width, y + 34, line);
    page.text(margin, y + 46, safe(L.nom), opt(8.5, kGrey));
    page.text(margin + width - half, y + 46, safe(std::string(L.sign) + " \xE2\x80\x94 " + std::string(L.date)), opt(8.5, kGrey));
  }

  // The footers wait until the layout is finished because the page total is not known earlier.
  const std::string count = std::to_string(pages.size());
  const std::string footerLeft = safe(r.outil + " \xE2\x80\x94 " + date + " \xE2\x80\x94 " + result.fingerprint);
  for (size_t p = 0; p < pages.size(); ++p) {
    Page& page = pages[p];
    ShapeOpt rule;
    rule.stroke = kRule;
    rule.lw = 0.6;
    page.line(margin, pageH - pdf::mm(15), margin + width, pageH - pdf::mm(15), rule);
    TextOpt left = opt(7.5, kGrey);
    left.width = width - 80;
    page.text(margin, pageH - pdf::mm(10), footerLeft, left);
    TextOpt right = opt(7.5, kGrey);
    right.width = 80;
    right.align = "right";
    page.text(margin + width - 80, pageH - pdf::mm(10),
              std::string(L.page) + " " + std::to_string(p + 1) + " " + std::string(L.sur) + " " + count, right);
  }

  // Runs after the last call to safe, so the footer text is covered as well. Each character
  // without a WinAnsi code is listed once, in order of first appearance.
  for (const std::string& text : printed) {
    forEachCodePoint(text, [&](char32_t c) {
      if (c == '\n' || c == '\r' || c == '\t' || pdf::winAnsiCode(c) >= 0) return;
      std::string character;
      encode(character, c);
      if (std::find(result.unprintable.begin(), result.unprintable.end(), character) == result.unprintable.end())
        result.unprintable.push_back(std::move(character));
    });
  }

  pdf::BuildOpts opts;
  // Metadata is normalised directly instead of through safe, so it adds nothing to the list of
  // unprintable characters.
  opts.title = normalizeNoteText(std::string(L.titre) + " \xE2\x80\x94 " + r.outil);
  opts.subject = normalizeNoteText(r.objet);
  opts.author = normalizeNoteText(r.etabliPar.value_or(""));
  opts.lang = arabic || doc.locale == "en" ? "en-GB" : doc.locale == "es" ? "es-ES" : doc.locale == "pt" ? "pt-PT" : doc.locale == "de" ? "de-DE" : "fr-FR";
  opts.now = doc.now;
  opts.id = doc.id;
  result.pdf = pdf::buildPdf(pages, opts);
  return result;
}

// The request holds a JSON header and then text fields without names, so the order of the text()
// calls is the format: moving or skipping one shifts the fields after it. Numbers, flags and list
// lengths come from the header.
std::vector<uint8_t> noteFrame(std::span<const uint8_t> request) {
  FrameReader in(request);
  // With exceptions turned off, malformed JSON yields a discarded value, which the is_object test
  // rejects along with other non-object headers.
  const auto header = nlohmann::json::parse(in.text(), nullptr, false);
  const auto unreadable = [] { return tableError(kPaperworkMessages, "noteUnreadable"); };
  if (!header.is_object()) throw unreadable();
  const auto list = [&](const char* name) {
    const auto found = header.find(name);
    if (found == header.end() || !found->is_array()) throw unreadable();
    // The length is checked before a single entry's text is read; a list of exactly
    // kNoteMaxEntries is accepted.
    if (found->size() > kNoteMaxEntries) throw tableError(kPaperworkMessages, "noteTooLarge", {{"max", kNoteMaxEntries}});
    return *found;
  };
  const auto text = [&] {
    const auto bytes = in.bytes();
    if (bytes.size() > kNoteMaxText) throw tableError(kPaperworkMessages, "noteTooLarge", {{"max", kNoteMaxEntries}});
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  };
  const auto value = [&](const nlohmann::json& number) {
    NoteValue v;
    // The text is read even when the header supplies a number; otherwise the next field would be
    // read in its place.
    v.text = text();
    if (number.is_number()) v.number = number.get<double>();
    return v;
  };
  const auto flag = [&](const char* name) { return header.value(name, false); };

  NoteRecord r;
  r.outil = text();
  r.objet = text();
  const std::string decomposed = text();
  r.resultatLibelle = text();
  r.resultatValeur = value(header.value("resultat", nlohmann::json()));
  r.resultatUnite = text();
  for (const auto& h : list("hypotheses")) {
    if (!h.is_object()) throw unreadable();
    Hypothesis hyp;
    hyp.libelle = text();
    hyp.valeur = value(h.value("valeur", nlohmann::json()));
    hyp.unite = text();
    // An entry without the flag counts as entered by the user.
    hyp.saisie = h.value("saisie", true);
    r.hypotheses.push_back(std::move(hyp));
  }
  for (const auto& e : list("etapes")) {
    if (!e.is_object()) throw unreadable();
    Step step;
    step.libelle = text();
    step.expression = text();
    step.resultat = value(e.value("resultat", nlohmann::json()));
    step.unite = text();
    r.etapes.push_back(std::move(step));
  }
  // Each flag tells whether its field is present in the frame, and the fields follow in this
  // order.
  if (flag("reference")) r.reference = text();
  if (flag("prudence")) r.prudence = text();
  if (flag("etabliPar")) r.etabliPar = text();

  NoteDocument doc;
  doc.locale = header.value("locale", std::string("fr"));
  const auto day = parseIsoDate(header.value("date", std::string()));
  if (!day) throw unreadable();
  doc.day = *day;
  doc.now = header.contains("now") && header["now"].is_number_integer() ? header["now"].get<int64_t>() : -1;
  doc.id = header.value("id", std::string());

  const ComposedNote note = composeNote(r, doc, decomposed);
  FrameWriter out;
  out.bytes(nlohmann::json{{"fingerprint", note.fingerprint}, {"canonical", canonicalNote(r)}, {"fileName", note.fileName},
                           {"unprintable", note.unprintable}}
                .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  out.raw(note.pdf);
  return out.take();
}

}  // namespace orvane::paperwork
