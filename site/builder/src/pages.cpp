/*
 * Builds the HTML pages of the site from the catalogue, language by language, and stores them in
 * the SiteFiles map under their file names. A Renderer first prepares a header and a footer for
 * each language; a method for each kind of page then fills a Page with path, texts, main markup
 * and structured data, and assemble wraps it in the shared template. The path helpers at the top
 * feed links, canonical addresses and file names alike, so a change there moves them together.
 * Titles and descriptions stay plain text until assemble escapes them, while the main part must
 * already be finished markup.
 */
#include "orvane/site/pages.h"

#include <nlohmann/json.hpp>

#include "orvane/common/xml.h"
#include "orvane/site/html.h"
#include "orvane/site/outputs.h"
#include "orvane/site/page_contract.h"

using nlohmann::json;

namespace orvane::site {


// The final "/" matters: pageFile keeps it and appends index.html. The other path helpers return
// no final slash, and pageFile adds one.
std::string homePath(size_t lang) { return std::string(kLanguages[lang].prefix) + "/"; }
// Tool slugs are translated, so the address differs by language in more than its prefix.
std::string toolPath(const Tool& tool, size_t lang) { return std::string(kLanguages[lang].prefix) + "/" + tool.slug[lang]; }
// The family key is used as it stands in each language; only the prefix changes.
std::string categoryPath(const std::string& family, size_t lang) {
  return std::string(kLanguages[lang].prefix) + "/c/" + family;
}
std::string staticPath(const std::string& slug, size_t lang) { return std::string(kLanguages[lang].prefix) + "/" + slug; }

// Turns a site path into the file that serves it: "/a/b" gives "a/b/index.html" and "/" gives
// "index.html". The path must start with "/", since the first character is dropped unseen; an
// empty path makes substr throw.
std::string pageFile(const std::string& path) {
  std::string file = path.substr(1);  // without the leading "/"
  if (!file.empty() && file.back() != '/') file += '/';
  return file + "index.html";
}

namespace {

// Shared by the page itself, its footer link and the button on the 404 page, so that the three
// stay in step.
constexpr char kAllToolsSlug[] = "tous-les-outils";
constexpr char kAccountModule[] = "account";

// Puts inner into the SVG unescaped, so it must be drawing markup and not text. The stroke takes
// currentColor, so an icon follows the text colour around it, and aria-hidden keeps it from being
// read out beside its label.
std::string iconSvg(const std::string& inner, const char* cssClass = "icon") {
  return std::string("<svg class=\"") + cssClass +
         "\" viewBox=\"0 0 24 24\" fill=\"none\" stroke=\"currentColor\" stroke-width=\"1.75\" "
         "stroke-linecap=\"round\" stroke-linejoin=\"round\" aria-hidden=\"true\" focusable=\"false\">" +
         inner + "</svg>";
}

// One page before it goes into the template.
struct Page {
  // Starts with "/" and holds no origin. The value "/404" is special: it picks the file name in
  // renderAll and drops the alternate links in assemble.
  std::string path;
  size_t lang = 0;
  std::array<std::string, kLanguageCount> alternates;  // the same page in every language
  // Plain text, not markup: assemble escapes both. Escaping them earlier would show entities to
  // the reader.
  std::string title, description;
  std::string family;  // data-fam of the body, if any
  // Goes into the template as it is, so whoever fills it must escape each text with xmlEsc first.
  std::string main;
  // Each entry becomes its own ld+json script in assemble.
  std::vector<json> structuredData;
  // Steers only the sitemap entry; the page is written either way.
  bool inSitemap = true;
  bool withBootstrap = true;
  std::string module;  // the page's own script after the bootstrap, if any
};

// Holds references to the inputs and their catalogue, not copies, so both must outlive it. After
// construction its state no longer changes, and the page methods are all const.
class Renderer {
 public:
  // Headers and footers depend on the language alone, so they are rendered once here and reused by
  // each page in that language. renderHeader and renderFooter read c_, which is already bound when
  // this body runs.
  explicit Renderer(const PageInputs& in) : in_(in), c_(in.catalogue) {
    for (size_t lang = 0; lang < kLanguageCount; ++lang) {
      headers_[lang] = renderHeader(lang);
      footers_[lang] = renderFooter(lang);
    }
  }

