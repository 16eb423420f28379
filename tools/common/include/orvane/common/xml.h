// A streaming XML tokenizer, enough for Office XML without building a tree:
// one forward pass, memory proportional to the current token.
//
// What it decides, unlike a validating parser: entities other than the five
// predefined ones and character references are left as written; comments,
// processing instructions and declarations are skipped; CDATA becomes text
// as it is; namespace prefixes stay in names; malformed input ends the pass
// or becomes text, it never fails.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvane {

enum class XmlKind { open, self, close, text };

struct XmlAttr {
  std::string_view name;
  std::string_view raw;  // the value as written, between its quotes
};

struct XmlToken {
  XmlKind kind = XmlKind::text;
  std::string_view name;     // tag name with its prefix (open, self, close)
  std::string_view raw;      // text as written (text tokens)
  bool cdata = false;        // text from a CDATA section: never unescaped
  std::vector<XmlAttr> attrs;

  // The text, unescaped unless it came from CDATA.
  std::string text() const;
  // The unescaped value of attribute `attrName`, or `fallback`.
  std::string attr(std::string_view attrName, std::string_view fallback = {}) const;
};

class XmlTokenizer {
 public:
  explicit XmlTokenizer(std::string_view xml) : xml_(xml) {}
  // The next token into `token` (its buffers are reused); false at the end.
  bool next(XmlToken& token);
  size_t position() const { return pos_; }

 private:
  std::string_view xml_;
  size_t pos_ = 0;
};

// Character references (decimal, hexadecimal) and &lt; &gt; &quot; &apos;
// &amp;, in one left-to-right pass: "&#38;lt;" gives the text "&lt;".
std::string xmlUnescape(std::string_view text);
void xmlUnescapeAppend(std::string_view text, std::string& out);

// &, <, >, " and ' as entities; the control characters XML 1.0 forbids
// (U+0000-U+0008, U+000B, U+000C, U+000E-U+001F) removed.
std::string xmlEsc(std::string_view text);

// The attributes of a tag's inside ("a=\"1\" b='x'"), values unescaped.
std::vector<std::pair<std::string, std::string>> attrsOf(std::string_view raw);
void parseAttrs(std::string_view raw, std::vector<XmlAttr>& out);

// The name without its namespace prefix ("w:t" → "t").
std::string_view localName(std::string_view name);

// All text tokens of the document joined.
std::string textOf(std::string_view xml);

inline constexpr std::string_view kXmlDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";

}  // namespace orvane
