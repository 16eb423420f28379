/*
 * Carries a document's bookmarks over to an output that holds only some of its pages.
 * keptBookmarks reads the linked items into a tree of Bookmark values, then prunes it from the
 * leaves up, aiming the destinations at the copied pages. writeOutlines turns such a tree back
 * into linked dictionaries in the builder. The copied pages must have their references before
 * pruning, since `kept` supplies the new targets.
 */
#include "outline.h"

#include <unordered_set>

#include "destinations.h"

namespace orvane::pdf::detail {

namespace {

void readOutline(PdfDoc& doc, const Value& first, int depth, std::unordered_set<uint32_t>& seen,
                 std::vector<Bookmark>& out, int& count) {
  Value cur = first;
  for (int sib = 0; sib < kMaxBookmarkSiblings && !doc.resolve(cur).isNull(); ++sib) {
    // `seen` is shared by all levels, so an item reached twice by reference ends its sibling list
    // instead of looping. Items held directly have no number to record; the sibling and depth
    // limits bound those.
    if (cur.isRef() && !seen.insert(cur.ref().num).second) break;
    Value n = doc.resolve(cur);
    if (!n.isDict()) break;
    const Dict& d = *n.dict();
    Bookmark bm;
    bm.title = doc.resolve(d.get("Title"));
    Value dest = rawDest(doc, d);
    if (!dest.isNull()) {
      bm.dest = resolveDest(doc, dest);
      bm.hasDest = bm.dest.isArray();
    }
    bm.color = doc.resolve(d.get("C"));
    bm.style = doc.resolve(d.get("F"));
    ++count;
    if (depth < kMaxBookmarkDepth) readOutline(doc, d.get("First"), depth + 1, seen, bm.kids, count);
    out.push_back(std::move(bm));
    cur = d.get("Next");
  }
}

// Children first; returns the survivors.
std::vector<Bookmark> prune(PdfDoc& doc, std::vector<Bookmark>& list, const std::unordered_map<uint32_t, Ref>& kept,
                            std::vector<std::string>& lost) {
  std::vector<Bookmark> out;
  for (Bookmark& bm : list) {
    bm.kids = prune(doc, bm.kids, kept, lost);
    std::optional<Value> target = bm.hasDest ? repoint(doc, bm.dest, kept) : std::nullopt;
    if (!target && bm.kids.empty()) {
      lost.push_back(bm.title.isStr() ? bm.title.str().toText() : std::string());
      continue;
    }
    // A bookmark whose own page is gone survives as a plain heading when one of its children does.
    bm.dest = target ? *target : Value();
    out.push_back(std::move(bm));
  }
  return out;
}

std::vector<Ref> writeOutline(PdfBuilder& b, std::vector<Bookmark>& list, Ref parent) {
  std::vector<Ref> refs;
  // All siblings get their references first, because Next points to an item not yet written.
  for (size_t i = 0; i < list.size(); ++i) refs.push_back(b.reserve());
  for (size_t i = 0; i < list.size(); ++i) {
    Bookmark& bm = list[i];
    auto d = newDict();
    d->set("Title", bm.title.isStr() ? bm.title : Value(PStr{}));
    d->set("Parent", Value(parent));
    if (i > 0) d->set("Prev", Value(refs[i - 1]));
    if (i + 1 < list.size()) d->set("Next", Value(refs[i + 1]));
    if (!bm.kids.empty()) {
      std::vector<Ref> kids = writeOutline(b, bm.kids, refs[i]);
      d->set("First", Value(kids.front()));
      d->set("Last", Value(kids.back()));
      // A positive Count shows the item open. Every level is written open, so it counts all
      // descendants: two children, one of them with three of its own, give 5.
      d->set("Count", Value(countAll(bm.kids)));
    }
    if (!bm.dest.isNull()) d->set("Dest", bm.dest);
    if (bm.color.isArray()) d->set("C", bm.color);
    if (bm.style.isNum()) d->set("F", bm.style);
    b.set(refs[i], Value(d));
  }
  return refs;
}

}  // namespace

std::vector<Bookmark> keptBookmarks(PdfDoc& doc, const std::unordered_map<uint32_t, Ref>& kept, int& read,
                                    std::vector<std::string>& lost) {
  DictP cat = doc.catalog();
  if (!cat) return {};
  Value outlines = doc.resolve(cat->get("Outlines"));
  if (!outlines.isDict()) return {};
  std::vector<Bookmark> tree;
  std::unordered_set<uint32_t> seen;
  readOutline(doc, outlines.dict()->get("First"), 0, seen, tree, read);
  return prune(doc, tree, kept, lost);
}

int countAll(const std::vector<Bookmark>& list) {
  int n = 0;
  for (const Bookmark& b : list) n += 1 + countAll(b.kids);
  return n;
}

// `list` must not be empty, since First and Last take the two ends of the top level.
Ref writeOutlines(PdfBuilder& b, std::vector<Bookmark>& list) {
  Ref root = b.reserve();
  std::vector<Ref> top = writeOutline(b, list, root);
  auto od = newDict();
  od->set("Type", name("Outlines"));
  od->set("First", Value(top.front()));
  od->set("Last", Value(top.back()));
  od->set("Count", Value(countAll(list)));
  b.set(root, Value(od));
  return root;
}

}  // namespace orvane::pdf::detail
