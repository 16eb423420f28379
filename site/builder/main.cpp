// orvane-site-builder: builds the site tree that the shell's asset store and
// the web deployment serve.
#include <chrono>
#include <iostream>
#include <map>
#include <string>

#include "orvane/settings.h"
#include "orvane/site/build.h"
#include "orvane/site/catalogue.h"

// Turns the command line into one buildSite call. A missing required option prints the usage and
// returns 2 before any file is touched; an exception from the build goes to stderr and returns 1;
// success prints one summary line and returns 0.
int main(int argc, char** argv) {
  constexpr char kUsage[] =
      "usage: orvane-site-builder --repository DIR --wasm-build DIR --out SITE_DIR --reports DIR [--dist DIR] [--node-modules DIR]\n";
  std::map<std::string, std::string> options;
  // Reads name/value pairs: with "--out a --dist", argc is 4, so the loop stops at i = 3 and the
  // unpaired "--dist" is dropped. A repeated name keeps its last value.
  for (int i = 1; i + 1 < argc; i += 2) options[argv[i]] = argv[i + 1];
  for (const char* required : {"--repository", "--wasm-build", "--out", "--reports"}) {
    if (!options.count(required)) {
      std::cerr << kUsage;
      return 2;
    }
  }
  const auto start = std::chrono::steady_clock::now();
  try {
    // Values follow the field order of BuildOptions. An omitted --dist or --node-modules becomes
    // an empty path, which buildSite takes as no editions or no vendored files.
    auto report = orvane::site::buildSite({options["--repository"], options["--wasm-build"], options["--out"],
                                           options["--reports"], options["--dist"], orvane::settings::kWebOrigin,
                                           orvane::settings::kAccountOrigin, orvane::site::engineMessageTables(),
                                           options["--node-modules"]});
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    std::cout << "site: " << report.pages << " pages, " << report.files << " files (" << report.written
              << " changed), " << report.sitemapAddresses << " sitemap addresses, version " << report.assetVersion
              << ", " << ms.count() << " ms\n";
  } catch (const std::exception& e) {
    std::cerr << "orvane-site-builder: " << e.what() << '\n';
    return 1;
  }
  return 0;
}
