// The content tokenizer and text extraction (ToUnicode maps, Differences,
// Form XObjects).
#include <array>
#include <cmath>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "orvane/common/text_codec.h"
#include "orvane/pdf/text.h"

namespace orvane::pdf {

// Splits a content stream into operators, giving each operator the operands written before it.
// ToUnicode maps go through the same loop in buildCodeDecoder, since they share the
// operands-then-keyword syntax. Operands left at the end with no operator after them are dropped.
std::vector<ContentOp> tokenizeContent(std::span<const uint8_t> data) {
  std::vector<ContentOp> ops;
  std::vector<Value> operands;
  Parser p(data, 0);
  while (true) {
    p.skipSpace();
    if (p.pos >= data.size()) break;
    uint8_t c = data[p.pos];
    if (c == '/' || c == '(' || c == '<' || c == '[' || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.') {
      size_t before = p.pos;
      Value v = p.parse();
      // The parser may consume nothing on malformed input; stepping one byte keeps the outer loop
      // moving forward.
      if (p.pos == before) ++p.pos;
      // Operands past the cap are still parsed, so the position stays right, but they are not
      // stored.
      if (operands.size() < kMaxOperands) operands.push_back(std::move(v));
      continue;
    }
    // A closing delimiter met here has no opener, because parse() takes whole strings, arrays and
    // dictionaries. It is skipped, and the operands gathered so far are kept.
    if (c == ')' || c == '>' || c == ']' || c == '{' || c == '}') {
      ++p.pos;
      continue;
    }
    std::string_view t = p.token();
    if (t.empty()) {
      ++p.pos;
      continue;
    }
    // An inline image holds raw bytes that would tokenize as nonsense, so the scan jumps past the
    // next "EI", or to the end of the data when there is none. No operator is emitted for the
    // image.
    if (t == "BI") {
      std::string_view all(reinterpret_cast<const char*>(data.data()), data.size());
      size_t ei = all.find("EI", p.pos);
      p.pos = ei == std::string_view::npos ? data.size() : ei + 2;
      operands.clear();
      continue;
    }
    ops.push_back(ContentOp{std::string(t), std::move(operands)});
    // After the move the vector's contents are unspecified; clear() makes it empty again for the
    // next operator.
    operands.clear();
  }
  return ops;
}

namespace {

// The map is built on the first call and shared afterwards. Plain letters are missing because
// glyphToCode handles one-letter names itself, and accented letters come from accented().
const std::unordered_map<std::string, uint32_t>& glyphNames() {
  static const std::unordered_map<std::string, uint32_t> names = {
      {"space", 0x20}, {"exclam", 0x21}, {"quotedbl", 0x22}, {"numbersign", 0x23}, {"dollar", 0x24},
      {"percent", 0x25}, {"ampersand", 0x26}, {"quotesingle", 0x27}, {"parenleft", 0x28}, {"parenright", 0x29},
      {"asterisk", 0x2A}, {"plus", 0x2B}, {"comma", 0x2C}, {"hyphen", 0x2D}, {"period", 0x2E}, {"slash", 0x2F},
      {"zero", 0x30}, {"one", 0x31}, {"two", 0x32}, {"three", 0x33}, {"four", 0x34}, {"five", 0x35},
      {"six", 0x36}, {"seven", 0x37}, {"eight", 0x38}, {"nine", 0x39}, {"colon", 0x3A}, {"semicolon", 0x3B},
      {"less", 0x3C}, {"equal", 0x3D}, {"greater", 0x3E}, {"question", 0x3F}, {"at", 0x40},
      {"bracketleft", 0x5B}, {"backslash", 0x5C}, {"bracketright", 0x5D}, {"asciicircum", 0x5E},
      {"underscore", 0x5F}, {"grave", 0x60}, {"braceleft", 0x7B}, {"bar", 0x7C}, {"braceright", 0x7D},
      {"asciitilde", 0x7E}, {"quoteleft", 0x2018}, {"quoteright", 0x2019}, {"quotedblleft", 0x201C},
      {"quotedblright", 0x201D}, {"quotesinglbase", 0x201A}, {"quotedblbase", 0x201E}, {"endash", 0x2013},
      {"emdash", 0x2014}, {"bullet", 0x2022}, {"ellipsis", 0x2026}, {"Euro", 0x20AC}, {"dagger", 0x2020},
      {"daggerdbl", 0x2021}, {"guilsinglleft", 0x2039}, {"guilsinglright", 0x203A}, {"guillemotleft", 0xAB},
      {"guillemotright", 0xBB}, {"degree", 0xB0}, {"sterling", 0xA3}, {"yen", 0xA5}, {"cent", 0xA2},
      {"currency", 0xA4}, {"section", 0xA7}, {"paragraph", 0xB6}, {"copyright", 0xA9}, {"registered", 0xAE},
      {"trademark", 0x2122}, {"periodcentered", 0xB7}, {"exclamdown", 0xA1}, {"questiondown", 0xBF},
      {"ordfeminine", 0xAA}, {"ordmasculine", 0xBA}, {"multiply", 0xD7}, {"divide", 0xF7}, {"plusminus", 0xB1},
      {"mu", 0xB5}, {"nbspace", 0xA0}, {"minus", 0x2212}, {"fi", 0xFB01}, {"fl", 0xFB02}, {"florin", 0x192},
      {"perthousand", 0x2030}, {"circumflex", 0x2C6}, {"tilde", 0x2DC}, {"dieresis", 0xA8}, {"acute", 0xB4},
      {"cedilla", 0xB8}, {"macron", 0xAF}, {"brokenbar", 0xA6}, {"logicalnot", 0xAC}, {"onehalf", 0xBD},
      {"onequarter", 0xBC}, {"threequarters", 0xBE}, {"oe", 0x153}, {"OE", 0x152}, {"ae", 0xE6}, {"AE", 0xC6},
      {"germandbls", 0xDF}, {"Scaron", 0x160}, {"scaron", 0x161}, {"Zcaron", 0x17D}, {"zcaron", 0x17E},
      {"Ydieresis", 0x178}, {"dotlessi", 0x131}};
  return names;
}

// Accented letters by name: base letter + accent suffix.
uint32_t accented(const std::string& n) {
  static const std::unordered_map<std::string, uint32_t> marks = {
      {"grave", 0}, {"acute", 1}, {"circumflex", 2}, {"tilde", 3}, {"dieresis", 4}, {"ring", 5}, {"cedilla", 6}, {"slash", 7}};
  // Latin-1 layout of the accented letters.
  static const std::unordered_map<std::string, uint32_t> table = {
      {"Agrave", 0xC0}, {"Aacute", 0xC1}, {"Acircumflex", 0xC2}, {"Atilde", 0xC3}, {"Adieresis", 0xC4},
      {"Aring", 0xC5}, {"Ccedilla", 0xC7}, {"Egrave", 0xC8}, {"Eacute", 0xC9}, {"Ecircumflex", 0xCA},
      {"Edieresis", 0xCB}, {"Igrave", 0xCC}, {"Iacute", 0xCD}, {"Icircumflex", 0xCE}, {"Idieresis", 0xCF},
      {"Eth", 0xD0}, {"Ntilde", 0xD1}, {"Ograve", 0xD2}, {"Oacute", 0xD3}, {"Ocircumflex", 0xD4},
      {"Otilde", 0xD5}, {"Odieresis", 0xD6}, {"Oslash", 0xD8}, {"Ugrave", 0xD9}, {"Uacute", 0xDA},
      {"Ucircumflex", 0xDB}, {"Udieresis", 0xDC}, {"Yacute", 0xDD}, {"Thorn", 0xDE}};
  (void)marks;
  // Returns 0 for a name that is not found, which glyphToCode takes as a signal to try the next
  // form.
  auto it = table.find(n);
  if (it != table.end()) return it->second;
  if (!n.empty() && n[0] >= 'a' && n[0] <= 'z' && n.size() > 1) {
    // In Latin-1 a small accented letter sits 0x20 above its capital, so the table holds capitals.
    // "eacute" becomes "Eacute", 0xC9, and gives 0xE9.
    std::string upper = n;
    upper[0] = static_cast<char>(upper[0] - 32);
    if (n == "eth") return 0xF0;
    if (n == "thorn") return 0xFE;
    // This one needs its own line: capital Y with dieresis lies outside Latin-1 at U+0178, so the
    // table has no capital to add 0x20 to.
    if (n == "ydieresis") return 0xFF;
    it = table.find(upper);
    if (it != table.end()) return it->second + 0x20;
  }
  return 0;
}

// Turns a glyph name from a Differences array into a code point, trying single letters, the name
// list, accented letters and then hexadecimal names. The result 0 means unknown, and
// Decoder::decode leaves such characters out.
uint32_t glyphToCode(const std::string& n) {
  if (n.size() == 1 && ((n[0] >= 'a' && n[0] <= 'z') || (n[0] >= 'A' && n[0] <= 'Z'))) return static_cast<uint8_t>(n[0]);
  auto it = glyphNames().find(n);
  if (it != glyphNames().end()) return it->second;
  if (uint32_t a = accented(n)) return a;
  // One non-hexadecimal digit voids the whole name, so ordinary words starting with "u" do not
  // become characters. At most six digits arrive here, so v cannot overflow before the check
  // against the Unicode limit.
  auto hex = [](std::string_view h) -> uint32_t {
    if (h.empty()) return 0;
    uint32_t v = 0;
    for (char c : h) {
      int d = hexDigitValue(c);
      if (d < 0) return 0;
      v = v * 16 + d;
    }
    return v <= 0x10FFFF ? v : 0;
  };
  // Handles both spellings: "uni20AC" gives U+20AC, and "u1F600" gives U+1F600. The "uni" test
  // comes first because a seven-character name starting with "u" would also pass the second one.
  if (n.size() == 7 && n.compare(0, 3, "uni") == 0) return hex(std::string_view(n).substr(3));
  if (n.size() >= 5 && n.size() <= 7 && n[0] == 'u') return hex(std::string_view(n).substr(1));
  return 0;
}

std::string utf16beToUtf8(const std::string& bytes) {
  // A single byte cannot be a UTF-16 unit, so it is taken as the code point itself: 0x41 gives
  // "A".
  if (bytes.size() == 1) {
    std::string o;
    appendUtf8(o, static_cast<uint8_t>(bytes[0]));
    return o;
  }
  PStr s;
  // The byte order mark marks the bytes as big-endian UTF-16, the form a PDF text string uses for
  // it.
  s.bytes = "\xFE\xFF" + bytes;
  return s.toText();
}

// What is needed to read strings in one font: decode() turns bytes into UTF-8, and advance()
// measures how far they move the text position. buildCodeDecoder fills the first half and
// readMetrics the second, in that order.
struct Decoder {
  // Chooses between the two ways of decoding: `map` when the ToUnicode stream gave entries,
  // `table` otherwise.
  bool cmap = false;
  // Bytes per code when reading through `map`; separate from widthCodeLen, which depends on the
  // font type rather than on the map.
  int codeLen = 1;
  std::unordered_map<uint32_t, std::string> map;
  // Code point for each single-byte code, with 0 for no character.
  std::array<uint32_t, 256> table{};
  // Glyph widths in thousandths of the font size, to know where each shown
  // string ends; `metrics` false when the font gives none (Type3).
  bool metrics = false;
  int widthCodeLen = 1;  // 2 for a composite (Type0) font
  std::unordered_map<uint32_t, double> widths;
  double defaultWidth = 0;
  double spaceWidth = 250;  // the space's width, a quarter of the size when the font has none

