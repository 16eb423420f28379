/*
 * Hands the arguments and standard streams to run, whose result becomes the exit status.
 */
#include <iostream>
#include <string>
#include <vector>

#include "commands.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return orvane::cli::run(args, std::cin, std::cout, std::cerr);
}
