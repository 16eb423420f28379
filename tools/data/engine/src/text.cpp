/*
 * Converts between UTF-8 and UTF-16 and provides case mapping, letter tests and JavaScript-style
 * trimming on UTF-16 text. The case functions walk the input by code point, handle ASCII directly
 * and look the rest up in the tables of case_tables.h. Malformed input never stops a conversion:
 * it turns into U+FFFD.
 */
#include "orvane/data/text.h"

#include <algorithm>

#include "case_tables.h"

namespace orvane::data {
namespace {

// Code points above U+FFFF are split into a surrogate pair: U+1F600 less 0x10000 is 0xF600, whose
// top bits give D83D and low ten bits DE00.
void putCodePoint(Text& out, char32_t cp) {
  if (cp >= 0x10000) {
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  } else {
    out.push_back(static_cast<char16_t>(cp));
  }
}

// The code point at `i` (a lone surrogate as itself) and its length in units.
char32_t codePointAt(std::u16string_view s, size_t i, size_t& units) {
  char16_t c = s[i];
  if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
    units = 2;
    return 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (s[i + 1] - 0xDC00);
  }
  units = 1;
  return c;
}

// Binary search, so the table must be sorted by ascending cp. Returns null when the character has
// no entry.
const unicode::CaseEntry* find(const unicode::CaseEntry* table, size_t size, char32_t cp) {
  const unicode::CaseEntry* end = table + size;
  const unicode::CaseEntry* it = std::lower_bound(table, end, cp, [](const unicode::CaseEntry& e, char32_t v) { return e.cp < v; });
  return it != end && it->cp == cp ? it : nullptr;
}

// One character may map to several. Zero slots in the entry are padding and are skipped, and a
// character without an entry is copied unchanged.
void mapInto(Text& out, const unicode::CaseEntry* table, size_t size, char32_t cp) {
  const unicode::CaseEntry* e = find(table, size, cp);
  if (!e) return putCodePoint(out, cp);
  for (char32_t to : e->to) {
    if (to) putCodePoint(out, to);
  }
}

// Cased and case-ignorable, approximated as the final-sigma rule needs them:
// a letter that has a case mapping (or is a cased letter) before, none after.
bool isCased(char32_t cp) { return find(unicode::kUpper, unicode::kUpperSize, cp) || find(unicode::kLower, unicode::kLowerSize, cp); }
bool isCaseIgnorable(char32_t cp) {
  return cp == 0x27 || cp == 0x2E || cp == 0x3A || cp == 0xAD || cp == 0x2019 || (cp >= 0x300 && cp <= 0x36F);
}

// Tells whether the sigma at index `at` ends a word. In "ΟΔΟΣ" the last letter has a cased letter
// before it and nothing after, so it is final; a sigma standing first is not.
bool finalSigma(std::u16string_view s, size_t at) {
  // Before: a cased letter, skipping case-ignorable ones.
  bool casedBefore = false;
  for (size_t j = at; j > 0;) {
    size_t start = j - 1;
    // Steps back onto the high half of a pair, so that codePointAt sees the whole character and
    // not a lone low surrogate.
    if (start > 0 && s[start] >= 0xDC00 && s[start] <= 0xDFFF && s[start - 1] >= 0xD800 && s[start - 1] <= 0xDBFF) start--;
    size_t units = 0;
    char32_t cp = codePointAt(s, start, units);
    if (isCaseIgnorable(cp)) {
      j = start;
      continue;
    }
    casedBefore = isCased(cp);
    break;
  }
  if (!casedBefore) return false;
  for (size_t j = at + 1; j < s.size();) {
    size_t units = 0;
    char32_t cp = codePointAt(s, j, units);
    if (isCaseIgnorable(cp)) {
      j += units;
      continue;
    }
    return !isCased(cp);
  }
  return true;
}

}  // namespace

