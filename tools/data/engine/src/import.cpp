/*
 * Turns the raw bytes of a text file into UTF-8 and reports which encoding was chosen. A
 * byte-order mark decides first; without one the whole input must pass the UTF-8 check, and
 * failing that each byte is read as one Windows-1252 character. That order matters because the
 * last step accepts any bytes, so nothing can be tried after it.
 */
#include "orvane/data/import.h"

#include "orvane/data/text.h"

namespace orvane::data {
namespace {

// Windows-1252's 0x80–0x9F; the five unassigned bytes map to the C1 controls, as TextDecoder does.
constexpr char16_t kCp1252High[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                      0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};

// Every byte above 0x7F in a well-formed sequence: C2–DF + 1, E0–EF + 2, F0–F4 + 3 bytes in 80–BF.
bool isStrictUtf8(std::span<const uint8_t> b) {
  for (size_t i = 0; i < b.size();) {
    uint8_t c = b[i];
    if (c < 0x80) {
      i++;
      continue;
    }
    size_t need = c >= 0xC2 && c <= 0xDF ? 1 : c >= 0xE0 && c <= 0xEF ? 2 : c >= 0xF0 && c <= 0xF4 ? 3 : 0;
    // i is below b.size() here, so the subtraction cannot wrap; a sequence cut off by the end of
    // the input fails.
    if (need == 0 || need > b.size() - i - 1) return false;
    for (size_t k = 1; k <= need; k++) {
      if (b[i + k] < 0x80 || b[i + k] > 0xBF) return false;
    }
    i += need + 1;
  }
  return true;
}

std::string utf16(std::span<const uint8_t> b, bool little) {
  Text t;
  t.reserve(b.size() / 2);
  for (size_t i = 0; i + 1 < b.size(); i += 2) t.push_back(static_cast<char16_t>(little ? b[i] | (b[i + 1] << 8) : (b[i] << 8) | b[i + 1]));
  // An odd byte left at the end becomes one U+FFFD instead of being dropped.
  if (b.size() % 2) t.push_back(0xFFFD);
  return toUtf8(t);
}

}  // namespace

DecodedText decodeText(std::span<const uint8_t> b) {
  if (b.size() >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) return {toUtf8(toText(std::string_view(reinterpret_cast<const char*>(b.data()) + 3, b.size() - 3))), "utf-8"};
  if (b.size() >= 2 && b[0] == 0xFF && b[1] == 0xFE) return {utf16(b.subspan(2), true), "utf-16le"};
  if (b.size() >= 2 && b[0] == 0xFE && b[1] == 0xFF) return {utf16(b.subspan(2), false), "utf-16be"};
  // Plain ASCII and empty input end here and are reported as "utf-8".
  if (isStrictUtf8(b)) return {std::string(reinterpret_cast<const char*>(b.data()), b.size()), "utf-8"};
  Text t;
  t.reserve(b.size());
  for (uint8_t c : b) t.push_back(c >= 0x80 && c <= 0x9F ? kCp1252High[c - 0x80] : static_cast<char16_t>(c));
  return {toUtf8(t), "windows-1252"};
}

}  // namespace orvane::data
