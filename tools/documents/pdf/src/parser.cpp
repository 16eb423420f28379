// The lexer and the value parser. No parse failure throws: an unreadable
// token becomes null.
#include <cmath>

#include "orvane/common/text_codec.h"
#include "orvane/pdf/doc.h"

namespace orvane::pdf {


static int hexVal(uint8_t c) { return hexDigitValue(static_cast<char>(c)); }

// `data` must be initialised while `buffer` still holds the bytes, so it has to be declared ahead
// of `buffer_`. Streams parsed this way share the buffer instead of copying their bytes.
Parser::Parser(std::shared_ptr<const Bytes> buffer, size_t at, PdfDoc* doc)
    : pos(at), data(*buffer), buffer_(std::move(buffer)), doc_(doc) {}
// Only views the bytes, which must outlive the parser. With no shared buffer, parseDict copies the
// bytes of each stream.
Parser::Parser(std::span<const uint8_t> bytes, size_t at) : pos(at), data(bytes) {}

void Parser::skipSpace() {
  while (pos < data.size()) {
    uint8_t c = data[pos];
    if (isWhite(c)) {
      ++pos;
    } else if (c == '%') {
      while (pos < data.size() && data[pos] != '\r' && data[pos] != '\n') ++pos;
    } else {
      break;
    }
  }
}

// Returns an empty view at a delimiter or at the end, without moving. Leading whitespace is the
// caller's to skip, and the view points into `data`.
std::string_view Parser::token() {
  size_t start = pos;
  while (pos < data.size() && isRegular(data[pos])) ++pos;
  return {reinterpret_cast<const char*>(data.data()) + start, pos - start};
}

// Consumes the word only on a match; otherwise `pos` stays just after the whitespace. The whole
// token is compared, so "objx" does not match "obj".
bool Parser::atKeyword(std::string_view word) {
  skipSpace();
  size_t save = pos;
  if (token() == word) return true;
  pos = save;
  return false;
}

static bool allDigits(std::string_view t, bool allowSign) {
  size_t i = 0;
  if (allowSign && !t.empty() && (t[0] == '+' || t[0] == '-')) i = 1;
  if (i >= t.size()) return false;
  for (; i < t.size(); ++i)
    if (t[i] < '0' || t[i] > '9') return false;
  return true;
}

// Optional sign, digits with at most one point, at least one digit; else NaN.
static double toNumber(std::string_view t) {
  size_t i = 0;
  bool neg = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) neg = t[i++] == '-';
  double mantissa = 0;
  int decimals = 0;
  bool point = false, digit = false;
  for (; i < t.size(); ++i) {
    char c = t[i];
    if (c >= '0' && c <= '9') {
      digit = true;
      mantissa = mantissa * 10 + (c - '0');
      if (point) ++decimals;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return std::nan("");
    }
  }
  // Digits are gathered as one whole number and scaled once: "12.50" becomes 1250 / 100. The
  // decimals need no separate rounding at each digit.
  double v = decimals ? mantissa / std::pow(10.0, decimals) : mantissa;
  if (!digit) return std::nan("");
  return neg ? -v : v;
}

// Reads one token, with a look ahead for references, since "12 0 R" begins like a plain number. An
// unknown word is consumed and gives null.
Value Parser::parseNumberOrKeyword() {
  std::string_view t = token();
  if (t.empty()) {
    ++pos;
    return {};
  }
  if (t == "true") return Value(true);
  if (t == "false") return Value(false);
  if (t == "null") return {};
  if (allDigits(t, true)) {
    double n = toNumber(t);
    // Ten digits are enough for the largest 32-bit number, 4294967295; the values are then
    // compared with that limit before the casts, which would be undefined beyond it.
    if (allDigits(t, false) && t.size() <= 10) {
      size_t save = pos;
      skipSpace();
      std::string_view g = token();
      if (allDigits(g, false) && g.size() <= 10) {
        skipSpace();
        if (token() == "R" && n <= 4294967295.0) {
          double gen = toNumber(g);
          if (gen <= 4294967295.0) return Value(Ref{static_cast<uint32_t>(n), static_cast<uint32_t>(gen)});
        }
      }
      // Not a reference after all: in "12 0 7" the result is 12, and reading resumes right after
      // it, so that 0 and 7 become values of their own.
      pos = save;
    }
    return Value(n);
  }
  double d = toNumber(t);
  if (d != d) return {};
  return Value(d);
}

