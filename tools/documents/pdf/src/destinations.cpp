#include "destinations.h"

namespace orvane::pdf::detail {

namespace {

std::string keyText(const Value& v) {
  if (v.isName()) return v.name();
  if (v.isStr()) return v.str().toText();
  return {};
}

Value lookupNameTree(PdfDoc& doc, const Value& node, const std::string& key, int depth,
                     std::unordered_set<uint32_t>& seen) {
  if (depth > kMaxNameTreeDepth) return {};
  if (node.isRef() && !seen.insert(node.ref().num).second) return {};
  Value n = doc.resolve(node);
  if (!n.isDict()) return {};
  Value names = doc.resolve(n.dict()->get("Names"));
  if (names.isArray()) {
    const Array& a = *names.array();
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

bool isLink(const Value& annot) { return annot.isDict() && annot.dict()->get("Subtype").isName("Link"); }

// An explicit destination of the output aimed at a page copy that is not among its pages.
bool aimsAtPageLeftOut(const PdfBuilder& b, const Value& dest, const std::unordered_set<uint32_t>& keptRefs) {
  auto page = destPage(dest.isDict() ? b.deref(dest.dict()->get("D")) : dest);
  if (!page || keptRefs.count(*page)) return false;
  Value target = b.get(Value(Ref{*page, 0}));
  return target.isDict() && isPageNode(*target.dict());
}

}  // namespace

bool isPageNode(const Dict& d) {
  const Value* t = d.find("Type");  // read in place: every copied dictionary asks
  return t && (t->isName("Page") || t->isName("Pages"));
}

Value resolveDest(PdfDoc& doc, const Value& raw) {
  Value d = doc.resolve(raw);
  if (d.isStr() || d.isName()) {
    std::string key = keyText(d);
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
  if (d.isDict()) d = doc.resolve(d.dict()->get("D"));
  return d.isArray() ? d : Value();
}

Value rawDest(PdfDoc& doc, const Dict& d) {
  Value dest = d.get("Dest");
  if (dest.isNull()) {
    Value a = doc.resolve(d.get("A"));
    if (a.isDict() && a.dict()->get("S").isName("GoTo")) dest = a.dict()->get("D");
  }
  return dest;
}

std::optional<uint32_t> destPage(const Value& resolved) {
  if (!resolved.isArray() || resolved.array()->empty()) return std::nullopt;
  Value first = (*resolved.array())[0];
  if (!first.isRef()) return std::nullopt;
  return first.ref().num;
}

std::optional<Value> repoint(PdfDoc& doc, const Value& resolved, const std::unordered_map<uint32_t, Ref>& kept) {
  auto page = destPage(resolved);
  if (!page) return std::nullopt;
  auto it = kept.find(*page);
  if (it == kept.end()) return std::nullopt;
  auto a = newArray({Value(it->second)});
  for (size_t i = 1; i < resolved.array()->size(); ++i) {
    Value x = doc.resolve((*resolved.array())[i]);
    if (x.isArray() || x.isDict() || x.isStream()) x = {};
    a->push_back(x);
  }
  return Value(a);
}

bool isDeadLink(PdfDoc& doc, const Importer& imp, const Value& annot) {
  Value a = doc.resolve(annot);
  if (!isLink(a)) return false;
  Value dest = rawDest(doc, *a.dict());
  if (dest.isNull()) return false;
  auto page = destPage(resolveDest(doc, dest));
  if (!page) return false;
  Value target = doc.resolve(Value(Ref{*page, 0}));
  return target.isDict() && isPageNode(*target.dict()) && !imp.refPour(doc, *page);
}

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
    Dict& d = *link.dict();
    Value action = b.deref(d.get("A"));
    bool inAction = d.get("Dest").isNull() && action.isDict() && action.dict()->get("S").isName("GoTo");
    Value dest = b.deref(inAction ? action.dict()->get("D") : d.get("Dest"));
    if (dest.isName() || dest.isStr()) {
      if (namesDropped) {
        std::optional<Value> target = repoint(doc, resolveDest(doc, dest), pageMap);
        if (!target) continue;
        if (inAction) {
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

}  // namespace orvane::pdf::detail
