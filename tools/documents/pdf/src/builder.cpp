/*
 * Copies pages of parsed documents, with the objects they reach, into one table of numbered slots,
 * then writes that table out as a PDF. openBuild reserves a slot for each requested page before
 * copying the first, so that links between pages find their copies. assemble then adds the page
 * tree, catalogue and information dictionary, and in between runs the structure pass over
 * bookmarks, links and catalogue keys. The builder carries the shared state: the importer's tables
 * from source number to copy, the origins of the pages and the report. overlay edits a page
 * already in the table, so it has to run before assemble returns the bytes.
 */
#include "orvane/pdf/builder.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <nlohmann/json.hpp>
#include <random>
#include <unordered_set>

namespace orvane::pdf {

// ---- Writer ----

Ref PdfBuilder::reserve() {
  // Slot 0 exists from the start and stays empty, since PDF keeps object 0 for the free list; the
  // first number given out is therefore 1. A slot reserved but not set is written as a free entry.
  slots_.emplace_back(std::nullopt);
  return Ref{static_cast<uint32_t>(slots_.size() - 1), 0};
}

void PdfBuilder::set(Ref r, Value v) {
  // Number 0 and numbers not yet reserved are ignored without an error. Setting a slot again
  // replaces its value.
  if (r.num == 0 || r.num >= slots_.size()) return;
  slots_[r.num] = std::move(v);
}

Value PdfBuilder::get(const Value& v) const {
  // Follows one reference at most, where deref follows a chain. An empty slot or a number past the
  // table gives null. The returned Value shares its dictionary with the slot, so editing that
  // dictionary edits the stored object; assemble, overlay and the link pass rely on this.
  if (!v.isRef()) return v;
  uint32_t n = v.ref().num;
  return n < slots_.size() && slots_[n] ? *slots_[n] : Value();
}

Ref PdfBuilder::add(Value v) {
  Ref r = reserve();
  set(r, std::move(v));
  return r;
}

Ref PdfBuilder::addStream(DictP dict, Bytes data) { return add(makeStream(std::move(dict), std::move(data))); }

Value PdfBuilder::deref(const Value& v) const {
  Value cur = v;
  for (int hops = 0; cur.isRef(); ++hops) {
    // The bound ends cycles: if slot 3 refers to slot 4 and slot 4 back to 3, the result is null
    // after kMaxHops steps.
    if (hops >= kMaxHops) return {};
    cur = get(cur);
  }
  return cur;
}

Bytes PdfBuilder::build(Ref root, std::optional<Ref> info, const std::string& givenId) const {
  // The second line is a comment made of bytes above 127, the customary sign that a PDF holds
  // binary data.
  std::string out = "%PDF-1.7\n\x25\xE2\xE3\xCF\xD3\n";
  // -1 marks a slot without a value, which the cross-reference table below lists as free.
  std::vector<int64_t> offsets(slots_.size(), -1);
  std::string head;
  for (size_t n = 1; n < slots_.size(); ++n) {
    if (!slots_[n]) continue;
    offsets[n] = static_cast<int64_t>(out.size());
    const Value& v = *slots_[n];
    writeInteger(out, static_cast<long long>(n));
    out += " 0 obj\n";
    if (v.isStream()) {
      const PStream& s = *v.stream();
      // Works on a copy of the dictionary, so the stored one stays as it is. Length comes from the
      // bytes actually held and replaces what the source said, even when that was a reference.
      Dict d = *s.dict;
      d.set("Length", Value(static_cast<double>(s.length)));
      writeValue(out, Value(std::make_shared<Dict>(std::move(d))));
      out += "\nstream\n";
      auto data = s.data();
      // The bytes go out as stored, still filtered, so the dictionary's Filter entry keeps
      // describing them.
      out.append(reinterpret_cast<const char*>(data.data()), data.size());
      out += "\nendstream\nendobj\n";
    } else {
      writeValue(out, v);
      out += "\nendobj\n";
    }
  }
  size_t xrefAt = out.size();
  // The count includes entry 0. The format requires each entry to be 20 bytes long, which is why a
  // space stands before the line feed.
  out += "xref\n0 " + std::to_string(slots_.size()) + "\n0000000000 65535 f \n";
  for (size_t n = 1; n < slots_.size(); ++n) {
    if (offsets[n] < 0) {
      out += "0000000000 65535 f \n";
    } else {
      // Ten zero-padded digits without printf, which is slow in the wasm build.
      char row[] = "0000000000 00000 n \n";
      auto offset = static_cast<uint64_t>(offsets[n]);
      // Fills the digits from the right: offset 1234 puts 4, 3, 2, 1 in the last four places and
      // leaves zeros before them, giving 0000001234.
      for (int i = 9; i >= 0; --i, offset /= 10) row[i] = static_cast<char>('0' + offset % 10);
      out.append(row, 20);
    }
  }
  std::string id = givenId;
  // The identifier is written as it stands between angle brackets, so anything but hex digits
  // would break the trailer. This error is a std::invalid_argument, which a handler for PdfError
  // does not catch.
  if (!id.empty() && (id.size() != 32 || id.find_first_not_of("0123456789abcdef") != std::string::npos))
    throw std::invalid_argument("document identifier must be 32 lowercase hex digits");
  if (id.empty()) {
    std::random_device rd;
    static const char* hex = "0123456789abcdef";
    // Sixteen random bytes at two digits each give the 32 digits.
    for (int i = 0; i < 16; ++i) {
      unsigned byte = rd() & 0xFF;
      id += hex[byte >> 4];
      id += hex[byte & 15];
    }
  }
  out += "trailer\n<< /Size " + std::to_string(slots_.size()) + " /Root " + std::to_string(root.num) + " 0 R";
  if (info) out += " /Info " + std::to_string(info->num) + " 0 R";
  // Both halves of the ID are equal, as the standard expects of a file written for the first time;
  // they would differ after an update.
  out += " /ID [<" + id + "> <" + id + ">] >>\nstartxref\n" + std::to_string(xrefAt) + "\n%%EOF\n";
  return Bytes(out.begin(), out.end());
}

// ---- Destinations ----

namespace {

// The importer stops at the nodes recognised here. Without that, a single link to a page left out
// would pull in that page and whatever it refers to.
bool isPageNode(const Dict& d) {
  Value t = d.get("Type");
  return t.isName("Page") || t.isName("Pages");
}

// Brings names and strings to the same text, so that /Chap1 and (Chap1) match as destination keys.
// Other kinds of value give an empty text.
std::string keyText(const Value& v) {
  if (v.isName()) return v.name();
  if (v.isStr()) return v.str().toText();
  return {};
}

// Searches the tree node by node in file order and compares each key, without using the Limits
// entries, so keys out of order are still found. `seen` is shared by the whole search: a node met
// a second time is skipped, which ends cycles.
Value lookupNameTree(PdfDoc& doc, const Value& node, const std::string& key, int depth,
                     std::unordered_set<uint32_t>& seen) {
  if (depth > 32) return {};
  if (node.isRef() && !seen.insert(node.ref().num).second) return {};
  Value n = doc.resolve(node);
  if (!n.isDict()) return {};
  Value names = doc.resolve(n.dict()->get("Names"));
  if (names.isArray()) {
    const Array& a = *names.array();
    // Names alternates key and value; a last key without a value is passed over.
    for (size_t i = 0; i + 1 < a.size(); i += 2)
      if (keyText(doc.resolve(a[i])) == key) return doc.resolve(a[i + 1]);
  }
  Value kids = doc.resolve(n.dict()->get("Kids"));
  if (kids.isArray())
    for (const Value& k : *kids.array()) {
      Value r = lookupNameTree(doc, k, key, depth + 1, seen);
      if (!r.isNull()) return r;
    }
  return {};
}

// Turns any form of destination into its explicit array, or null. A name is looked up first in the
// name tree under Names, then in the catalogue's older Dests dictionary. The array's page
// reference still carries the source document's number.
Value resolveDest(PdfDoc& doc, const Value& raw) {
  Value d = doc.resolve(raw);
  if (d.isStr() || d.isName()) {
    std::string key = keyText(d);
    // Cleared before the search, so a name found nowhere ends as null.
    d = {};
    DictP cat = doc.catalog();
    if (cat) {
      Value names = doc.resolve(cat->get("Names"));
      if (names.isDict()) {
        std::unordered_set<uint32_t> seen;
        d = lookupNameTree(doc, names.dict()->get("Dests"), key, 0, seen);
      }
      if (d.isNull()) {
        Value dests = doc.resolve(cat->get("Dests"));
        if (dests.isDict()) d = doc.resolve(dests.dict()->get(key));
      }
    }
  }
  // A named destination may be a dictionary that holds the array under D.
  if (d.isDict()) d = doc.resolve(d.dict()->get("D"));
  return d.isArray() ? d : Value();
}

// The destination of a bookmark or a link: `Dest`, or else the `D` of a GoTo action.
Value rawDest(PdfDoc& doc, const Dict& d) {
  Value dest = d.get("Dest");
  if (dest.isNull()) {
    // The action counts only when there is no Dest. Other kinds, such as a URI action, give null,
    // and the callers then treat the item as having no internal target.
    Value a = doc.resolve(d.get("A"));
    if (a.isDict() && a.dict()->get("S").isName("GoTo")) dest = a.dict()->get("D");
  }
  return dest;
}

// The source object number of a resolved destination's page, if it names one.
std::optional<uint32_t> destPage(const Value& resolved) {
  if (!resolved.isArray() || resolved.array()->empty()) return std::nullopt;
  Value first = (*resolved.array())[0];
  // A page given as an index, as in [3 /Fit], names no object and so counts as no page.
  if (!first.isRef()) return std::nullopt;
  return first.ref().num;
}

// A resolved destination aimed at the copy of its page, keeping position and
// zoom; none when the page is not among `kept` (source number to copy).
std::optional<Value> repoint(PdfDoc& doc, const Value& resolved, const std::unordered_map<uint32_t, Ref>& kept) {
  auto page = destPage(resolved);
  if (!page) return std::nullopt;
  auto it = kept.find(*page);
  if (it == kept.end()) return std::nullopt;
  auto a = newArray({Value(it->second)});
  // References here are source numbers, which would mean other objects in the output, so each
  // parameter is resolved to a plain value and containers become null. With source page 12 copied
  // to object 1, [12 0 R /XYZ 0 700 null] becomes [1 0 R /XYZ 0 700 null].
  for (size_t i = 1; i < resolved.array()->size(); ++i) {
    Value x = doc.resolve((*resolved.array())[i]);
    if (x.isArray() || x.isDict() || x.isStream()) x = {};
    a->push_back(x);
  }
  return Value(a);
}

bool isLink(const Value& annot) { return annot.isDict() && annot.dict()->get("Subtype").isName("Link"); }

// A link of `doc` aimed at a page that is not part of the output (the
// importer has no copy of it): copying it would leave a destination without
// its page.
bool isDeadLink(PdfDoc& doc, const Importer& imp, const Value& annot) {
  Value a = doc.resolve(annot);
  if (!isLink(a)) return false;
  Value dest = rawDest(doc, *a.dict());
  // A link whose target can't be determined is kept; just those known to aim at a missing page
  // count as dead.
  if (dest.isNull()) return false;
  auto page = destPage(resolveDest(doc, dest));
  if (!page) return false;
  Value target = doc.resolve(Value(Ref{*page, 0}));
  // This holds only if the kept pages are already registered with the importer, which is why
  // openBuild calls lier for its entries before the first importPage.
  return target.isDict() && isPageNode(*target.dict()) && !imp.refPour(doc, *page);
}

}  // namespace

// ---- Importer ----

Value Importer::importValue(PdfDoc& doc, const Value& v, const ImportOptions& opts, int depth) {
  // References followed and containers entered count alike towards the depth. Past the limit the
  // value becomes null, which bounds the recursion.
  if (depth > kMaxTreeDepth) return {};
  if (v.isRef()) {
    // One table per source document, since an object number means something only within its own
    // file.
    auto& table = tables_[&doc];
    // Looked up before the page test below, so a reference to a registered page becomes a
    // reference to its copy. An object shared by several pages is copied once for the same reason.
    auto it = table.find(v.ref().num);
    if (it != table.end()) return Value(it->second);
    Value target = doc.resolve(v);
    // A page or page-tree node that is not part of the output is never pulled in.
    if (target.isDict() && isPageNode(*target.dict())) return {};
    Ref r = builder_.reserve();
    // Registered before its content is copied: in a cycle, such as a field whose kid points back
    // to it, the inner reference finds this entry and the recursion ends.
    table.emplace(v.ref().num, r);
    builder_.set(r, importValue(doc, target, opts, depth + 1));
    return Value(r);
  }
  if (v.isArray()) {
    auto a = newArray();
    a->reserve(v.array()->size());
    // An element that can't be copied becomes null instead of vanishing, so the others keep their
    // positions.
    for (const Value& x : *v.array()) a->push_back(importValue(doc, x, opts, depth + 1));
    return Value(a);
  }
  auto copyDict = [&](const Dict& src) {
    auto d = newDict();
    bool pageNode = isPageNode(src);
    for (const auto& [k, x] : src.items) {
      // A page's Parent leads into the source's page tree; assemble writes the new one. A form
      // field's Parent is kept, because the field inherits entries through it.
      if (opts.drop.count(k) && (k != "Parent" || pageNode)) continue;
      d->items.emplace_back(k, importValue(doc, x, opts, depth + 1));
    }
    return d;
  };
  if (v.isDict()) return Value(copyDict(*v.dict()));
  if (v.isStream()) {
    // The copy shares the raw bytes and gets a new dictionary of its own. Holding the shared
    // buffer also keeps those bytes alive.
    auto s = std::make_shared<PStream>(*v.stream());
    s->dict = copyDict(*v.stream()->dict);
    return Value(s);
  }
  return v;
}

// emplace keeps the first registration: when a page is taken twice, links to it lead to its first
// copy.
void Importer::lier(PdfDoc& doc, uint32_t num, Ref ref) { tables_[&doc].emplace(num, ref); }

std::optional<Ref> Importer::refPour(PdfDoc& doc, uint32_t num) const {
  // Uses find, as this method is const and a lookup must not create an empty table.
  auto t = tables_.find(&doc);
  if (t == tables_.end()) return std::nullopt;
  auto it = t->second.find(num);
  if (it == t->second.end()) return std::nullopt;
  return it->second;
}

Ref importPage(PdfDoc& doc, const PageRec& page, PdfBuilder& b, Importer& imp, const ImportOptions& opts,
               std::optional<Ref> into) {
  // A copy, since the entries erased and set below would otherwise change the source document's
  // own page.
  auto shallow = std::make_shared<Dict>(*page.dict);
  // Done whatever opts.drop holds, and also for a page without a Type, which the importer would
  // not recognise as a page node.
  shallow->erase("Parent");
  // The page's own entry wins over the inherited one. These have to be written in, since the copy
  // leaves the ancestors that carried them behind.
  for (const char* key : {"Resources", "MediaBox", "CropBox", "Rotate"})
    if (!shallow->has(key) && page.inherited.has(key)) shallow->set(key, page.inherited.get(key));
  Value annots = doc.resolve(shallow->get("Annots"));
  if (annots.isArray()) {
    auto live = newArray();
    for (const Value& a : *annots.array())
      if (!isDeadLink(doc, imp, a)) live->push_back(a);
    // Replaced only when a link was removed; otherwise the original entry stays, reference
    // included.
    if (live->size() != annots.array()->size()) shallow->set("Annots", Value(live));
  }
  // Passed as a dictionary, not as a reference: a reference would give back the slot already
  // registered for this page, or null, without copying anything.
  Value copy = imp.importValue(doc, Value(shallow), opts);
  DictP d = copy.dict();
  // The later link checks recognise page copies by this Type.
  d->set("Type", name("Page"));
  if (!d->has("Resources")) d->set("Resources", Value(newDict()));
  if (into) {
    b.set(*into, copy);
    return *into;
  }
  return b.add(copy);
}

OpenBuild openBuild(const std::vector<BuildEntry>& entries, const ImportOptions& opts) {
  OpenBuild ob;
  ob.builder = std::make_unique<PdfBuilder>();
  PdfBuilder& b = *ob.builder;
  b.importer = std::make_unique<Importer>(b);
  // First pass: numbers only. In a new builder, two entries take slots 1 and 2, so a link from the
  // first page to the second can be written as 2 0 R before the second is copied. An index past
  // the last page makes at() throw std::out_of_range.
  for (const BuildEntry& e : entries) {
    Ref r = b.reserve();
    ob.refs.push_back(r);
    const PageRec& p = e.doc->pages().at(e.page);
    if (p.ref) b.importer->lier(*e.doc, p.ref->num, r);
  }
  for (size_t i = 0; i < entries.size(); ++i) {
    const BuildEntry& e = entries[i];
    importPage(*e.doc, e.doc->pages().at(e.page), b, *b.importer, e.opts ? *e.opts : opts, ob.refs[i]);
    // Origins hold plain pointers, and the structure pass reads the source again through them, so
    // the source documents must outlive the call to assemble.
    b.origins.push_back(Origin{e.doc, e.page, ob.refs[i]});
  }
  return ob;
}

// ---- Structure pass ----

namespace {

// A bookmark detached from its source. `dest` first holds the source's destination array; prune
// replaces it with one aimed at the output, or with null.
struct Bookmark {
  Value title;
  Value dest;
  Value color, style;
  std::vector<Bookmark> kids;
  bool hasDest = false;
};

// Siblings are followed in a loop along Next and children by recursion along First. `count` covers
// each item read, including those pruned later.
void readOutline(PdfDoc& doc, const Value& first, int depth, std::unordered_set<uint32_t>& seen,
                 std::vector<Bookmark>& out, int& count) {
  Value cur = first;
  for (int sib = 0; sib < 5000 && !doc.resolve(cur).isNull(); ++sib) {
    // `seen` covers the whole outline, so an item linked from two places is read once and a loop
    // in Next ends the list.
    if (cur.isRef() && !seen.insert(cur.ref().num).second) break;
    Value n = doc.resolve(cur);
    if (!n.isDict()) break;
    const Dict& d = *n.dict();
    Bookmark bm;
    bm.title = doc.resolve(d.get("Title"));
    Value dest = rawDest(doc, d);
    if (!dest.isNull()) {
      bm.dest = resolveDest(doc, dest);
      // False for a name that leads nowhere; prune then treats the bookmark like one without a
      // destination.
      bm.hasDest = bm.dest.isArray();
    }
    bm.color = doc.resolve(d.get("C"));
    bm.style = doc.resolve(d.get("F"));
    ++count;
    if (depth < 16) readOutline(doc, d.get("First"), depth + 1, seen, bm.kids, count);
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
    // A bookmark goes only when it has neither a kept page nor a surviving child. A chapter on a
    // dropped page with a section on a kept page stays as a heading without a destination.
    if (!target && bm.kids.empty()) {
      // A bookmark without a text title adds an empty string, so the list's length still tells how
      // many were lost.
      lost.push_back(bm.title.isStr() ? bm.title.str().toText() : std::string());
      continue;
    }
    bm.dest = target ? *target : Value();
    out.push_back(std::move(bm));
  }
  return out;
}

// Counts the descendants at every level, not just the top one.
int countAll(const std::vector<Bookmark>& list) {
  int n = 0;
  for (const Bookmark& b : list) n += 1 + countAll(b.kids);
  return n;
}

std::vector<Ref> writeOutline(PdfBuilder& b, std::vector<Bookmark>& list, Ref parent) {
  std::vector<Ref> refs;
  // The whole level is reserved before any item is written, because an item's Next names a sibling
  // not yet filled in.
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
      // A positive Count marks the item as open, and it counts the visible descendants: with two
      // children, one of which has three of its own, it is 5.
      d->set("Count", Value(countAll(bm.kids)));
    }
    if (!bm.dest.isNull()) d->set("Dest", bm.dest);
    if (bm.color.isArray()) d->set("C", bm.color);
    if (bm.style.isNum()) d->set("F", bm.style);
    b.set(refs[i], Value(d));
  }
  return refs;
}

