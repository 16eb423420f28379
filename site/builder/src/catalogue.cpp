/*
 * Reads the catalogue's JSON files into the structures the page renderer uses, and checks them on
 * the way. One Reader is passed through all the reading functions; instead of stopping at a bad
 * value they note a problem in it and carry on with an empty one. Families are read first, because
 * they fill the shared tool map that the cross-checks and the workbench modes look keys up in. The
 * collected problems are turned into one exception at the very end, so a caller never receives a
 * catalogue with noted problems.
 */
#include "orvane/site/catalogue.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

namespace fs = std::filesystem;
using nlohmann::json;

namespace orvane::site {

// readFrame copies just these keys, and Catalogue::text looks them up with at(). A new frame text
// must therefore be added here as well as in frame.json, or asking for it throws.
const std::vector<std::string> kFrameKeys = {
    "skipLink",      "home",           "breadcrumbLabel", "menu",          "categories",      "languageMenu",
    "account",       "subscribe",      "allTools",        "desktop",       "support",         "privacy",
    "legal",         "footerNote",     "openTool",        "localBadge",    "localNote",       "toolCountOne",
    "toolCountMany", "faqHeading",     "relatedHeading",  "searchLabel",   "reorderLabel",    "reorderDone",
    "reorderStatus", "workbenchKicker", "workbenchModes", "allToolsLead",  "notFoundTitle",   "notFoundText",
    "notFoundLink",  "notYetTitle",    "notYetText",      "homeTitle",     "homeHeading",     "homeLead",
    "familiesHeading", "selectionHeading", "categoryToolsHeading", "downloadEdition", "downloadFile",
    "downloadSize",  "megabytes",      "downloadNone",    "editionLinuxDeb",
};

// Each slug needs a file pages/<slug>.json, and is also closed to tools in all languages by
// checkAcrossTools.
const std::vector<std::string> kStaticPageSlugs = {"abonnement",       "compte",    "confidentialite",
                                                   "mentions-legales", "soutenir", "telecharger"};

// The base class is initialised before problems_, so the message is built while the parameter
// still holds its lines; only then is the list moved into the member.
CatalogueError::CatalogueError(std::vector<std::string> problems)
    : std::runtime_error([&] {
        std::string text = "the catalogue has " + std::to_string(problems.size()) + " problem(s):";
        for (const auto& p : problems) text += "\n  " + p;
        return text;
      }()),
      problems_(std::move(problems)) {}

// Unlike text(), this searches the vector, which keeps the family order. An unknown key throws
// std::out_of_range.
const Family& Catalogue::family(const std::string& key) const {
  for (const auto& f : families) {
    if (f.key == key) return f;
  }
  throw std::out_of_range("no family " + key);
}

namespace {

// Reads values out of the JSON files, noting every problem with where it is.
class Reader {
 public:
  std::vector<std::string> problems;

  void problem(const std::string& where, const std::string& what) { problems.push_back(where + ": " + what); }

  // Gives a null value both for a file that cannot be opened and for one that does not parse,
  // after noting the problem. readFamily, readFrame and readPage return at once on null, so one
  // bad file does not also raise a problem for each field it should hold.
  json file(const fs::path& path) {
    std::ifstream in(path);
    if (!in) {
      problem(path.filename().string(), "missing");
      return json();
    }
    try {
      return json::parse(in);
    } catch (const json::exception& e) {
      problem(path.filename().string(), std::string("not valid JSON: ") + e.what());
      return json();
    }
  }

  // An optional value may be absent or null without a problem, but a wrong type is still noted:
  // for "op", leaving it out gives "", while 3 is reported. An empty text is accepted here even
  // when required, unlike in texts().
  std::string string(const json& object, const char* key, const std::string& where, bool required = true) {
    if (object.is_object() && object.contains(key) && object[key].is_string()) return object[key].get<std::string>();
    if (required || (object.is_object() && object.contains(key) && !object[key].is_null())) {
      problem(where, std::string("'") + key + "' must be a text");
    }
    return "";
  }