  // The advance of a string in text space (PDF's Tj rule: each glyph's
  // width times the size, plus the character spacing, plus the word
  // spacing on single-byte code 32, all scaled horizontally).
  double advance(const std::string& bytes, double size, double tc, double tw, double th) const {
    // With width 500, size 12, spacing 0.1 and no horizontal scaling, a glyph moves 0.5 * 12 + 0.1
    // = 6.1 units. A code cut short at the end of the string adds nothing.
    double tx = 0;
    for (size_t i = 0; i + widthCodeLen <= bytes.size(); i += widthCodeLen) {
      uint32_t code = 0;
      for (int k = 0; k < widthCodeLen; ++k) code = (code << 8) | static_cast<uint8_t>(bytes[i + k]);
      auto it = widths.find(code);
      double w = it == widths.end() ? defaultWidth : it->second;
      tx += (w / 1000 * size + tc + (widthCodeLen == 1 && code == 32 ? tw : 0)) * th;
    }
    return tx;
  }

  std::string decode(const std::string& bytes) const {
    std::string out;
    if (cmap) {
      for (size_t i = 0; i + codeLen <= bytes.size(); i += codeLen) {
        uint32_t code = 0;
        for (int k = 0; k < codeLen; ++k) code = (code << 8) | static_cast<uint8_t>(bytes[i + k]);
        // A code with no entry adds no text, though advance() still counts its width.
        auto it = map.find(code);
        if (it != map.end()) out += it->second;
      }
      return out;
    }
    for (char c : bytes) {
      uint32_t cp = table[static_cast<uint8_t>(c)];
      if (cp) appendUtf8(out, cp);
    }
    return out;
  }
};

std::unique_ptr<Decoder> buildCodeDecoder(PdfDoc& doc, const Dict& f);

// The font's glyph widths: `W` and `DW` of a composite font's descendant,
// `FirstChar` and `Widths` of a simple one (with the descriptor's
// `MissingWidth`), or the standard metrics of Helvetica and Courier for the
// standard fonts written without widths (the other standard faces measured
// as Helvetica: close enough to tell a word gap from a letter).
void readMetrics(PdfDoc& doc, const Dict& f, Decoder& d) {
  // Numbers in a font may be indirect references, so they are resolved first; the fallback covers
  // missing and mistyped values alike.
  auto num = [&](const Value& v, double fallback) {
    Value r = doc.resolve(v);
    return r.isNum() ? r.num() : fallback;
  };
  // Leaves `metrics` false, which makes Extractor::show decide on gaps by text blocks instead of
  // distances.
  if (f.get("Subtype").isName("Type3")) return;
  if (f.get("Subtype").isName("Type0")) {
    Value desc = doc.resolve(f.get("DescendantFonts"));
    Value cid = desc.isArray() && !desc.array()->empty() ? doc.resolve(desc.array()->front()) : Value();
    if (!cid.isDict()) return;
    d.widthCodeLen = 2;
    // The PDF default for a missing DW is 1000, a full em.
    d.defaultWidth = num(cid.dict()->get("DW"), 1000);
    Value w = doc.resolve(cid.dict()->get("W"));
    if (w.isArray()) {
      const Array& a = *w.array();
      size_t budget = 65536;  // codes given widths, at most
      // W mixes two forms: a first code with an array of widths, or a first code, a last code and
      // one shared width. [10 [500 600] 20 22 700] gives 10 the width 500, 11 the width 600, and
      // 20 to 22 the width 700. The budget bounds the work when a file names huge ranges.
      for (size_t i = 0; i + 1 < a.size() && budget > 0;) {
        // The fallback -1 marks a first code that is not a number; both forms below then store no
        // widths for that entry.
        double first = num(a[i], -1);
        Value next = doc.resolve(a[i + 1]);
        if (next.isArray()) {
          for (size_t k = 0; k < next.array()->size() && budget > 0; ++k, --budget)
            if (first >= 0) d.widths[static_cast<uint32_t>(first) + static_cast<uint32_t>(k)] = num(next.array()->at(k), d.defaultWidth);
          i += 2;
        } else if (i + 2 < a.size()) {
          double last = num(next, -1), width = num(a[i + 2], d.defaultWidth);
          for (double c = first; c >= 0 && c <= last && budget > 0; ++c, --budget) d.widths[static_cast<uint32_t>(c)] = width;
          i += 3;
        } else {
          // A range without its width ends the array, so there is nothing further to read.
          break;
        }
      }
    }
    // The space: the code the ToUnicode map sends to U+0020.
    for (const auto& [code, text] : d.map)
      if (text == " ") {
        // This search needs the map already filled, hence the order of calls in buildDecoder. If
        // no code maps to a space, spaceWidth keeps its initial 250.
        auto it = d.widths.find(code);
        d.spaceWidth = it == d.widths.end() ? d.defaultWidth : it->second;
        break;
      }
    d.metrics = true;
    return;
  }
  Value fd = doc.resolve(f.get("FontDescriptor"));
  d.defaultWidth = fd.isDict() ? num(fd.dict()->get("MissingWidth"), 0) : 0;
  Value widths = doc.resolve(f.get("Widths"));
  if (widths.isArray()) {
    // Widths[k] belongs to code FirstChar + k: with FirstChar 32, the entry at index 33 is the
    // width of code 65. Entries that would pass code 255 are ignored.
    double first = num(f.get("FirstChar"), 0);
    for (size_t k = 0; k < widths.array()->size() && k < 256; ++k)
      if (first + static_cast<double>(k) <= 255)
        d.widths[static_cast<uint32_t>(first) + static_cast<uint32_t>(k)] = num(widths.array()->at(k), d.defaultWidth);
    d.metrics = true;
  } else {
    Value base = doc.resolve(f.get("BaseFont"));
    std::string name = base.isName() ? base.name() : std::string();
    // A match at position 0 tests for a prefix, so "Courier-Bold" counts as Courier and gets 600
    // for each code.
    bool courier = name.rfind("Courier", 0) == 0;
    bool bold = name.find("Bold") != std::string::npos;
    for (int c = 0; c < 256; ++c) {
      uint32_t cp = winAnsiChar(static_cast<uint8_t>(c));
      std::string one;
      if (cp) appendUtf8(one, cp);
      // Codes without a WinAnsi character get 500 as a middling width, so that they still move the
      // position.
      d.widths[static_cast<uint32_t>(c)] = courier ? 600 : cp ? textUnits(one, bold) : 500;
    }
    d.metrics = true;
  }
  auto space = d.widths.find(32);
  // A zero width would make the word gap threshold zero, and tiny kerning moves would then split
  // words; the default is kept instead.
  if (space != d.widths.end() && space->second > 0) d.spaceWidth = space->second;
}

// Returns null when the reference does not lead to a dictionary or the font's codes cannot be
// turned into text. Callers then skip strings shown in that font.
std::unique_ptr<Decoder> buildDecoder(PdfDoc& doc, const Value& fontRef) {
  Value font = doc.resolve(fontRef);
  if (!font.isDict()) return nullptr;
  const Dict& f = *font.dict();
  std::unique_ptr<Decoder> d = buildCodeDecoder(doc, f);
  if (d) readMetrics(doc, f, *d);
  return d;
}

std::unique_ptr<Decoder> buildCodeDecoder(PdfDoc& doc, const Dict& f) {
  auto d = std::make_unique<Decoder>();
  Value tu = doc.resolve(f.get("ToUnicode"));
  if (tu.isStream()) {
    Bytes data = doc.streamBytes(*tu.stream());
    bool wide = false;
    // By the time an "end" keyword arrives, its operands are the entries of that section alone:
    // the count before "beginbfchar" was already taken by that operator.
    for (const ContentOp& op : tokenizeContent(data)) {
      const auto& o = op.operands;
      if (op.op == "endbfchar") {
        for (size_t i = 0; i + 1 < o.size(); i += 2) {
          // A code is packed into 32 bits, so source codes longer than four bytes are passed over,
          // as are empty ones.
          if (!o[i].isStr() || !o[i + 1].isStr() || o[i].str().bytes.empty() || o[i].str().bytes.size() > 4) continue;
          uint32_t code = 0;
          for (char c : o[i].str().bytes) code = (code << 8) | static_cast<uint8_t>(c);
          // One source code of two or more bytes switches the whole font to two-byte reading.
          wide = wide || o[i].str().bytes.size() >= 2;
          d->map[code] = utf16beToUtf8(o[i + 1].str().bytes);
        }
      } else if (op.op == "endbfrange") {
        // Entries come in threes: first code, last code, and the destination, which is a string
        // for the first code or an array with one string per code.
        for (size_t i = 0; i + 2 < o.size(); i += 3) {
          if (!o[i].isStr() || !o[i + 1].isStr() || o[i].str().bytes.empty() || o[i].str().bytes.size() > 4) continue;
          uint32_t lo = 0, hi = 0;
          for (char c : o[i].str().bytes) lo = (lo << 8) | static_cast<uint8_t>(c);
          for (char c : o[i + 1].str().bytes) hi = (hi << 8) | static_cast<uint8_t>(c);
          wide = wide || o[i].str().bytes.size() >= 2;
          if (hi < lo) continue;
          // Limits how many map entries a single range can create.
          hi = std::min<uint32_t>(hi, lo + 65534);
          for (uint32_t code = lo; code <= hi; ++code) {
            uint32_t k = code - lo;
            if (o[i + 2].isArray()) {
              const Array& a = *o[i + 2].array();
              // Element k belongs to code lo + k; codes past the end of a short array stay
              // unmapped.
              if (k < a.size() && a[k].isStr()) d->map[code] = utf16beToUtf8(a[k].str().bytes);
            } else if (o[i + 2].isStr()) {
              std::string dst = o[i + 2].str().bytes;
              if (dst.size() >= 2) {
                size_t at = dst.size() - 2;
                // The offset is added to the last 16-bit unit, and earlier units stay as they are.
                // For <0010> <0012> <0041>, code 0x11 has k = 1 and gives 0x0042, "B".
                uint32_t u = ((static_cast<uint8_t>(dst[at]) << 8) | static_cast<uint8_t>(dst[at + 1])) + k;
                dst[at] = static_cast<char>((u >> 8) & 0xFF);
                dst[at + 1] = static_cast<char>(u & 0xFF);
              } else if (dst.size() == 1) {
                dst[0] = static_cast<char>(static_cast<uint8_t>(dst[0]) + k);
              }
              d->map[code] = utf16beToUtf8(dst);
            }
          }
        }
      }
    }
    // A ToUnicode stream that yields no entries is treated as absent, and the font's encoding is
    // used instead.
    if (!d->map.empty()) {
      d->cmap = true;
      d->codeLen = wide ? 2 : 1;
      return d;
    }
  }
  // A composite font uses multi-byte codes, which the 256-entry table below cannot represent.
  if (f.get("Subtype").isName("Type0")) return nullptr;
  for (int c = 0; c < 256; ++c) d->table[c] = winAnsiChar(static_cast<uint8_t>(c));
  Value enc = doc.resolve(f.get("Encoding"));
  if (enc.isDict()) {
    Value diff = doc.resolve(enc.dict()->get("Differences"));
    if (diff.isArray()) {
      // A number sets the code, and the names after it take consecutive codes: [32 /space 65 /A
      // /B] sets 32, 65 and 66. The code also advances past names outside 0 to 255, so later ones
      // stay aligned.
      double code = 0;
      for (const Value& x : *diff.array()) {
        if (x.isNum()) {
          code = x.num();
        } else if (x.isName()) {
          // An unknown name stores 0 over the WinAnsi character, so the code gives no text rather
          // than a wrong letter.
          if (code >= 0 && code <= 255) d->table[static_cast<size_t>(code)] = glyphToCode(x.name());
          ++code;
        }
      }
    }
  }
  return d;
}

bool isSpaceByte(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A space goes between two strings on one line when the second starts
// further right than this fraction of the font's space after the end of
// the first: producers that place words with moves (TeX, report
// generators) leave a gap of a whole space; kerning and strings cut inside
// a word leave none, or overlap. Chosen by measuring word recall against
// pdftotext on TeX, LibreOffice and Ghostscript output (see README).
constexpr double kWordGapFraction = 0.3;

// A point of text space turned into device space by the text matrix and
// the current transformation.
struct Point {
  double x, y;
};
Point apply(const double m[6], double x, double y) { return {m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]}; }
void multiply(const double a[6], const double b[6], double out[6]) {  // out = a × b
  // The product is built in a temporary because callers pass the same array as input and output,
  // as the cm operator does with g.ctm.
  double r[6] = {a[0] * b[0] + a[1] * b[2],        a[0] * b[1] + a[1] * b[3],        a[2] * b[0] + a[3] * b[2],
                 a[2] * b[1] + a[3] * b[3],        a[4] * b[0] + a[5] * b[2] + b[4], a[4] * b[1] + a[5] * b[3] + b[5]};
  std::copy(r, r + 6, out);
}

constexpr size_t kMaxSavedStates = 256;  // q without Q, at most

// Gathers a page's text into lines. run() interprets a content stream and calls itself for forms;
// show() decides on line breaks and spaces. The members outlive a single run(), so text inside a
// form is compared with the string shown before it.
struct Extractor {
  explicit Extractor(PdfDoc& d) : doc(d) {}
  PdfDoc& doc;
  // Starts with one empty line so that lines.back() is valid before the first string.
  std::vector<std::string> lines{std::string()};
  // Guards the first string, which has no earlier baseline to compare with.
  bool shown = false;
  double lastY = 0;
  // Set by ET and cleared by the next string that adds text.
  bool blockEnded = false;
  // Where the previous string ended, in device space, and the device
  // direction and length of one space of its font (when its font has widths).
  bool endKnown = false;
  Point begin{0, 0}, end{0, 0};
  Point direction{1, 0};
  double space = 0;
  // Object numbers already met by Do; an object in this set is not entered again.
  std::unordered_set<uint32_t> forms;

