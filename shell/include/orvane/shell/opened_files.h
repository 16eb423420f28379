// The opened-files event: which command-line arguments are forwarded, the
// JSON payload the pages receive, and the forwarded files the pages may read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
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

// Where a page reads a forwarded file: kOpenedFileAddress + "?" +
// kOpenedFileParameter + "=" + the path as forwarded, percent-encoded.
inline constexpr std::string_view kOpenedFileAddress = "/_fichier";
inline constexpr std::string_view kOpenedFileParameter = "chemin";
// The paths forwarded at start-up, as a JSON array, answered once: the
// start-up event goes out before any page can listen to it.
inline constexpr std::string_view kStartUpFilesAddress = "/_fichiers-ouverts";

// A forwarded file opened for reading, or why it is not served.
struct OpenedFile {
  enum class Status { Served, Refused, Missing, Unreadable };
  Status status = Status::Refused;
  int fd = -1;  // Served: owned by the caller, positioned at the start
  uint64_t size = 0;
  std::string_view contentType;
};

// The files forwarded during this run of the program. Only these are served,
// read-only, and only under the exact string that was forwarded: another
// spelling of the same file ("./a.pdf", "x/../a.pdf", its absolute path) is
// refused. A relative path is opened against the process's working
// directory, as the file test resolved it (the shell never changes it).
class ForwardedFiles {
 public:
  static constexpr size_t kMaxPaths = 4096;  // beyond it, the oldest are forgotten

  // Records the kept paths of one forwarding.
  void add(const std::vector<std::string>& kept, bool atStartUp);
  // The start-up paths; empty after the first call.
  std::vector<std::string> takeStartUp();
  // Opens `path` if it was forwarded and still names a regular file (links
  // followed); never blocks on a special file that took its place.
  OpenedFile open(std::string_view path) const;

 private:
  std::deque<std::string> paths_;
  std::vector<std::string> startUp_;
};

}  // namespace orvane::shell