  // Works in two passes: first it collects the Page objects, language by language, then it
  // assembles and stores them. Pages that share a file name overwrite one another in files, the
  // later one winning, so paths must be distinct.
  std::vector<SitemapEntry> renderAll(SiteFiles& files) {
    std::vector<Page> pages;
    for (size_t lang = 0; lang < kLanguageCount; ++lang) {
      pages.push_back(homePage(lang));
      for (const auto& key : c_.registration) pages.push_back(toolPage(c_.tool(key), lang));
      for (const auto& family : c_.families) pages.push_back(categoryPage(family, lang));
      pages.push_back(allToolsPage(lang));
      for (const auto& page : c_.pages) pages.push_back(staticPage(page, lang));
    }
    // Outside the language loop, because there is a single 404 page, written in language 0.
    pages.push_back(notFoundPage());
    std::vector<SitemapEntry> sitemap;
    for (const auto& page : pages) {
      // pageFile would turn "/404" into "404/index.html"; this page has to be the root file
      // 404.html instead.
      std::string file = page.path == "/404" ? "404.html" : pageFile(page.path);
      files[file] = assemble(page);
      // Each language version gets its own entry, and each entry carries the addresses of all its
      // translations.
      if (page.inSitemap) sitemap.push_back({page.alternates, page.lang});
    }
    return sitemap;
  }

 private:
  const std::string& t(const char* key, size_t lang) const { return c_.text(key, lang); }
  std::string origin() const { return in_.webOrigin; }
  // The version in the query changes the address whenever the version changes, so a browser does
  // not reuse a script cached under the old one.
  std::string versioned(const std::string& address) const { return address + "?v=" + in_.assetVersion; }
  bool hasModule(const std::string& module) const { return in_.modules.count(module) != 0; }

  // Exactly 1 takes the singular text, any other number the plural one; the number then replaces
  // the "count" placeholder.
  std::string count(size_t n, size_t lang) const {
    return substitute(t(n == 1 ? "toolCountOne" : "toolCountMany", lang), "count", std::to_string(n));
  }

  // ---- frame ------------------------------------------------------------

  std::string renderHeader(size_t lang) const {
    // Knows the language but not the page, since the result is shared by all pages in that
    // language. Nothing specific to one page can go in here.
    std::string h = "<header class=\"site-header\"><div class=\"bar\">";
    h += "<a class=\"brand\" href=\"" + homePath(lang) + "\">" + iconSvg(kLogo, "logo") + "<span>Orvane</span></a>";
    h += "<nav class=\"site-nav\" aria-label=\"" + xmlEsc(t("menu", lang)) + "\">";
    h += "<details class=\"menu menu-cats\"><summary>" + xmlEsc(t("categories", lang)) + "</summary><ul class=\"menu-list\">";
    for (const auto& family : c_.families) {
      h += "<li><a href=\"" + categoryPath(family.key, lang) + "\" data-fam=\"" + family.key + "\">" +
           iconSvg(family.icon) + "<span>" + xmlEsc(family.name[lang]) + "</span></a></li>";
    }
    h += "</ul></details>";
    h += "<details class=\"menu menu-lang\"><summary aria-label=\"" + xmlEsc(t("languageMenu", lang)) + " : " +
         xmlEsc(c_.frame.languageName[lang]) + "\">" + xmlEsc(c_.frame.languageName[lang]) + "</summary><ul class=\"menu-list\">";
    // Each entry leads to the home page in that language, not to the translation of the current
    // page, which the shared header cannot know. The page's own translations are announced by the
    // alternate links in assemble.
    for (size_t other = 0; other < kLanguageCount; ++other) {
      h += std::string("<li><a href=\"") + homePath(other) + "\" lang=\"" + kLanguages[other].htmlLang + "\" hreflang=\"" +
           kLanguages[other].code + "\"" + (other == lang ? " aria-current=\"true\"" : "") + ">" +
           xmlEsc(c_.frame.languageName[other]) + "</a></li>";
    }
    h += "</ul></details>";
    h += "<button type=\"button\" class=\"ghost search-open\" data-palette>" + xmlEsc(c_.frame.chercher[lang]) +
         "<kbd data-raccourci>Ctrl K</kbd></button>";
    h += "<a class=\"nav-link\" href=\"" + staticPath("compte", lang) + "\">" + xmlEsc(t("account", lang)) + "</a>";
    h += "<a class=\"nav-link cta\" href=\"" + staticPath("abonnement", lang) + "\">" + xmlEsc(t("subscribe", lang)) + "</a>";
    h += "</nav></div></header>";
    return h;
  }