// An explicit destination of the output aimed at a page copy that is not among its pages.
bool aimsAtPageLeftOut(const PdfBuilder& b, const Value& dest, const std::unordered_set<uint32_t>& keptRefs) {
  // The numbers here are the output's, not the source's, so the page is looked up in the builder.
  auto page = destPage(dest.isDict() ? b.deref(dest.dict()->get("D")) : dest);
  if (!page || keptRefs.count(*page)) return false;
  Value target = b.get(Value(Ref{*page, 0}));
  return target.isDict() && isPageNode(*target.dict());
}

// The links of a kept page's copy, once the output's pages are known. A link
// aimed at a page of the build that is not kept is left out of `Annots`;
// without the source's named destinations (`namesDropped`), a link to a name
// is aimed at the kept page's copy instead, or left out when that page is not kept.
void fixLinks(PdfBuilder& b, PdfDoc& doc, Ref pageRef, const std::unordered_map<uint32_t, Ref>& pageMap,
              const std::unordered_set<uint32_t>& keptRefs, bool namesDropped) {
  Value page = b.get(Value(pageRef));
  if (!page.isDict()) return;
  Value annots = b.deref(page.dict()->get("Annots"));
  if (!annots.isArray()) return;
  auto live = newArray();
  for (const Value& a : *annots.array()) {
    Value link = b.deref(a);
    if (!isLink(link)) {
      live->push_back(a);
      continue;
    }
    // This dictionary is shared with the builder's slot or the page's array, so setting entries in
    // it changes what is written.
    Dict& d = *link.dict();
    Value action = b.deref(d.get("A"));
    // Dest takes precedence over the action, as in rawDest, so the entry examined is the one that
    // gets rewritten.
    bool inAction = d.get("Dest").isNull() && action.isDict() && action.dict()->get("S").isName("GoTo");
    Value dest = b.deref(inAction ? action.dict()->get("D") : d.get("Dest"));
    if (dest.isName() || dest.isStr()) {
      if (namesDropped) {
        // The name is searched in the source document, since the output won't have its table of
        // names.
        std::optional<Value> target = repoint(doc, resolveDest(doc, dest), pageMap);
        if (!target) continue;
        if (inAction) {
          // Several links may share one action object, so the change goes into a copy that belongs
          // to this link.
          auto copy = std::make_shared<Dict>(*action.dict());
          copy->set("D", *target);
          d.set("A", Value(copy));
        } else {
          d.set("Dest", *target);
        }
      }
    } else if (aimsAtPageLeftOut(b, dest, keptRefs)) {
      continue;
    }
    live->push_back(a);
  }
  if (live->size() != annots.array()->size()) page.dict()->set("Annots", Value(live));
}

}  // namespace

