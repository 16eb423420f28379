// The XML tokenizer on arbitrary text: every token lies inside the input,
// the pass moves forward, and escaping reads back.
#include <cstdlib>
#include <string>

#include "orvane/common/xml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view xml(reinterpret_cast<const char*>(data), size);
  orvane::XmlTokenizer tokens(xml);
  orvane::XmlToken token;
  size_t last = 0, count = 0;
  while (tokens.next(token)) {
    // The first token is exempt, as last is still 0 then. Later tokens must each advance, or the
    // loop might not end.
    if (tokens.position() <= last && count > 0) std::abort();
    last = tokens.position();
    if (++count > size + 1) std::abort();
    for (const auto& a : token.attrs) {
      // Names and raw values must be views into the input, not copies.
      if (a.name.data() < xml.data() || a.raw.data() + a.raw.size() > xml.data() + size) std::abort();
      (void)orvane::xmlUnescape(a.raw);
    }
    (void)token.text();
  }
  (void)orvane::textOf(xml);
  (void)orvane::attrsOf(xml);
  std::string escaped = orvane::xmlEsc(xml);
  if (escaped.find('<') != std::string::npos) std::abort();
  std::string kept;
  for (char c : xml) {
    unsigned char u = static_cast<unsigned char>(c);
    // Escaping drops control characters other than tab, LF and CR. The unsigned cast keeps bytes
    // from 0x80 up, which could be negative as char.
    if (u >= 0x20 || c == '\t' || c == '\n' || c == '\r') kept.push_back(c);
  }
  if (orvane::xmlUnescape(escaped) != kept) std::abort();
  return 0;
}