  std::string renderFooter(size_t lang) const {
    std::string f = "<footer class=\"site-footer\"><div class=\"footer-cols\">";
    for (const auto& family : c_.families) {
      f += "<section class=\"footer-col\" data-fam=\"" + family.key + "\"><h2><a href=\"" +
           categoryPath(family.key, lang) + "\">" + xmlEsc(family.name[lang]) + "</a></h2><ul>";
      // Lists at most the first six tools in the family's order: a family of nine shows six, a
      // family of four shows all four. The heading link leads to the complete category page.
      for (size_t i = 0; i < family.tools.size() && i < 6; ++i) {
        const Tool& tool = c_.tool(family.tools[i]);
        f += "<li><a href=\"" + toolPath(tool, lang) + "\">" + xmlEsc(tool.text[lang].nom) + "</a></li>";
      }
      f += "</ul></section>";
    }
    f += "<section class=\"footer-col\"><h2>Orvane</h2><ul>";
    // Pairs a text key with an address. The slugs are the same in each language; the visible label
    // is what gets translated.
    const std::pair<const char*, std::string> links[] = {
        {"subscribe", staticPath("abonnement", lang)}, {"account", staticPath("compte", lang)},
        {"allTools", staticPath(kAllToolsSlug, lang)}, {"desktop", staticPath("telecharger", lang)},
        {"support", staticPath("soutenir", lang)},     {"privacy", staticPath("confidentialite", lang)},
        {"legal", staticPath("mentions-legales", lang)}};
    for (const auto& [key, href] : links) f += "<li><a href=\"" + href + "\">" + xmlEsc(t(key, lang)) + "</a></li>";
    f += "</ul></section></div><p class=\"footer-note\">" + xmlEsc(t("footerNote", lang)) + "</p></footer>";
    return f;
  }

  // The trail leaves out the home page, which is added here, and must end with the current page.
  // That last entry becomes plain text marked aria-current, so its address is not used here,
  // though breadcrumbData does use it.
  std::string breadcrumb(size_t lang, const std::vector<std::pair<std::string, std::string>>& trail) const {
    std::string b = "<nav class=\"crumbs\" aria-label=\"" + xmlEsc(t("breadcrumbLabel", lang)) + "\"><ol>";
    b += "<li><a href=\"" + homePath(lang) + "\">" + xmlEsc(t("home", lang)) + "</a></li>";
    for (size_t i = 0; i < trail.size(); ++i) {
      if (i + 1 == trail.size()) {
        b += "<li aria-current=\"page\">" + xmlEsc(trail[i].first) + "</li>";
      } else {
        b += "<li><a href=\"" + trail[i].second + "\">" + xmlEsc(trail[i].first) + "</a></li>";
      }
    }
    return b + "</ol></nav>";
  }

  // The same trail as breadcrumb, as schema.org data with absolute addresses. Pass both the same
  // trail so that the visible and the machine-readable path agree.
  json breadcrumbData(size_t lang, const std::vector<std::pair<std::string, std::string>>& trail) const {
    json items = json::array();
    items.push_back({{"@type", "ListItem"}, {"position", 1}, {"name", t("home", lang)}, {"item", origin() + homePath(lang)}});
    for (size_t i = 0; i < trail.size(); ++i) {
      // Positions count from 1 and the home page holds 1, so entry i takes i + 2: on a tool page
      // the family is 2 and the tool is 3.
      items.push_back({{"@type", "ListItem"}, {"position", i + 2}, {"name", trail[i].first}, {"item", origin() + trail[i].second}});
    }
    return {{"@context", "https://schema.org"}, {"@type", "BreadcrumbList"}, {"itemListElement", items}};
  }

  // Takes the family from the tool, not from the page around the card. A related tool of another
  // family therefore shows its own family's name and icon.
  std::string toolCard(const Tool& tool, size_t lang) const {
    const Family& family = c_.family(tool.family);
    std::string card = "<a class=\"tool-card\" data-fam=\"" + family.key + "\" href=\"" + toolPath(tool, lang) + "\">";
    card += "<span class=\"tc-top\">" + iconSvg(family.icon) + "<span class=\"fam\">" + xmlEsc(family.name[lang]) +
            "</span><span class=\"arrow\" aria-hidden=\"true\">→</span></span>";
    card += "<span class=\"n\">" + xmlEsc(tool.text[lang].nom) + "</span>";
    if (tool.local) card += "<span class=\"badge\">" + xmlEsc(t("localBadge", lang)) + "</span>";
    card += "<span class=\"d\">" + xmlEsc(tool.text[lang].desc) + "</span>";
    card += "<span class=\"go\">" + xmlEsc(t("openTool", lang)) + "</span></a>";
    return card;
  }

  // Module scripts run after the document is parsed and, without async, in document order. Callers
  // rely on this when they put the dictionary before the module that reads it.
  std::string moduleScript(const std::string& address) const {
    return "<script type=\"module\" src=\"" + versioned(address) + "\"></script>";
  }

  // ---- page kinds ----------------------------------------------------------