// Beyond kMaxNesting it returns null without consuming the value, so a caller that loops must move
// `pos` itself when nothing was read.
Value Parser::parse(int depth) {
  skipSpace();
  if (pos >= data.size() || depth > kMaxNesting) return {};
  uint8_t c = data[pos];
  if (c == '/') {
    ++pos;
    size_t end = pos;
    bool escaped = false;
    for (; end < data.size() && isRegular(data[end]); ++end) escaped = escaped || data[end] == '#';
    if (!escaped) {  // the usual case: the name as it stands
      std::string s(reinterpret_cast<const char*>(data.data()) + pos, end - pos);
      pos = end;
      return Value(Name{std::move(s)});
    }
    std::string s;
    while (pos < data.size() && isRegular(data[pos])) {
      // "A#20B" is read as "A B". A `#` without two hex digits after it stays in the name as it
      // is.
      if (data[pos] == '#' && pos + 2 < data.size() + 0 && hexVal(data[pos + 1]) >= 0 && hexVal(data[pos + 2]) >= 0) {
        s += static_cast<char>(hexVal(data[pos + 1]) * 16 + hexVal(data[pos + 2]));
        pos += 3;
      } else {
        s += static_cast<char>(data[pos++]);
      }
    }
    return Value(Name{std::move(s)});
  }
  if (c == '(') {
    ++pos;
    PStr s;
    int nest = 1;
    while (pos < data.size()) {
      uint8_t ch = data[pos++];
      if (ch == '\\') {
        if (pos >= data.size()) break;
        uint8_t e = data[pos++];
        switch (e) {
          case 'n': s.bytes += '\n'; break;
          case 'r': s.bytes += '\r'; break;
          case 't': s.bytes += '\t'; break;
          case 'b': s.bytes += '\b'; break;
          case 'f': s.bytes += '\f'; break;
          case '\n': break;
          case '\r':
            // A backslash before a line end joins the lines, and CR LF counts as one line end.
            if (pos < data.size() && data[pos] == '\n') ++pos;
            break;
          default:
            if (e >= '0' && e <= '7') {
              int v = e - '0';
              // Up to three octal digits, fewer when another character follows: "\53" is 43, '+'.
              // Values above 255 keep their low byte.
              for (int k = 0; k < 2 && pos < data.size() && data[pos] >= '0' && data[pos] <= '7'; ++k)
                v = v * 8 + (data[pos++] - '0');
              s.bytes += static_cast<char>(v & 0xFF);
            } else {
              s.bytes += static_cast<char>(e);
            }
        }
      } else if (ch == '(') {
        ++nest;
        s.bytes += '(';
      } else if (ch == ')') {
        // Balanced parentheses belong to the string, so only the one that brings `nest` to zero
        // closes it.
        if (--nest == 0) break;
        s.bytes += ')';
      } else {
        s.bytes += static_cast<char>(ch);
      }
    }
    return Value(std::move(s));
  }
  if (c == '<') {
    if (pos + 1 < data.size() && data[pos + 1] == '<') {
      pos += 2;
      return parseDict(depth);
    }
    ++pos;
    PStr s;
    int hi = -1;
    while (pos < data.size() && data[pos] != '>') {
      int h = hexVal(data[pos++]);
      if (h < 0) continue;
      if (hi < 0) {
        hi = h;
      } else {
        s.bytes += static_cast<char>(hi * 16 + h);
        hi = -1;
      }
    }
    // A missing last digit counts as 0: <901FA> gives the bytes 90, 1F and A0.
    if (hi >= 0) s.bytes += static_cast<char>(hi * 16);
    if (pos < data.size()) ++pos;
    return Value(std::move(s));
  }
  if (c == '[') {
    ++pos;
    auto arr = newArray();
    while (true) {
      skipSpace();
      if (pos >= data.size()) break;
      if (data[pos] == ']') {
        ++pos;
        break;
      }
      size_t before = pos;
      Value v = parse(depth + 1);
      // Happens when the nesting limit stops parse; stepping over one byte keeps the loop moving
      // towards the end.
      if (pos == before) {
        ++pos;
        continue;
      }
      arr->push_back(std::move(v));
    }
    return Value(arr);
  }
  // A stray closing delimiter is consumed, so the caller gets past it.
  if (c == ']' || c == '>' || c == ')' || c == '{' || c == '}') {
    ++pos;
    return {};
  }
  return parseNumberOrKeyword();
}

