/*
 * Collects bytes that arrive in pieces in a nameless temporary file, keeping the first kHeadBytes
 * in memory and a running SHA-256 beside it. write appends, readAt serves any range already
 * written, and the descriptor closes with the object. size_ is both the append position and the
 * readable end.
 */
#include "orvane/account/spool.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <stdexcept>

namespace orvane::account {

FileSpool::FileSpool(std::string directory)
    : directory_(directory.empty() ? std::filesystem::temp_directory_path().string() : std::move(directory)) {}

FileSpool::~FileSpool() {
  if (fd_ >= 0) ::close(fd_);
}

void FileSpool::write(std::string_view piece) {
  if (piece.empty()) return;
  // The file is opened by the first non-empty piece, so an empty upload never creates one.
  if (fd_ < 0) {
    // Without a name from the start where the file system allows it; otherwise
    // named, then unlinked at once.
    fd_ = ::open(directory_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd_ < 0) {
      std::string pattern = directory_ + "/.upload-XXXXXX";
      fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
      if (fd_ >= 0) ::unlink(pattern.c_str());
    }
    if (fd_ < 0) throw std::runtime_error("cannot make an upload spool file");
  }
  if (head_.size() < kHeadBytes) head_.append(piece.substr(0, kHeadBytes - head_.size()));
  hash_.update(piece);
  while (!piece.empty()) {
    // pwrite may store fewer bytes than asked, so size_ and piece advance by n and the loop goes
    // on.
    const auto n = ::pwrite(fd_, piece.data(), piece.size(), size_);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::runtime_error("cannot write the upload spool file");
    size_ += n;
    piece.remove_prefix(static_cast<std::size_t>(n));
  }
}

std::string FileSpool::sha256Hex() { return toHex(hash_.finish()); }

std::string FileSpool::readAt(std::int64_t offset, std::size_t max) const {
  if (offset < 0 || offset >= size_) return {};
  // Clamped to what was written: with size_ 10, offset 8 and max 4 this reads 2 bytes.
  std::string out(static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(max), size_ - offset)), '\0');
  std::size_t got = 0;
  while (got < out.size()) {
    const auto n = ::pread(fd_, out.data() + got, out.size() - got, offset + static_cast<std::int64_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::runtime_error("cannot read the upload spool file");
    got += static_cast<std::size_t>(n);
  }
  return out;
}

}  // namespace orvane::account