  // `start` and `spaceLength` (one space of its font) describe the new string when `placed`.
  void show(const std::string& text, double y, bool placed, Point start, double spaceLength) {
    // Returns before changing the line state, so a string that decodes to nothing neither starts a
    // line nor hides an ended block.
    if (text.empty()) return;
    // The tolerance absorbs rounding in positions: 700 and 700.5 share a line, while 700 and 701
    // do not.
    if (shown && std::fabs(y - lastY) > 0.6) {
      lines.emplace_back();
    } else if (shown && !lines.back().empty() && !isSpaceByte(lines.back().back()) && !isSpaceByte(text.front())) {
      bool gap = false;
      if (placed && endKnown) {
        // Distances are projected on the previous string's direction, so rotated text works like
        // horizontal text. With spaces of 2.5 units the limit is 0.3 * 2.5 = 0.75: a move of 1
        // adds a space, one of 0.5 does not. The smaller of the two spaces counts when font sizes
        // differ.
        double along = (start.x - end.x) * direction.x + (start.y - end.y) * direction.y;
        double back = (start.x - begin.x) * direction.x + (start.y - begin.y) * direction.y;
        // Further right than a fraction of a space: a word gap; back before
        // the previous string's start: another column of the same line.
        gap = along > kWordGapFraction * std::min(space, spaceLength) || back < 0;
      } else {
        gap = blockEnded;  // no widths to tell: one block per word, as many producers write
      }
      if (gap) lines.back() += ' ';
    }
    lines.back() += text;
    shown = true;
    lastY = y;
    blockEnded = false;
  }

