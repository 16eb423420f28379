// orvane-store-gen --out DIR [--cache DIR] [--quality N] [--self-test-page P]…
//                  --mount /SITE/PATH=FILE-OR-DIRECTORY…
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

#include "orvane/store/generator.h"

// Reads the command line into the generator's options, runs one generation and prints its totals.
// Option errors and failures inside the generator are thrown as exceptions and end in the one
// handler here, which prints the message to stderr and returns 1, so a build step sees the
// failure.
int main(int argc, char** argv) {
  try {
    orvane::store::Options options;
    for (int i = 1; i < argc; ++i) {
      std::string_view arg = argv[i];
      // Advances the loop's own index, so the value is consumed and not parsed as the next option;
      // an option in last place throws.
      auto value = [&]() -> std::string {
        if (i + 1 >= argc) throw std::invalid_argument(std::string(arg) + " needs a value");
        return argv[++i];
      };
      if (arg == "--out") options.outDir = value();
      else if (arg == "--cache") options.cacheDir = value();
      else if (arg == "--quality") options.quality = std::stoi(value());
      else if (arg == "--self-test-page") options.selfTestPages.push_back(value());
      else if (arg == "--mount") options.mounts.push_back(orvane::store::parseMount(value()));
      else throw std::invalid_argument("unknown argument " + std::string(arg));
    }
    if (options.outDir.empty() || options.mounts.empty()) throw std::invalid_argument("--out and --mount are required");
    auto summary = orvane::store::generate(options);
    std::printf("asset store: %zu entries, %llu bytes, %llu compressed\n", summary.entries,
                static_cast<unsigned long long>(summary.bytes), static_cast<unsigned long long>(summary.compressedBytes));
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "orvane-store-gen: %s\n", error.what());
    return 1;
  }
}