static size_t findFrom(std::span<const uint8_t> data, size_t from, std::string_view what) {
  std::string_view all(reinterpret_cast<const char*>(data.data()), data.size());
  size_t at = from > all.size() ? std::string_view::npos : all.find(what, from);
  return at;
}

// Called with `pos` just after "<<". Entries whose key is not a name are read and dropped. If the
// word "stream" follows the dictionary, the result is a stream that owns it; otherwise `pos` goes
// back to just after ">>".
Value Parser::parseDict(int depth) {
  auto d = newDict();
  while (true) {
    skipSpace();
    if (pos >= data.size()) break;
    if (data[pos] == '>' && pos + 1 < data.size() && data[pos + 1] == '>') {
      pos += 2;
      break;
    }
    size_t before = pos;
    Value key = parse(depth + 1);
    if (pos == before) {
      ++pos;
      continue;
    }
    skipSpace();
    if (pos < data.size() && data[pos] == '>' && pos + 1 < data.size() && data[pos + 1] == '>') {
      // a key without value
      if (key.isName()) d->set(key.name(), Value());
      continue;
    }
    Value val = parse(depth + 1);
    if (key.isName()) d->set(key.name(), std::move(val));
  }
  size_t save = pos;
  skipSpace();
  if (token() != "stream") {
    pos = save;
    return Value(d);
  }
  size_t start = pos;
  if (start < data.size() && data[start] == '\r') ++start;
  if (start < data.size() && data[start] == '\n') ++start;
  size_t end = std::string_view::npos;
  Value len = d->get("Length");
  if (len.isRef() && doc_) len = doc_->resolve(len);
  // Length is believed only if "endstream" follows the bytes it covers; a second parser checks
  // that without disturbing `pos`. Otherwise the data runs to the first "endstream" found, or to
  // the end of the input.
  if (len.isNum() && len.num() >= 0 && len.num() <= static_cast<double>(data.size() - start)) {
    size_t e = start + static_cast<size_t>(len.num());
    Parser after(data, e);
    after.skipSpace();
    if (after.token() == "endstream") end = e;
  }
  if (end == std::string_view::npos) {
    size_t at = findFrom(data, start, "endstream");
    if (at == std::string_view::npos) {
      end = data.size();
    } else {
      end = at;
      // The line end before the keyword is not part of the data, so one LF, one CR or one CR LF
      // pair is removed.
      if (end > start && data[end - 1] == '\n') --end;
      if (end > start && data[end - 1] == '\r') --end;
    }
  }
  size_t resume = findFrom(data, end, "endstream");
  // Nine is the length of "endstream", so parsing goes on right after the keyword.
  pos = resume == std::string_view::npos ? data.size() : resume + 9;
  auto s = std::make_shared<PStream>();
  s->dict = d;
  if (buffer_) {
    s->buffer = buffer_;
    s->offset = start;
    s->length = end - start;
  } else {
    s->buffer = std::make_shared<const Bytes>(data.begin() + start, data.begin() + end);
    s->length = end - start;
  }
  return Value(s);
}

}  // namespace orvane::pdf
