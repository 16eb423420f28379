/*
 * Splits XML into a flat stream of tokens, reads attributes, and escapes or unescapes character
 * data. XmlTokenizer::next moves pos_ through the input and refills the caller's token, leaving
 * entities undecoded until text, attr or textOf asks for the value. It does not validate:
 * comments, declarations and processing instructions are skipped, and opening and closing tags are
 * not matched against each other.
 */
#include "orvane/common/xml.h"

#include <cstring>

#include "orvane/common/text_codec.h"

namespace orvane {
namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Bytes from 0x80 up count as name characters, so non-ASCII UTF-8 names stay whole without being
// decoded.
bool isNameChar(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == ':' ||
         u == '.' || u == '-' || u >= 0x80;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
  return s;
}


// The entity starting at text[i] == '&': appends its value and returns its
// length, or 0 when it is none we replace (the '&' is then kept).
size_t entity(std::string_view text, size_t i, std::string& out) {
  std::string_view rest = text.substr(i + 1);
  struct Named {
    std::string_view name;
    char value;
  };
  static constexpr Named kNamed[] = {{"lt;", '<'}, {"gt;", '>'}, {"quot;", '"'}, {"apos;", '\''}, {"amp;", '&'}};
  for (const Named& n : kNamed) {
    // The names include their ';', so "&lt" without one is no entity.
    if (rest.substr(0, n.name.size()) == n.name) {
      out.push_back(n.value);
      return n.name.size() + 1;
    }
  }
  if (rest.empty() || rest[0] != '#') return 0;
  bool hex = rest.size() > 1 && (rest[1] == 'x' || rest[1] == 'X');
  size_t k = hex ? 2 : 1;
  uint32_t code = 0;
  size_t digits = 0;
  for (; k < rest.size(); ++k, ++digits) {
    char c = rest[k];
    uint32_t d;
    if (c >= '0' && c <= '9') d = static_cast<uint32_t>(c - '0');
    else if (hex && c >= 'a' && c <= 'f') d = static_cast<uint32_t>(c - 'a' + 10);
    else if (hex && c >= 'A' && c <= 'F') d = static_cast<uint32_t>(c - 'A' + 10);
    else break;
    // The saturated value times 16 still fits in 32 bits, so however many digits follow, the
    // number cannot wrap round into the valid range.
    code = code * (hex ? 16 : 10) + d;
    if (code > 0x10FFFF) code = 0x110000;  // saturate: stays invalid
  }
  if (digits == 0 || k >= rest.size() || rest[k] != ';') return 0;
  // NUL, surrogates and values past U+10FFFF are refused, so appendUtf8 gets only code points it
  // can encode.
  if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  appendUtf8(out, code);
  // k is the index of ';' in rest, which begins after the '&', hence + 2: "&#65;" has k = 3 and
  // length 5.
  return k + 2;
}

}  // namespace

// Makes a single pass and never rescans its output, so "&amp;lt;" becomes "&lt;" and not "<".
void xmlUnescapeAppend(std::string_view text, std::string& out) {
  size_t i = 0;
  while (i < text.size()) {
    const void* amp = std::memchr(text.data() + i, '&', text.size() - i);
    size_t next = amp == nullptr ? text.size() : static_cast<size_t>(static_cast<const char*>(amp) - text.data());
    out.append(text.data() + i, next - i);
    if (next == text.size()) break;
    size_t used = entity(text, next, out);
    if (used == 0) {
      out.push_back('&');
      used = 1;
    }
    i = next + used;
  }
}

std::string xmlUnescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  xmlUnescapeAppend(text, out);
  return out;
}

// Both quote characters are escaped, so the result fits in element text and in an attribute value
// delimited by either quote.
std::string xmlEsc(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: {
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 && u != '\t' && u != '\n' && u != '\r') break;  // illegal in XML 1.0
        out.push_back(c);
      }
    }
  }
  return out;
}

// Adds to out without clearing it; a caller that reuses a vector must empty it first, as next
// does.
void parseAttrs(std::string_view raw, std::vector<XmlAttr>& out) {
  size_t i = 0;
  const size_t n = raw.size();
  while (i < n) {
    if (!isNameChar(raw[i])) {
      ++i;
      continue;
    }
    size_t nameStart = i;
    while (i < n && isNameChar(raw[i])) ++i;
    size_t nameEnd = i;
    // Every suffix of this name is followed by the same text: when the name
    // is not followed by = and a quoted value, none of them is either.
    while (i < n && isSpace(raw[i])) ++i;
    // i already stands on the next unread character, so in `checked selected="1"` the bare name is
    // dropped and selected is still read.
    if (i >= n || raw[i] != '=') continue;
    ++i;
    while (i < n && isSpace(raw[i])) ++i;
    if (i >= n || (raw[i] != '"' && raw[i] != '\'')) continue;
    char quote = raw[i++];
    size_t close = raw.find(quote, i);
    // A value without its closing quote ends the scan; the attributes found before it remain.
    if (close == std::string_view::npos) break;
    // Name and value are views into raw, so that text must outlive them; the value still holds its
    // entities.
    out.push_back({raw.substr(nameStart, nameEnd - nameStart), raw.substr(i, close - i)});
    i = close + 1;
  }
}

