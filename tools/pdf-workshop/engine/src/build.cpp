// An export's build: the plan's pages imported once, the added rotations,
// the information entries (and the XMP copy that must agree with them), the
// treatments in their order, the assembly; split groups and whole-page
// redaction.
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "orvane/common/xml.h"
#include "orvane/pdf/text.h"
#include "orvane/pdfworkshop/workshop.h"
#include "strings.h"

namespace orvane::pdfworkshop {

using detail::trimmed;

using pdf::Dict;
using pdf::PStr;
using pdf::Value;

// Each entry is an array of source index, page index and an optional rotation. An entry that is
// too short or names a page outside its source throws, so one bad entry refuses the whole plan.
// The plan keeps raw source pointers, so the documents must outlive it.
Plan planOf(std::vector<PdfDoc*> sources, const json& pages) {
  Plan plan{std::move(sources), {}};
  if (!pages.is_array()) throw std::invalid_argument("plan pages must be a list");
  for (const json& p : pages) {
    PlanPage pp{p.at(0).get<size_t>(), p.at(1).get<size_t>(), p.size() > 2 ? p.at(2).get<int>() : 0};
    if (pp.source >= plan.sources.size() || pp.page >= plan.sources[pp.source]->pages().size())
      throw std::invalid_argument("plan page out of range");
    // Cut to a multiple of 90, then brought into 0 to 270. C++ keeps the sign of a remainder,
    // hence the added 360: 100 gives 90, 450 gives 90, and -90 gives 270.
    pp.rot = ((pp.rot / 90 * 90) % 360 + 360) % 360;
    plan.pages.push_back(pp);
  }
  return plan;
}

// Lenient where planOf throws: entries that are not numbers, not whole, out of range or repeated
// are dropped, and the rest keep their order. With count 3, [2, "x", 1.5, 2, 0, 7] gives {2, 0}.
std::vector<size_t> validPositions(const json& list, size_t count) {
  std::vector<size_t> out;
  if (!list.is_array()) return out;
  std::vector<bool> taken(count, false);
  for (const json& v : list) {
    if (!v.is_number()) continue;
    double d = v.get<double>();
    // Tested while still a double, because casting a negative or too large double to size_t is
    // undefined.
    if (d != std::floor(d) || d < 0 || d >= static_cast<double>(count)) continue;
    auto i = static_cast<size_t>(d);
    if (!taken[i]) {
      taken[i] = true;
      out.push_back(i);
    }
  }
  return out;
}

// The size as displayed, with the page's own rotation and the plan's added together. A raw 600 by
// 800 page turned once by 90 comes out 800 by 600; turned by 90 twice it is 600 by 800 again.
pdf::PageSize outputSize(const Plan& plan, size_t position) {
  const PlanPage& pp = plan.pages.at(position);
  PdfDoc& doc = *plan.sources[pp.source];
  pdf::PageSize s = doc.pageSize(doc.pages()[pp.page]);
  s.rot = (s.rot + pp.rot) % 360;
  bool turned = s.rot == 90 || s.rot == 270;
  s.w = turned ? s.rawH : s.rawW;
  s.h = turned ? s.rawW : s.rawH;
  return s;
}

namespace {

// The entries a user can type; other keys in the metadata, apart from "clear", are ignored.
constexpr const char* kInfoKeys[] = {"Title", "Author", "Subject", "Keywords", "Creator"};

// The text entries of a source's information dictionary (Producer left to the assembly).
std::vector<std::pair<std::string, std::string>> sourceInfo(PdfDoc& doc) {
  std::vector<std::pair<std::string, std::string>> out;
  Value info = doc.resolve(doc.trailer.get("Info"));
  if (!info.isDict()) return out;
  for (const auto& [k, v] : info.dict()->items) {
    if (k == "Producer") continue;
    Value r = doc.resolve(v);
    // Entries that do not resolve to a string are dropped.
    if (r.isStr()) out.emplace_back(k, r.str().toText());
  }
  return out;
}

// Replaces in place, so a key stays unique and keeps its position; a new key goes to the end.
void setInfo(std::vector<std::pair<std::string, std::string>>& info, const std::string& key, const std::string& v) {
  for (auto& [k, old] : info)
    if (k == key) {
      old = v;
      return;
    }
  info.emplace_back(key, v);
}

// An XMP packet saying what the information dictionary says, so that a
// reader of either finds the same title and author.
Bytes xmpPacket(const std::vector<std::pair<std::string, std::string>>& info) {
  // A missing entry reads as an empty string, so missing and empty entries alike produce no
  // element below.
  auto get = [&](const char* key) {
    for (const auto& [k, v] : info)
      if (k == key) return v;
    return std::string();
  };
  // XMP types dc:title and dc:description as language alternatives, so the text sits in an rdf:Alt
  // with an x-default item; dc:creator is an ordered list and takes an rdf:Seq.
  auto alt = [](const char* tag, const std::string& v) {
    return v.empty() ? std::string()
                     : "<" + std::string(tag) + "><rdf:Alt><rdf:li xml:lang=\"x-default\">" + xmlEsc(v) +
                           "</rdf:li></rdf:Alt></" + tag + ">\n";
  };
  std::string x =
      "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
      "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
      "xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">\n";
  x += alt("dc:title", get("Title"));
  if (!get("Author").empty())
    x += "<dc:creator><rdf:Seq><rdf:li>" + xmlEsc(get("Author")) + "</rdf:li></rdf:Seq></dc:creator>\n";
  x += alt("dc:description", get("Subject"));
  if (!get("Keywords").empty()) x += "<pdf:Keywords>" + xmlEsc(get("Keywords")) + "</pdf:Keywords>\n";
  if (!get("Creator").empty()) x += "<xmp:CreatorTool>" + xmlEsc(get("Creator")) + "</xmp:CreatorTool>\n";
  x += "<pdf:Producer>Orvane</pdf:Producer>\n</rdf:Description>\n</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"w\"?>";
  return Bytes(x.begin(), x.end());
}

// Reads the builder's copy of the page, following a reference if there is one. A missing or
// non-numeric Rotate counts as 0.
int rotateOf(const pdf::PdfBuilder& b, const Dict& page) {
  Value r = b.deref(page.get("Rotate"));
  return r.isNum() ? static_cast<int>(std::lround(r.num())) : 0;
}

}  // namespace

WorkshopBuild::WorkshopBuild(const Plan& plan, const std::string& title, const json& metadata) : plan_(plan) {
  // Later code relies on at least one page: pages[0] below, and n - 1 in targets.
  if (plan_.pages.empty()) throw atelierError("atelierPlanEmpty");
  std::vector<pdf::BuildEntry> entries;
  // One entry per plan page, in plan order, so build_.refs[i], sizes_[i] and plan_.pages[i] all
  // speak of the same page.
  for (const PlanPage& p : plan_.pages) entries.push_back({plan_.sources[p.source], p.page, std::nullopt});
  build_ = pdf::openBuild(entries);
  pdf::PdfBuilder& b = *build_.builder;
  for (size_t i = 0; i < plan_.pages.size(); ++i) {
    sizes_.push_back(outputSize(plan_, i));
    if (plan_.pages[i].rot == 0) continue;
    // The dictionary reached here is the builder's own, so setting Rotate changes the export and
    // not the source.
    Value page = b.get(Value(build_.refs[i]));
    if (!page.isDict()) continue;
    // The plan's rotation adds to the page's own: 270 plus 180 gives 90. The added 360 covers a
    // negative Rotate in the source.
    int rot = ((rotateOf(b, *page.dict()) + plan_.pages[i].rot) % 360 + 360) % 360;
    page.dict()->set("Rotate", Value(rot));
  }
  // Information entries: a single source's own, then what the user typed,
  // the title defaulting to the export's.
  bool single = std::all_of(plan_.pages.begin(), plan_.pages.end(),
                            [&](const PlanPage& p) { return p.source == plan_.pages[0].source; });
  // With pages from several sources, info_ starts empty.
  if (single) info_ = sourceInfo(*plan_.sources[plan_.pages[0].source]);
  // Any object counts as edited, even an empty one; null means the user left the metadata alone.
  bool edited = metadata.is_object();
  if (edited && metadata.contains("clear") && metadata["clear"].is_boolean() && metadata["clear"].get<bool>())
    info_.clear();
  bool titled = false;
  for (const char* key : kInfoKeys) {
    if (!edited || !metadata.contains(key) || !metadata[key].is_string()) continue;
    std::string v = trimmed(metadata[key].get<std::string>());
    // A blank value does not erase: the source's entry stays unless "clear" was set.
    if (v.empty()) continue;
    setInfo(info_, key, v);
    titled = titled || std::string(key) == "Title";
  }
  // Once edited, the export's title replaces the source's unless the user typed one; unedited, it
  // only fills a gap. For a source titled "A" exported as "B", null metadata keeps "A" and an
  // empty object gives "B".
  if (!titled && !title.empty() &&
      (edited || std::none_of(info_.begin(), info_.end(), [](auto& e) { return e.first == "Title"; })))
    setInfo(info_, "Title", title);
  // Edited metadata: the sources' XMP copies, which the assembly would carry
  // over with an intact document, are replaced by a packet of the new
  // entries, so that no old title or author survives in the file.
  if (edited) {
    auto dict = pdf::newDict();
    dict->set("Type", pdf::name("Metadata"));
    dict->set("Subtype", pdf::name("XML"));
    // The packet is written from info_ as it stands here, so the entries above must be settled
    // first.
    Ref xmp = b.addStream(dict, xmpPacket(info_));
    for (PdfDoc* doc : plan_.sources) {
      pdf::DictP cat = doc->catalog();
      // Ties the source's Metadata object number to the new packet. This has to happen before
      // finish, since the assembly is what carries the catalog's metadata over.
      if (cat && cat->get("Metadata").isRef()) b.importer->lier(*doc, cat->get("Metadata").ref().num, xmp);
    }
  }
}

// Runs between the constructor and finish. A treatment is on when its options are an object, even
// an empty one; null, false or a missing key leaves it off.
void WorkshopBuild::applyTreatments(const json& treatments, const std::string& today) {
  auto active = [&](const char* name) -> const json* {
    if (!treatments.is_object() || !treatments.contains(name) || !treatments[name].is_object()) return nullptr;
    return &treatments[name];
  };
  // Without "values" the call is still made with an empty object, so the sources' forms are
  // imported though no field is written.
  if (auto* o = active("formulaires")) fillForms(o->contains("values") ? (*o)["values"] : json::object());
  if (auto* o = active("numerotation")) numberPages(*o);
  if (auto* o = active("filigrane")) watermark(*o);
  if (auto* o = active("signature")) sign(*o, today);
}

// Only records the treatment's name, once however many texts fail the test; the treatment itself
// goes on.
void WorkshopBuild::warnUnlessWinAnsi(const std::string& text, const char* treatment) {
  if (!pdf::fitsWinAnsi(text) && std::find(warnings.begin(), warnings.end(), treatment) == warnings.end())
    warnings.push_back(treatment);
}

// The plan indexes a treatment names: all pages (or the last) when it names
// none; refused when it named pages and none of them is in the plan any more.
std::vector<size_t> WorkshopBuild::targets(const json& options, const char* goneCode, bool lastByDefault) {
  const size_t n = plan_.pages.size();
  bool named = options.contains("pages") && options["pages"].is_array();
  if (named) {
    std::vector<size_t> t = validPositions(options["pages"], n);
    if (!t.empty()) return t;
    // "named" tells a list that lost its pages from one that was never filled. With three pages,
    // [7] throws, [] with "named" true throws, and [] alone falls through to the default.
    const bool emptied = options.contains("named") && options["named"].is_boolean() && options["named"].get<bool>();
    if (!options["pages"].empty() || emptied) throw atelierError(goneCode);
  }
  if (lastByDefault) return {n - 1};
  std::vector<size_t> all(n);
  for (size_t i = 0; i < n; ++i) all[i] = i;
  return all;
}

// Takes effect only before finish, which hands info_ to the assembly.
void WorkshopBuild::setInfoEntry(const std::string& key, const std::string& value) { setInfo(info_, key, value); }

// Call it once and last: the report is moved out of the builder after the assembly.
Finished WorkshopBuild::finish(const std::string& id) {
  Bytes bytes = pdf::assemble(*build_.builder, build_.refs, info_, id);
  return {std::move(bytes), std::move(build_.builder->report)};
}

Finished buildPlan(const Plan& plan, const json& treatments, const std::string& title, const std::string& today,
                   const std::string& id) {
  // Any value but null is refused here, even false. Compression needs a build kept open for its
  // exchange of pictures, while this function finishes its build at once.
  if (treatments.is_object() && treatments.contains("compression") && !treatments["compression"].is_null())
    throw atelierError("atelierCompressionSeparate");
  // Missing metadata becomes null, which the constructor reads as unedited.
  json metadata = treatments.is_object() && treatments.contains("metadonnees") ? treatments["metadonnees"] : json();
  WorkshopBuild build(plan, title, metadata);
  build.applyTreatments(treatments, today);
  return build.finish(id);
}

// ---- Split ----

std::vector<Group> checkGroups(const json& groups, size_t planSize) {
  // Strict about the list of groups, lenient about the pages inside each. Groups are checked
  // independently, so two of them may hold the same page.
  if (!groups.is_array() || groups.empty()) throw atelierError("atelierGroupNone");
  if (groups.size() > kMaxGroups) throw atelierError("atelierGroupsTooMany");
  std::vector<Group> out;
  for (size_t g = 0; g < groups.size(); ++g) {
    const json& e = groups[g];
    Group group;
    if (e.is_object() && e.contains("label") && e["label"].is_string()) group.label = e["label"].get<std::string>();
    if (e.is_object() && e.contains("label") && e["label"].is_number()) group.label = e["label"].dump();
    // A numeric label is kept as its text; an empty or missing one becomes the group's rank
    // counted from 1.
    if (group.label.empty()) group.label = std::to_string(g + 1);
    // These are positions in the plan, not page numbers of a source. Unusable ones are dropped,
    // and a group left with none refuses the whole split.
    group.positions = validPositions(e.is_object() && e.contains("pages") ? e["pages"] : json(), planSize);
    if (group.positions.empty()) throw atelierError("atelierGroupEmpty", {{"label", group.label}});
    out.push_back(std::move(group));
  }
  return out;
}

Finished buildGroup(const Plan& plan, const Group& group, const std::string& title, const json& metadata,
                    const std::string& id) {
  // All the sources are kept, even those the group does not use, because each copied page refers
  // to its source by index.
  Plan part{plan.sources, {}};
  for (size_t i : group.positions) part.pages.push_back(plan.pages.at(i));
  // Parts titled "Lease" with labels "1" and "2" default to the titles "Lease 1" and "Lease 2". No
  // treatments are applied to a part.
  WorkshopBuild build(part, title + " " + group.label, metadata);
  return build.finish(id);
}

std::string groupFileName(const std::string& title, const std::string& label) {
  std::u32string in = pdf::utf8ToCodePoints(title + "-" + label), out;
  for (char32_t c : in) {
    // Letters of any script count as letters (as \p{L} would); marks, spaces and punctuation do not.
    bool keep = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '.' ||
                c == '_' || c == '-' || (c >= 0xC0 && c != 0xD7 && c != 0xF7 && c < 0x2000) ||
                (c >= 0x3040 && c < 0xE000);
    // A run of rejected characters becomes one dash: "A & B" with label "2" gives "A-B-2.pdf". A
    // dash already in the text is kept as it is, so "A (b)" with label "1" gives "A-b--1.pdf".
    if (keep) out += c;
    else if (out.empty() || out.back() != U'-') out += U'-';
  }
  std::string name;
  for (char32_t c : out) pdf::appendUtf8(name, c);
  return name + ".pdf";
}

// ---- Whole-page redaction ----

Bytes redactWholePages(const Plan& plan, const std::string& title, const std::string& id) {
  if (plan.pages.empty()) throw atelierError("atelierRedactNoPage");
  // A fresh builder into which nothing is imported: the sources supply page sizes alone, so their
  // text, pictures and metadata never enter the output.
  pdf::PdfBuilder b;
  std::vector<Ref> refs;
  for (size_t i = 0; i < plan.pages.size(); ++i) {
    // The size already accounts for rotation, so the new page needs no Rotate entry.
    pdf::PageSize s = outputSize(plan, i);
    std::string content = "q 0 0 0 rg 0 0 ";
    pdf::writeFixed(content, s.w, 2);
    content += ' ';
    pdf::writeFixed(content, s.h, 2);
    content += " re f Q\n";
    auto page = pdf::newDict();
    page->set("Type", pdf::name("Page"));
    // The box starts at 0 0, as does the black rectangle, so the fill covers the page.
    page->set("MediaBox", Value(pdf::newArray({Value(0), Value(0), Value(s.w), Value(s.h)})));
    page->set("Resources", Value(pdf::newDict()));
    page->set("Contents", Value(b.addStream(pdf::newDict(), Bytes(content.begin(), content.end()))));
    refs.push_back(b.add(Value(page)));
  }
  return pdf::assemble(b, refs, {{"Title", title}, {"Subject", "Caviardage irréversible de pages entières"}}, id);
}

}  // namespace orvane::pdfworkshop
