// Runs orvane-cli's command line in-process, capturing what it writes.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "../commands.h"

namespace orvane::cli::testing {

struct Outcome {
  int status;
  std::string out, err;
};

inline Outcome runCli(std::vector<std::string> args, const std::string& input = "") {
  std::istringstream in(input);
  std::ostringstream out, err;
  int status = orvane::cli::run(args, in, out, err);
  return {status, out.str(), err.str()};
}

}  // namespace orvane::cli::testing