  // Interprets one content stream. Fonts, saved states and text matrices are local to the call; a
  // form gets its surroundings through `initialCtm` and `resources`.
  void run(std::span<const uint8_t> content, const Value& resources, int depth, const double* initialCtm) {
    Value res = doc.resolve(resources);
    Value fonts = res.isDict() ? doc.resolve(res.dict()->get("Font")) : Value();
    Value xobjects = res.isDict() ? doc.resolve(res.dict()->get("XObject")) : Value();
    // Kept per call because a font name has meaning only within its own resource dictionary.
    std::unordered_map<std::string, std::unique_ptr<Decoder>> decoders;
    auto decoderFor = [&](const std::string& n) -> const Decoder* {
      auto it = decoders.find(n);
      if (it != decoders.end()) return it->second.get();
      std::unique_ptr<Decoder> d;
      if (fonts.isDict()) {
        try {
          d = buildDecoder(doc, fonts.dict()->get(n));
        } catch (const PdfError&) {
        }
      }
      // Failures are stored too, as null, so a broken font is not parsed again at each Tf. The
      // Decoder stays at its address while the map grows, which keeps the raw pointers in State
      // valid.
      return (decoders[n] = std::move(d)).get();
    };
    // The graphics state that places text, saved by q and restored by Q.
    struct State {
      double ctm[6];
      const Decoder* font;
      double size, tc, tw, th;
    };
    State g{{1, 0, 0, 1, 0, 0}, nullptr, 0, 0, 0, 1};
    std::copy(initialCtm, initialCtm + 6, g.ctm);
    std::vector<State> saved;
    // `tm` moves along with the shown strings, while `lm` stays at the start of the line; Td and
    // T* step from `lm`.
    double tm[6] = {1, 0, 0, 1, 0, 0}, lm[6] = {1, 0, 0, 1, 0, 0};
    double leading = 0;
    auto num = [](const Value& v) { return v.isNum() ? v.num() : 0.0; };
    auto td = [&](double tx, double ty) {
      // Shifts the origin through the line matrix's own scale and rotation, then returns the text
      // position to the new line start.
      lm[4] = tx * lm[0] + ty * lm[2] + lm[4];
      lm[5] = tx * lm[1] + ty * lm[3] + lm[5];
      std::copy(lm, lm + 6, tm);
    };
    // Moves the text position by tx in text space (after a string, or a TJ number).
    auto advance = [&](double tx) {
      tm[4] += tx * tm[0];
      tm[5] += tx * tm[1];
    };
    // Shows decoded text whose raw bytes are `raw` (advance measured when the font has widths).
    auto showText = [&](const std::string& text, double tx, bool measured) {
      double trm[6];
      multiply(tm, g.ctm, trm);
      Point start = apply(trm, 0, 0);
      Point unit = apply(trm, 1, 0);
      Point dir{unit.x - start.x, unit.y - start.y};
      // Device length of one unit along the baseline. A collapsed matrix gives 0, and `placed`
      // then prevents the division below.
      double scale = std::hypot(dir.x, dir.y);
      bool placed = measured && scale > 0;
      if (placed) dir = {dir.x / scale, dir.y / scale};
      // A space of 250 at size 10, under a matrix that doubles lengths, is 0.25 * 10 * 2 = 5
      // device units.
      double spaceLength = g.font ? g.font->spaceWidth / 1000 * g.size * g.th * scale : 0;
      // Must come before the updates below, because show() compares this string's start with the
      // stored end of the previous one.
      show(text, tm[5], placed, start, spaceLength);
      if (placed) {
        advance(tx);
        // The text matrix has just moved, so the combined matrix is rebuilt to find where the
        // string ends.
        multiply(tm, g.ctm, trm);
        begin = start;
        end = apply(trm, 0, 0);
        direction = dir;
        space = spaceLength;
      }
      // An unmeasured string leaves no usable end point, so the next one falls back to the block
      // rule.
      endKnown = placed;
    };
    auto showStr = [&](const Value& v) {
      if (!g.font || !v.isStr()) return;
      const std::string& raw = v.str().bytes;
      showText(g.font->decode(raw), g.font->advance(raw, g.size, g.tc, g.tw, g.th), g.font->metrics);
    };
    for (const ContentOp& op : tokenizeContent(content)) {
      const auto& o = op.operands;
      const std::string& k = op.op;
      if (k == "BT") {
        double id[6] = {1, 0, 0, 1, 0, 0};
        std::copy(id, id + 6, tm);
        std::copy(id, id + 6, lm);
      } else if (k == "ET") {
        blockEnded = true;
      } else if (k == "q") {
        // Past the limit the state is not pushed, which bounds memory on streams that repeat q.
        if (saved.size() < kMaxSavedStates) saved.push_back(g);
      } else if (k == "Q") {
        if (!saved.empty()) {
          g = saved.back();
          saved.pop_back();
        }
      } else if (k == "cm" && o.size() >= 6) {
        double m[6];
        // Reads the last six operands, so stray values before them do no harm.
        for (int i = 0; i < 6; ++i) m[i] = num(o[o.size() - 6 + i]);
        // The new matrix goes on the left: it applies to coordinates before the transformation
        // already in force.
        multiply(m, g.ctm, g.ctm);
      } else if (k == "Tf") {
        // A null font makes the show operators skip text until a later Tf selects a usable one.
        g.font = !o.empty() && o[0].isName() ? decoderFor(o[0].name()) : nullptr;
        if (o.size() >= 2) g.size = num(o[1]);
      } else if (k == "Tc") {
        if (!o.empty()) g.tc = num(o.back());
      } else if (k == "Tw") {
        if (!o.empty()) g.tw = num(o.back());
      } else if (k == "Tz") {
        // Tz is a percentage: 80 is stored as 0.8.
        if (!o.empty()) g.th = num(o.back()) / 100;
      } else if (k == "TL") {
        if (!o.empty()) leading = num(o.back());
      } else if (k == "Td" && o.size() >= 2) {
        td(num(o[o.size() - 2]), num(o.back()));
      } else if (k == "TD" && o.size() >= 2) {
        // "0 -14 TD" sets the leading to 14, so a following T* moves down by the same 14.
        leading = -num(o.back());
        td(num(o[o.size() - 2]), num(o.back()));
      } else if (k == "Tm" && o.size() >= 6) {
        for (int i = 0; i < 6; ++i) tm[i] = lm[i] = num(o[o.size() - 6 + i]);
      } else if (k == "T*") {
        td(0, -leading);
      } else if (k == "'" || k == "\"") {
        // The double-quote operator carries word spacing, character spacing and the string, in
        // that order; both quote operators then move to the next line before showing.
        if (k == "\"" && o.size() >= 3) {
          g.tw = num(o[o.size() - 3]);
          g.tc = num(o[o.size() - 2]);
        }
        td(0, -leading);
        if (!o.empty()) showStr(o.back());
      } else if (k == "Tj") {
        if (!o.empty()) showStr(o.back());
      } else if (k == "TJ") {
        if (!o.empty() && o.back().isArray() && g.font) {
          // The array is joined and shown as one string, so the kerning inside it does not go
          // through the gap test in show().
          std::string text;
          double tx = 0;
          for (const Value& x : *o.back().array()) {
            if (x.isStr()) {
              text += g.font->decode(x.str().bytes);
              tx += g.font->advance(x.str().bytes, g.size, g.tc, g.tw, g.th);
            } else if (x.isNum()) {
              // Numbers are thousandths of the font size and move left when positive. In [(Hello)
              // -250 (world)] the -250 is below -180, so the text becomes "Hello world", and at
              // size 10 the position moves 2.5 to the right.
              if (x.num() < -180) text += ' ';
              tx -= x.num() / 1000 * g.size * g.th;
            }
          }
          showText(text, tx, g.font->metrics);
        }
      } else if (k == "Do" && !o.empty() && o.back().isName() && xobjects.isDict() && depth < kMaxFormDepth) {
        Value ref = xobjects.dict()->get(o.back().name());
        // insert() reports an object number already present, which stops forms that draw
        // themselves, directly or through each other. The depth limit also covers nested forms.
        if (ref.isRef() && !forms.insert(ref.ref().num).second) continue;
        Value x = doc.resolve(ref);
        if (!x.isStream() || !x.stream()->dict->get("Subtype").isName("Form")) continue;
        Bytes data;
        try {
          data = doc.streamBytes(*x.stream());
        } catch (const PdfError&) {
          // An unreadable form is left out, and the rest of the page is still extracted.
          continue;
        }
        double formCtm[6] = {1, 0, 0, 1, 0, 0};
        Value matrix = doc.resolve(x.stream()->dict->get("Matrix"));
        if (matrix.isArray() && matrix.array()->size() == 6)
          for (int i = 0; i < 6; ++i) formCtm[i] = num(doc.resolve(matrix.array()->at(static_cast<size_t>(i))));
        // Form coordinates pass through the form's Matrix and then the transformation in force at
        // Do, so positions inside and outside the form can be compared.
        multiply(formCtm, g.ctm, formCtm);
        Value inner = x.stream()->dict->get("Resources");
        // A form without Resources uses those of the stream that draws it. Running it at once
        // keeps its text in drawing order among the surrounding strings.
        run(data, inner.isNull() ? resources : inner, depth + 1, formCtm);
      }
    }
  }
};

}  // namespace

// Runs the page content from an identity matrix and joins the gathered lines. Trailing white space
// and blank lines are removed, so a page without readable text gives an empty string.
std::string extractPageText(PdfDoc& doc, const PageRec& page) {
  Extractor ex{doc};
  Bytes content = doc.pageContent(page);
  const double identity[6] = {1, 0, 0, 1, 0, 0};
  ex.run(content, doc.pageAttr(page, "Resources"), 0, identity);
  std::string out;
  for (std::string& line : ex.lines) {
    while (!line.empty() && isSpaceByte(line.back())) line.pop_back();
    bool blank = true;
    for (char c : line) blank = blank && isSpaceByte(c);
    if (blank) continue;
    // The break goes before each line but the first, so the result does not end with a newline.
    if (!out.empty()) out += '\n';
    out += line;
  }
  return out;
}

}  // namespace orvane::pdf