// Carries over what belongs to the document and not to a page, and fills the report. Bookmarks are
// filtered in any case, while catalogue keys are copied only when the source's pages are kept
// whole and in order.
static void structurePass(PdfBuilder& b, Dict& catalog, const std::vector<Ref>& pageRefs) {
  StructureReport& r = b.report;
  r = StructureReport{};
  // Without imported pages there is no source to read, and the report stays marked as absent.
  if (b.origins.empty()) return;
  std::unordered_map<uint32_t, const Origin*> byRef;
  // Points into b.origins, which must therefore not grow during this pass.
  for (const Origin& o : b.origins) byRef.emplace(o.ref.num, &o);
  std::vector<const Origin*> kept;
  for (Ref p : pageRefs) {
    auto it = byRef.find(p.num);
    // Output pages that were not imported have no origin and are passed over.
    if (it != byRef.end()) kept.push_back(it->second);
  }
  if (kept.empty()) return;
  r.present = true;
  std::vector<PdfDoc*> docs;
  // Documents are taken in the order their first kept page appears, and their bookmarks are joined
  // in that order.
  for (const Origin* o : kept)
    if (std::find(docs.begin(), docs.end(), o->doc) == docs.end()) docs.push_back(o->doc);
  // Per source document, its kept pages' numbers to their copies (first occurrence wins).
  std::unordered_map<const PdfDoc*, std::unordered_map<uint32_t, Ref>> pageMaps;
  for (const Origin* o : kept) {
    const PageRec& p = o->doc->pages()[o->page];
    if (p.ref) pageMaps[o->doc].emplace(p.ref->num, o->ref);
  }
  std::vector<Bookmark> all;
  for (PdfDoc* doc : docs) {
    const auto& pageMap = pageMaps[doc];
    DictP cat = doc->catalog();
    if (!cat) continue;
    Value outlines = doc->resolve(cat->get("Outlines"));
    if (!outlines.isDict()) continue;
    std::vector<Bookmark> tree;
    std::unordered_set<uint32_t> seen;
    readOutline(*doc, outlines.dict()->get("First"), 0, seen, tree, r.signets);
    for (Bookmark& bm : prune(*doc, tree, pageMap, r.signetsPerdus)) all.push_back(std::move(bm));
  }
  PdfDoc* only = docs.size() == 1 ? docs[0] : nullptr;
  bool intact = only && kept.size() == only->pages().size();
  // For a source of three pages, 0, 1, 2 is intact; 0, 2, 1 and 0, 1 are not.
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
      // These keys describe the document as a whole, for instance labels by page index, so they
      // would no longer fit a selection or a mix of sources.
      if (intact) {
        try {
          // Uses the importer that copied the pages, so form fields already copied as page
          // annotations get the same objects. On a PdfError the key falls through to the list of
          // those not copied.
          catalog.set(key, b.importer->importValue(*doc, cat->get(key), ImportOptions{}));
          r.repris.push_back(key);
          continue;
        } catch (const PdfError&) {
        }
      }
      // Two sources may carry the same key, which is listed once.
      if (std::find(r.nonRepris.begin(), r.nonRepris.end(), key) == r.nonRepris.end()) r.nonRepris.push_back(key);
    }
  }
  // front and back below need at least one bookmark; with none left, the catalogue gets no
  // Outlines.
  if (!all.empty()) {
    Ref root = b.reserve();
    std::vector<Ref> top = writeOutline(b, all, root);
    int total = countAll(all);
    auto od = newDict();
    od->set("Type", name("Outlines"));
    od->set("First", Value(top.front()));
    od->set("Last", Value(top.back()));
    od->set("Count", Value(total));
    b.set(root, Value(od));
    r.signetsConserves = total;
    catalog.set("Outlines", Value(root));
  }
}

