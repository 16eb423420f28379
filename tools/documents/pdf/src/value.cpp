/*
 * Converts between UTF-8, code points and PDF text strings, looks up and edits dictionaries, and
 * writes values as PDF syntax. The writers in the detail namespace call one another on one shared
 * TextBuffer: writeValue picks the form, and goes through writeDict or itself for nested values.
 * The overloads taking a std::string wrap these, each with a buffer that empties into the string
 * when the call returns. Numbers with decimals go through formatFixed, which rounds as printf does
 * but avoids calling it for ordinary magnitudes.
 */
#include "orvane/pdf/value.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "orvane/pdf/bounds.h"
#include "text_buffer.h"

namespace orvane::pdf {

// Writes one to four bytes at `at` and returns the end, so the caller must have four bytes free;
// there is no terminator. U+20AC, for example, takes the three-byte branch and gives E2 82 AC.
char* formatUtf8(char* at, uint32_t cp) {
  // Surrogates and values past the last code point have no UTF-8 form, so they become the
  // replacement character. PStr::toText relies on this for unpaired surrogates.
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    *at++ = static_cast<char>(cp);
  } else if (cp < 0x800) {
    *at++ = static_cast<char>(0xC0 | (cp >> 6));
    *at++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    *at++ = static_cast<char>(0xE0 | (cp >> 12));
    *at++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *at++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    *at++ = static_cast<char>(0xF0 | (cp >> 18));
    *at++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    *at++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *at++ = static_cast<char>(0x80 | (cp & 0x3F));
  }
  return at;
}

void appendUtf8(std::string& out, uint32_t cp) {
  char buf[4];
  out.append(buf, formatUtf8(buf, cp));
}

// Decodes the character at i and moves i past it. The caller must make sure that i < s.size().
// Malformed input gives U+FFFD and moves i by one byte only, so the bytes after a bad lead are
// read again: E2 41 gives U+FFFD, then "A".
char32_t nextCodePoint(std::string_view s, size_t& i) {
  uint8_t c = static_cast<uint8_t>(s[i]);
  // n is the number of continuation bytes the lead byte announces, or -1 when it cannot start a
  // character.
  int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
  // The last continuation byte is at i + n, so that index must lie inside the text.
  if (n < 0 || (n > 0 && i + n >= s.size())) {
    ++i;
    return U'\uFFFD';
  }
  uint32_t cp = n == 0 ? c : n == 1 ? (c & 0x1F) : n == 2 ? (c & 0x0F) : (c & 0x07);
  for (int k = 1; k <= n; ++k) {
    if ((static_cast<uint8_t>(s[i + k]) & 0xC0) != 0x80) {
      ++i;
      return U'\uFFFD';
    }
    cp = (cp << 6) | (static_cast<uint8_t>(s[i + k]) & 0x3F);
  }
  i += n + 1;
  return static_cast<char32_t>(cp);
}

// Ends on malformed text too, since nextCodePoint moves i forward by at least one each time.
std::u32string utf8ToCodePoints(std::string_view s) {
  std::u32string out;
  for (size_t i = 0; i < s.size();) out += nextCodePoint(s, i);
  return out;
}

// Picks the encoding by the leading bytes: FE FF means big-endian UTF-16, EF BB BF means UTF-8,
// and otherwise each byte is taken as the code point of the same number, so E9 becomes é.
std::string PStr::toText() const {
  std::string out;
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  size_t n = bytes.size();
  if (n >= 2 && p[0] == 0xFE && p[1] == 0xFF) {
    // An odd byte at the end has no partner and is dropped.
    for (size_t i = 2; i + 1 < n; i += 2) {
      uint32_t u = (p[i] << 8) | p[i + 1];
      // A high surrogate joins the next unit only if that is a low one: D83D DE00 gives U+1F600.
      // Otherwise it is written alone, as U+FFFD, and the next unit is decoded on its own.
      if (u >= 0xD800 && u < 0xDC00 && i + 3 < n) {
        uint32_t lo = (p[i + 2] << 8) | p[i + 3];
        if (lo >= 0xDC00 && lo < 0xE000) {
          appendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
          // Skips the low surrogate, on top of the loop's own step.
          i += 2;
          continue;
        }
      }
      appendUtf8(out, u);
    }
    return out;
  }
  if (n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) return bytes.substr(3);
  for (size_t i = 0; i < n; ++i) appendUtf8(out, p[i]);
  return out;
}

