/*
 * Prepares text for the standard Helvetica fonts, and reads page selections and file names.
 * Encoding, measuring and string writing share one walk that turns UTF-8 into WinAnsi bytes, so a
 * measured width matches the bytes written, '?' replacements included. Widths come from a table
 * computed at compile time. The range parser and the name cleaner work on code points instead, and
 * do not touch that table.
 */
#include "orvane/pdf/text.h"

#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>

namespace orvane::pdf {

namespace {

// Unicode values of the codes 0x80 to 0x9F, in order. A 0 marks a code without a character.
constexpr uint16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Adobe core-font advance widths of codes 32-126.
constexpr uint16_t kHelv[95] = {
    278, 278, 355, 556, 556, 889, 667, 191, 333, 333, 389, 584, 278, 333, 278, 278, 556, 556, 556, 556,
    556, 556, 556, 556, 556, 556, 278, 278, 584, 584, 584, 556, 1015, 667, 667, 722, 722, 667, 611, 778,
    722, 278, 500, 667, 556, 833, 722, 778, 667, 778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 278,
    278, 278, 469, 556, 333, 556, 556, 500, 556, 556, 278, 556, 556, 222, 222, 500, 222, 833, 556, 556,
    556, 556, 333, 500, 278, 556, 500, 722, 500, 500, 500, 334, 260, 334, 584};
constexpr uint16_t kHelvBold[95] = {
    278, 333, 474, 556, 556, 889, 722, 238, 333, 333, 389, 584, 278, 333, 278, 278, 556, 556, 556, 556,
    556, 556, 556, 556, 556, 556, 333, 333, 584, 584, 584, 611, 975, 722, 722, 722, 722, 667, 611, 778,
    722, 278, 556, 722, 611, 833, 722, 778, 667, 778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 333,
    278, 333, 584, 556, 333, 556, 611, 556, 611, 556, 333, 611, 611, 278, 278, 556, 278, 889, 611, 611,
    611, 611, 389, 556, 333, 611, 556, 778, 556, 556, 500, 389, 280, 389, 584};

// Base letters of the accented codes 0xC0-0xFF ('\0': no base letter).
constexpr char kBase[] = "AAAAAA\0CEEEEIIIIDNOOOOO\0OUUUUYPBaaaaaa\0ceeeeiiiionooooo\0ouuuuypy";

// Widths of the codes 0x80-0xFF that have no base letter (500 when not listed).
constexpr std::pair<uint8_t, uint16_t> kHighWidths[] = {
    {0x80, 556}, {0x82, 222}, {0x83, 556}, {0x84, 333}, {0x85, 1000}, {0x86, 556}, {0x87, 556}, {0x88, 333},
    {0x89, 1000}, {0x8A, 667}, {0x8B, 333}, {0x8C, 1000}, {0x8E, 611}, {0x91, 222}, {0x92, 222}, {0x93, 333},
    {0x94, 333}, {0x95, 350}, {0x96, 556}, {0x97, 1000}, {0x98, 333}, {0x99, 1000}, {0x9A, 500}, {0x9B, 333},
    {0x9C, 944}, {0x9E, 500}, {0x9F, 667}, {0xA0, 278}, {0xA1, 333}, {0xA2, 556}, {0xA3, 556}, {0xA4, 556},
    {0xA5, 556}, {0xA6, 260}, {0xA7, 556}, {0xA8, 333}, {0xA9, 737}, {0xAA, 370}, {0xAB, 556}, {0xAC, 584},
    {0xAD, 333}, {0xAE, 737}, {0xAF, 333}, {0xB0, 400}, {0xB1, 584}, {0xB2, 333}, {0xB3, 333}, {0xB4, 333},
    {0xB6, 537}, {0xB7, 278}, {0xB8, 333}, {0xB9, 333}, {0xBA, 365}, {0xBB, 556}, {0xBC, 834}, {0xBD, 834},
    {0xBE, 834}, {0xBF, 611}, {0xC6, 1000}, {0xD7, 584}, {0xE6, 889}, {0xF7, 584}};

// The width of every code, regular and bold, worked out once at compile time.
constexpr auto kCodeWidths = [] {
  // Later rules override earlier ones: 500 by default, then the listed width, then the ASCII table
  // or the base letter's width. 0xE9 takes the width of 'e', 556, while 0xC6 has no base letter
  // and keeps its listed 1000.
  std::array<std::array<uint16_t, 256>, 2> widths{};
  for (int bold = 0; bold < 2; ++bold) {
    const uint16_t* t = bold ? kHelvBold : kHelv;
    for (int c = 0; c < 256; ++c) {
      uint16_t w = 500;
      for (auto [code, width] : kHighWidths)
        if (code == c) w = width;
      if (c >= 32 && c <= 126) w = t[c - 32];
      else if (c == 0xB5) w = t['u' - 32];
      else if (c >= 0xC0 && kBase[c - 0xC0]) w = t[kBase[c - 0xC0] - 32];
      widths[bold][c] = w;
    }
  }
  return widths;
}();

int codeWidth(uint8_t c, bool bold) { return kCodeWidths[bold ? 1 : 0][c]; }

// The WinAnsi byte of each UTF-16 code unit of UTF-8 text ('?' outside the
// table), given to `take` one at a time.
template <class Take>
void forEachWinAnsiByte(std::string_view utf8, Take take) {
  for (size_t i = 0; i < utf8.size();) {
    // ASCII, most text, without decoding: printable codes are themselves.
    auto byte = static_cast<uint8_t>(utf8[i]);
    if (byte < 0x80) {
      // Control characters, tab and line feed among them, become '?' as well.
      take(static_cast<char>(byte >= 0x20 && byte <= 0x7E ? byte : '?'));
      ++i;
      continue;
    }
    // nextCodePoint moves `i` past the character; the loop has no step of its own.
    char32_t c = nextCodePoint(utf8, i);
    if (c >= 0x10000) {  // two UTF-16 units, surrogates: outside the table
      take('?');
      take('?');
      continue;
    }
    int code = winAnsiCode(c);
    take(static_cast<char>(code < 0 ? '?' : code));
  }
}

}  // namespace

int winAnsiCode(uint32_t cp) {
  if ((cp >= 0x20 && cp <= 0x7E) || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
  // Without this test, 0 would match the first empty slot of kHigh and come back as 0x81.
  if (cp == 0) return -1;
  for (int i = 0; i < 32; ++i)
    if (kHigh[i] == cp) return 0x80 + i;
  return -1;
}

// The inverse of winAnsiCode; 0 means the code has no character, as for 0x7F or 0x81.
uint32_t winAnsiChar(uint8_t c) {
  if ((c >= 0x20 && c <= 0x7E) || c >= 0xA0) return c;
  if (c >= 0x80 && c <= 0x9F) return kHigh[c - 0x80];
  return 0;
}

std::string winAnsiBytes(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  forEachWinAnsiByte(utf8, [&](char c) { out += c; });
  return out;
}

// True when no character would be replaced by '?'. A line feed is enough to fail, and empty text
// passes.
bool fitsWinAnsi(std::string_view utf8) {
  for (char32_t c : utf8ToCodePoints(utf8))
    if (winAnsiCode(c) < 0) return false;
  return true;
}

double textUnits(std::string_view utf8, bool bold) {
  double sum = 0;
  forEachWinAnsiByte(utf8, [&](char c) { sum += codeWidth(static_cast<uint8_t>(c), bold); });
  return sum;
}

// Table widths are in thousandths of the font size: "A" at size 12 measures 667 * 12 / 1000 =
// 8.004. Kerning is not counted.
double textWidth(std::string_view utf8, double size, bool bold) { return textUnits(utf8, bold) * size / 1000; }

// Writes a parenthesised PDF string at `at` and returns the position after it, with no terminating
// zero. One byte can take four characters: 0xE9 becomes \351. The caller must provide the room
// beforehand, as pdfString does with pdfStringRoom.
char* formatPdfString(char* at, std::string_view utf8) {
  *at++ = '(';
  forEachWinAnsiByte(utf8, [&](char ch) {
    auto c = static_cast<uint8_t>(ch);
    if (c == '(' || c == ')' || c == '\\') {
      *at++ = '\\';
      *at++ = ch;
    } else if (c < 32 || c > 126) {
      // "\ooo", written by hand: printf is slow in wasm.
      *at++ = '\\';
      *at++ = static_cast<char>('0' + (c >> 6));
      *at++ = static_cast<char>('0' + ((c >> 3) & 7));
      *at++ = static_cast<char>('0' + (c & 7));
    } else {
      *at++ = ch;
    }
  });
  *at++ = ')';
  return at;
}

std::string pdfString(std::string_view utf8) {
  std::string out(pdfStringRoom(utf8), '\0');
  // The string was allocated at its upper bound and is cut here to the length really written.
  out.resize(static_cast<size_t>(formatPdfString(out.data(), utf8) - out.data()));
  return out;
}

// ---- Page selections and file names ----

std::vector<size_t> parseRanges(std::string_view spec, size_t total) {
  std::u32string s = utf8ToCodePoints(spec);
  auto space = [](char32_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v' || c == 0xA0 || c == 0x202F || c == 0x2009 || c == 0xFEFF; };
  // Dashes and colons with the whitespace around them become "-".
  std::u32string t;
  // Normalising first makes "1 - 3" a single part; otherwise the spaces would split it into three.
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    if (c == '-' || c == 0x2013 || c == 0x2014 || c == ':') {
      while (!t.empty() && space(t.back())) t.pop_back();
      t += '-';
      while (i + 1 < s.size() && space(s[i + 1])) ++i;
    } else {
      t += c;
    }
  }
  size_t a = 0, b = t.size();
  while (a < b && space(t[a])) ++a;
  while (b > a && space(t[b - 1])) --b;
  t = t.substr(a, b - a);
  if (t.empty()) throw PdfError("pdfRangeEmpty");
  std::vector<size_t> out;
  // A page named twice is kept once, at its first mention: "5, 3-1, 2" gives the indexes 4, 0, 1,
  // 2.
  std::vector<bool> taken(total, false);
  size_t i = 0;
  while (i < t.size()) {
    while (i < t.size() && (t[i] == ',' || t[i] == ';' || space(t[i]))) ++i;
    size_t j = i;
    while (j < t.size() && !(t[j] == ',' || t[j] == ';' || space(t[j]))) ++j;
    if (j == i) break;
    std::u32string part = t.substr(i, j - i);
    i = j;
    std::string partUtf8;
    for (char32_t c : part) appendUtf8(partUtf8, c);
    auto bad = [&] {
      return PdfError("pdfRangeInvalid", {{"part", partUtf8}});
    };
    size_t k = 0;
    std::string d1, d2;
    while (k < part.size() && part[k] >= '0' && part[k] <= '9') d1 += static_cast<char>(part[k++]);
    bool dash = k < part.size() && part[k] == '-';
    if (dash) ++k;
    while (dash && k < part.size() && part[k] >= '0' && part[k] <= '9') d2 += static_cast<char>(part[k++]);
    // Anything left after the digits and the single dash makes the part invalid, as in "1-2-3" or
    // "4a".
    if (k != part.size()) throw bad();
    // A missing start means page 1 and a missing end the last page, so "-3" is 1 to 3 and "-"
    // alone is the whole document.
    double lo = d1.empty() ? 1 : std::stod(d1);
    double hi = dash ? (d2.empty() ? static_cast<double>(total) : std::stod(d2)) : lo;
    // The upper bound is tested only if it was typed, because an open end takes `total`, which may
    // be 0.
    if (lo < 1 || (dash && !d2.empty() && hi < 1)) throw bad();
    if (lo > hi) std::swap(lo, hi);
    // Stopping at `total` bounds the work and keeps the index inside `taken`, however large the
    // number typed.
    for (double p = lo; p <= hi && p <= static_cast<double>(total); ++p) {
      auto idx = static_cast<size_t>(p) - 1;
      if (!taken[idx]) {
        taken[idx] = true;
        out.push_back(idx);
      }
    }
  }
  // Reached when every part was well formed but named only pages past the end, or when the text
  // held only separators.
  if (out.empty())
    throw PdfError("pdfRangeNone", {{"total", total}});
  return out;
}

// Drops everything from the last dot, then makes each run of characters barred from file names one
// underscore: "a/b:*c.pdf" gives "a_b_c". If nothing is left, as with ".pdf", the name is
// "document".
std::string baseName(std::string_view name) {
  std::string s(name);
  size_t dot = s.rfind('.');
  if (dot != std::string::npos) s.erase(dot);
  std::u32string cps = utf8ToCodePoints(s), out;
  for (char32_t c : cps) {
    bool bad = c == '\\' || c == '/' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' || c == '|';
    if (bad) {
      // The placeholder keeps replacements apart from underscores already in the name, so "a_/b"
      // becomes "a__b" with both kept.
      if (out.empty() || out.back() != U'\x01') out += U'\x01';
    } else {
      out += c;
    }
  }
  std::string r;
  size_t n = 0;
  for (char32_t c : out) {
    // The limit counts code points, not bytes, so a multi-byte character is never cut in half.
    if (n++ >= 80) break;
    appendUtf8(r, c == U'\x01' ? '_' : c);
  }
  return r.empty() ? "document" : r;
}

}  // namespace orvane::pdf
