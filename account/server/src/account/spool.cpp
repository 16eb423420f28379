/*
 * Collects an upload in a temporary file without a name, hashing it on the way, and counts the
 * spooled bytes of each account against a cap. FileSpool::write reserves a piece in the
 * SpoolLedger before writing it, and the destructor gives the whole amount back. After a refusal
 * or a storage failure the state stays away from ok and later pieces are ignored, so the state has
 * to be looked at before the content is read with readAt.
 */
#include "orvane/account/spool.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <stdexcept>

namespace orvane::account {

// The test and the addition share one lock, so parallel uploads of an account cannot pass the cap
// together. With 60 held and a cap of 100, 40 more fit and 41 do not.
bool SpoolLedger::take(const std::string& accountId, std::int64_t bytes, std::int64_t cap) {
  std::lock_guard lock(mutex_);
  auto& held = held_[accountId];
  if (held + bytes > cap) return false;
  held += bytes;
  return true;
}

void SpoolLedger::give(const std::string& accountId, std::int64_t bytes) {
  std::lock_guard lock(mutex_);
  const auto it = held_.find(accountId);
  if (it == held_.end()) return;
  it->second -= bytes;
  // An account with nothing spooled leaves the map, so the map does not grow with idle accounts.
  if (it->second <= 0) held_.erase(it);
}

std::int64_t SpoolLedger::held(const std::string& accountId) {
  std::lock_guard lock(mutex_);
  const auto it = held_.find(accountId);
  return it == held_.end() ? 0 : it->second;
}

// An empty directory means the system's temporary one. A null ledger turns both the counting and
// the cap off.
FileSpool::FileSpool(std::string directory, SpoolLedger* ledger, std::string accountId, std::int64_t cap)
    : directory_(directory.empty() ? std::filesystem::temp_directory_path().string() : std::move(directory)),
      ledger_(ledger),
      accountId_(std::move(accountId)),
      cap_(cap) {}

FileSpool::~FileSpool() {
  if (fd_ >= 0) ::close(fd_);
  if (ledger_) ledger_->give(accountId_, size_);
}

void FileSpool::write(std::string_view piece) {
  if (piece.empty() || state_ != State::ok) return;
  if (ledger_ && !ledger_->take(accountId_, static_cast<std::int64_t>(piece.size()), cap_)) {
    state_ = State::overQuota;
    return;
  }
  // Counted from here on, whatever is written of it (given back in full).
  if (!writeAll(piece)) state_ = State::storageFailed;
  // Only now, because writeAll takes size_ as the file offset of this piece. It moves after a
  // failed write too, so the destructor gives back exactly what was taken.
  size_ += static_cast<std::int64_t>(piece.size());
}

bool FileSpool::writeAll(std::string_view piece) {
  if (fd_ < 0) {
    // Without a name from the start where the file system allows it; otherwise
    // named, then unlinked at once.
    fd_ = ::open(directory_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd_ < 0) {
      std::string pattern = directory_ + "/.upload-XXXXXX";
      fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
      if (fd_ >= 0) ::unlink(pattern.c_str());
    }
    if (fd_ < 0) return false;
  }
  if (head_.size() < kHeadBytes) head_.append(piece.substr(0, kHeadBytes - head_.size()));
  hash_.update(piece);
  // pwrite may store only part of the piece; the loop goes on with the rest and starts again after
  // a signal.
  for (auto at = size_; !piece.empty();) {
    const auto n = ::pwrite(fd_, piece.data(), piece.size(), at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += n;
    piece.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Finishes the running hash, so it is called once, after the last write.
std::string FileSpool::sha256Hex() { return toHex(hash_.finish()); }

// The piece is cut at the end of the data: size 10, offset 8 and max 4 give 2 bytes. An offset
// outside the data gives an empty string.
std::string FileSpool::readAt(std::int64_t offset, std::size_t max) const {
  if (offset < 0 || offset >= size_) return {};
  std::string out(static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(max), size_ - offset)), '\0');
  std::size_t got = 0;
  while (got < out.size()) {
    const auto n = ::pread(fd_, out.data() + got, out.size() - got, offset + static_cast<std::int64_t>(got));
    if (n < 0 && errno == EINTR) continue;
    // Zero means the file ends before size_; that throws, so a short piece is not passed off as
    // complete.
    if (n <= 0) throw std::runtime_error("cannot read the upload spool file");
    got += static_cast<std::size_t>(n);
  }
  return out;
}

}  // namespace orvane::account