  Page homePage(size_t lang) const {
    Page p;
    p.path = homePath(lang);
    p.lang = lang;
    // Filled for all languages including the page's own, as alternate links are expected to name
    // the page itself too.
    for (size_t l = 0; l < kLanguageCount; ++l) p.alternates[l] = homePath(l);
    p.title = t("homeTitle", lang);
    p.description = t("homeLead", lang);
    std::string& m = p.main;
    m += "<section class=\"hero\"><h1>" + xmlEsc(t("homeHeading", lang)) + "</h1><p class=\"lead\">" +
         xmlEsc(t("homeLead", lang)) + "</p>";
    m += "<div class=\"search-band\"><label class=\"visually-hidden\" for=\"q\">" + xmlEsc(t("searchLabel", lang)) +
         "</label><input id=\"q\" type=\"search\" placeholder=\"" + xmlEsc(c_.frame.chercher[lang]) +
         "\" autocomplete=\"off\" spellcheck=\"false\"><kbd class=\"hint\" data-raccourci>Ctrl K</kbd></div></section>";
    m += "<section class=\"families\"><div class=\"section-head\"><h2>" + xmlEsc(t("familiesHeading", lang)) +
         "</h2><button type=\"button\" class=\"ghost\" data-reorder-toggle data-label=\"" + xmlEsc(t("reorderLabel", lang)) +
         "\" data-done=\"" + xmlEsc(t("reorderDone", lang)) + "\"><span>" + xmlEsc(t("reorderLabel", lang)) + "</span></button></div>";
    m += "<p class=\"reorder-status\" data-reorder-status hidden>" + xmlEsc(t("reorderStatus", lang)) + "</p>";
    m += "<div class=\"family-grid\" data-reorder-grid>";
    for (const auto& family : c_.families) {
      // The key appears twice on purpose: data-reorder-item identifies the card for reordering,
      // data-fam marks its family as elsewhere on the site.
      m += "<a class=\"family-card\" href=\"" + categoryPath(family.key, lang) + "\" data-reorder-item=\"" + family.key +
           "\" data-fam=\"" + family.key + "\">" + iconSvg(family.icon) + "<span class=\"fc-name\">" +
           xmlEsc(family.name[lang]) + "</span><span class=\"fc-count\">" + xmlEsc(count(family.tools.size(), lang)) +
           "</span><span class=\"fc-desc\">" + xmlEsc(family.description[lang]) + "</span></a>";
    }
    m += "</div></section>";
    // Starts hidden, because the full list of tools is on the page when it loads.
    m += "<p id=\"empty\" class=\"empty\" hidden>" + xmlEsc(c_.frame.rien[lang]) + "</p>";
    if (!c_.frame.homeSections.empty()) {
      m += "<section class=\"presentation\">";
      for (const auto& section : c_.frame.homeSections) {
        m += "<div class=\"pitch\"><h2>" + xmlEsc(section.heading[lang]) + "</h2><p>" + xmlEsc(section.text[lang]) + "</p></div>";
      }
      m += "</section>";
    }
    // Every tool, by family: the home filter then finds any tool in place.
    m += "<section class=\"selection\"><h2>" + xmlEsc(t("selectionHeading", lang)) + "</h2>";
    for (const auto& family : c_.families) {
      m += "<h3 class=\"cat-head\" data-fam=\"" + family.key + "\">" + xmlEsc(family.name[lang]) + "</h3><div class=\"cards\">";
      for (const auto& key : family.tools) m += toolCard(c_.tool(key), lang);
      m += "</div>";
    }
    m += "</section>";
    p.structuredData.push_back({{"@context", "https://schema.org"},
                                {"@type", "WebSite"},
                                {"name", "Orvane"},
                                {"url", origin() + homePath(lang)},
                                {"inLanguage", kLanguages[lang].htmlLang}});
    return p;
  }

  // Finds the workbench whose navigation a tool page shows. The tool must be among its modes and
  // the tool's family among its families; being a mode alone is not enough. The first match in
  // catalogue order wins. The pointer refers into the catalogue and is null when nothing matches.
  const Workbench* workbenchOf(const Tool& tool) const {
    for (const auto& w : c_.workbenches) {
      bool listed = std::find(w.modes.begin(), w.modes.end(), tool.key) != w.modes.end();
      bool shown = std::find(w.families.begin(), w.families.end(), tool.family) != w.families.end();
      if (listed && shown) return &w;
    }
    return nullptr;
  }

