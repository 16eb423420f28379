// The accent-folding table (generated, sorted by code point): a code point
// and what its canonical decomposition leaves once the combining marks
// U+0300–U+036F are removed (one or two code points; `second` 0 for one).
#pragma once

#include <cstddef>

namespace orvane::data {

struct FoldEntry {
  char32_t code, first, second;
};
extern const FoldEntry kFoldTable[];
extern const size_t kFoldTableSize;

}  // namespace orvane::data