std::vector<std::pair<std::string, std::string>> attrsOf(std::string_view raw) {
  std::vector<XmlAttr> found;
  parseAttrs(raw, found);
  std::vector<std::pair<std::string, std::string>> out;
  out.reserve(found.size());
  for (const XmlAttr& a : found) out.emplace_back(std::string(a.name), xmlUnescape(a.raw));
  return out;
}

// Cuts at the first colon: "xs:element" gives "element", and a name without a colon is returned
// whole.
std::string_view localName(std::string_view name) {
  size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// Entities have no meaning inside CDATA, so its text is returned as written.
std::string XmlToken::text() const { return cdata ? std::string(raw) : xmlUnescape(raw); }

// Compares the full name, prefix included; an attribute that is present but empty gives "" and not
// the fallback.
std::string XmlToken::attr(std::string_view attrName, std::string_view fallback) const {
  // The last occurrence wins, as in an object built from the attributes.
  for (size_t i = attrs.size(); i-- > 0;) {
    if (attrs[i].name == attrName) return xmlUnescape(attrs[i].raw);
  }
  return std::string(fallback);
}

// Returns true with one token filled, or false at the end of the input. Skipped constructs loop
// round instead of returning, so the text on either side of a comment arrives as two tokens.
bool XmlTokenizer::next(XmlToken& token) {
  const std::string_view xml = xml_;
  const size_t n = xml.size();
  while (pos_ < n) {
    if (xml[pos_] != '<') {
      const void* lt = std::memchr(xml.data() + pos_, '<', n - pos_);
      size_t end = lt == nullptr ? n : static_cast<size_t>(static_cast<const char*>(lt) - xml.data());
      token.kind = XmlKind::text;
      token.name = {};
      token.raw = xml.substr(pos_, end - pos_);
      token.cdata = false;
      token.attrs.clear();
      pos_ = end;
      return true;
    }
    std::string_view rest = xml.substr(pos_);
    // Comments and CDATA must be tested before the general "<!" case below, which stops at the
    // first '>' and would end inside them.
    if (rest.starts_with("<!--")) {
      size_t end = xml.find("-->", pos_ + 4);
      pos_ = end == std::string_view::npos ? n : end + 3;
      continue;
    }
    if (rest.starts_with("<![CDATA[")) {
      size_t start = pos_ + 9;
      size_t end = xml.find("]]>", start);
      token.kind = XmlKind::text;
      token.name = {};
      // A CDATA section that is never closed runs to the end of the input.
      token.raw = xml.substr(start, (end == std::string_view::npos ? n : end) - start);
      token.cdata = true;
      token.attrs.clear();
      pos_ = end == std::string_view::npos ? n : end + 3;
      return true;
    }
    if (rest.size() > 1 && (rest[1] == '?' || rest[1] == '!')) {
      size_t end = xml.find('>', pos_ + 2);
      pos_ = end == std::string_view::npos ? n : end + 1;
      continue;
    }
    // The tag ends at the first '>' outside a quoted attribute value.
    size_t i = pos_ + 1;
    char quote = 0;
    size_t end = std::string_view::npos;
    // Tracking the open quote keeps `<a t="x>y">` in one piece: the '>' inside the value is passed
    // over.
    for (; i < n; ++i) {
      char c = xml[i];
      if (quote != 0) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '>') {
        end = i;
        break;
      }
    }
    if (end == std::string_view::npos) {
      pos_ = n;  // an unterminated tag ends the pass
      return false;
    }
    std::string_view inner = xml.substr(pos_ + 1, end - pos_ - 1);
    // Moved before the tag is classified, so each return below leaves pos_ just after it.
    pos_ = end + 1;
    token.raw = {};
    token.cdata = false;
    token.attrs.clear();
    if (!inner.empty() && inner[0] == '/') {
      token.kind = XmlKind::close;
      token.name = trim(inner.substr(1));
      return true;
    }
    std::string_view body = inner;
    while (!body.empty() && isSpace(body.back())) body.remove_suffix(1);
    // Trailing spaces are already gone, so "<br / >" also counts as self-closing. Removing the
    // slash here keeps it out of the name: "<br/>" is named "br".
    bool self = !body.empty() && body.back() == '/';
    if (self) body.remove_suffix(1);
    size_t nameEnd = 0;
    while (nameEnd < body.size() && !isSpace(body[nameEnd])) ++nameEnd;
    token.kind = self ? XmlKind::self : XmlKind::open;
    token.name = body.substr(0, nameEnd);
    parseAttrs(body.substr(nameEnd), token.attrs);
    return true;
  }
  return false;
}

// Joins the text tokens with nothing between them: "<a>x</a><b>y</b>" gives "xy".
std::string textOf(std::string_view xml) {
  std::string out;
  XmlTokenizer tokens(xml);
  XmlToken token;
  while (tokens.next(token)) {
    if (token.kind != XmlKind::text) continue;
    if (token.cdata) out.append(token.raw);
    else xmlUnescapeAppend(token.raw, out);
  }
  return out;
}

}  // namespace orvane
