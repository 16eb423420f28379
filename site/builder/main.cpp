// orvane-site-builder: builds the site tree that the shell's asset store and
// the web deployment serve.
//   orvane-site-builder --repository DIR --wasm-build DIR --out SITE_DIR --version-file FILE
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>

#include "orvane/site/stage.h"

int main(int argc, char** argv) {
  std::map<std::string, std::string> options;
  for (int i = 1; i + 1 < argc; i += 2) options[argv[i]] = argv[i + 1];
  for (const char* required : {"--repository", "--wasm-build", "--out", "--version-file"}) {
    if (!options.count(required)) {
      std::cerr << "usage: orvane-site-builder --repository DIR --wasm-build DIR --out SITE_DIR --version-file FILE\n";
      return 2;
    }
  }
  try {
    auto files = orvane::site::collectModules(options["--repository"]);
    auto engines = orvane::site::collectEngines(options["--wasm-build"]);
    files.insert(files.end(), engines.begin(), engines.end());
    std::string version = orvane::site::stageSite(files, options["--out"]);
    std::ofstream versionFile(options["--version-file"], std::ios::trunc);
    versionFile << "{\n  \"assetVersion\": \"" << version << "\",\n  \"offlineCache\": \""
                << orvane::site::offlineCacheName(version) << "\"\n}\n";
    if (!versionFile) throw std::runtime_error("cannot write " + options["--version-file"]);
  } catch (const std::exception& e) {
    std::cerr << "orvane-site-builder: " << e.what() << '\n';
    return 1;
  }
  return 0;
}