  // Lists all modes as ordinary links, so they work without a script. The data attributes repeat
  // the module and operation that the target page puts on its own tool host.
  std::string workbenchNav(const Workbench& w, const Tool& current, size_t lang) const {
    std::string n = "<nav class=\"workbench\" aria-label=\"" + xmlEsc(w.title[lang]) + "\"><div class=\"wb-head\">";
    n += "<p class=\"wb-kicker\">" + xmlEsc(t("workbenchKicker", lang)) + "</p><h2>" + xmlEsc(w.title[lang]) + "</h2>";
    n += "<p class=\"wb-count\">" + xmlEsc(count(w.modes.size(), lang)) + "</p></div>";
    n += "<p class=\"wb-lead\">" + xmlEsc(substitute(t("workbenchModes", lang), "count", std::to_string(w.modes.size()))) + "</p>";
    n += "<ul class=\"wb-modes\">";
    for (const auto& key : w.modes) {
      const Tool& mode = c_.tool(key);
      // Compares keys, which are the same in each language, rather than translated names.
      bool isCurrent = key == current.key;
      n += "<li><a href=\"" + toolPath(mode, lang) + "\" data-workbench-mode data-impl=\"" + xmlEsc(mode.module) + "\"";
      if (!mode.op.empty()) n += " data-op=\"" + xmlEsc(mode.op) + "\"";
      if (isCurrent) n += " class=\"is-current\" aria-current=\"page\"";
      n += ">" + xmlEsc(mode.text[lang].nom) + "</a></li>";
    }
    return n + "</ul></nav>";
  }

  // Builds the page even when the tool's module is absent: the reader then gets a notice in place
  // of the tool, while the explanations, questions and related tools stay. Optional parts are left
  // out whole, heading included, when they have no content.
  Page toolPage(const Tool& tool, size_t lang) const {
    const Family& family = c_.family(tool.family);
    const ToolText& text = tool.text[lang];
    Page p;
    p.path = toolPath(tool, lang);
    p.lang = lang;
    for (size_t l = 0; l < kLanguageCount; ++l) p.alternates[l] = toolPath(tool, l);
    p.title = text.nom + " · Orvane";
    p.description = text.desc;
    p.family = family.key;
    // One trail serves both the visible breadcrumb and its structured data further down.
    const std::vector<std::pair<std::string, std::string>> trail = {
        {family.name[lang], categoryPath(family.key, lang)}, {text.nom, p.path}};
    std::string& m = p.main;
    m += breadcrumb(lang, trail);
    m += "<header class=\"tool-head\"><h1>" + xmlEsc(text.nom) + "</h1>";
    if (tool.local) m += "<span class=\"badge\">" + xmlEsc(t("localBadge", lang)) + "</span>";
    m += "<p class=\"lead\">" + xmlEsc(text.lead) + "</p><p class=\"local-note\">" + xmlEsc(t("localNote", lang)) + "</p></header>";
    if (const Workbench* w = workbenchOf(tool)) m += workbenchNav(*w, tool, lang);
    // Decides two places that must agree: the host element here and the scripts below. A script
    // without its host, or a host without its script, would leave the page without a working tool.
    const bool built = hasModule(tool.module);
    if (built) {
      m += "<div id=\"tool\" class=\"tool-host\" data-impl=\"" + xmlEsc(tool.module) + "\" data-locale=\"" +
           kLanguages[lang].code + "\"";
      // Written only when there is an operation, so a missing attribute means the module has none
      // to choose.
      if (!tool.op.empty()) m += " data-op=\"" + xmlEsc(tool.op) + "\"";
      m += "></div>";
    } else {
      m += "<div class=\"not-yet\" role=\"status\"><h2>" + xmlEsc(t("notYetTitle", lang)) + "</h2><p>" +
           xmlEsc(t("notYetText", lang)) + "</p></div>";
    }
    m += "<section class=\"explain\">";
    // Without longer explanations the short description stands in, so the section is not left
    // empty.
    if (text.explication.empty()) {
      m += "<p>" + xmlEsc(text.desc) + "</p>";
    } else {
      for (const auto& paragraph : text.explication) m += "<p>" + xmlEsc(paragraph) + "</p>";
    }
    m += "</section>";
    if (!text.faq.empty()) {
      m += "<section class=\"faq\"><h2>" + xmlEsc(t("faqHeading", lang)) + "</h2>";
      for (const auto& qa : text.faq) {
        m += "<details><summary>" + xmlEsc(qa.q) + "</summary><p>" + xmlEsc(qa.a) + "</p></details>";
      }
      m += "</section>";
    }
    if (!tool.related.empty()) {
      m += "<section class=\"related\"><h2>" + xmlEsc(t("relatedHeading", lang)) + "</h2><div class=\"cards\">";
      for (const auto& key : tool.related) m += toolCard(c_.tool(key), lang);
      m += "</div></section>";
    }
    // The dictionary, then the one tool module: only for a tool that exists.
    if (built) {
      m += moduleScript(std::string("/i18n-modules/") + kLanguages[lang].code);
      m += moduleScript("/tools/" + tool.module);
    }
    // The nested braces become JSON objects because each inner pair starts with a string; that
    // includes the offer. The url must be absolute, hence the origin.
    p.structuredData.push_back({{"@context", "https://schema.org"},
                                {"@type", "SoftwareApplication"},
                                {"name", text.nom},
                                {"description", text.desc},
                                {"applicationCategory", "UtilitiesApplication"},
                                {"operatingSystem", "Web"},
                                {"inLanguage", kLanguages[lang].htmlLang},
                                {"url", origin() + p.path},
                                {"offers", {{"@type", "Offer"}, {"price", "0"}, {"priceCurrency", "EUR"}}}});
    p.structuredData.push_back(breadcrumbData(lang, trail));
    // Built from the same list as the visible questions and under the same condition, so the data
    // does not announce questions the page lacks.
    if (!text.faq.empty()) {
      // Created as an array explicitly, so that each push_back adds one question object to it.
      json questions = json::array();
      for (const auto& qa : text.faq) {
        questions.push_back({{"@type", "Question"}, {"name", qa.q}, {"acceptedAnswer", {{"@type", "Answer"}, {"text", qa.a}}}});
      }
      p.structuredData.push_back({{"@context", "https://schema.org"}, {"@type", "FAQPage"}, {"mainEntity", questions}});
    }
    return p;
  }

