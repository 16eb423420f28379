/*
 * Builds a small site from a temporary source tree and checks the pages, scripts, reports and
 * errors that come out. The fixture lays out a valid tree before each test; a test then adds,
 * breaks or removes source files, calls the builder and reads the results back from the output
 * folder. Successive builds within a test share that folder, so a later build sees what an earlier
 * one left there. Failure tests match fragments of the exception text, so they hold the wording of
 * the builder's messages as well as the fact that it throws.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>

#include "orvane/site/build.h"
#include "orvane/site/catalogue.h"
#include "orvane/site/page_contract.h"
#include "orvane/site/stage.h"

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// A source tree with the fixture catalogue, one tool module with its French
// labels and their translations, and the page bootstrap.
class SiteBuild : public ::testing::Test {
 protected:
  // Leaves a tree that builds without errors, so that a test which expects a failure has to
  // introduce just the fault it is about.
  void SetUp() override {
    // The process id and the test name keep tests that run in parallel out of each other's
    // folders.
    root_ = fs::temp_directory_path() /
            ("orvane-site-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that was killed never reached TearDown, and its process id can come round again, so
    // leftovers go first.
    fs::remove_all(root_);
    fs::create_directories(root_ / "repo/site");
    // The macro has to be a string literal: it is joined to the path by literal concatenation,
    // before any operator runs.
    fs::copy(ORVANE_SOURCE_DIR "/site/builder/tests/catalogue", root_ / "repo/site/catalogue", fs::copy_options::recursive);
    fs::copy(ORVANE_SOURCE_DIR "/site/templates", root_ / "repo/site/templates", fs::copy_options::recursive);
    write("repo/site/frame/style.css", "body{margin:0}");
    write("repo/site/frame/_amorce.js", "import \"/tools/_ui?v=1\";\n");
    write("repo/site/icons/orvane.svg", "<svg/>");
    // The labels follow a marker comment and are written as strict JSON. The position label has
    // two placeholders, which the translation tests rely on.
    write("repo/tools/alpha/alpha-tool.js",
          "const FR = /* libellés */ {\"titre\": \"Titre\", \"pageOne\": \"page\", \"pageMany\": \"pages\",\n"
          "  \"position\": \"{current} sur {total}\"};\n");
    // French is not in this list because the module's own table supplies it. Each of the other
    // languages translates all four keys, since a lacking key fails the build.
    for (const char* lang : {"en", "es", "ar", "pt", "de"}) {
      // The language code goes into the title, so German gets "T-de" and a mixed-up dictionary
      // would show.
      write(std::string("repo/site/i18n/alpha-tool/") + lang + ".json",
            std::string(R"({"titre": "T-)") + lang + R"(", "pageOne": "p", "pageMany": "ps", "position": "{current}/{total}"})");
    }
    // The French file may hold a few keys only: it revises texts of the module's table and does
    // not have to repeat the rest.
    write("repo/site/i18n/alpha-tool/fr.json", R"({"titre": "Titre revu"})");
    fs::create_directories(root_ / "wasm");
  }
  void TearDown() override { fs::remove_all(root_); }

  // Replaces the file if it exists. The stream is a temporary, closed at the end of the statement,
  // so the content is on disk before the next build. Binary mode keeps the bytes as given, which
  // the exact comparisons need.
  void write(const std::string& path, const std::string& content) {
    fs::create_directories((root_ / path).parent_path());
    std::ofstream(root_ / path, std::ios::binary) << content;
  }
  // The address is relative to the site's root and takes no leading slash: joining an absolute
  // path would discard the folder before it.
  std::string site(const std::string& address) { return orvane::site::readFile(root_ / "site" / address); }
  // Arguments go by position: sources, engines, site output, reports, packaged editions, then the
  // site's origin and the account API's origin.
  orvane::site::BuildReport build() {
    return orvane::site::buildSite({root_ / "repo", root_ / "wasm", root_ / "site", root_ / "reports", root_ / "dist",
                                    "https://orvane.test",
                                      "https://api.orvane.test"});
  }

  // Returns the script sources in page order, so that comparing the whole list checks the number
  // and the order of the scripts together. The pattern expects the type attribute directly before
  // src.
  static std::vector<std::string> moduleScripts(const std::string& page) {
    std::vector<std::string> sources;
    std::regex script(R"re(<script type="module" src="([^"]+)")re");
    // The iterator refers to both the page and the expression, so both must outlive the loop.
    for (auto it = std::sregex_iterator(page.begin(), page.end(), script); it != std::sregex_iterator(); ++it) {
      sources.push_back((*it)[1]);
    }
    return sources;
  }

  // Sources, outputs and reports all lie under this folder, which lets TearDown remove everything
  // at once.
  fs::path root_;
};

TEST_F(SiteBuild, EveryPageKindInEveryLanguage) {
  // One language has 1 + 3 + 2 + 1 + 6 = 13 pages, so six languages and the single not-found page
  // make 79.
  auto report = build();
  // Per language: home, three tools, two categories, all tools, six static pages; then the not-found page.
  EXPECT_EQ(report.pages, 6u * 13 + 1);
  // Everything but the not-found page, the account and the subscription pages.
  EXPECT_EQ(report.sitemapAddresses, 6u * 13 - 12);
  // French pages sit at the root and other languages under their prefix. Search indexes and
  // dictionaries are written without an extension, the same as their addresses.
  for (const char* file : {"index.html", "en/index.html", "outil-a1/index.html", "en/outil-a1-en/index.html",
                           "c/alpha/index.html", "ar/c/beta/index.html", "de/compte/index.html",
                           "es/tous-les-outils/index.html", "404.html", "sitemap.xml", "robots.txt",
                           "manifest.webmanifest", "recherche/ar", "i18n-modules/de", "icons/orvane.svg"}) {
    EXPECT_TRUE(fs::exists(root_ / "site" / file)) << file;
  }
  // The lang attribute can carry a region, as in es-ES, while data-locale stays the short code
  // that also names the dictionaries and search indexes.
  EXPECT_THAT(site("ar/outil-a1-ar/index.html"), HasSubstr(R"(<html lang="ar" dir="rtl" data-locale="ar")"));
  EXPECT_THAT(site("es/outil-a1-es/index.html"), HasSubstr(R"(<html lang="es-ES" dir="ltr" data-locale="es")"));
  EXPECT_THAT(site("robots.txt"), HasSubstr("Sitemap: https://orvane.test/sitemap.xml"));
  // Without the API's origin in this directive, browsers would block the pages' requests to it.
  EXPECT_THAT(site("_headers"), HasSubstr("connect-src 'self' https://api.orvane.test;"));
}

TEST_F(SiteBuild, ABuiltToolLoadsExactlyThreeScriptsAndAMissingOneNone) {
  auto report = build();
  // The version depends on the content of the tree, so it is taken from the report and never
  // written out in the test.
  const std::string v = "?v=" + report.assetVersion;
  std::string page = site("de/outil-a2-de/index.html");
  // Module scripts run in document order, so the dictionary has to stand before the tool that
  // reads its texts.
  EXPECT_EQ(moduleScripts(page),
            (std::vector<std::string>{"/tools/_amorce" + v, "/i18n-modules/de" + v, "/tools/alpha-tool" + v}));
  EXPECT_THAT(page, HasSubstr(R"(id="tool" class="tool-host" data-impl="alpha-tool" data-locale="de" data-op="two")"));
  // Its module does not exist yet: the page says so and requests nothing missing.
  std::string missing = site("outil-b1/index.html");
  // Only the bootstrap is left. A dictionary or tool script here would be a request the page has
  // no use for.
  EXPECT_EQ(moduleScripts(missing), (std::vector<std::string>{"/tools/_amorce" + v}));
  EXPECT_THAT(missing, Not(HasSubstr("id=\"tool\"")));
  EXPECT_THAT(missing, HasSubstr("notYetText [fr]"));
  // The page bootstrap on every page, with the version rewritten in its imports too.
  EXPECT_EQ(moduleScripts(site("en/c/alpha/index.html")), (std::vector<std::string>{"/tools/_amorce" + v}));
  // The source asks for version 1 of _ui; the published copy asks for the version of this build.
  EXPECT_EQ(site("tools/_amorce"), "import \"/tools/_ui" + v + "\";\n");
  // The account page loads its dictionary before its module.
  write("repo/account/page/account.js", "// the account page\n");
  // Adding a module changes the version, so the one read above no longer fits and is taken again
  // from the new report.
  const std::string w = "?v=" + build().assetVersion;
  EXPECT_EQ(moduleScripts(site("ar/compte/index.html")),
            (std::vector<std::string>{"/tools/_amorce" + w, "/i18n-modules/ar" + w, "/tools/account" + w}));
  // Each module's name leads to its source file.
  EXPECT_THAT(orvane::site::readFile(root_ / "reports/site-modules.tsv"),
              HasSubstr("_amorce\tsite/frame/_amorce.js\naccount\taccount/page/account.js\nalpha-tool\ttools/alpha/alpha-tool.js\n"));
}

// A worker's default scope is the folder it is served from. Under /tools/ it could not control the
// rest of the site, hence the address at the root.
TEST_F(SiteBuild, TheServiceWorkerIsPublishedAtTheRootWithTheOfflineCacheName) {
  write("repo/site/frame/sw.js",
        "const CACHE = \"__ORVANE_OFFLINE_CACHE__\";\nconst SHELL = [\"/\", \"/tools/_amorce?v=35\"];\n");
  auto report = build();
  const std::string cache = "orvane-" + report.assetVersion;
  // Two rewrites meet in one file: the cache token becomes the name, and the query ?v=35 becomes
  // the build's version like in any other module.
  EXPECT_EQ(site("sw"), "const CACHE = \"" + cache + "\";\nconst SHELL = [\"/\", \"/tools/_amorce?v=" +
                            report.assetVersion + "\"];\n");
  EXPECT_FALSE(fs::exists(root_ / "site/tools/sw"));
  auto published = nlohmann::json::parse(orvane::site::readFile(root_ / "reports/site-version.json"));
  EXPECT_EQ(published["offlineCache"], cache);
  // A changed worker is a new version, hence a new cache.
  write("repo/site/frame/sw.js", "const CACHE = \"__ORVANE_OFFLINE_CACHE__\"; // changed\n");
  // The cache name written into the worker comes from the version, so an edit to the worker's text
  // alone must change that version too.
  EXPECT_NE(build().assetVersion, report.assetVersion);
}

TEST_F(SiteBuild, TheServiceWorkerPrecachesTheBuiltShellAndRefusesAnAddressTheSiteLacks) {
  // The token stands as one quoted element followed by a comma. The builder puts the whole list in
  // its place, and that comma then closes the last entry.
  write("repo/site/frame/sw.js", "const SHELL = [\n  \"__ORVANE_PRECACHE__\",\n];\n");
  // One letter is enough content, since the list is concerned with whether an address can be
  // served. The bootstrap already comes from SetUp.
  for (const char* file : {"account/page/account.js", "account/page/_account.js", "site/frame/_palette.js",
                           "site/frame/_recherche.js", "site/icons/orvane-192.png", "site/icons/orvane-512.png"}) {
    write(std::string("repo/") + file, "x");
  }
  // The maskable icon is missing: the build names the address it cannot serve.
  try {
    build();
    // Reached only if the build returned. FAIL leaves the test function here, so the rest does not
    // run on a wrong result.
    FAIL() << "built without the maskable icon";
  } catch (const std::runtime_error& e) {
    EXPECT_THAT(e.what(), HasSubstr("/icons/orvane-maskable-512.png"));
  }
  write("repo/site/icons/orvane-maskable-512.png", "x");
  const std::string v = "?v=" + build().assetVersion;
  // Modules and search indexes carry the version; pages, the manifest and icons are listed by
  // their bare address. The comparison is exact, so the order of the entries counts as well.
  std::string expected = "const SHELL = [\n  \"/\",\n  \"/tous-les-outils\",\n  \"/compte\",\n  \"/tools/account" + v +
                         "\",\n  \"/tools/_account" + v + "\",\n  \"/manifest.webmanifest\",\n  \"/icons/orvane-192.png\",\n"
                         "  \"/icons/orvane-512.png\",\n  \"/icons/orvane-maskable-512.png\",\n  \"/tools/_amorce" + v +
                         "\",\n  \"/tools/_palette" + v + "\",\n  \"/tools/_recherche" + v + "\"";
  // The indexes close the list, French first. Each turn adds its separator in front, which leaves
  // the end open for the source's own comma.
  for (const char* lang : {"fr", "en", "es", "ar", "pt", "de"}) expected += std::string(",\n  \"/recherche/") + lang + v + "\"";
  EXPECT_EQ(site("sw"), expected + ",\n];\n");
}

TEST_F(SiteBuild, AlternatesNameTheSameToolInEachLanguage) {
  // The page read below is the Portuguese one: its canonical link names itself, while its
  // alternates use each language's own slug. The x-default link goes to the French page, which has
  // no prefix.
  build();
  std::string page = site("pt/outil-a1-pt/index.html");
  for (const char* expected :
       {R"(<link rel="canonical" href="https://orvane.test/pt/outil-a1-pt">)",
        R"(<link rel="alternate" hreflang="fr" href="https://orvane.test/outil-a1">)",
        R"(<link rel="alternate" hreflang="ar" href="https://orvane.test/ar/outil-a1-ar">)",
        R"(<link rel="alternate" hreflang="x-default" href="https://orvane.test/outil-a1">)"}) {
    EXPECT_THAT(page, HasSubstr(expected));
  }
  // Static pages keep their French slug under every prefix.
  EXPECT_THAT(site("ar/abonnement/index.html"), HasSubstr(R"(hreflang="de" href="https://orvane.test/de/abonnement")"));
}

TEST_F(SiteBuild, CatalogueTextIsEscapedAndStructuredDataParses) {
  build();
  std::string page = site("outil-a1/index.html");
  // This covers the whole page, including the structured data, where a raw tag in a text could end
  // the surrounding script element early.
  EXPECT_THAT(page, Not(HasSubstr("<script>alert(1)")));
  EXPECT_THAT(page, HasSubstr("&lt;script&gt;alert(1)&lt;/script&gt;"));
  // The dot does not match a line break, so a block is found only if its JSON stands on one line.
  // The lazy group stops at the first closing tag.
  std::regex block(R"re(<script type="application/ld\+json">(.*?)</script>)re");
  std::vector<std::string> types;
  for (auto it = std::sregex_iterator(page.begin(), page.end(), block); it != std::sregex_iterator(); ++it) {
    auto data = nlohmann::json::parse((*it)[1].str());
    types.push_back(data["@type"].get<std::string>());
    if (types.back() == "SoftwareApplication") {
      // After parsing, the original characters are back. The block must therefore escape them the
      // JSON way: HTML entities would survive the parse and reach readers of the data as they are.
      EXPECT_THAT(data["description"].get<std::string>(), HasSubstr("<script>"));
    }
  }
  EXPECT_EQ(types, (std::vector<std::string>{"SoftwareApplication", "BreadcrumbList", "FAQPage"}));
  // The style sheet is inlined with the placeholder in place of a nonce, since a built page is the
  // same file for every response.
  EXPECT_THAT(page, HasSubstr(std::string("<style nonce=\"") + orvane::site::kStyleNoncePlaceholder + "\">body{margin:0}"));
  // The contact address and the site's origin have been filled into the page's text.
  EXPECT_THAT(site("soutenir/index.html"), HasSubstr("Contact contact@example.test at https://orvane.test"));
}

TEST_F(SiteBuild, TheDownloadPageListsThePackagedEditionsWithTheirSizes) {
  build();
  // With no editions file the build still succeeds and the page says that there is nothing to
  // download.
  EXPECT_THAT(site("telecharger/index.html"), HasSubstr("downloadNone [fr]"));
  write("dist/editions.json", R"([{"platform": "linux-x86_64-deb", "file": "orvane_1.0_amd64.deb", "bytes": 12897485}])");
  build();
  // Sizes count 1,048,576 bytes to the megabyte: 12897485 / 1048576 is 12.3, where a million to
  // the megabyte would give 12.9. French writes a decimal comma and Mo.
  EXPECT_THAT(site("telecharger/index.html"), HasSubstr("<code>orvane_1.0_amd64.deb</code></td><td>12,3 Mo</td>"));
  EXPECT_THAT(site("en/telecharger/index.html"), HasSubstr("12.3 MB"));
  // An unknown platform stops the build instead of giving a row without a proper name.
  write("dist/editions.json", R"([{"platform": "beos", "file": "x", "bytes": 1}])");
  EXPECT_THROW(build(), std::runtime_error);
}

TEST_F(SiteBuild, WorkbenchModesSwitchBetweenTheGroupsPages) {
  build();
  std::string page = site("outil-a2/index.html");
  // A mode is an ordinary link to the other tool's page, with the module and operation as data
  // attributes beside it.
  EXPECT_THAT(page, HasSubstr(R"(<a href="/outil-a1" data-workbench-mode data-impl="alpha-tool" data-op="one">)"));
  EXPECT_THAT(page, HasSubstr(R"(data-op="two" class="is-current" aria-current="page">)"));
  // The count is filled into the catalogue's text, and markup in that text is escaped here too.
  EXPECT_THAT(page, HasSubstr("2 modes &lt;b&gt;"));
  EXPECT_THAT(site("outil-b1/index.html"), Not(HasSubstr("data-workbench-mode")));
}

TEST_F(SiteBuild, SearchIndexesKeepTheRegistrationOrderInEveryLanguage) {
  build();
  for (const char* lang : {"fr", "ar"}) {
    std::string index = site(std::string("recherche/") + lang);
    // The index is a script around a JSON array. The cut runs from the first opening to the last
    // closing bracket, because the texts contain brackets themselves, as in "Beta [fr]".
    auto json = nlohmann::json::parse(index.substr(index.find('[') , index.rfind(']') - index.find('[') + 1));
    // A fatal check, since the lines below index into the array.
    ASSERT_EQ(json.size(), 3u);
    // The Beta tool comes first although Alpha precedes it in the alphabet: the catalogue's order
    // is kept, not a sorted one.
    EXPECT_EQ(json[0]["famille"], std::string("Beta [") + lang + "]");
    EXPECT_THAT(json[1]["href"].get<std::string>(), std::string(lang) == "fr" ? "/outil-a1" : "/ar/outil-a1-ar");
    EXPECT_EQ(json[2]["cles"].size(), 12u);
  }
}

TEST_F(SiteBuild, DictionariesCarryOnlyTheirLanguage) {
  build();
  // Keys come out sorted, so pageMany leads although the module's table starts with titre.
  EXPECT_THAT(site("i18n-modules/pt"), HasSubstr(R"(globalThis.ORVANE_I18N_MODULE = {"alpha-tool":{"pageMany":"ps")"));
  // The search is case-sensitive: the key titre does not match, only a French text that slipped in
  // would.
  EXPECT_THAT(site("i18n-modules/pt"), Not(HasSubstr("Titre")));
  // The French dictionary holds the revised texts alone; the other labels are already in the
  // module.
  EXPECT_THAT(site("i18n-modules/fr"), HasSubstr(R"({"alpha-tool":{"titre":"Titre revu"}})"));
  EXPECT_THAT(site("i18n-modules/fr"), HasSubstr("Generated by the site builder"));
}

TEST_F(SiteBuild, ModuleTextsInSeveralMarkedTablesJoinOneFrenchTable) {
  // The key copied stands in both tables with the same text, which is allowed. The joined table
  // has three keys: copy, copied and byte.
  write("repo/tools/alpha/_kit.js",
        "const LABELS = { fr: /* libellés */ {\"copy\": \"Copier\", \"copied\": \"Copié\"} };\n"
        "const MESSAGES = { fr: /* libellés */ {\"copied\": \"Copié\", \"byte\": \"o\"} };\n");
  for (const char* lang : {"en", "es", "ar", "pt", "de"}) {
    // These files cover the first table completely, so the only possible complaint is about byte,
    // from the second.
    write(std::string("repo/site/i18n/_kit/") + lang + ".json", R"({"copy": "C", "copied": "Cd"})");
  }
  try {
    build();
    FAIL() << "the second table's key is missing from the translations";
  } catch (const std::runtime_error& e) {
    EXPECT_THAT(e.what(), HasSubstr("_kit/de.json: _kit in de lacks: byte"));
  }
  // Now the same key has two different texts, and nothing could tell which of them the
  // translations belong to.
  write("repo/tools/alpha/_kit.js",
        "const LABELS = { fr: /* libellés */ {\"copied\": \"Copié\"} };\n"
        "const MESSAGES = { fr: /* libellés */ {\"copied\": \"Copiée\"} };\n");
  try {
    build();
    FAIL() << "two French texts for one key";
  } catch (const std::runtime_error& e) {
    EXPECT_THAT(e.what(), HasSubstr("_kit.js: the French label tables give two texts for copied"));
  }
}

// Each way a translation can disagree with its module's French table fails
// the build, all of them reported at once, each naming file, module, language
// and key.
TEST_F(SiteBuild, TranslationsThatDisagreeWithTheFrenchTableFailTheBuild) {
  // Placeholders compare as sets: another order passes.
  write("repo/site/i18n/alpha-tool/es.json",
        R"({"titre": "T", "pageOne": "p", "pageMany": "ps", "position": "{total} : {current}"})");
  // Shows that the tree is good before the faults go in, so the failure below comes from them.
  EXPECT_NO_THROW(build());

  // One key of four: the three others must be listed together in one message, in sorted order.
  write("repo/site/i18n/alpha-tool/de.json", R"({"titre": "Titel"})");
  write("repo/site/i18n/alpha-tool/en.json",
        R"({"titre": "T", "pageOne": "p", "pageMany": "ps", "position": "{current}/{total}", "retired": "Old"})");
  write("repo/site/i18n/alpha-tool/ar.json",
        R"({"titre": "T", "pageOne": "p", "pageMany": "ps", "position": "{n} / {total}"})");
  // Two faults in one file: a placeholder the French title does not have, and one of the two in
  // position left out. Each key gets its own message.
  write("repo/site/i18n/alpha-tool/pt.json",
        R"({"titre": "T {nom}", "pageOne": "p", "pageMany": "ps", "position": "{current}"})");
  // A revision can change only a key that the module's table has.
  write("repo/site/i18n/alpha-tool/fr.json", R"({"titre": "Titre revu", "gone": "Disparu"})");
  // A folder whose name matches no built module, as remains after a rename.
  write("repo/site/i18n/renamed-tool/en.json", R"({"titre": "T"})");
  try {
    build();
    FAIL() << "translations that disagree with the French table must fail the build";
  } catch (const std::runtime_error& e) {
    const std::string what = e.what();
    for (const char* expected : {
             "alpha-tool/de.json: alpha-tool in de lacks: pageMany pageOne position",
             "alpha-tool/en.json: alpha-tool in en has keys the French table does not: retired",
             "alpha-tool/fr.json: alpha-tool in fr has keys the French table does not: gone",
             "alpha-tool/ar.json: alpha-tool in ar, key position: placeholders {n} {total} where the French has {current} {total}",
             "alpha-tool/pt.json: alpha-tool in pt, key position: placeholders {current} where the French has {current} {total}",
             "alpha-tool/pt.json: alpha-tool in pt, key titre: placeholders {nom} where the French has none",
             "renamed-tool: no built module renamed-tool has a French label table",
         }) {
      EXPECT_THAT(what, HasSubstr(expected));
    }
    // The Spanish file only reorders its placeholders, so it must stay out of the report even when
    // the others fail.
    EXPECT_THAT(what, Not(HasSubstr("alpha-tool in es")));
  }
}

// An engine's messages join the French table of the module they name: their
// translations are checked like the module's own labels.
TEST_F(SiteBuild, EngineMessagesAreCheckedLikeTheModulesLabels) {
  // Each entry pairs a code, which serves as the key, with its French text.
  static constexpr orvane::Message kMessages[] = {{"beta.tooBig", "Fichier trop grand : {size} octets."},
                                                  {"beta.broken", "Fichier endommagé."}};
  // The module has no labels of its own, so the French table checked for it consists of the
  // engine's messages alone.
  write("repo/tools/alpha/_beta.js", "export const B = 1;\n");
  // Same call as build(), with the messages attached to the module named by the caller.
  const auto buildWith = [&](std::string_view module) {
    return orvane::site::buildSite({root_ / "repo", root_ / "wasm", root_ / "site", root_ / "reports",
                                    root_ / "dist", "https://orvane.test", "https://api.orvane.test",
                                    {orvane::MessageTable{module, kMessages}}});
  };
  for (const char* lang : {"en", "es", "ar", "pt", "de"}) {
    write(std::string("repo/site/i18n/_beta/") + lang + ".json",
          std::string(R"({"beta.tooBig": "Too big: {size} bytes )") + lang + R"(", "beta.broken": "Broken."})");
  }
  EXPECT_NO_THROW(buildWith("_beta"));
  // The codes are sorted, so beta.broken comes before beta.tooBig, and the final "de" shows that
  // the German file was used.
  EXPECT_THAT(site("i18n-modules/de"), HasSubstr(R"("_beta":{"beta.broken":"Broken.","beta.tooBig":"Too big: {size} bytes de"})"));
  EXPECT_THAT(site("i18n-modules/de"), Not(HasSubstr("endommagé")));
  // The French originals go to a report keyed by module, then by code.
  EXPECT_EQ(nlohmann::json::parse(orvane::site::readFile(root_ / "reports/engine-messages.json"))["_beta"]["beta.broken"],
            "Fichier endommagé.");

  // German lacks one code and drops {size} from the other; English keeps a code the engine does
  // not have. All three must appear in one error.
  write("repo/site/i18n/_beta/de.json", R"({"beta.tooBig": "Zu groß."})");
  write("repo/site/i18n/_beta/en.json", R"({"beta.tooBig": "Too big: {size}", "beta.broken": "B", "beta.old": "Old"})");
  try {
    buildWith("_beta");
    FAIL() << "translations that disagree with the engine's messages must fail the build";
  } catch (const std::runtime_error& e) {
    EXPECT_THAT(e.what(), HasSubstr("_beta/de.json: _beta in de lacks: beta.broken"));
    EXPECT_THAT(e.what(), HasSubstr("_beta/de.json: _beta in de, key beta.tooBig: placeholders none where the French has {size}"));
    EXPECT_THAT(e.what(), HasSubstr("_beta/en.json: _beta in en has keys the French table does not: beta.old"));
  }

  // A code the module's own French table also holds, or an unpublished module.
  write("repo/site/i18n/_beta/de.json", R"({"beta.tooBig": "Zu groß: {size}", "beta.broken": "Kaputt."})");
  write("repo/site/i18n/_beta/en.json", R"({"beta.tooBig": "Too big: {size}", "beta.broken": "B"})");
  // The text is identical to the engine's, yet the build refuses it: unlike two label tables of
  // one module, a code may not come from both sources.
  write("repo/tools/alpha/_beta.js", "const FR = /* libellés */ {\"beta.broken\": \"Fichier endommagé.\"};\n");
  // The inner handler checks the message and throws again, so that EXPECT_THROW still sees the
  // exception and its type.
  EXPECT_THROW(
      try { buildWith("_beta"); } catch (const std::runtime_error& e) {
        EXPECT_THAT(e.what(), HasSubstr("_beta: beta.broken is both in the module's own French table and in an engine's"));
        throw;
      },
      std::runtime_error);
  // Messages can join only a module that the site publishes, and the tree has no _gamma.
  EXPECT_THROW(
      try { buildWith("_gamma"); } catch (const std::runtime_error& e) {
        EXPECT_THAT(e.what(), HasSubstr("the module _gamma, which is not published"));
        throw;
      },
      std::runtime_error);
}

TEST_F(SiteBuild, ARebuildWritesOnlyWhatChanged) {
  auto first = build();
  // Same sources, same bytes: nothing is written a second time.
  EXPECT_EQ(build().written, 0u);
  write("repo/site/frame/_amorce.js", "// changed\n");
  auto second = build();
  EXPECT_NE(second.assetVersion, first.assetVersion);
  // The module and every page (they carry the version) changed; icons did not.
  EXPECT_EQ(second.written, second.pages + 1);
  // A module removed with its translations (left behind, they would fail the build).
  fs::remove(root_ / "repo/tools/alpha/alpha-tool.js");
  fs::remove_all(root_ / "repo/site/i18n/alpha-tool");
  build();
  // The output folder is reused, so the file from the earlier build has to be removed, not just
  // left out of the new one.
  EXPECT_FALSE(fs::exists(root_ / "site/tools/alpha-tool"));
}

TEST_F(SiteBuild, EveryCatalogueProblemIsReportedAtOnce) {
  // Edits the copy in the temporary tree; the fixture catalogue in the sources stays as it is.
  std::string alpha = orvane::site::readFile(root_ / "repo/site/catalogue/families/alpha.json");
  auto data = nlohmann::json::parse(alpha);
  // Four independent faults follow. If checking stopped at the first, the later expectations would
  // fail.
  data["tools"][0]["text"].erase("pt");
  data["tools"][1]["slug"]["en"] = "outil-a1-en";  // taken by the first tool
  data["tools"][1]["related"] = {"nowhere"};
  // The group keeps only the first tool, which leaves outil-a2 in no group at all.
  data["groups"][0]["tools"] = {"outil-a1"};
  write("repo/site/catalogue/families/alpha.json", data.dump());
  try {
    build();
    FAIL() << "a broken catalogue must not build";
  } catch (const orvane::site::CatalogueError& e) {
    std::string all;
    // Joined into one text, so the expectations do not depend on the order of the problems.
    for (const auto& p : e.problems()) all += p + "\n";
    EXPECT_THAT(all, HasSubstr("alpha/outil-a1.pt: 'nom' must be a text"));
    EXPECT_THAT(all, HasSubstr("slug 'outil-a1-en' in en is already used by outil-a1"));
    EXPECT_THAT(all, HasSubstr("unknown related tool nowhere"));
    EXPECT_THAT(all, HasSubstr("tool outil-a2 must be in exactly one group"));
  }
}

}  // namespace
