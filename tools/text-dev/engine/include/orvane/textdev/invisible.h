// Invisible characters: the one table of code points that do not show (with
// their families), the look-alike letters, and the scan and cleaning of a
// text. The invisible-character tool and the image tools' text scan both
// read this table.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::textdev {

enum class InvisibleFamily : uint8_t {
  parasite,     // zero-width and format characters, removed by default
  direction,    // bidirectional marks, embeddings and isolates, removed by default
  typographic,  // no-break, narrow no-break and figure spaces: legitimate in French
  spaceVariant  // other widths of space, replaced by a normal space by default
};

struct InvisibleRange {
  char32_t first, last;
  InvisibleFamily family;
  // Counted by the file scan as a character without visible form that can
  // mark a copy of a document (a leading byte-order mark excepted).
  bool hiddenMarker;
};

inline constexpr InvisibleRange kInvisibleTable[] = {
    {0x00AD, 0x00AD, InvisibleFamily::parasite, true},      {0x180E, 0x180E, InvisibleFamily::parasite, false},
    {0x200B, 0x200D, InvisibleFamily::parasite, true},      {0x2028, 0x2029, InvisibleFamily::parasite, false},
    {0x2060, 0x2064, InvisibleFamily::parasite, true},      {0xFEFF, 0xFEFF, InvisibleFamily::parasite, true},
    {0xE0000, 0xE007F, InvisibleFamily::parasite, false},   {0x200E, 0x200F, InvisibleFamily::direction, true},
    {0x202A, 0x202E, InvisibleFamily::direction, true},     {0x2066, 0x2069, InvisibleFamily::direction, true},
    {0x00A0, 0x00A0, InvisibleFamily::typographic, false},  {0x2007, 0x2007, InvisibleFamily::typographic, false},
    {0x202F, 0x202F, InvisibleFamily::typographic, false},  {0x2000, 0x2006, InvisibleFamily::spaceVariant, false},
    {0x2008, 0x200A, InvisibleFamily::spaceVariant, false}, {0x205F, 0x205F, InvisibleFamily::spaceVariant, false},
    {0x3000, 0x3000, InvisibleFamily::spaceVariant, false},
};

const InvisibleRange* invisibleEntry(char32_t c);

// The Latin letter a Cyrillic or Greek letter imitates, or 0.
char lookAlikeOf(char32_t c);

// The file scan's count: characters of the table marked hiddenMarker. A
// byte-order mark at the very start is the decoder's and is not counted.
size_t countHiddenMarkers(std::string_view text);

struct CleanOptions {
  bool parasites = true;      // drop parasites
  bool direction = true;      // drop direction marks
  bool spaceVariants = true;  // space variants → U+0020
  bool typographic = false;   // typographic spaces → U+0020
  bool lookAlikes = true;     // look-alikes in words that mix them with Latin → their Latin letter
};

struct InvisibleFound {
  char32_t codePoint;
  std::optional<InvisibleFamily> family;  // none for a look-alike letter
  char latin = 0;                         // the letter a look-alike imitates
  uint32_t count = 0;
  size_t first = 0;  // first position, in UTF-16 units
};

// Preview marks are given for detected characters within this many UTF-16 units.
inline constexpr size_t kInvisiblePreviewUnits = 4000;

struct InvisibleScan {
  std::vector<InvisibleFound> found;  // by count, most first; ties by first position
  uint32_t parasites = 0;             // parasite and direction characters
  uint32_t deceptive = 0;             // look-alikes inside words that mix them with Latin
  uint32_t typographic = 0;           // typographic spaces found
  size_t unitsBefore = 0, unitsAfter = 0;
  std::string cleaned;
  std::vector<std::pair<size_t, char32_t>> preview;  // (UTF-16 position, code point)
};

// A look-alike counts, and is corrected, only inside a word holding Latin
// letters too: "pаypal" with a Cyrillic а is deceptive, "Москва" and a lone ρ are not.
InvisibleScan scanInvisible(std::string_view text, const CleanOptions& options);

// The page's call: the text, and the options as JSON {"parasites",
// "direction", "spaceVariants", "typographic", "lookAlikes"} → JSON of the scan.
std::string scanInvisibleJson(std::string_view text, std::string_view options);

}  // namespace orvane::textdev
