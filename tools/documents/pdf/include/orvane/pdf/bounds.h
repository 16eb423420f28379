// Bounds on everything that loops or recurses over file data, in one place
// (listed in the README). Decoded streams are capped as DEFLATE's output is
// (InflateLimits, tools/common).
#pragma once

#include <cstddef>

namespace orvane::pdf {

inline constexpr size_t kHeaderWindow = 1024;  // bytes from the start where "%PDF-" must begin
inline constexpr size_t kTailWindow = 4096;    // bytes from the end where "startxref" is looked for
inline constexpr int kMaxNesting = 80;         // arrays and dictionaries inside one another, read or written
inline constexpr int kMaxHops = 64;            // references followed to reach one value
inline constexpr int kMaxTreeDepth = 64;       // levels of the page tree, and of a value copied by the importer
inline constexpr int kMaxSubsections = 100000; // subsections of one cross-reference table
inline constexpr size_t kMaxPages = 20000;     // pages of a document
inline constexpr int kMaxNameTreeDepth = 32;   // levels of a name tree searched for a named destination
inline constexpr int kMaxBookmarkSiblings = 5000;  // bookmarks at one level
inline constexpr int kMaxBookmarkDepth = 16;   // levels of bookmarks
inline constexpr int kMaxFormDepth = 8;        // Form XObjects inside one another (text, images)
inline constexpr size_t kMaxOperands = 512;    // operands stacked before a content operator

}  // namespace orvane::pdf
