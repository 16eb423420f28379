// Splitting: one file per group of pages, each assembled on its own.
#include <stdexcept>

#include "orvane/pdf/builder.h"

namespace orvane::pdf {

// Page numbers count from zero, and ids[g] goes with groups[g]. A group is checked only when its
// turn comes, so a bad one throws after earlier files were built, and those are discarded.
std::vector<SplitFile> split(PdfDoc& doc, const std::vector<std::vector<size_t>>& groups,
                             const std::vector<std::pair<std::string, std::string>>& info,
                             const std::vector<std::string>& ids) {
  if (ids.size() != groups.size()) throw std::invalid_argument("one identifier per file");
  std::vector<SplitFile> files;
  files.reserve(groups.size());
  for (size_t g = 0; g < groups.size(); ++g) {
    if (groups[g].empty()) throw std::invalid_argument("empty page group");
    std::vector<BuildEntry> entries;
    for (size_t page : groups[g]) {
      if (page >= doc.pages().size()) throw std::invalid_argument("page out of range");
      entries.push_back({&doc, page, std::nullopt});
    }
    // A builder per group keeps the files independent: a page may appear in several groups.
    OpenBuild ob = openBuild(entries);
    Bytes bytes = assemble(*ob.builder, ob.refs, info, ids[g]);
    files.push_back({std::move(bytes), std::move(ob.builder->report)});
  }
  return files;
}

}  // namespace orvane::pdf
