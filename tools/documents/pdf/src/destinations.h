// Where bookmarks and links lead: destinations resolved in a source document
// (explicit, named in the name tree or the old `Dests` dictionary, or the `D`
// of a GoTo action), aimed again at the copies of kept pages, and the links
// left out when their page is not part of the output.
#pragma once

#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "orvane/pdf/builder.h"

namespace orvane::pdf::detail {

bool isPageNode(const Dict& d);

// A destination (array, name or string, or a dictionary with `D`) as an
// explicit destination array, or null when it resolves to none.
Value resolveDest(PdfDoc& doc, const Value& raw);

// The destination of a bookmark or a link: `Dest`, or else the `D` of a GoTo action.
Value rawDest(PdfDoc& doc, const Dict& d);

// The source object number of a resolved destination's page, if it names one.
std::optional<uint32_t> destPage(const Value& resolved);

// A resolved destination aimed at the copy of its page, keeping position and
// zoom; none when the page is not among `kept` (source number to copy).
std::optional<Value> repoint(PdfDoc& doc, const Value& resolved, const std::unordered_map<uint32_t, Ref>& kept);

// A link of `doc` aimed at a page that is not part of the output (the
// importer has no copy of it): copying it would leave a destination without
// its page.
bool isDeadLink(PdfDoc& doc, const Importer& imp, const Value& annot);

// The links of a kept page's copy, once the output's pages are known. A link
// aimed at a page of the build that is not kept is left out of `Annots`;
// without the source's named destinations (`namesDropped`), a link to a name
// is aimed at the kept page's copy instead, or left out when that page is not kept.
void fixLinks(PdfBuilder& b, PdfDoc& doc, Ref pageRef, const std::unordered_map<uint32_t, Ref>& pageMap,
              const std::unordered_set<uint32_t>& keptRefs, bool namesDropped);

}  // namespace orvane::pdf::detail
