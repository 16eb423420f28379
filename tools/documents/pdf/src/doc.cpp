// Loading: the cross-reference chain, object streams, the rebuild by
// scanning, and the page tree.
#include <algorithm>
#include <cmath>
#include <deque>
#include <unordered_set>

#include "orvane/pdf/doc.h"

namespace orvane::pdf {

namespace {
std::string_view textOf(const Bytes& b) { return {reinterpret_cast<const char*>(b.data()), b.size()}; }
}  // namespace

std::unique_ptr<PdfDoc> PdfDoc::load(Bytes bytes) {
  std::unique_ptr<PdfDoc> doc(new PdfDoc());
  doc->b = std::make_shared<const Bytes>(std::move(bytes));
  std::string_view all = textOf(*doc->b);
  if (all.substr(0, kHeaderWindow).find("%PDF-") == std::string_view::npos) throw PdfError("pdfNotPdf");
  try {
    doc->readChain();
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception&) {
    doc->xref.clear();
    doc->cache.clear();
  }
  if (!doc->usable()) {
    doc->pages_.reset();
    doc->reconstruct();
    doc->pages_.reset();
  }
  if (!doc->resolve(doc->trailer.get("Encrypt")).isNull()) {
    doc->encrypted = true;
    throw PdfError("pdfEncrypted");
  }
  if (!doc->usable()) throw PdfError("pdfNoPageTree");
  return doc;
}

DictP PdfDoc::catalog() {
  Value root = resolve(trailer.get("Root"));
  return root.isDict() ? root.dict() : nullptr;
}

// Calls pages(), so it fills the stored page list as a side effect.
bool PdfDoc::usable() {
  DictP root = catalog();
  if (!root) return false;
  if (resolve(root->get("Pages")).isNull()) return false;
  return !pages().empty();
}

// Follows references to references, using only the object number and not the generation. If object
// 5 holds a reference to 6, the value of 6 is returned. A chain longer than kMaxHops gives null.
Value PdfDoc::resolve(const Value& v) {
  Value cur = v;
  for (int hops = 0; cur.isRef(); ++hops) {
    if (hops >= kMaxHops) return {};
    cur = object(cur.ref().num);
  }
  return cur;
}

// Parses from the file only objects with their own offset (type 1). Objects packed in streams are
// found only in the cache, where expandObjectStream must have put them beforehand; otherwise the
// result is null.
Value PdfDoc::object(uint32_t num) {
  auto c = cache.find(num);
  if (c != cache.end()) return c->second;
  auto e = xref.find(num);
  if (e == xref.end() || e->second.type != 1) return {};
  cache[num] = Value();  // cuts reference cycles while parsing
  Value v = parseAt(e->second.offset, num);
  cache[num] = v;
  return v;
}

// Expects a number, a generation and `obj`, then parses the value. When the table points to the
// wrong place, say object 12 at an offset where "13 0 obj" stands, the result is null and not the
// wrong object.
Value PdfDoc::parseAt(uint64_t offset, std::optional<uint32_t> expected) {
  if (offset >= b->size()) return {};
  Parser p(b, static_cast<size_t>(offset), this);
  p.skipSpace();
  std::string_view n = p.token();
  if (n.empty() || !std::all_of(n.begin(), n.end(), [](char c) { return c >= '0' && c <= '9'; })) return {};
  // The length test comes first, so stoull gets at most 10 digits and cannot overflow.
  if (expected && (n.size() > 10 || std::stoull(std::string(n)) != *expected)) return {};
  p.skipSpace();
  if (p.token().empty()) return {};
  if (!p.atKeyword("obj")) return {};
  return p.parse();
}

// Keys already set are kept. As readChain visits the newest section first, its values win over
// those of older ones.
void PdfDoc::mergeTrailer(const Dict& t) {
  for (const char* key : {"Root", "Info", "Encrypt", "ID", "Size"})
    if (!trailer.has(key) && t.has(key)) trailer.set(key, t.get(key));
}

void PdfDoc::readChain() {
  std::string_view all = textOf(*b);
  size_t tailStart = all.size() > kTailWindow ? all.size() - kTailWindow : 0;
  size_t at = all.substr(tailStart).rfind("startxref");
  if (at == std::string_view::npos) throw PdfError("pdfNoXref");
  Parser p(b, tailStart + at + 9, this);
  size_t before = p.pos;
  p.skipSpace();
  std::string_view digits = p.token();
  if (p.pos == before || digits.empty() || digits.size() > 15 ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    throw PdfError("pdfBadXref");
  std::deque<uint64_t> queue{std::stoull(std::string(digits))};
  std::unordered_set<uint64_t> visited;
  std::vector<uint32_t> streamOrder;
  std::unordered_set<uint32_t> streamSeen;
  while (!queue.empty()) {
    uint64_t off = queue.front();
    queue.pop_front();
    if (off == 0 || off >= b->size() || !visited.insert(off).second) continue;
    std::vector<uint64_t> next;
    try {
      if (!readSection(off, next)) continue;
    } catch (const std::bad_alloc&) {
      throw;
    } catch (const std::exception&) {
      continue;
    }
    for (uint64_t n : next) queue.push_back(n);
  }
  // Object streams, in the order they first appear among the entries.
  std::vector<std::pair<uint32_t, uint32_t>> typed;  // (stream, object) in object order
  for (const auto& [num, e] : xref)
    if (e.type == 2) typed.emplace_back(e.stream, num);
  std::sort(typed.begin(), typed.end(), [](auto& a, auto& c) { return a.second < c.second; });
  for (auto& [s, n] : typed)
    if (streamSeen.insert(s).second) streamOrder.push_back(s);
  for (uint32_t s : streamOrder) expandObjectStream(s, true);
}

// Reads either a classic table or a cross-reference stream at the offset and puts the offsets of
// further sections in `next`. Returns false, with nothing merged, when neither is there.
bool PdfDoc::readSection(uint64_t offset, std::vector<uint64_t>& next) {
  Parser p(b, static_cast<size_t>(offset), this);
  Dict sectionTrailer;
  if (p.atKeyword("xref")) {
    for (int sub = 0; sub < kMaxSubsections; ++sub) {
      if (p.atKeyword("trailer")) {
        Value t = p.parse();
        if (t.isDict()) sectionTrailer = *t.dict();
        break;
      }
      p.skipSpace();
      std::string_view a = p.token();
      p.skipSpace();
      std::string_view c = p.token();
      auto isInt = [](std::string_view t) {
        return !t.empty() && t.size() <= 10 && std::all_of(t.begin(), t.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
      };
      if (!isInt(a) || !isInt(c)) break;
      uint64_t start = std::stoull(std::string(a)), count = std::stoull(std::string(c));
      for (uint64_t i = 0; i < count; ++i) {
        size_t before = p.pos;
        p.skipSpace();
        std::string_view o = p.token();
        p.skipSpace();
        std::string_view g = p.token();
        p.skipSpace();
        std::string_view k = p.token();
        // A count larger than the entries present ends here once the tokens run out, instead of
        // looping to the stated number.
        if (p.pos == before || o.empty() || g.empty() || k.empty()) {
          if (p.pos == before || o.empty()) { p.pos = before; break; }
        }
        uint64_t num = start + i;
        // Entries already present come from a newer section and are kept. The range test precedes
        // the cast, which would otherwise wrap to another object's number. In a subsection
        // starting at 10, the third entry is object 12.
        if (k == "n" && num <= 0xFFFFFFFFu && isInt(o) && !xref.count(static_cast<uint32_t>(num))) {
          XrefEntry e;
          e.type = 1;
          e.offset = std::stoull(std::string(o));
          xref.emplace(static_cast<uint32_t>(num), e);
        }
      }
    }
  } else {
    // The stream's own object number isn't known in advance, so any number is accepted.
    Value v = parseAt(offset, std::nullopt);
    if (!v.isStream()) return false;
    readXrefStream(*v.stream());
    sectionTrailer = *v.stream()->dict;
  }
  mergeTrailer(sectionTrailer);
  // XRefStm goes first: its entries belong to this section and must be in place before the older
  // ones from Prev.
  for (const char* key : {"XRefStm", "Prev"}) {
    Value n = sectionTrailer.get(key);
    // The upper bound keeps the cast to an integer defined; offsets beyond the file are dropped by
    // readChain.
    if (n.isNum() && n.num() > 0 && n.num() < 1e15) next.push_back(static_cast<uint64_t>(n.num()));
  }
  return true;
}

// Each row holds three big-endian fields whose byte widths come from W. With widths 1, 2, 1 the
// bytes 01 04 D2 00 mean type 1 at offset 1234.
void PdfDoc::readXrefStream(const PStream& s) {
  Bytes data = streamBytes(s);
  Value w = resolve(s.dict->get("W"));
  if (!w.isArray() || w.array()->size() < 3) return;
  int widths[3];
  for (int i = 0; i < 3; ++i) {
    Value x = resolve((*w.array())[i]);
    // At most 8 bytes, so a field fits in 64 bits.
    if (!x.isNum() || x.num() < 0 || x.num() > 8) return;
    widths[i] = static_cast<int>(x.num());
  }
  size_t rowLen = widths[0] + widths[1] + widths[2];
  // Rows of no bytes would never reach the end of the data, leaving the loop below bounded only by
  // the file's own count.
  if (rowLen == 0) return;
  std::vector<std::pair<double, double>> index;
  Value idx = resolve(s.dict->get("Index"));
  // Index lists pairs of first number and count: 0 1 20 3 covers objects 0, 20, 21 and 22. Without
  // it, one range runs from 0 up to Size.
  if (idx.isArray()) {
    const Array& a = *idx.array();
    for (size_t i = 0; i + 1 < a.size(); i += 2) {
      Value st = resolve(a[i]), ct = resolve(a[i + 1]);
      if (st.isNum() && ct.isNum()) index.emplace_back(st.num(), ct.num());
    }
  } else {
    Value size = resolve(s.dict->get("Size"));
    index.emplace_back(0, size.isNum() ? size.num() : 0);
  }
  size_t at = 0;
  auto field = [&](int width) {
    uint64_t v = 0;
    for (int k = 0; k < width; ++k) v = (v << 8) | data[at++];
    return v;
  };
  for (auto [start, count] : index) {
    if (start < 0 || count < 0) continue;
    for (double i = 0; i < count; ++i) {
      // This check covers the whole row, as field() itself does none. The three calls must stay in
      // order, since each advances the shared position.
      if (at + rowLen > data.size()) return;
      uint64_t type = widths[0] == 0 ? 1 : field(widths[0]);
      uint64_t f2 = field(widths[1]);
      uint64_t f3 = field(widths[2]);
      double num = start + i;
      if (num > 4294967295.0) return;
      auto n = static_cast<uint32_t>(num);
      // Skipped only after its fields are read, so the next row still starts at the right byte.
      if (xref.count(n)) continue;
      if (type == 1) {
        xref.emplace(n, XrefEntry{1, f2, 0, 0});
      } else if (type == 2 && f2 <= 0xFFFFFFFFu && f3 <= 0xFFFFFFFFu) {
        xref.emplace(n, XrefEntry{2, 0, static_cast<uint32_t>(f2), static_cast<uint32_t>(f3)});
      }
    }
  }
}

// Parses the objects packed in one stream into the cache. With the flag set it follows the
// cross-reference table; without it, during a rebuild, it takes each object that has no offset of
// its own.
void PdfDoc::expandObjectStream(uint32_t num, bool onlyWhereTableSays) {
  Value sv = object(num);
  if (!sv.isStream()) return;
  Bytes data;
  try {
    data = streamBytes(*sv.stream());
  } catch (const PdfError&) {
    return;
  }
  Value n = resolve(sv.stream()->dict->get("N")), first = resolve(sv.stream()->dict->get("First"));
  if (!n.isNum() || !first.isNum() || first.num() < 0) return;
  auto buf = std::make_shared<const Bytes>(std::move(data));
  Parser p(buf, 0, this);
  std::vector<std::pair<uint32_t, size_t>> pairs;
  // Also stops at the end of the data, so an inflated N costs nothing.
  for (double i = 0; i < n.num() && p.pos < buf->size(); ++i) {
    Value a = p.parse(), c = p.parse();
    // The stream opens with pairs of object number and position relative to First. With First 20,
    // the pair 12 45 puts object 12 at byte 65.
    if (!a.isNum() || !c.isNum() || a.num() < 0 || c.num() < 0 || a.num() > 4294967295.0) break;
    pairs.emplace_back(static_cast<uint32_t>(a.num()), static_cast<size_t>(std::min(c.num(), 1e15)));
  }
  for (auto [objNum, rel] : pairs) {
    auto e = xref.find(objNum);
    if (onlyWhereTableSays) {
      // Only the object stream the newest table names for this number.
      if (e == xref.end() || e->second.type != 2 || e->second.stream != num) continue;
    } else if (e != xref.end() && e->second.type == 1) {
      continue;
    }
    auto c = cache.find(objNum);
    if (c != cache.end() && !c->second.isNull()) continue;
    double at = first.num() + static_cast<double>(rel);
    if (at >= static_cast<double>(buf->size())) continue;
    Parser q(buf, static_cast<size_t>(at), this);
    cache[objNum] = q.parse();
    // Adds the packed object to the list that reconstruct searches for a catalog.
    if (!onlyWhereTableSays) order_.push_back(objNum);
  }
}

// Finds each `obj` keyword and reads backwards over the generation and number before it, then
// collects trailer keys, unpacks object streams and, if needed, looks for a catalog by its Type.
void PdfDoc::reconstruct() {
  xref.clear();
  cache.clear();
  order_.clear();
  recovered = true;
  const Bytes& d = *b;
  std::string_view all = textOf(d);
  std::unordered_set<uint32_t> met;
  for (size_t at = all.find("obj"); at != std::string_view::npos; at = all.find("obj", at + 3)) {
    if (at + 3 < d.size() && isRegular(d[at + 3])) continue;
    size_t i = at;
    while (i > 0 && isWhite(d[i - 1])) --i;
    size_t genEnd = i;
    while (i > 0 && d[i - 1] >= '0' && d[i - 1] <= '9') --i;
    // No digits before the keyword: this is where `endobj` drops out.
    if (i == genEnd) continue;
    size_t ws = i;
    while (i > 0 && isWhite(d[i - 1])) --i;
    if (i == ws) continue;
    size_t numEnd = i;
    while (i > 0 && d[i - 1] >= '0' && d[i - 1] <= '9') --i;
    if (i == numEnd || numEnd - i > 10) continue;
    // The digits are the tail of a longer word, not an object number.
    if (i > 0 && isRegular(d[i - 1])) continue;
    uint64_t num = std::stoull(std::string(all.substr(i, numEnd - i)));
    if (num > 0xFFFFFFFFu) continue;
    auto n = static_cast<uint32_t>(num);
    // A later definition replaces an earlier one, so the last copy in the file is used. The offset
    // is that of the number's first digit, where parseAt starts. order_ holds each number once, by
    // first appearance.
    xref[n] = XrefEntry{1, i, 0, 0};
    if (met.insert(n).second) order_.push_back(n);
  }
  for (size_t at = all.find("trailer"); at != std::string_view::npos; at = all.find("trailer", at + 7)) {
    Parser p(b, at + 7, this);
    Value t = p.parse();
    if (!t.isDict()) continue;
    for (const char* key : {"Root", "Info", "Encrypt", "ID"})
      if (t.dict()->has(key)) trailer.set(key, t.dict()->get(key));
  }
  // Iterates over a copy, because expandObjectStream appends to order_ and could invalidate the
  // loop's iterators.
  std::vector<uint32_t> numbers = order_;
  for (uint32_t n : numbers) {
    Value v = object(n);
    if (!v.isStream()) continue;
    Value type = v.stream()->dict->get("Type");
    if (type.isName("ObjStm")) {
      expandObjectStream(n, false);
    } else if (type.isName("XRef")) {
      // Files with cross-reference streams can lack a `trailer` keyword, so the stream's
      // dictionary fills in keys not found so far.
      for (const char* key : {"Root", "Info", "Encrypt", "ID"})
        if (!trailer.has(key) && v.stream()->dict->has(key)) trailer.set(key, v.stream()->dict->get(key));
    }
  }
  if (!catalog()) {
    for (uint32_t n : order_) {
      Value v = object(n);
      if (v.isDict() && v.dict()->get("Type").isName("Catalog")) {
        trailer.set("Root", Value(Ref{n, 0}));
        break;
      }
    }
  }
}

// Built on first use and kept. The returned reference is good only until load resets the list.
const std::vector<PageRec>& PdfDoc::pages() {
  if (!pages_) {
    pages_.emplace();
    DictP root = catalog();
    if (root) {
      std::vector<uint32_t> seen;
      std::unordered_set<uint32_t> seenSet;
      walkSeen_ = &seenSet;
      walk(root->get("Pages"), Dict(), 0, seen);
      walkSeen_ = nullptr;
    }
  }
  return *pages_;
}

// Walks depth first, so pages come out in reading order. Attributes pass down as a copy: a Rotate
// of 90 on a group reaches its pages, and a nested group's own value replaces it for that branch
// only.
void PdfDoc::walk(const Value& node, const Dict& inherited, int depth, std::vector<uint32_t>& seen) {
  if (depth > kMaxTreeDepth || pages_->size() > kMaxPages) return;
  std::optional<Ref> ref;
  Value v = node;
  if (node.isRef()) {
    // Each referenced node is visited once, which breaks cycles and lists a page referenced twice
    // only once. Nodes written in place have no number and are bounded by depth.
    if (!walkSeen_->insert(node.ref().num).second) return;
    ref = node.ref();
    v = resolve(node);
  }
  if (!v.isDict()) return;
  const DictP& d = v.dict();
  Value type = d->get("Type");
  Value kids = resolve(d->get("Kids"));
  if (!type.isName("Page") && kids.isArray()) {
    Dict mine = inherited;
    for (const char* key : {"Resources", "MediaBox", "CropBox", "Rotate"})
      if (d->has(key)) mine.set(key, d->get(key));
    ArrayP list = kids.array();
    for (const Value& kid : *list) {
      if (pages_->size() > kMaxPages) break;
      walk(kid, mine, depth + 1, seen);
    }
    return;
  }
  // A leaf without a Page type still counts if it has Contents or a MediaBox; anything else is
  // dropped.
  if (type.isName("Page") || d->has("Contents") || d->has("MediaBox")) pages_->push_back(PageRec{ref, d, inherited});
}

// The page's own key wins even when it resolves to null; the inherited value is used only if the
// key is absent.
Value PdfDoc::pageAttr(const PageRec& page, std::string_view key) {
  const Value* own = page.dict->find(key);
  if (own) return resolve(*own);
  return resolve(page.inherited.get(key));
}

PageSize PdfDoc::pageSize(const PageRec& page) {
  double box[4] = {0, 0, 595.28, 841.89};
  Value mb = pageAttr(page, "MediaBox");
  if (mb.isArray() && mb.array()->size() >= 4) {
    double got[4];
    bool ok = true;
    // One entry that isn't a number rejects the whole box, so defaults and file values never mix.
    for (int i = 0; i < 4; ++i) {
      Value x = resolve((*mb.array())[i]);
      if (!x.isNum()) ok = false;
      else got[i] = x.num();
    }
    if (ok) std::copy(got, got + 4, box);
  }
  PageSize s{};
  std::copy(box, box + 4, s.box);
  // Corners may come in either order: 612 792 0 0 still gives 612 by 792, while s.box keeps the
  // order as read.
  s.rawW = std::fabs(box[2] - box[0]);
  s.rawH = std::fabs(box[3] - box[1]);
  // Written as a negation so that NaN is replaced as well as zero.
  if (!(s.rawW > 0)) s.rawW = 595.28;
  if (!(s.rawH > 0)) s.rawH = 841.89;
  Value r = pageAttr(page, "Rotate");
  // Rounds to a whole degree and brings it into 0 to 359: -90 becomes 270, 450 becomes 90 and 89.6
  // becomes 90. Reducing before the cast keeps huge values within int. Only 90 and 270 swap the
  // sides.
  double rot = r.isNum() && std::isfinite(r.num()) ? std::floor(r.num() + 0.5) : 0;
  rot = std::fmod(rot, 360);
  if (rot < 0) rot += 360;
  s.rot = static_cast<int>(rot);
  bool swap = s.rot == 90 || s.rot == 270;
  s.w = swap ? s.rawH : s.rawW;
  s.h = swap ? s.rawW : s.rawH;
  return s;
}

// Joins the page's content streams in order. Parts that aren't streams or fail to decode with a
// PdfError are left out, so the rest of the page survives.
Bytes PdfDoc::pageContent(const PageRec& page) {
  Bytes out;
  Value c = resolve(page.dict->get("Contents"));
  std::vector<Value> parts;
  if (c.isArray()) {
    for (const Value& x : *c.array()) parts.push_back(resolve(x));
  } else {
    parts.push_back(c);
  }
  for (const Value& part : parts) {
    if (!part.isStream()) continue;
    try {
      Bytes data = streamBytes(*part.stream());
      out.insert(out.end(), data.begin(), data.end());
      // Keeps the last token of one stream from running into the first of the next.
      out.push_back('\n');
    } catch (const PdfError&) {
    }
  }
  return out;
}

Decoded PdfDoc::decodeStream(const PStream& s) { return decodeFilters(s.data(), *s.dict, this); }

Bytes PdfDoc::streamBytes(const PStream& s) {
  Decoded d = decodeStream(s);
  if (!d.codec.empty()) throw PdfError("pdfFilterUnsupported", {{"codec", d.codec}});
  return std::move(d.data);
}

}  // namespace orvane::pdf
