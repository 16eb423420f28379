/*
 * Walks text by code point to find invisible characters and Cyrillic or Greek letters posing as
 * Latin ones, and builds a cleaned copy. Scanner holds back the code points of a word until it
 * ends, since a look-alike counts only when the same word has a real Latin letter. Each code point
 * then goes through take, which records it through note and copies, replaces or drops it. The
 * options steer only the cleaned text, not what is found. Scanning uses byte offsets, while
 * reported positions and lengths are in UTF-16 units.
 */
#include "orvane/textdev/invisible.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <unordered_map>

#include "code_points.h"

namespace orvane::textdev {
namespace {

using detail::codePointAt;
using detail::utf16Units;

struct LookAlike {
  char32_t letter;
  char latin;
};

// Cyrillic and Greek letters drawn like a Latin one.
constexpr LookAlike kLookAlikes[] = {
    {U'а', 'a'}, {U'е', 'e'}, {U'о', 'o'}, {U'р', 'p'}, {U'с', 'c'}, {U'у', 'y'}, {U'х', 'x'}, {U'А', 'A'},
    {U'В', 'B'}, {U'Е', 'E'}, {U'К', 'K'}, {U'М', 'M'}, {U'Н', 'H'}, {U'О', 'O'}, {U'Р', 'P'}, {U'С', 'C'},
    {U'Т', 'T'}, {U'У', 'Y'}, {U'Х', 'X'}, {U'і', 'i'}, {U'ѕ', 's'}, {U'ј', 'j'}, {U'ο', 'o'}, {U'α', 'a'},
    {U'ρ', 'p'}, {U'ν', 'v'}, {U'Α', 'A'}, {U'Β', 'B'}, {U'Ε', 'E'}, {U'Η', 'H'}, {U'Ι', 'I'}, {U'Κ', 'K'},
    {U'Μ', 'M'}, {U'Ν', 'N'}, {U'Ο', 'O'}, {U'Ρ', 'P'}, {U'Τ', 'T'}, {U'Χ', 'X'},
};

// Covers ASCII and the accented Latin ranges, leaving out the multiplication and division signs
// that sit among them. Digits do not count, so a Cyrillic word with a number in it is not taken
// for Latin.
bool isLatinLetter(char32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7) ||
         (c >= 0x1E00 && c <= 0x1EFF);
}

// Whether a code point belongs to a word: letters and digits of any script,
// marks, and the zero-width characters that can hide inside one.
bool isWordPart(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  if (detail::isJsSpace(c)) return false;
  // A zero-width character leaves the word whole, so letters on both sides of it are judged
  // together; a space variant ends the word.
  if (const InvisibleRange* entry = invisibleEntry(c)) return entry->family != InvisibleFamily::spaceVariant;
  bool punctuation = (c >= 0xA1 && c <= 0xBF) || c == 0xD7 || c == 0xF7 || (c >= 0x2010 && c <= 0x205E) ||
                     (c >= 0x3000 && c <= 0x303F) || (c >= 0xFF01 && c <= 0xFF0F);
  return !punctuation;
}

// offset and length are in bytes of the scanned text, so the original bytes can be copied back
// unchanged.
struct Piece {
  size_t offset, length;
  char32_t value;
  size_t unit;  // UTF-16 position
};

class Scanner {
 public:
  Scanner(std::string_view text, const CleanOptions& options) : s_(text), options_(options) {
    scan_.cleaned.reserve(text.size());
  }

  InvisibleScan run() {
    size_t unit = 0;
    for (size_t at = 0; at < s_.size();) {
      detail::CodePoint cp = codePointAt(s_, at);
      Piece piece{at, cp.length, cp.value, unit};
      if (isWordPart(cp.value)) {
        word_.push_back(piece);
      } else {
        // The held word must be written before this separator, or the cleaned text would come out
        // of order.
        endWord();
        take(piece, false);
      }
      at += cp.length;
      unit += utf16Units(cp.value);
    }
    // Text can end inside a word, which would otherwise be lost from the cleaned copy.
    endWord();
    scan_.unitsBefore = unit;
    finish();
    return std::move(scan_);
  }

 private:
  void endWord() {
    // One Latin letter marks the whole word: "pаypal" with a Cyrillic "а" is reported, while a
    // word written entirely in Cyrillic passes untouched.
    bool latin = std::any_of(word_.begin(), word_.end(), [](const Piece& p) { return isLatinLetter(p.value); });
    for (const Piece& piece : word_) take(piece, latin);
    word_.clear();
  }

  void take(const Piece& piece, bool inLatinWord) {
    std::string_view raw = s_.substr(piece.offset, piece.length);
    if (const InvisibleRange* entry = invisibleEntry(piece.value)) {
      // Recorded before the options are consulted, so a character that is kept still appears in
      // the findings and the counts.
      note(piece, entry->family, 0);
      switch (entry->family) {
        case InvisibleFamily::parasite:
          ++scan_.parasites;
          if (!options_.parasites) scan_.cleaned.append(raw);
          return;
        // Direction marks share the parasites counter, but their own option decides whether they
        // are removed.
        case InvisibleFamily::direction:
          ++scan_.parasites;
          if (!options_.direction) scan_.cleaned.append(raw);
          return;
        case InvisibleFamily::typographic:
          ++scan_.typographic;
          if (options_.typographic) scan_.cleaned += ' ';
          else scan_.cleaned.append(raw);
          return;
        // Has no counter of its own; these show up only in the findings and the preview.
        case InvisibleFamily::spaceVariant:
          if (options_.spaceVariants) scan_.cleaned += ' ';
          else scan_.cleaned.append(raw);
          return;
      }
    }
    char latin = inLatinWord ? lookAlikeOf(piece.value) : 0;
    if (latin != 0) {
      note(piece, std::nullopt, latin);
      ++scan_.deceptive;
      if (options_.lookAlikes) {
        scan_.cleaned += latin;
        return;
      }
    }
    scan_.cleaned.append(raw);
  }

