// Bookmarks: read from a source document, pruned to the kept pages, written
// as the output's outline tree.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "orvane/pdf/builder.h"

namespace orvane::pdf::detail {

struct Bookmark {
  Value title;
  Value dest;
  Value color, style;
  std::vector<Bookmark> kids;
  bool hasDest = false;
};

// The bookmarks of `doc` that lead to one of its kept pages (source number
// to copy), or hold one that does, aimed at the copies; adds the bookmarks
// read to `read` and the titles of those dropped to `lost`.
std::vector<Bookmark> keptBookmarks(PdfDoc& doc, const std::unordered_map<uint32_t, Ref>& kept, int& read,
                                    std::vector<std::string>& lost);

// The number of bookmarks in `list`, all levels.
int countAll(const std::vector<Bookmark>& list);

// Writes `list` as the outline tree; returns its root.
Ref writeOutlines(PdfBuilder& b, std::vector<Bookmark>& list);

}  // namespace orvane::pdf::detail
