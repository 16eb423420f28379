// The importer: objects of parsed documents copied into a writer, each source
// object once, and pages copied standalone with their inherited attributes.
#include "destinations.h"

namespace orvane::pdf {

using detail::isDeadLink;
using detail::isPageNode;

namespace {

// A value copied as it is at `depth`: no reference inside it to follow, and
// within the depth importValue copies.
bool plain(const Value& v, int depth) {
  return depth <= kMaxTreeDepth && !v.isRef() && !v.isArray() && !v.isDict() && !v.isStream();
}

}  // namespace

Value Importer::importValue(PdfDoc& doc, const Value& v, const ImportOptions& opts, int depth) {
  if (depth > kMaxTreeDepth) return {};
  if (v.isRef()) {
    auto& table = tables_[&doc];
    auto it = table.find(v.ref().num);
    if (it != table.end()) return Value(it->second);
    Value target = doc.resolve(v);
    // A page or page-tree node that is not part of the output is never pulled in.
    if (target.isDict() && isPageNode(*target.dict())) return {};
    Ref r = builder_.reserve();
    table.emplace(v.ref().num, r);
    builder_.set(r, importValue(doc, target, opts, depth + 1));
    return Value(r);
  }
  if (v.isArray()) {
    auto a = newArray();
    a->reserve(v.array()->size());
    // Plain values are copied in place, without a temporary (each copy, move
    // and destruction of a Value is an indirect call in the wasm build).
    for (const Value& x : *v.array()) {
      if (plain(x, depth + 1)) a->push_back(x);
      else a->push_back(importValue(doc, x, opts, depth + 1));
    }
    return Value(a);
  }
  auto copyDict = [&](const Dict& src) {
    auto d = newDict();
    d->items.reserve(src.items.size());
    bool pageNode = isPageNode(src);
    for (const auto& [k, x] : src.items) {
      if (opts.drop.count(k) && (k != "Parent" || pageNode)) continue;
      if (plain(x, depth + 1)) d->items.emplace_back(k, x);
      else d->items.emplace_back(k, importValue(doc, x, opts, depth + 1));
    }
    return d;
  };
  if (v.isDict()) return Value(copyDict(*v.dict()));
  if (v.isStream()) {
    auto s = std::make_shared<PStream>(*v.stream());
    s->dict = copyDict(*v.stream()->dict);
    return Value(s);
  }
  return v;
}

void Importer::lier(PdfDoc& doc, uint32_t num, Ref ref) { tables_[&doc].emplace(num, ref); }

std::optional<Ref> Importer::refPour(PdfDoc& doc, uint32_t num) const {
  auto t = tables_.find(&doc);
  if (t == tables_.end()) return std::nullopt;
  auto it = t->second.find(num);
  if (it == t->second.end()) return std::nullopt;
  return it->second;
}

Ref importPage(PdfDoc& doc, const PageRec& page, PdfBuilder& b, Importer& imp, const ImportOptions& opts,
               std::optional<Ref> into) {
  auto shallow = std::make_shared<Dict>(*page.dict);
  shallow->erase("Parent");
  for (const char* key : {"Resources", "MediaBox", "CropBox", "Rotate"})
    if (!shallow->has(key) && page.inherited.has(key)) shallow->set(key, page.inherited.get(key));
  Value annots = doc.resolve(shallow->get("Annots"));
  if (annots.isArray()) {
    auto live = newArray();
    for (const Value& a : *annots.array())
      if (!isDeadLink(doc, imp, a)) live->push_back(a);
    if (live->size() != annots.array()->size()) shallow->set("Annots", Value(live));
  }
  Value copy = imp.importValue(doc, Value(shallow), opts);
  DictP d = copy.dict();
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
  for (const BuildEntry& e : entries) {
    Ref r = b.reserve();
    ob.refs.push_back(r);
    const PageRec& p = e.doc->pages().at(e.page);
    if (p.ref) b.importer->lier(*e.doc, p.ref->num, r);
  }
  for (size_t i = 0; i < entries.size(); ++i) {
    const BuildEntry& e = entries[i];
    importPage(*e.doc, e.doc->pages().at(e.page), b, *b.importer, e.opts ? *e.opts : opts, ob.refs[i]);
    b.origins.push_back(Origin{e.doc, e.page, ob.refs[i]});
  }
  return ob;
}

}  // namespace orvane::pdf