  Page categoryPage(const Family& family, size_t lang) const {
    Page p;
    p.path = categoryPath(family.key, lang);
    p.lang = lang;
    for (size_t l = 0; l < kLanguageCount; ++l) p.alternates[l] = categoryPath(family.key, l);
    p.title = family.name[lang] + " · Orvane";
    p.description = family.description[lang];
    p.family = family.key;
    const std::vector<std::pair<std::string, std::string>> trail = {{family.name[lang], p.path}};
    std::string& m = p.main;
    m += breadcrumb(lang, trail);
    m += "<header class=\"cat-hero\">" + iconSvg(family.icon, "icon big") + "<h1>" + xmlEsc(family.name[lang]) +
         "</h1><p class=\"lead\">" + xmlEsc(family.description[lang]) + "</p></header>";
    m += "<section class=\"cat-panel\"><h2>" + xmlEsc(t("categoryToolsHeading", lang)) + "</h2>";
    // Goes through family.groups, while the home page, the footer and the page of all tools read
    // family.tools. A tool has to be in both to appear in all these places.
    for (const auto& group : family.groups) {
      m += "<h3 class=\"cat-sub\">" + xmlEsc(group.name[lang]) + "</h3><ul class=\"cat-list\">";
      for (const auto& key : group.tools) {
        const Tool& tool = c_.tool(key);
        m += "<li><a class=\"cat-link\" href=\"" + toolPath(tool, lang) + "\">" + iconSvg(family.icon) +
             "<span class=\"n\">" + xmlEsc(tool.text[lang].nom) + "</span><span class=\"d\">" + xmlEsc(tool.text[lang].desc) +
             "</span><span class=\"go\">" + xmlEsc(t("openTool", lang)) + "</span></a></li>";
      }
      m += "</ul>";
    }
    m += "</section>";
    p.structuredData.push_back(breadcrumbData(lang, trail));
    return p;
  }

  // Leaves Page::family empty, so the body has no data-fam; each section carries its own family
  // instead.
  Page allToolsPage(size_t lang) const {
    Page p;
    p.path = staticPath(kAllToolsSlug, lang);
    p.lang = lang;
    for (size_t l = 0; l < kLanguageCount; ++l) p.alternates[l] = staticPath(kAllToolsSlug, l);
    p.title = t("allTools", lang) + " · Orvane";
    p.description = t("allToolsLead", lang);
    std::string& m = p.main;
    m += breadcrumb(lang, {{t("allTools", lang), p.path}});
    m += "<header class=\"page-head\"><h1>" + xmlEsc(t("allTools", lang)) + "</h1><p class=\"lead\">" +
         xmlEsc(t("allToolsLead", lang)) + "</p></header>";
    for (const auto& family : c_.families) {
      m += "<section class=\"family-tools\" data-fam=\"" + family.key + "\"><h2 class=\"cat-head\">" +
           xmlEsc(family.name[lang]) + "</h2><div class=\"cards\">";
      for (const auto& key : family.tools) m += toolCard(c_.tool(key), lang);
      m += "</div></section>";
    }
    return p;
  }

  // Replaces the publisher placeholders one after another, each on the result of the one before,
  // and the origin last. An origin placeholder inside a publisher value is therefore filled as
  // well. Call it before xmlEsc, so that the inserted values are escaped with the rest.
  std::string publisherFilled(std::string text) const {
    for (const auto& [key, value] : c_.publisher) text = substitute(std::move(text), key, value);
    return substitute(std::move(text), "origin", origin());
  }

