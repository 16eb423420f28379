// The catalogue as the site builder reads it from site/catalogue/: languages,
// families, tools, workbench groups, frame texts and static pages. Loading
// checks everything a page relies on and reports every problem at once.
#pragma once

#include <array>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvane::site {

// The six languages, in the order of every language menu and alternate list.
struct Language {
  const char* code;          // data-locale and dictionary name
  const char* prefix;        // path prefix: "" for French, "/en" …
  const char* htmlLang;      // the root element's lang
  const char* dir;           // ltr or rtl
  const char* socialLocale;  // og:locale
};
inline constexpr std::array<Language, 6> kLanguages = {{
    {"fr", "", "fr-FR", "ltr", "fr_FR"},
    {"en", "/en", "en", "ltr", "en"},
    {"es", "/es", "es-ES", "ltr", "es_ES"},
    {"ar", "/ar", "ar", "rtl", "ar"},
    {"pt", "/pt", "pt-PT", "ltr", "pt_PT"},
    {"de", "/de", "de-DE", "ltr", "de_DE"},
}};
inline constexpr size_t kLanguageCount = kLanguages.size();

// A text in each language, indexed like kLanguages.
using Texts = std::array<std::string, kLanguageCount>;

struct Question {
  std::string q, a;
};

struct ToolText {
  std::string nom, desc, lead;
  std::vector<std::string> cles;
  std::vector<std::string> explication;
  std::vector<Question> faq;
};

struct Tool {
  std::string key;  // the French slug
  std::string module;
  std::string op;  // empty when the module serves one page
  bool local = false;
  std::vector<std::string> related;
  std::array<std::string, kLanguageCount> slug;
  std::array<ToolText, kLanguageCount> text;
  std::string family;
};

struct ToolGroup {
  Texts name;
  std::vector<std::string> tools;
};

struct Family {
  std::string key, colour, icon;
  Texts name, description;
  std::vector<ToolGroup> groups;
  std::vector<std::string> tools;  // keys, in registration order
};

struct Workbench {
  Texts title, object;
  std::vector<std::string> families;
  std::vector<std::string> modes;  // tool keys
};

struct PageSection {
  Texts heading;
  std::array<std::vector<std::string>, kLanguageCount> paragraphs;
};

struct StaticPage {
  std::string slug;
  Texts title, description, lead;
  std::vector<PageSection> sections;
};

struct HomeSection {
  Texts heading, text;
};

struct Frame {
  Texts languageName, chercher, aide, rien;
  std::map<std::string, Texts> text;
  std::vector<HomeSection> homeSections;
};

struct Catalogue {
  std::vector<Family> families;           // family order
  std::vector<std::string> registration;  // tool keys, registration order
  std::map<std::string, Tool> tools;
  std::vector<Workbench> workbenches;
  Frame frame;
  std::vector<StaticPage> pages;
  std::map<std::string, std::string> publisher;

  const Tool& tool(const std::string& key) const { return tools.at(key); }
  const Family& family(const std::string& key) const;
  // The frame text `key` in language `lang`.
  const std::string& text(const std::string& key, size_t lang) const { return frame.text.at(key)[lang]; }
};

// Every problem found while loading, one line each.
class CatalogueError : public std::runtime_error {
 public:
  explicit CatalogueError(std::vector<std::string> problems);
  const std::vector<std::string>& problems() const { return problems_; }

 private:
  std::vector<std::string> problems_;
};

// The keys frame.json must provide.
extern const std::vector<std::string> kFrameKeys;
// The static pages, by slug (their French slug in every language).
extern const std::vector<std::string> kStaticPageSlugs;

Catalogue loadCatalogue(const std::filesystem::path& directory);

}  // namespace orvane::site
