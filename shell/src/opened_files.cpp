/*
 * Filters launch arguments down to existing files, encodes path lists as JSON, and keeps the list
 * of paths that may later be opened. ForwardedFiles::add feeds two lists: paths_, which open
 * consults on each call, and startUp_, which takeStartUp empties. Neither is locked, so add and
 * takeStartUp must not overlap other calls on the same object.
 */
#include "orvane/shell/opened_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <utility>

#include "orvane/shell/content_type.h"

#include "orvane/common/text_codec.h"

namespace orvane::shell {

std::vector<std::string> keptArguments(const std::vector<std::string>& argv) {
  std::vector<std::string> kept;
  for (size_t i = 1; i < argv.size(); ++i) {
    const std::string& arg = argv[i];
    // "-dash.pdf" is dropped even when such a file exists; "./-dash.pdf" would pass.
    if (arg.empty() || arg.front() == '-' || !isUtf8(arg)) continue;
    struct stat info {};
    // stat needs only metadata, so a file whose content is unreadable is still kept, while a
    // dangling link fails here.
    if (::stat(arg.c_str(), &info) != 0 || S_ISDIR(info.st_mode) || !S_ISREG(info.st_mode)) continue;
    kept.push_back(arg);
  }
  return kept;
}

std::string payloadJson(const std::vector<std::string>& paths) {
  std::string out = "[";
  for (size_t i = 0; i < paths.size(); ++i) {
    if (i > 0) out += ',';
    out += '"';
    for (char ch : paths[i]) {
      // Where char is signed, the bytes of "é" are negative and would pass the c < 0x20 test below
      // without this cast.
      auto c = static_cast<unsigned char>(ch);
      switch (ch) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
          if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
          } else {
            out += ch;  // UTF-8 passes through
          }
      }
    }
    out += '"';
  }
  return out + "]";
}

void ForwardedFiles::add(const std::vector<std::string>& kept, bool atStartUp) {
  for (const std::string& path : kept) {
    // Forwarded again: it becomes the newest.
    if (auto it = std::find(paths_.begin(), paths_.end(), path); it != paths_.end()) paths_.erase(it);
    paths_.push_back(path);
    // Each pass adds at most one path, so removing one is enough to restore the bound.
    if (paths_.size() > kMaxPaths) paths_.pop_front();
  }
  if (atStartUp) startUp_ = kept;
}

// Leaves paths_ untouched, so the start-up files can still be opened after their list is taken.
std::vector<std::string> ForwardedFiles::takeStartUp() { return std::exchange(startUp_, {}); }

OpenedFile ForwardedFiles::open(std::string_view path) const {
  OpenedFile result;
  // The default status is Refused, so an unknown path returns before the file system is touched.
  if (path.empty() || std::find(paths_.begin(), paths_.end(), path) == paths_.end()) return result;
  // Non-blocking, so that a pipe put in the file's place cannot hold the
  // shell; the type is checked on what was opened, not on the name again.
  const std::string name(path);
  int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    // A vanished file or dangling link is Missing; a looping link or denied permission is
    // Unreadable.
    result.status = errno == ENOENT || errno == ENOTDIR ? OpenedFile::Status::Missing : OpenedFile::Status::Unreadable;
    return result;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return result;  // a directory or a special file: refused
  }
  char head[16];
  // pread leaves the file offset at zero, so the caller still reads from the start. Short files
  // give a shorter head, and an empty one gives n = 0.
  ssize_t n = ::pread(fd, head, sizeof head, 0);
  // O_NONBLOCK served only the open, so it is cleared before the descriptor is handed over.
  if (n < 0 || ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    ::close(fd);
    result.status = OpenedFile::Status::Unreadable;
    return result;
  }
  result.status = OpenedFile::Status::Served;
  result.fd = fd;
  // The size is the one fstat saw; the file may grow or shrink before the caller reads it.
  result.size = static_cast<uint64_t>(info.st_size);
  result.contentType = openedFileType(path, std::string_view(head, static_cast<size_t>(n)));
  return result;
}

}  // namespace orvane::shell