  // Each catalogue text here passes through publisherFilled before it is escaped. Two slugs get
  // extra content: the download page receives the table of editions, and the account page its
  // application element and module.
  Page staticPage(const StaticPage& page, size_t lang) const {
    Page p;
    p.path = staticPath(page.slug, lang);
    p.lang = lang;
    for (size_t l = 0; l < kLanguageCount; ++l) p.alternates[l] = staticPath(page.slug, l);
    p.title = publisherFilled(page.title[lang]) + " · Orvane";
    p.description = publisherFilled(page.description[lang]);
    // The account space is personal, and no payment can be made: neither
    // page is worth listing to search engines.
    p.inSitemap = page.slug != "compte" && page.slug != "abonnement";
    std::string& m = p.main;
    m += breadcrumb(lang, {{publisherFilled(page.title[lang]), p.path}});
    m += "<header class=\"page-head\"><h1>" + xmlEsc(publisherFilled(page.title[lang])) + "</h1><p class=\"lead\">" +
         xmlEsc(publisherFilled(page.lead[lang])) + "</p></header><div class=\"prose\">";
    for (const auto& section : page.sections) {
      m += "<section><h2>" + xmlEsc(publisherFilled(section.heading[lang])) + "</h2>";
      for (const auto& paragraph : section.paragraphs[lang]) m += "<p>" + xmlEsc(publisherFilled(paragraph)) + "</p>";
      m += "</section>";
    }
    // Must come before the closing tag below, so that the table sits inside the prose block.
    if (page.slug == "telecharger") m += editionsTable(lang);
    m += "</div>";
    if (page.slug == "compte" && hasModule(kAccountModule)) {
      // The account space itself goes above the explanations; whoever serves
      // the page fills in the account API's origin.
      const std::string app = std::string("<div id=\"account-app\" class=\"account-app tool-host\" data-locale=\"") +
                              kLanguages[lang].code + "\" data-account-origin=\"" + kAccountOriginPlaceholder + "\"></div>";
      // Looks for the exact tag written above, so the two strings must stay identical; otherwise
      // find returns npos and insert throws. Catalogue texts before it are escaped and cannot
      // contain the tag, so the first match is the right one.
      m.insert(m.find("<div class=\"prose\">"), app);
      // assemble reads this to load the dictionary and then the module. Without the module neither
      // the element nor the script is added, and the explanations remain.
      p.module = kAccountModule;
    }
    return p;
  }

  // The packaged editions with their sizes, in megabytes with one decimal.
  std::string editionsTable(size_t lang) const {
    if (in_.editions.empty()) return "<p class=\"editions-none\">" + xmlEsc(t("downloadNone", lang)) + "</p>";
    std::string table = "<table class=\"editions\"><thead><tr><th scope=\"col\">" + xmlEsc(t("downloadEdition", lang)) +
                        "</th><th scope=\"col\">" + xmlEsc(t("downloadFile", lang)) + "</th><th scope=\"col\">" +
                        xmlEsc(t("downloadSize", lang)) + "</th></tr></thead><tbody>";
    for (const auto& edition : in_.editions) {
      // Adding half of 1048576 before the division rounds to the nearest tenth, with no floating
      // point. For 5000000 bytes: 50000000 + 524288 = 50524288, divided by 1048576 gives 48, shown
      // as 4.8.
      const uint64_t tenths = (edition.bytes * 10 + 524288) / 1048576;
      // English takes a point as decimal separator, the other languages a comma: 4.8 or 4,8.
      std::string size = std::to_string(tenths / 10) + (std::string(kLanguages[lang].code) == "en" ? "." : ",") +
                         std::to_string(tenths % 10);
      // at() throws for a platform without a label, so a new edition needs its entry in
      // kEditionLabels before it can be listed.
      table += "<tr><td>" + xmlEsc(t(kEditionLabels.at(edition.platform).c_str(), lang)) + "</td><td><code>" +
               xmlEsc(edition.file) + "</code></td><td>" + xmlEsc(substitute(t("megabytes", lang), "size", size)) +
               "</td></tr>";
    }
    return table + "</tbody></table>";
  }

  Page notFoundPage() const {
    Page p;
    p.path = "/404";
    p.lang = 0;
    // The same address for each language, as this page has no translations.
    p.alternates.fill("/404");
    p.title = t("notFoundTitle", 0) + " · Orvane";
    p.description = t("notFoundText", 0);
    p.inSitemap = false;
    // The address is put together without a language prefix, so it matches staticPath only while
    // language 0 has an empty prefix.
    p.main = "<header class=\"page-head\"><h1>" + xmlEsc(t("notFoundTitle", 0)) + "</h1><p class=\"lead\">" +
             xmlEsc(t("notFoundText", 0)) + "</p><p><a class=\"button\" href=\"/" + kAllToolsSlug + "\">" +
             xmlEsc(t("notFoundLink", 0)) + "</a></p></header>";
    return p;
  }

