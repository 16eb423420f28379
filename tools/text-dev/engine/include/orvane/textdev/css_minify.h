// The style-sheet minifier: one walk over the characters that drops comments
// (except /*! licence notices), redundant white space and the last semicolon
// of each block, while keeping every space whose removal would change what
// the sheet means.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::textdev {

struct CssMinified {
  std::string css;
  uint32_t commentsRemoved = 0;
};

// `shorten`: in declarations, #aabbcc becomes #abc and a 0 before a decimal
// point after ":" or white space is dropped (0.5rem → .5rem). Selectors,
// strings and url() contents are never rewritten.
CssMinified minifyCss(std::string_view sheet, bool shorten);

// The page's call: a frame of the comments removed (u32), then the sheet.
std::vector<uint8_t> minifyCssFrame(std::string_view sheet, bool shorten);

}  // namespace orvane::textdev