  // Notes one problem per language without a text, and an empty text counts as none: a value
  // holding only "fr" gives five problems. The gaps stay empty strings, so the result can be
  // indexed by any language.
  Texts texts(const json& object, const char* key, const std::string& where) {
    Texts out;
    const json* value = object.is_object() && object.contains(key) ? &object[key] : nullptr;
    for (size_t lang = 0; lang < kLanguageCount; ++lang) {
      const char* code = kLanguages[lang].code;
      if (value && value->is_object() && value->contains(code) && (*value)[code].is_string() &&
          !(*value)[code].get<std::string>().empty()) {
        out[lang] = (*value)[code].get<std::string>();
      } else {
        problem(where, std::string("'") + key + "' has no text in " + code);
      }
    }
    return out;
  }

  // An absent list reaches this function as null and is reported, so callers that allow its
  // absence test for the key first. An empty list passes. Items that are not texts are noted one
  // by one and left out.
  std::vector<std::string> strings(const json& value, const std::string& where) {
    std::vector<std::string> out;
    if (!value.is_array()) {
      problem(where, "must be a list of texts");
      return out;
    }
    for (const auto& item : value) {
      if (item.is_string()) {
        out.push_back(item.get<std::string>());
      } else {
        problem(where, "must be a list of texts");
      }
    }
    return out;
  }
};

// Accepts "calcul-tva" and rejects "", "-tva" and "TVA". The empty test must stay first, since
// front() and back() need at least one character.
bool isSlug(const std::string& slug) {
  return !slug.empty() && slug.front() != '-' && slug.back() != '-' &&
         std::all_of(slug.begin(), slug.end(), [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; });
}

ToolText readToolText(Reader& r, const json& text, const std::string& where) {
  ToolText t;
  t.nom = r.string(text, "nom", where);
  t.desc = r.string(text, "desc", where);
  t.lead = r.string(text, "lead", where);
  if (text.is_object() && text.contains("cles")) t.cles = r.strings(text["cles"], where + ".cles");
  // Counts what strings() kept, so entries that are not texts do not help reach 12, and an absent
  // list is reported here as having 0. The explanation and the questions may be absent.
  if (t.cles.size() < 12) r.problem(where, "needs at least 12 search phrases, has " + std::to_string(t.cles.size()));
  if (text.is_object() && text.contains("explication")) t.explication = r.strings(text["explication"], where + ".explication");
  if (text.is_object() && text.contains("faq")) {
    for (const auto& item : text["faq"]) {
      Question q{r.string(item, "q", where + ".faq"), r.string(item, "a", where + ".faq")};
      t.faq.push_back(std::move(q));
    }
  }
  return t;
}

Tool readTool(Reader& r, const json& record, const std::string& familyKey) {
  Tool tool;
  // The key is read first because the location shown in the tool's later problems is built from
  // it.
  tool.key = r.string(record, "key", familyKey + ": a tool");
  const std::string where = familyKey + "/" + tool.key;
  tool.module = r.string(record, "module", where);
  tool.op = r.string(record, "op", where, /*required=*/false);
  tool.local = record.is_object() && record.value("local", false);
  tool.family = familyKey;
  if (record.is_object() && record.contains("related")) tool.related = r.strings(record["related"], where + ".related");
  for (size_t lang = 0; lang < kLanguageCount; ++lang) {
    const char* code = kLanguages[lang].code;
    // The conditional yields a temporary copy, which the const reference keeps alive for the rest
    // of the loop body. contains() comes before the lookup because operator[] on a const object
    // requires the key to exist.
    const json& slugs = record.is_object() && record.contains("slug") ? record["slug"] : json();
    tool.slug[lang] = slugs.is_object() && slugs.contains(code) && slugs[code].is_string() ? slugs[code].get<std::string>() : "";
    if (!isSlug(tool.slug[lang])) r.problem(where, std::string("slug in ") + code + " '" + tool.slug[lang] + "' is not a slug");
    const json& text = record.is_object() && record.contains("text") && record["text"].contains(code) ? record["text"][code] : json();
    tool.text[lang] = readToolText(r, text, where + "." + code);
  }
  // Index 0 is French in kLanguages, so this ties the key used in groups, registration and related
  // lists to the French address.
  if (tool.slug[0] != tool.key) r.problem(where, "the French slug must be the key");
  return tool;
}

// Returns the family and, as a side effect, adds its tools to catalogue.tools. If the file cannot
// be read, only the key is set, and checkAcrossTools then reports the family's registered tools as
// being in no family.
Family readFamily(Reader& r, const fs::path& directory, const std::string& key, Catalogue& catalogue) {
  Family family;
  family.key = key;
  json data = r.file(directory / "families" / (key + ".json"));
  if (data.is_null()) return family;
  if (r.string(data, "key", key) != key) r.problem(key, "the file's key must be its name");
  family.colour = r.string(data, "colour", key);
  if (family.colour.size() != 7 || family.colour[0] != '#') r.problem(key, "colour must be #rrggbb");
  family.icon = r.string(data, "icon", key);
  family.name = r.texts(data, "name", key);
  family.description = r.texts(data, "description", key);
  for (const auto& record : data.value("tools", json::array())) {
    Tool tool = readTool(r, record, key);
    family.tools.push_back(tool.key);
    // The map is shared by the families, so a key repeated in another family is caught too, and
    // the first record stays. The message takes the key from family.tools because `tool` may
    // already have been moved from.
    if (!catalogue.tools.emplace(tool.key, std::move(tool)).second) r.problem(key, "tool listed twice: " + family.tools.back());
  }
  // A multiset keeps repeats, so the count below tells a tool in no group (0) from one that is
  // listed twice (2); both are problems.
  std::multiset<std::string> grouped;
  for (const auto& group : data.value("groups", json::array())) {
    ToolGroup g{r.texts(group, "name", key + " group"), r.strings(group.value("tools", json()), key + " group")};
    grouped.insert(g.tools.begin(), g.tools.end());
    family.groups.push_back(std::move(g));
  }
  for (const auto& tool : family.tools) {
    if (grouped.count(tool) != 1) r.problem(key, "tool " + tool + " must be in exactly one group");
  }
  for (const auto& tool : grouped) {
    if (std::find(family.tools.begin(), family.tools.end(), tool) == family.tools.end()) {
      r.problem(key, "group lists " + tool + ", which is not a tool of this family");
    }
  }
  return family;
}

void readFrame(Reader& r, const fs::path& directory, Frame& frame) {
  json data = r.file(directory / "frame.json");
  if (data.is_null()) return;
  frame.languageName = r.texts(data, "languageName", "frame");
  const json palette = data.value("palette", json::object());
  frame.chercher = r.texts(palette, "chercher", "frame.palette");
  frame.aide = r.texts(palette, "aide", "frame.palette");
  frame.rien = r.texts(palette, "rien", "frame.palette");
  const json text = data.value("text", json::object());
  // Going through kFrameKeys rather than the file puts each listed key in the map, with empty
  // texts if need be. Other keys in the file are ignored.
  for (const auto& key : kFrameKeys) frame.text[key] = r.texts(text, key.c_str(), "frame.text");
  for (const auto& section : data.value("home", json::object()).value("sections", json::array())) {
    frame.homeSections.push_back({r.texts(section, "heading", "frame.home"), r.texts(section, "text", "frame.home")});
  }
}

StaticPage readPage(Reader& r, const fs::path& directory, const std::string& slug) {
  StaticPage page;
  page.slug = slug;
  json data = r.file(directory / "pages" / (slug + ".json"));
  if (data.is_null()) return page;
  page.title = r.texts(data, "title", slug);
  page.description = r.texts(data, "description", slug);
  page.lead = r.texts(data, "lead", slug);
  for (const auto& section : data.value("sections", json::array())) {
    PageSection s;
    s.heading = r.texts(section, "heading", slug + " section");
    for (size_t lang = 0; lang < kLanguageCount; ++lang) {
      // A language without paragraphs gives null here, which strings() reports. A section with
      // nothing to say in a language must hold an empty list for it.
      const json paragraphs = section.value("paragraphs", json::object()).value(kLanguages[lang].code, json());
      s.paragraphs[lang] = r.strings(paragraphs, slug + " section paragraphs in " + kLanguages[lang].code);
    }
    page.sections.push_back(std::move(s));
  }
  return page;
}

// Needs the tools of all families to be loaded, because a related tool may belong to a family that
// is read later.
void checkAcrossTools(Reader& r, const Catalogue& catalogue) {
  std::set<std::string> registered(catalogue.registration.begin(), catalogue.registration.end());
  if (registered.size() != catalogue.registration.size()) r.problem("catalogue.json", "a tool is registered twice");
  for (const auto& key : catalogue.registration) {
    if (!catalogue.tools.count(key)) r.problem("catalogue.json", "registered tool " + key + " is in no family");
  }
  for (const auto& [key, tool] : catalogue.tools) {
    if (!registered.count(key)) r.problem(tool.family, "tool " + key + " is not registered in catalogue.json");
    for (const auto& related : tool.related) {
      if (!catalogue.tools.count(related) || related == key) r.problem(tool.family + "/" + key, "unknown related tool " + related);
    }
  }
  // Within a family, the order is the registration order.
  for (const auto& family : catalogue.families) {
    // Filters the registration down to this family. If a, b, c are registered and b belongs
    // elsewhere, the family must list a, c; listing c, a is reported. Registered keys that no
    // family holds are skipped, having been noted above.
    std::vector<std::string> expected;
    for (const auto& key : catalogue.registration) {
      auto it = catalogue.tools.find(key);
      if (it != catalogue.tools.end() && it->second.family == family.key) expected.push_back(key);
    }
    if (expected != family.tools) r.problem(family.key, "tools are not in registration order");
  }
  for (size_t lang = 0; lang < kLanguageCount; ++lang) {
    // A fresh map for each language, since two languages may share a slug: their path prefixes
    // keep the addresses apart. Static pages are entered each time because they keep their French
    // slug everywhere.
    std::map<std::string, std::string> bySlug;
    for (const auto& key : kStaticPageSlugs) bySlug[key] = "static page";
    bySlug["tous-les-outils"] = bySlug["c"] = bySlug["tools"] = bySlug["engines"] = "reserved";
    for (const auto& [key, tool] : catalogue.tools) {
      // emplace leaves the first holder in place, so the problem is filed under the tool whose key
      // sorts later and names the earlier one, or "static page" or "reserved".
      auto [at, added] = bySlug.emplace(tool.slug[lang], key);
      if (!added) {
        r.problem(key, std::string("slug '") + tool.slug[lang] + "' in " + kLanguages[lang].code + " is already used by " + at->second);
      }
    }
  }
}

}  // namespace

Catalogue loadCatalogue(const fs::path& directory) {
  Reader r;
  Catalogue catalogue;
  json order = r.file(directory / "catalogue.json");
  std::vector<std::string> familyKeys;
  if (!order.is_null()) {
    familyKeys = r.strings(order.value("families", json()), "catalogue.json families");
    catalogue.registration = r.strings(order.value("registration", json()), "catalogue.json registration");
  }
  for (const auto& key : familyKeys) catalogue.families.push_back(readFamily(r, directory, key, catalogue));
  checkAcrossTools(r, catalogue);

  readFrame(r, directory, catalogue.frame);
  for (const auto& slug : kStaticPageSlugs) catalogue.pages.push_back(readPage(r, directory, slug));

  // A list of groups (or { "groups": [...] }); a mode is a tool key (or { "key": … }).
  json workbenches = r.file(directory / "workbenches.json");
  // The JSON library's assignment takes its argument by value, so the inner list is copied out
  // before the object that holds it is replaced. The same holds for the modes below.
  if (workbenches.is_object() && workbenches.contains("groups")) workbenches = workbenches["groups"];
  for (const auto& group : workbenches.is_array() ? workbenches : json::array()) {
    Workbench w;
    w.title = r.texts(group, "title", "workbenches");
    w.object = r.texts(group, "object", "workbenches");
    w.families = r.strings(group.value("families", json()), "workbenches families");
    json modes = group.value("modes", json());
    if (modes.is_array()) {
      for (auto& mode : modes) {
        // Brings both forms to plain texts: {"key": "calcul-tva"} becomes "calcul-tva". An object
        // without a key is left as it is, and strings() then reports it.
        if (mode.is_object() && mode.contains("key")) mode = mode["key"];
      }
    }
    w.modes = r.strings(modes, "workbenches modes");
    for (const auto& mode : w.modes) {
      if (!catalogue.tools.count(mode)) r.problem("workbenches", "unknown mode " + mode);
    }
    catalogue.workbenches.push_back(std::move(w));
  }
  // Null is let through because r.file has already noted the missing or broken file.
  if (!workbenches.is_null() && !workbenches.is_array()) r.problem("workbenches.json", "must be a list of groups");

  json publisher = r.file(directory / "publisher.json");
  for (const char* key : {"entity", "contact", "country"}) catalogue.publisher[key] = r.string(publisher, key, "publisher.json");

  // The only place where noted problems stop the load, so it has to stay after the last read and
  // check.
  if (!r.problems.empty()) throw CatalogueError(std::move(r.problems));
  return catalogue;
}

}  // namespace orvane::site
