// Assembly: the page tree of the imported pages, and the structure pass that
// carries the sources' document structure over to the output (bookmarks,
// links, catalogue keys of an intact copy) and records the report.
#include <algorithm>
#include <unordered_set>

#include "destinations.h"
#include "outline.h"

namespace orvane::pdf {

using detail::Bookmark;
using detail::countAll;
using detail::fixLinks;
using detail::keptBookmarks;
using detail::writeOutlines;

namespace {

// Rebuilds the report from scratch and adds entries to `catalog` in place. Pages are traced back
// to their sources through their object numbers; when none of them has an origin, the pass stops
// with an empty report and an unchanged catalogue.
void structurePass(PdfBuilder& b, Dict& catalog, const std::vector<Ref>& pageRefs) {
  StructureReport& r = b.report;
  r = StructureReport{};
  if (b.origins.empty()) return;
  // Holds pointers into `b.origins`, so that vector must not grow while the pass runs.
  std::unordered_map<uint32_t, const Origin*> byRef;
  for (const Origin& o : b.origins) byRef.emplace(o.ref.num, &o);
  std::vector<const Origin*> kept;
  for (Ref p : pageRefs) {
    auto it = byRef.find(p.num);
    if (it != byRef.end()) kept.push_back(it->second);
  }
  if (kept.empty()) return;
  r.present = true;
  std::vector<PdfDoc*> docs;
  for (const Origin* o : kept)
    if (std::find(docs.begin(), docs.end(), o->doc) == docs.end()) docs.push_back(o->doc);
  // Per source document, its kept pages' numbers to their copies (first occurrence wins).
  std::unordered_map<const PdfDoc*, std::unordered_map<uint32_t, Ref>> pageMaps;
  for (const Origin* o : kept) {
    const PageRec& p = o->doc->pages()[o->page];
    if (p.ref) pageMaps[o->doc].emplace(p.ref->num, o->ref);
  }
  std::vector<Bookmark> all;
  for (PdfDoc* doc : docs)
    for (Bookmark& bm : keptBookmarks(*doc, pageMaps[doc], r.signets, r.signetsPerdus)) all.push_back(std::move(bm));
  PdfDoc* only = docs.size() == 1 ? docs[0] : nullptr;
  // Intact means one source with all its pages in their own order: for a source of three pages, 0,
  // 1, 2 qualifies, but 0, 1 or 0, 2, 1 does not. Pages without an origin are not in `kept`, so
  // inserting one does not change the answer.
  bool intact = only && kept.size() == only->pages().size();
  for (size_t i = 0; intact && i < kept.size(); ++i) intact = kept[i]->page == i;
  std::unordered_set<uint32_t> keptRefs;
  for (Ref p : pageRefs) keptRefs.insert(p.num);
  for (const Origin* o : kept) fixLinks(b, *o->doc, o->ref, pageMaps[o->doc], keptRefs, !intact);
  static const char* kKeys[] = {"AcroForm", "Names", "PageLabels", "Lang", "PageMode", "PageLayout",
                                "ViewerPreferences", "Metadata", "MarkInfo", "StructTreeRoot", "OpenAction", "Dests"};
  for (PdfDoc* doc : docs) {
    DictP cat = doc->catalog();
    if (!cat) continue;
    for (const char* key : kKeys) {
      if (!cat->has(key)) continue;
      if (intact) {
        // A key whose import fails is reported as dropped, and the remaining keys are still tried.
        try {
          catalog.set(key, b.importer->importValue(*doc, cat->get(key), ImportOptions{}));
          r.repris.push_back(key);
          continue;
        } catch (const PdfError&) {
        }
      }
      // Several sources can have the same key, which is listed once.
      if (std::find(r.nonRepris.begin(), r.nonRepris.end(), key) == r.nonRepris.end()) r.nonRepris.push_back(key);
    }
  }
  if (!all.empty()) {
    catalog.set("Outlines", Value(writeOutlines(b, all)));
    r.signetsConserves = countAll(all);
  }
}

}  // namespace

Bytes assemble(PdfBuilder& b, const std::vector<Ref>& pageRefs,
               const std::vector<std::pair<std::string, std::string>>& info, const std::string& id) {
  // The tree's reference is reserved first because every page must name it as `Parent` before the
  // list of kids is complete.
  Ref tree = b.reserve();
  auto kids = newArray();
  for (Ref p : pageRefs) {
    Value v = b.get(Value(p));
    // Dictionaries are shared between copies of a Value, so this sets the entry through `v`
    // without storing the page again.
    if (v.isDict()) v.dict()->set("Parent", Value(tree));
    kids->push_back(Value(p));
  }
  auto pages = newDict();
  pages->set("Type", name("Pages"));
  pages->set("Count", Value(pageRefs.size()));
  pages->set("Kids", Value(kids));
  b.set(tree, Value(pages));
  auto cat = newDict();
  cat->set("Type", name("Catalog"));
  cat->set("Pages", Value(tree));
  structurePass(b, *cat, pageRefs);
  Ref root = b.add(Value(cat));
  auto infoDict = newDict();
  infoDict->set("Producer", Value(PStr::fromText("Orvane")));
  // `set` replaces in place, so an entry of `info` called Producer overrides the one above.
  for (const auto& [k, v] : info) infoDict->set(k, Value(PStr::fromText(v)));
  Ref infoRef = b.add(Value(infoDict));
  return b.build(root, infoRef, id);
}

}  // namespace orvane::pdf
