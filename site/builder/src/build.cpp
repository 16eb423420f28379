#include "orvane/site/build.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

#include "orvane/site/catalogue.h"
#include "orvane/site/openings.h"
#include "orvane/site/outputs.h"
#include "orvane/site/pages.h"
#include "orvane/site/stage.h"

namespace fs = std::filesystem;

namespace orvane::site {
namespace {

// The service worker's source (site/frame/sw.js) is published at /sw, so that
// its scope is the whole site, with the offline cache's name in place of this
// token.
const std::string kServiceWorker = "sw";
const std::string kOfflineCacheToken = "__ORVANE_OFFLINE_CACHE__";
// Its list of addresses stored at installation, quoted token included, gets
// the addresses of fillPrecacheList.
const std::string kPrecacheToken = "\"__ORVANE_PRECACHE__\"";

// Script files, whose quoted site addresses carry the version query.
bool isScript(const std::string& address) {
  // Engine .wasm files, icons and the manifest match none of these tests, so their bytes are
  // published unchanged.
  for (const char* prefix : {"tools/", "i18n-modules/", "recherche/"}) {
    if (address.starts_with(prefix)) return true;
  }
  return address == kServiceWorker || address.ends_with(".mjs");
}

// The search resumes after the inserted text, so a `by` that contains the token is not expanded
// again. The token must not be empty: find would match at every position and the loop would not
// end.
std::string replaceAll(std::string text, const std::string& token, const std::string& by) {
  for (size_t at = text.find(token); at != std::string::npos; at = text.find(token, at + by.size())) {
    text.replace(at, token.size(), by);
  }
  return text;
}

// The accent colour of each family, from the catalogue: one source for it.
std::string familyColours(const Catalogue& catalogue) {
  std::string css = "\n";
  for (const auto& family : catalogue.families) css += "[data-fam=\"" + family.key + "\"]{--fam:" + family.colour + "}";
  return css + "\n";
}

// The editions the packaging step left in `dist` (none when it has not run).
std::vector<Edition> readEditions(const fs::path& dist) {
  std::vector<Edition> editions;
  const fs::path file = dist / "editions.json";
  // The test for an empty dist comes first because the path would otherwise be plain
  // "editions.json", looked up in the current directory.
  if (dist.empty() || !fs::exists(file)) return editions;
  // With exceptions turned off, a syntax error gives a discarded value, which is not an array, so
  // broken JSON ends in the same error as a wrong top-level type.
  auto data = nlohmann::json::parse(readFile(file), nullptr, false);
  if (!data.is_array()) throw std::runtime_error(file.string() + " must be a list of editions");
  for (const auto& item : data) {
    Edition e{item.value("platform", ""), item.value("file", ""), item.value("bytes", uint64_t{0})};
    if (!kEditionLabels.count(e.platform) || e.file.empty() || e.bytes == 0) {
      throw std::runtime_error(file.string() + ": an edition needs a known platform, a file and its size");
    }
    editions.push_back(std::move(e));
  }
  return editions;
}

// The service worker's installation list: the home page, the list of all
// tools and the account page with its two scripts, the manifest, the raster
// icons, the page bootstrap as the pages request it, the palette, the search
// engine and its indexes. Each must be in the built site, or the build fails.
void fillPrecacheList(SiteFiles& site, const std::string& version) {
  auto sw = site.find(kServiceWorker);
  if (sw == site.end() || sw->second.find(kPrecacheToken) == std::string::npos) return;
  const std::string v = "?v=" + version;
  std::vector<std::pair<std::string, std::string>> entries = {  // address, built file
      {"/", "index.html"},
      {"/tous-les-outils", "tous-les-outils/index.html"},
      {"/compte", "compte/index.html"},
      {"/tools/account" + v, "tools/account"},
      {"/tools/_account" + v, "tools/_account"},
      {"/manifest.webmanifest", "manifest.webmanifest"},
      {"/icons/orvane-192.png", "icons/orvane-192.png"},
      {"/icons/orvane-512.png", "icons/orvane-512.png"},
      {"/icons/orvane-maskable-512.png", "icons/orvane-maskable-512.png"},
      {"/tools/_amorce" + v, "tools/_amorce"},
      {"/tools/_palette" + v, "tools/_palette"},
      {"/tools/_recherche" + v, "tools/_recherche"},
  };
  for (const auto& language : kLanguages) {
    entries.push_back({"/recherche/" + std::string(language.code) + v, "recherche/" + std::string(language.code)});
  }
  std::string list;
  for (const auto& [address, file] : entries) {
    if (!site.contains(file)) throw std::runtime_error("the offline cache lists " + address + ", which the site does not have");
    list += (list.empty() ? "\"" : ",\n  \"") + address + "\"";
  }
  // The pages load their bootstrap under exactly this address.
  if (site["index.html"].find("\"/tools/_amorce" + v + "\"") == std::string::npos) {
    throw std::runtime_error("the home page does not request the page bootstrap as /tools/_amorce" + v);
  }
  sw->second = replaceAll(std::move(sw->second), kPrecacheToken, list);
}

void writeReport(const fs::path& path, const std::string& content) {
  std::ofstream out(path, std::ios::trunc);
  out << content;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// Where each module comes from, one "module<TAB>source file" line each (the
// file relative to the repository), so that a module's name leads to its
// directory in one step.
std::string moduleSourcesReport(const std::vector<StagedFile>& staged, const fs::path& repository) {
  std::string report = "# module\tsource (generated by the site builder)\n";
  for (const auto& file : staged) {
    report += file.address.substr(std::string("tools/").size()) + '\t' +
              fs::relative(file.source, repository).generic_string() + '\n';
  }
  return report;
}

}  // namespace

BuildReport buildSite(const BuildOptions& options) {
  const fs::path siteSources = options.repository / "site";
  const Catalogue catalogue = loadCatalogue(siteSources / "catalogue");

  // Scripts and engines, and the French label tables of the tool modules.
  SiteFiles assets;
  std::vector<StagedFile> staged = collectModules(options.repository);
  fs::create_directories(options.reportDir);
  std::set<std::string> modules;
  std::vector<ModuleLabels> labels;
  for (const auto& file : staged) {
    std::string source = readFile(file.source);
    const std::string module = file.address.substr(std::string("tools/").size());
    if (module == kServiceWorker) {
      assets[kServiceWorker] = std::move(source);
      continue;
    }
    modules.insert(module);
    try {
      std::string table = frenchTableOf(source);
      if (!table.empty()) labels.push_back({module, table});
    } catch (const std::exception& e) {
      throw std::runtime_error(file.source.string() + ": " + e.what());
    }
    assets[file.address] = std::move(source);
  }
  writeReport(options.reportDir / "site-modules.tsv", moduleSourcesReport(staged, options.repository));
  std::vector<StagedFile> engines = collectEngines(options.wasmBuild);
  for (const auto& file : engines) assets[file.address] = readFile(file.source);
  if (!options.nodeModules.empty()) {
    for (const auto& file : collectVendored(options.nodeModules)) assets[file.address] = readFile(file.source);
  }

  addEngineMessages(labels, modules, options.engineMessages);
  writeReport(options.reportDir / "engine-messages.json", engineMessagesReport(options.engineMessages));
  Dictionaries dictionaries = buildDictionaries(labels, siteSources / "i18n");
  writeReport(options.reportDir / "i18n-coverage.txt", dictionaries.coverageReport);
  if (!dictionaries.problems.empty()) {
    std::string text = "the translations do not match the French label tables:";
    for (const auto& line : dictionaries.problems) text += "\n  " + line;
    throw std::runtime_error(text);
  }
  for (size_t lang = 0; lang < kLanguageCount; ++lang) {
    assets[std::string("i18n-modules/") + kLanguages[lang].code] = dictionaries.files[lang];
    assets[std::string("recherche/") + kLanguages[lang].code] = searchIndex(catalogue, lang);
  }
  for (const auto& entry : fs::directory_iterator(siteSources / "icons")) {
    if (entry.is_regular_file() && entry.path().extension() != ".md") {
      assets["icons/" + entry.path().filename().string()] = readFile(entry.path());
    }
  }
  // The program's screenshots, named by the software-centre metadata.
  if (fs::is_directory(siteSources / "captures")) {
    for (const auto& entry : fs::directory_iterator(siteSources / "captures")) {
      if (entry.is_regular_file() && entry.path().extension() == ".png") {
        assets["captures/" + entry.path().filename().string()] = readFile(entry.path());
      }
    }
  }
  assets["manifest.webmanifest"] = manifest();
  assets["tools/_ouvertures"] = openingsModule(catalogue);

  // One version for every script, from the content of all of them.
  const std::string version = assetVersion(assets);
  for (auto& [address, content] : assets) {
    if (isScript(address)) content = rewriteVersionQueries(content, version);
  }
  if (auto sw = assets.find(kServiceWorker); sw != assets.end()) {
    sw->second = replaceAll(std::move(sw->second), kOfflineCacheToken, offlineCacheName(version));
  }

  SiteFiles site = std::move(assets);
  PageInputs inputs{catalogue,
                    options.webOrigin,
                    version,
                    modules,
                    readFile(siteSources / "frame" / "style.css") + familyColours(catalogue),
                    readFile(siteSources / "templates" / "page.html"),
                    readEditions(options.dist)};
  const size_t before = site.size();
  std::vector<SitemapEntry> sitemapEntries = renderPages(inputs, site);
  const size_t pages = site.size() - before;
  fillPrecacheList(site, version);
  site["sitemap.xml"] = sitemap(sitemapEntries, options.webOrigin);
  site["robots.txt"] = robots(options.webOrigin);
  site["_headers"] = headerRules(options.accountOrigin);

  BuildReport report;
  report.assetVersion = version;
  report.files = site.size();
  report.pages = pages;
  report.sitemapAddresses = sitemapEntries.size();
  report.written = writeSite(site, options.out);
  writeReport(options.reportDir / "site-version.json",
              "{\n  \"assetVersion\": \"" + version + "\",\n  \"offlineCache\": \"" + offlineCacheName(version) + "\"\n}\n");
  return report;
}

}  // namespace orvane::site