Bytes assemble(PdfBuilder& b, const std::vector<Ref>& pageRefs,
               const std::vector<std::pair<std::string, std::string>>& info, const std::string& id) {
  // Reserved first, since each page's Parent must name the tree before its list of pages is
  // complete.
  Ref tree = b.reserve();
  auto kids = newArray();
  for (Ref p : pageRefs) {
    Value v = b.get(Value(p));
    // The dictionary is shared with the slot, so this reaches the stored page without another set.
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
  // An entry named Producer in `info` replaces the default above.
  for (const auto& [k, v] : info) infoDict->set(k, Value(PStr::fromText(v)));
  Ref infoRef = b.add(Value(infoDict));
  return b.build(root, infoRef, id);
}

std::vector<SplitFile> split(PdfDoc& doc, const std::vector<std::vector<size_t>>& groups,
                             const std::vector<std::pair<std::string, std::string>>& info,
                             const std::vector<std::string>& ids) {
  if (!ids.empty() && ids.size() != groups.size()) throw std::invalid_argument("one identifier per file");
  std::vector<SplitFile> files;
  files.reserve(groups.size());
  for (size_t g = 0; g < groups.size(); ++g) {
    // Groups are checked as they are reached, so an error in a later one discards the files
    // already built.
    if (groups[g].empty()) throw std::invalid_argument("empty page group");
    std::vector<BuildEntry> entries;
    for (size_t page : groups[g]) {
      if (page >= doc.pages().size()) throw std::invalid_argument("page out of range");
      entries.push_back({&doc, page, std::nullopt});
    }
    // Each group has its own builder, so a font used in two groups is copied into both files.
    OpenBuild ob = openBuild(entries);
    Bytes bytes = assemble(*ob.builder, ob.refs, info, ids.empty() ? std::string() : ids[g]);
    // The report is moved out after assemble, which is what fills it in.
    files.push_back({std::move(bytes), std::move(ob.builder->report)});
  }
  return files;
}

std::string bilanStructure(const StructureReport& r) {
  if (!r.present || (r.signets == 0 && r.repris.empty() && r.nonRepris.empty())) return "null";
  static const std::pair<const char*, const char*> kLabels[] = {
      {"AcroForm", "champs de formulaire"},
      {"Names", "destinations nommées et pièces jointes"},
      {"PageLabels", "numérotation apparente des pages"},
      {"Lang", "langue du document"},
      {"PageMode", "affichage à l'ouverture"},
      {"PageLayout", "disposition des pages"},
      {"ViewerPreferences", "préférences d'affichage"},
      {"Metadata", "métadonnées étendues"},
      {"MarkInfo", "balisage d'accessibilité"},
      {"StructTreeRoot", "structure d'accessibilité"},
      {"OpenAction", "action à l'ouverture"},
      {"Dests", "destinations nommées"}};
  auto label = [&](const std::string& k) {
    for (auto& [key, text] : kLabels)
      if (k == key) return std::string(text);
    // A key without a label is shown under its own name.
    return k;
  };
  nlohmann::json j;
  j["signets"] = r.signets;
  j["signetsConserves"] = r.signetsConserves;
  j["signetsPerdus"] = r.signetsPerdus;
  j["repris"] = nlohmann::json::array();
  // Holds the catalogue keys not copied; the lost bookmarks are under signetsPerdus.
  j["perdus"] = nlohmann::json::array();
  for (auto& k : r.repris) j["repris"].push_back(label(k));
  for (auto& k : r.nonRepris) j["perdus"].push_back(label(k));
  // Compact output with accents left as UTF-8. Malformed bytes in a bookmark title are replaced
  // instead of making dump throw.
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void overlay(PdfBuilder& b, Ref pageRef, const std::string& content,
             const std::vector<std::pair<std::string, std::vector<std::pair<std::string, Value>>>>& extra,
             bool below) {
  Value pv = b.get(Value(pageRef));
  if (!pv.isDict()) return;
  Dict& page = *pv.dict();
  // The q and Q streams enclose the page's own content, so a matrix or clip it leaves behind does
  // not affect what is drawn after it. The order is added, q, old, Q when below, else q, old, Q,
  // added. In the first case `content` stands outside the pair, so a state it changes and does not
  // restore carries into the page.
  Ref q = b.addStream(newDict(), Bytes{'q', '\n'});
  Ref Q = b.addStream(newDict(), Bytes{'Q', '\n'});
  Ref added = b.addStream(newDict(), Bytes(content.begin(), content.end()));
  auto list = newArray();
  if (below) list->push_back(Value(added));
  list->push_back(Value(q));
  Value old = page.get("Contents");
  Value oldD = b.deref(old);
  // An array is taken apart, since the elements of Contents must be streams and not further
  // arrays.
  if (oldD.isArray()) {
    for (const Value& x : *oldD.array()) list->push_back(x);
  } else if (!old.isNull()) {
    list->push_back(old);
  }
  list->push_back(Value(Q));
  if (!below) list->push_back(Value(added));
  page.set("Contents", Value(list));
  Value res = b.deref(page.get("Resources"));
  // Copied because several pages may share one Resources object, and the additions are for this
  // page alone. The category dictionaries below are copied for the same reason.
  auto copy = res.isDict() ? std::make_shared<Dict>(*res.dict()) : newDict();
  for (const auto& [category, aliases] : extra) {
    Value cat = b.deref(copy->get(category));
    auto catCopy = cat.isDict() ? std::make_shared<Dict>(*cat.dict()) : newDict();
    // An alias already used on the page is replaced there, so callers need names that its content
    // does not use.
    for (const auto& [alias, value] : aliases) catCopy->set(alias, Value(b.add(value)));
    copy->set(category, Value(catCopy));
  }
  page.set("Resources", Value(copy));
}

ViewerFrame viewerFrame(const PageSize& s) {
  // A box may list its corners in any order; the smaller values give the lower left one.
  double x0 = std::min(s.box[0], s.box[2]), y0 = std::min(s.box[1], s.box[3]);
  double w = s.rawW, h = s.rawH;
  auto n = [](double d) {
    std::string o;
    writeNumber(o, d);
    return o;
  };
  std::string cm = "1 0 0 1 " + n(x0) + " " + n(y0) + " cm";
  switch (s.rot) {
    // The later matrix applies to the coordinates first. For a page of 595 by 842 turned by 90,
    // the frame is 842 by 595, and (x, y) goes to (595 - y, x): the viewer's lower left corner is
    // the page's lower right, (595, 0).
    case 90: return {h, w, cm + " 0 1 -1 0 " + n(w) + " 0 cm"};
    case 180: return {w, h, cm + " -1 0 0 -1 " + n(w) + " " + n(h) + " cm"};
    // Here (x, y) goes to (y, h - x), so the viewer's lower left corner is the page's upper left.
    case 270: return {h, w, cm + " 0 -1 1 0 0 " + n(h) + " cm"};
    default: return {w, h, cm};
  }
}

// No font program or widths are included, so the name has to be one of the standard fonts whose
// metrics readers supply themselves. The encoding matches the codes that winAnsiBytes produces.
DictP stdFont(const std::string& fontName) {
  auto d = newDict();
  d->set("Type", name("Font"));
  d->set("Subtype", name("Type1"));
  d->set("BaseFont", name(fontName));
  d->set("Encoding", name("WinAnsiEncoding"));
  return d;
}

}  // namespace orvane::pdf
