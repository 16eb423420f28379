// Renders every page of the site from the catalogue.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "orvane/site/catalogue.h"

namespace orvane::site {

// Site files by address ("calcul-tva/index.html", "tools/_ui").
using SiteFiles = std::map<std::string, std::string>;

// A packaged desktop edition, as the packaging step describes it in
// build/dist/editions.json.
struct Edition {
  std::string platform;  // "linux-x86_64-deb": its label is a frame text
  std::string file;
  uint64_t bytes = 0;
};

// The frame text naming each platform an edition can be built for.
inline const std::map<std::string, std::string> kEditionLabels = {{"linux-x86_64-deb", "editionLinuxDeb"}};

struct PageInputs {
  const Catalogue& catalogue;
  std::string webOrigin;                // canonical addresses live there
  std::string assetVersion;             // the ?v= of every script
  std::set<std::string> modules;        // the tool modules that exist
  std::string styleSheet;               // inlined into every page
  std::string pageTemplate;             // site/templates/page.html
  std::vector<Edition> editions;        // listed on the download page
};

// The path of a page kind in a language ("/en/vat-calculator", "/" …).
std::string toolPath(const Tool& tool, size_t lang);
std::string homePath(size_t lang);
std::string categoryPath(const std::string& family, size_t lang);
std::string staticPath(const std::string& slug, size_t lang);

// Adds every page (1,045 with the full catalogue) to `files`; returns the
// addresses that go into the sitemap, in order, each with its six alternates.
struct SitemapEntry {
  std::array<std::string, kLanguageCount> paths;  // the page in each language
  size_t lang;                                    // which of them this entry is
};
std::vector<SitemapEntry> renderPages(const PageInputs& in, SiteFiles& files);

// The file that holds the page at `path` ("/" → "index.html").
std::string pageFile(const std::string& path);

}  // namespace orvane::site
