// The generated files of the site besides pages: search indexes,
// dictionaries, sitemap, robots and manifest.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "orvane/common/messages.h"
#include "orvane/site/catalogue.h"
#include "orvane/site/pages.h"

namespace orvane::site {

// /recherche/<locale>: the catalogue records of a language, in registration order.
std::string searchIndex(const Catalogue& catalogue, size_t lang);

// A module's French label table: the JSON object that follows the marker
// comment "/* libellés */" in its source (the union of them when several
// tables carry the marker), as JSON text. Empty when there is none;
// std::runtime_error when an object is not valid JSON or two tables give one
// key different texts.
inline constexpr char kFrenchTableMarker[] = "/* libellés */";
std::string frenchTableOf(const std::string& moduleSource);

struct ModuleLabels {
  std::string module;
  std::string frenchTable;  // JSON object text
};

// Joins each engine message table to the French table of the module it
// names (a module without labels of its own gets one). A code the module's
// own table also holds, or a table naming a module that is not published,
// fails: std::runtime_error naming both.
void addEngineMessages(std::vector<ModuleLabels>& labels, const std::set<std::string>& modules,
                       const std::vector<MessageTable>& tables);

// Every engine message as the build read it, {module: {code: French}}: the
// French the tests compare the pages' error texts with.
std::string engineMessagesReport(const std::vector<MessageTable>& tables);

// The six dictionaries /i18n-modules/<locale>, from the modules' French tables
// and the translations in i18nDirectory (<module>/<locale>.json; fr.json holds
// French wordings that replace the built-in ones). `problems` receives one
// line, naming the file, module and language, per translation that lacks keys
// of the French table, holds keys it no longer has, or whose placeholders
// differ from the French text's; and one per translation directory of a
// module without a French table.
struct Dictionaries {
  std::array<std::string, kLanguageCount> files;
  std::vector<std::string> problems;
  std::string coverageReport;
};
Dictionaries buildDictionaries(const std::vector<ModuleLabels>& modules, const std::filesystem::path& i18nDirectory);

std::string sitemap(const std::vector<SitemapEntry>& entries, const std::string& webOrigin);
std::string robots(const std::string& webOrigin);
std::string manifest();

// /_headers: the web deployment's header rules (the security policy above
// all), for any host that applies them, our own server included.
std::string headerRules(const std::string& accountOrigin);

// The speculation rules every page carries inline, and their hash source
// ('sha256-…') for a policy that allows them without allowing inline scripts.
extern const char kSpeculationRules[];
std::string speculationRulesHash();

}  // namespace orvane::site