  void note(const Piece& piece, std::optional<InvisibleFamily> family, char latin) {
    // index_ maps a code point to its slot in found. For a repeat, try_emplace leaves the slot
    // alone, so the entry keeps the position of the first occurrence and only its count rises.
    auto [it, fresh] = index_.try_emplace(piece.value, scan_.found.size());
    if (fresh) scan_.found.push_back({piece.value, family, latin, 0, piece.unit});
    ++scan_.found[it->second].count;
    if (piece.unit < kInvisiblePreviewUnits) scan_.preview.emplace_back(piece.unit, piece.value);
  }

  void finish() {
    // Sorting moves the slots and makes index_ stale, so note must not run after this. Being
    // stable, it keeps equal counts in order of first appearance.
    std::stable_sort(scan_.found.begin(), scan_.found.end(),
                     [](const InvisibleFound& x, const InvisibleFound& y) { return x.count > y.count; });
    size_t units = 0;
    for (size_t at = 0; at < scan_.cleaned.size();) {
      detail::CodePoint cp = codePointAt(scan_.cleaned, at);
      units += utf16Units(cp.value);
      at += cp.length;
    }
    scan_.unitsAfter = units;
  }

  // The text and the options are only referred to, not copied, so both must outlive the scanner.
  std::string_view s_;
  const CleanOptions& options_;
  InvisibleScan scan_;
  std::vector<Piece> word_;
  std::unordered_map<char32_t, size_t> index_;
};

const char* familyName(InvisibleFamily family) {
  switch (family) {
    case InvisibleFamily::parasite: return "parasite";
    case InvisibleFamily::direction: return "direction";
    case InvisibleFamily::typographic: return "typographic";
    case InvisibleFamily::spaceVariant: return "spaceVariant";
  }
  return "parasite";
}

}  // namespace

// Searches the table in order and returns the first range containing c, or null when there is
// none.
const InvisibleRange* invisibleEntry(char32_t c) {
  for (const InvisibleRange& entry : kInvisibleTable) {
    if (c >= entry.first && c <= entry.last) return &entry;
  }
  return nullptr;
}

char lookAlikeOf(char32_t c) {
  // Every letter in the table falls within this span, so other text skips the search. A new entry
  // outside it would never be found unless the bounds are widened too.
  if (c < 0x370 || c > 0x4FF) return 0;
  for (const LookAlike& l : kLookAlikes) {
    if (l.letter == c) return l.latin;
  }
  return 0;
}

size_t countHiddenMarkers(std::string_view text) {
  size_t count = 0;
  for (size_t at = 0; at < text.size();) {
    detail::CodePoint cp = codePointAt(text, at);
    const InvisibleRange* entry = invisibleEntry(cp.value);
    // U+FEFF at the very start is a byte order mark and is not counted; further on it is treated
    // like any other entry.
    if (entry != nullptr && entry->hiddenMarker && !(at == 0 && cp.value == 0xFEFF)) ++count;
    at += cp.length;
  }
  return count;
}

InvisibleScan scanInvisible(std::string_view text, const CleanOptions& options) { return Scanner(text, options).run(); }

std::string scanInvisibleJson(std::string_view text, std::string_view optionsJson) {
  // With exceptions off, malformed input gives a discarded value that is not an object, so every
  // flag falls back to its default. So does a missing key or a non-boolean such as 1.
  nlohmann::json o = nlohmann::json::parse(optionsJson, nullptr, false);
  auto flag = [&](const char* key, bool fallback) {
    return o.is_object() && o.contains(key) && o[key].is_boolean() ? o[key].get<bool>() : fallback;
  };
  CleanOptions options;
  // The right side is built in full before the assignment, so the fallbacks still read the
  // defaults. The values are positional and must follow the member order of CleanOptions.
  options = {flag("parasites", options.parasites), flag("direction", options.direction),
             flag("spaceVariants", options.spaceVariants), flag("typographic", options.typographic),
             flag("lookAlikes", options.lookAlikes)};
  InvisibleScan scan = scanInvisible(text, options);
  nlohmann::json found = nlohmann::json::array();
  for (const InvisibleFound& f : scan.found) {
    nlohmann::json item = {{"code", detail::codePointName(f.codePoint)}, {"codePoint", static_cast<uint32_t>(f.codePoint)},
                           {"count", f.count}, {"first", f.first}};
    if (f.family) {
      item["family"] = familyName(*f.family);
    } else {
      item["family"] = "lookAlike";
      item["latin"] = std::string(1, f.latin);
    }
    found.push_back(std::move(item));
  }
  nlohmann::json preview = nlohmann::json::array();
  for (auto [unit, value] : scan.preview) preview.push_back({unit, static_cast<uint32_t>(value)});
  nlohmann::json answer = {{"found", std::move(found)},  {"parasites", scan.parasites},    {"deceptive", scan.deceptive},
                           {"typographic", scan.typographic}, {"before", scan.unitsBefore}, {"after", scan.unitsAfter},
                           {"cleaned", std::move(scan.cleaned)}, {"preview", std::move(preview)}};
  // Bytes that are not valid UTF-8 can reach the cleaned text; they are written as the replacement
  // character instead of making dump throw.
  return answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace orvane::textdev
