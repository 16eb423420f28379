// The opened-files event: which command-line arguments are forwarded, and
// the JSON payload the pages receive.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orvane::shell {

inline constexpr std::string_view kOpenedFilesEvent = "orvane://fichiers-ouverts";

// Skips the program path; drops options ("-…"), the empty string, text that
// is not UTF-8 (it cannot travel in the event) and anything that is not an
// existing regular file (links followed). Relative paths are tested against
// the current working directory. Kept paths are returned exactly as given.
std::vector<std::string> keptArguments(const std::vector<std::string>& argv);

// ["a","b"] with JSON string escaping (a backslash travels doubled).
std::string payloadJson(const std::vector<std::string>& paths);

}  // namespace orvane::shell
