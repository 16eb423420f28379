// The generated case and letter tables (make_case_tables.py), sorted by code point.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orvane::data::unicode {

struct CaseEntry {
  char32_t cp;
  char32_t to[3];  // the mapping, 0-padded
};
struct LetterRange {
  char32_t first, last;
};

extern const CaseEntry kUpper[];
extern const size_t kUpperSize;
extern const CaseEntry kLower[];
extern const size_t kLowerSize;
extern const LetterRange kLetters[];
extern const size_t kLettersSize;

}  // namespace orvane::data::unicode
