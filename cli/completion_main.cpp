// orvane-cli-completion: writes orvane-cli's bash completion, made from its
// command table, to standard output (run by the build).
#include <exception>
#include <iostream>

#include "completion.h"

int main() {
  try {
    std::cout << orvane::cli::bashCompletion(orvane::cli::commands());
    return 0;
  } catch (const std::exception& error) {
    std::cerr << "orvane-cli-completion: " << error.what() << '\n';
    return 1;
  }
}