Text toText(std::string_view s) {
  Text out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // Stays in place for a byte that cannot start a sequence, such as a stray continuation byte.
    // C0 and C1 are among these, as they could only begin overlong forms.
    char32_t cp = 0xFFFD;
    size_t need = 0;
    if (c < 0x80) {
      cp = c;
    } else if (c >= 0xC2 && c <= 0xDF) {
      need = 1, cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      need = 2, cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      need = 3, cp = c & 0x07;
    }
    size_t j = 1;
    for (; j <= need && i + j < s.size(); j++) {
      unsigned char d = static_cast<unsigned char>(s[i + j]);
      bool ok = d >= 0x80 && d <= 0xBF;
      // The second byte has a narrower range after four lead bytes: E0 and F0 would otherwise
      // allow overlong forms, ED would allow surrogates, and F4 would go past U+10FFFF.
      if (j == 1 && c == 0xE0) ok = d >= 0xA0 && d <= 0xBF;
      if (j == 1 && c == 0xED) ok = d >= 0x80 && d <= 0x9F;
      if (j == 1 && c == 0xF0) ok = d >= 0x90 && d <= 0xBF;
      if (j == 1 && c == 0xF4) ok = d >= 0x80 && d <= 0x8F;
      if (!ok) break;
      cp = (cp << 6) | (d & 0x3F);
    }
    if (j <= need) cp = 0xFFFD;
    putCodePoint(out, cp);
    // After a broken sequence only the bytes accepted so far are skipped, and the offending one is
    // read again as a new start. E2 82 41 gives U+FFFD and then "A".
    i += need ? j : 1;
  }
  return out;
}

std::string toUtf8(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    size_t units = 0;
    char32_t cp = codePointAt(s, i, units);
    i += units;
    // A lone surrogate has no UTF-8 form, so it is replaced and does not survive a round trip.
    if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD;
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

// The result can be longer than the input, so indexes into one must not be used on the other.
Text upper(std::u16string_view s) {
  Text out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    size_t units = 0;
    char32_t cp = codePointAt(s, i, units);
    if (cp < 0x80) {
      out.push_back(static_cast<char16_t>(cp >= 'a' && cp <= 'z' ? cp - 32 : cp));
    } else {
      mapInto(out, unicode::kUpper, unicode::kUpperSize, cp);
    }
    i += units;
  }
  return out;
}

Text lower(std::u16string_view s) {
  Text out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    size_t units = 0;
    char32_t cp = codePointAt(s, i, units);
    if (cp < 0x80) {
      out.push_back(static_cast<char16_t>(cp >= 'A' && cp <= 'Z' ? cp + 32 : cp));
    } else if (cp == 0x3A3) {
      // Sigma is the one letter whose lower case depends on its neighbours, so the whole string
      // and the position are passed.
      out.push_back(finalSigma(s, i) ? u'\u03C2' : u'\u03C3');
    } else {
      mapInto(out, unicode::kLower, unicode::kLowerSize, cp);
    }
    i += units;
  }
  return out;
}

// Finds the first range ending at or after cp, then checks that it also starts at or before it.
// This needs the ranges sorted and disjoint.
bool isLetter(char32_t cp) {
  const unicode::LetterRange* end = unicode::kLetters + unicode::kLettersSize;
  const unicode::LetterRange* it =
      std::lower_bound(unicode::kLetters, end, cp, [](const unicode::LetterRange& r, char32_t v) { return r.last < v; });
  return it != end && it->first <= cp;
}

// Upper-cases the first letter of each run of letters and lower-cases the rest. Any non-letter
// ends the run, so "jean-PAUL" becomes "Jean-Paul".
Text proper(std::u16string_view s) {
  Text out;
  out.reserve(s.size());
  bool inRun = false;
  for (size_t i = 0; i < s.size();) {
    size_t units = 0;
    char32_t cp = codePointAt(s, i, units);
    if (!isLetter(cp)) {
      inRun = false;
      out.append(s.substr(i, units));
    } else {
      Text one = inRun ? lower(s.substr(i, units)) : upper(s.substr(i, units));
      out += one;
      inRun = true;
    }
    i += units;
  }
  return out;
}

// Includes the no-break spaces 0xA0 and 0x202F, which textToNumber relies on to accept grouped
// digits.
bool isJsSpace(char16_t c) {
  switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20: case 0xA0: case 0x1680:
    case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000: case 0xFEFF:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

Text trim(std::u16string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && isJsSpace(s[a])) a++;
  while (b > a && isJsSpace(s[b - 1])) b--;
  return Text(s.substr(a, b - a));
}

}  // namespace orvane::data
