// The files of the site that come from elsewhere (module scripts, engines),
// the one asset version, and writing the site tree.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::site {

// Site files by address, without the leading "/" ("tools/_ui", "calcul-tva/index.html").
using SiteFiles = std::map<std::string, std::string>;

// A file published as it is (after the version rewrite): its address and source.
struct StagedFile {
  std::string address;
  std::filesystem::path source;
};

// Engines that exist only for tests and are never published.
inline constexpr std::string_view kTestOnlyEngines[] = {"probe"};

// Every module script: site/frame/*.js, account/page/*.js and tools/<domain>/*.js, published as
// tools/<name> without extension. Throws std::runtime_error when two files
// define the same module.
std::vector<StagedFile> collectModules(const std::filesystem::path& repository);

// Every engine of the wasm build (engines/<domain>.mjs and .wasm), published
// under engines/, test-only engines left out.
std::vector<StagedFile> collectEngines(const std::filesystem::path& wasmBuild);

// The vendored parts the pages load from the application origin (the PDF
// renderer and the OCR engine with its models), installed by npm from
// package.json: each a file, or a folder (ending in "/") whose files with
// the given ending are published. Nothing is fetched at run time.
struct VendoredPart {
  std::string_view address;  // under vendor/
  std::string_view source;   // under node_modules/
  std::string_view ending = "";
};
inline constexpr VendoredPart kVendoredParts[] = {
    {"vendor/pdfjs/pdf.min.mjs", "pdfjs-dist/build/pdf.min.mjs"},
    {"vendor/pdfjs/pdf.worker.min.mjs", "pdfjs-dist/build/pdf.worker.min.mjs"},
    {"vendor/pdfjs/cmaps/", "pdfjs-dist/cmaps/", ".bcmap"},
    {"vendor/pdfjs/standard_fonts/", "pdfjs-dist/standard_fonts/", ""},
    {"vendor/pdfjs/wasm/", "pdfjs-dist/wasm/", ".wasm"},
    {"vendor/pdfjs/iccs/", "pdfjs-dist/iccs/", ".icc"},
    {"vendor/tesseract/tesseract.esm.min.js", "tesseract.js/dist/tesseract.esm.min.js"},
    {"vendor/tesseract/worker.min.js", "tesseract.js/dist/worker.min.js"},
    {"vendor/tesseract/tesseract-core-simd-lstm.js", "tesseract.js-core/tesseract-core-simd-lstm.js"},
    {"vendor/tesseract/tesseract-core-simd-lstm.wasm", "tesseract.js-core/tesseract-core-simd-lstm.wasm"},
    {"vendor/tesseract/lang/ara.traineddata.gz", "@tesseract.js-data/ara/4.0.0_best_int/ara.traineddata.gz"},
    {"vendor/tesseract/lang/deu.traineddata.gz", "@tesseract.js-data/deu/4.0.0_best_int/deu.traineddata.gz"},
    {"vendor/tesseract/lang/eng.traineddata.gz", "@tesseract.js-data/eng/4.0.0_best_int/eng.traineddata.gz"},
    {"vendor/tesseract/lang/fra.traineddata.gz", "@tesseract.js-data/fra/4.0.0_best_int/fra.traineddata.gz"},
    {"vendor/tesseract/lang/por.traineddata.gz", "@tesseract.js-data/por/4.0.0_best_int/por.traineddata.gz"},
    {"vendor/tesseract/lang/spa.traineddata.gz", "@tesseract.js-data/spa/4.0.0_best_int/spa.traineddata.gz"},
};

// The vendored files under `nodeModules`, by address; a missing part throws
// std::runtime_error (npm's packages are not installed).
std::vector<StagedFile> collectVendored(const std::filesystem::path& nodeModules);

std::string readFile(const std::filesystem::path& path);

// The asset version: a digest of every file's address and content, so that
// any change gives a new version. Twelve hexadecimal digits.
std::string assetVersion(const SiteFiles& files);

// The offline cache's name for a version.
std::string offlineCacheName(std::string_view version);

// Sets the query of every quoted site address carrying one ("/tools/_ui?v=…")
// to `version`; leaves everything else as it is.
std::string rewriteVersionQueries(std::string_view text, std::string_view version);

// Makes `root` hold exactly `files`: writes those whose content changed (so
// that unchanged files keep their time and later steps skip them) and
// removes every other file. Returns how many files were written.
size_t writeSite(const SiteFiles& files, const std::filesystem::path& root);

}  // namespace orvane::site