// Printable ASCII is stored byte for byte; one character outside 0x20 to 0x7E, even a line break,
// turns the whole string into UTF-16 with its FE FF mark. toText reads both forms back.
PStr PStr::fromText(std::string_view utf8) {
  std::u32string cps = utf8ToCodePoints(utf8);
  bool ascii = true;
  for (char32_t c : cps) ascii = ascii && c >= 0x20 && c <= 0x7E;
  PStr s;
  if (ascii) {
    for (char32_t c : cps) s.bytes += static_cast<char>(c);
    return s;
  }
  s.bytes = "\xFE\xFF";
  auto unit = [&](uint32_t u) {
    s.bytes += static_cast<char>(u >> 8);
    s.bytes += static_cast<char>(u & 0xFF);
  };
  for (char32_t c : cps) {
    if (c >= 0x10000) {
      // U+1F600 less 0x10000 is 0xF600: its upper bits, 0x3D, give D83D and its lower ten, 0x200,
      // give DE00.
      unit(0xD800 + ((c - 0x10000) >> 10));
      unit(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      unit(c);
    }
  }
  return s;
}

Dict* Value::dictOrStreamDict() const {
  if (isDict()) return dict().get();
  if (isStream()) return stream()->dict.get();
  return nullptr;
}

// A linear search that returns the first match. The pointer leads into items, so do not keep it
// across a set or an erase.
const Value* Dict::find(std::string_view key) const {
  for (const auto& [k, v] : items)
    if (k == key) return &v;
  return nullptr;
}

// A missing key gives a default Value; use find to tell it from a stored one.
Value Dict::get(std::string_view key) const {
  const Value* v = find(key);
  return v ? *v : Value();
}

// An existing key keeps its place and a new one goes last, so entries are written in the order
// they were first set.
void Dict::set(std::string_view key, Value value) {
  for (auto& [k, v] : items)
    if (k == key) {
      v = std::move(value);
      return;
    }
  items.emplace_back(std::string(key), std::move(value));
}

void Dict::erase(std::string_view key) {
  for (auto it = items.begin(); it != items.end(); ++it)
    if (it->first == key) {
      // The erase invalidates the iterator, hence the return straight after it.
      items.erase(it);
      return;
    }
}

Value makeStream(DictP dict, Bytes data) {
  auto s = std::make_shared<PStream>();
  s->dict = std::move(dict);
  // The length must be read before the next line moves the data away.
  s->length = data.size();
  s->buffer = std::make_shared<const Bytes>(std::move(data));
  return Value(s);
}

// Writes v at `at` and returns the end, without counting a terminator. The caller must provide
// kFixedChars bytes, which the snprintf path may use. NaN and infinities fail the comparison below
// and take that path too.
char* formatFixed(char* at, double v, int decimals) {
  static constexpr double kScale[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6};
  decimals = std::clamp(decimals, 0, 6);
  const double scale = kScale[decimals];
  if (std::fabs(v) * scale < 1e15) {
    // The exact v × scale, as the product and its exact error, rounded to the
    // nearest, ties to even. Only a product that is itself halfway needs the
    // error to decide; there nearbyint chose the even neighbour, right for an
    // exact tie. (The error is taken only then: fma is a library call in wasm.)
    double product = v * scale, n = std::nearbyint(product), half = product - n;
    // 0.0625 at three decimals gives a product of exactly 62.5: nearbyint picks 62, the error is
    // zero, and the result is 0.062. With a positive error the true value would lie above the
    // half, and n would go up to 63.
    if (half == 0.5 || half == -0.5) {
      double error = std::fma(v, scale, -product);
      if (half == 0.5 && error > 0) n += 1;
      else if (half == -0.5 && error < 0) n -= 1;
    }
    // Enough for the at most 16 digits of a value up to 1e15, with a point and a sign.
    char buf[32];
    char* p = buf + sizeof buf;
    // Digits from the right; in 32 bits when they fit (64-bit division is slow in wasm).
    auto digits = [&](auto units) {
      for (int i = 0; i < decimals; ++i, units /= 10) *--p = static_cast<char>('0' + units % 10);
      if (decimals > 0) *--p = '.';
      // Runs at least once, so there is a digit before the point: 5 units at two decimals give
      // 0.05.
      do *--p = static_cast<char>('0' + units % 10);
      while (units /= 10);
    };
    const double magnitude = std::fabs(n);
    if (magnitude <= UINT32_MAX) digits(static_cast<uint32_t>(magnitude));
    else digits(static_cast<unsigned long long>(magnitude));
    // The sign comes from v and not from the rounded n, so -0.0004 at three decimals gives -0.000,
    // as printf does.
    if (v < 0) *--p = '-';
    const auto length = static_cast<size_t>(buf + sizeof buf - p);
    std::memcpy(at, p, length);
    return at + length;
  }
  // The longest double in full, its decimals and sign fit in kFixedChars.
  int written = std::snprintf(at, kFixedChars, "%.*f", decimals, v);
  // snprintf returns the length it wanted, or a negative number on failure; the clamp keeps the
  // returned end inside the buffer.
  return at + std::clamp(written, 0, static_cast<int>(kFixedChars) - 1);
}

void writeFixed(std::string& out, double v, int decimals) {
  char buf[kFixedChars];
  out.append(buf, formatFixed(buf, v, decimals));
}

// The bytes a name holds as they are: "!" to "~" but the delimiters and "#".
static constexpr auto kPlainInName = [] {
  std::array<bool, 256> plain{};
  for (int c = '!'; c <= '~'; ++c) plain[c] = std::string_view("#()<>[]{}/%").find(static_cast<char>(c)) == std::string_view::npos;
  return plain;
}();

namespace detail {

// The longest long long takes 20 characters with its sign, so to_chars cannot run out of room in
// 24.
void writeInteger(TextBuffer& out, long long n) {
  char* at = out.room(24);
  out.done(std::to_chars(at, at + 24, n).ptr);
}

// PDF has no notation for NaN or infinity, so these are written as 0. Whole values below 1e15 go
// out as integers, which also turns -0.0 into 0.
static void writeNumber(TextBuffer& out, double d) {
  if (!std::isfinite(d)) {
    out.put('0');
    return;
  }
  if (d == std::floor(d) && std::fabs(d) < 1e15) {
    writeInteger(out, static_cast<long long>(d));
    return;
  }
  // Five decimals with the trailing zeros dropped (there is always a point).
  char* start = out.room(kFixedChars);
  char* end = formatFixed(start, d, 5);
  while (end[-1] == '0') --end;
  // The point stopped the loop above, so the zeros of a whole number stay: 1e15 loses its five
  // decimals and then the point, but none of its own digits.
  if (end[-1] == '.') --end;
  if (end - start == 2 && start[0] == '-' && start[1] == '0') {  // a tiny negative
    start[0] = '0';
    end = start + 1;
  }
  out.done(end);
}

// Reserves for the worst case, three characters per byte plus the slash, so the loop needs no
// checks. "A B" becomes /A#20B.
static void writeName(TextBuffer& out, std::string_view name) {
  static const char* hex = "0123456789abcdef";
  char* at = out.room(1 + 3 * name.size());
  *at++ = '/';
  for (char ch : name) {
    auto c = static_cast<uint8_t>(ch);
    if (kPlainInName[c]) {
      *at++ = ch;
    } else {
      *at++ = '#';
      *at++ = hex[c >> 4];
      *at++ = hex[c & 15];
    }
  }
  out.done(at);
}

// `length`, when given, is written as the value of Length: in its place, or
// last when the dictionary has none (as Dict::set would put it).
static void writeDict(TextBuffer& out, const Dict& d, int depth, const size_t* length = nullptr) {
  out.put("<<");
  bool lengthWritten = false;
  for (const auto& [k, v] : d.items) {
    out.put(' ');
    writeName(out, k);
    out.put(' ');
    // The stored Length value is not written at all, so whatever it holds, the number given is
    // what appears.
    if (length && k == "Length") {
      writeInteger(out, static_cast<long long>(*length));
      lengthWritten = true;
    } else {
      writeValue(out, v, depth + 1);
    }
  }
  if (length && !lengthWritten) {
    out.put(" /Length ");
    writeInteger(out, static_cast<long long>(*length));
  }
  out.put(" >>");
}

void writeStreamDict(TextBuffer& out, const Dict& d, size_t length) { writeDict(out, d, 0, &length); }

void writeValue(TextBuffer& out, const Value& v, int depth) {
  static const char* hex = "0123456789abcdef";
  // Dictionaries and arrays are reached through pointers and may nest deeply; past the limit a
  // value is written as null, which bounds the recursion.
  if (depth > kMaxNesting) {
    out.put("null");
    return;
  }
  // Tests of the alternative rather than std::visit: libc++ visits through
  // a table of function pointers, an indirect call per value in the wasm build.
  if (v.isName()) {
    writeName(out, v.name());
  } else if (v.isRef()) {
    writeInteger(out, v.ref().num);
    out.put(' ');
    writeInteger(out, v.ref().gen);
    out.put(" R");
  } else if (v.isNum()) {
    writeNumber(out, v.num());
  } else if (v.isDict()) {
    writeDict(out, *v.dict(), depth);
  } else if (v.isArray()) {
    const Array& a = *v.array();
    out.put('[');
    for (size_t i = 0; i < a.size(); ++i) {
      if (i) out.put(' ');
      writeValue(out, a[i], depth + 1);
    }
    out.put(']');
  } else if (v.isStr()) {
    // Strings are written in hexadecimal, so no byte needs escaping: "Hi" becomes <4869>. The room
    // is exact, two digits per byte and the brackets.
    const std::string& bytes = v.str().bytes;
    char* at = out.room(2 * bytes.size() + 2);
    *at++ = '<';
    for (char c : bytes) {
      *at++ = hex[static_cast<uint8_t>(c) >> 4];
      *at++ = hex[static_cast<uint8_t>(c) & 15];
    }
    *at++ = '>';
    out.done(at);
  } else if (v.isBool()) {
    out.put(std::get<bool>(v.v) ? "true" : "false");
  } else if (v.isStream()) {
    // Writes the dictionary alone, with its stored Length; PdfBuilder::build writes the stream's
    // bytes itself.
    writeDict(out, *v.stream()->dict, depth);
  } else {
    out.put("null");
  }
}

}  // namespace detail

// The text reaches `out` when the local buffer is destroyed at the closing brace. The three
// overloads below work the same way.
void writeInteger(std::string& out, long long n) {
  detail::TextBuffer text(out);
  detail::writeInteger(text, n);
}

void writeNumber(std::string& out, double d) {
  detail::TextBuffer text(out);
  detail::writeNumber(text, d);
}

void writeName(std::string& out, std::string_view name) {
  detail::TextBuffer text(out);
  detail::writeName(text, name);
}

void writeValue(std::string& out, const Value& v, int depth) {
  detail::TextBuffer text(out);
  detail::writeValue(text, v, depth);
}

std::string serialize(const Value& v) {
  std::string out;
  writeValue(out, v);
  return out;
}

}  // namespace orvane::pdf