  // ---- the whole document -------------------------------------------------

  std::string assemble(const Page& p) const {
    // Puts a finished Page into the template. What comes from Page as plain text is escaped here;
    // main, header and footer are markup already and go in unchanged, since escaping them again
    // would show their tags as text.
    const Language& language = kLanguages[p.lang];
    // Short labels handed to the scripts as JSON. The dump is full of quotes, so it is escaped
    // before it enters the template.
    json libelles = {{"chercher", c_.frame.chercher[p.lang]}, {"aide", c_.frame.aide[p.lang]}, {"rien", c_.frame.rien[p.lang]}};
    std::string head;
    head += "<link rel=\"canonical\" href=\"" + xmlEsc(origin() + p.path) + "\">";
    // An error page is no translation of anything, so it gets no alternate links.
    if (p.path != "/404") {
      for (size_t l = 0; l < kLanguageCount; ++l) {
        head += std::string("<link rel=\"alternate\" hreflang=\"") + kLanguages[l].code + "\" href=\"" +
                xmlEsc(origin() + p.alternates[l]) + "\">";
      }
      // Readers whose language is not offered are sent to language 0.
      head += "<link rel=\"alternate\" hreflang=\"x-default\" href=\"" + xmlEsc(origin() + p.alternates[0]) + "\">";
    }
    head += "<meta property=\"og:type\" content=\"website\"><meta property=\"og:title\" content=\"" + xmlEsc(p.title) +
            "\"><meta property=\"og:description\" content=\"" + xmlEsc(p.description) + "\"><meta property=\"og:url\" content=\"" +
            xmlEsc(origin() + p.path) + "\"><meta property=\"og:site_name\" content=\"Orvane\"><meta property=\"og:locale\" content=\"" +
            language.socialLocale + "\"><meta name=\"twitter:card\" content=\"summary_large_image\">";
    std::string scripts;
    for (const auto& block : p.structuredData) {
      // Escaped with jsonForScript and not with xmlEsc, because browsers do not decode entities
      // inside a script element and the JSON would arrive damaged.
      scripts += "<script type=\"application/ld+json\">" + jsonForScript(block.dump()) + "</script>";
    }
    // Put ahead of the page's own module, so that the bootstrap runs first.
    if (p.withBootstrap && hasModule("_amorce")) scripts += moduleScript("/tools/_amorce");
    // A page's own module (the account page's) takes its labels from the
    // dictionary of the page's language, loaded before it.
    if (!p.module.empty()) {
      scripts += moduleScript(std::string("/i18n-modules/") + kLanguages[p.lang].code) + moduleScript("/tools/" + p.module);
    }
    scripts += std::string("<script type=\"speculationrules\">") + kSpeculationRules + "</script>";

    return fillTemplate(in_.pageTemplate, {{"lang", language.htmlLang},
                                           {"dir", language.dir},
                                           {"locale", language.code},
                                           {"libelles", xmlEsc(libelles.dump())},
                                           {"title", xmlEsc(p.title)},
                                           {"description", xmlEsc(p.description)},
                                           {"head", head},
                                           {"styleNonce", kStyleNoncePlaceholder},
                                           {"style", in_.styleSheet},
                                           {"scripts", scripts},
                                           {"body", p.family.empty() ? "" : " data-fam=\"" + p.family + "\""},
                                           {"skip", xmlEsc(t("skipLink", p.lang))},
                                           {"header", headers_[p.lang]},
                                           {"main", p.main},
                                           {"footer", footers_[p.lang]}});
  }

  static constexpr char kLogo[] =
      "<path d='M12 3l8 4.5v9L12 21l-8-4.5v-9z'/><path d='M12 12l8-4.5M12 12v9M12 12L4 7.5'/>";

  // Declared before the headers and footers, whose rendering in the constructor depends on these
  // two references.
  const PageInputs& in_;
  const Catalogue& c_;
  std::array<std::string, kLanguageCount> headers_, footers_;
};

}  // namespace

// The temporary Renderer lives until the full expression ends, so its references stay valid
// throughout. Files already in the map are kept unless a page has the same name; the sitemap
// entries are returned in page order.
std::vector<SitemapEntry> renderPages(const PageInputs& in, SiteFiles& files) {
  return Renderer(in).renderAll(files);
}

}  // namespace orvane::site
