#pragma once
// An upload's bytes on their way to the database: written to an unlinked
// temporary file as they arrive (a process killed mid-upload leaves nothing
// behind), with their size, SHA-256 and first bytes kept on the way.
#include <cstdint>
#include <limits>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "orvane/account/codec.h"
#include "orvane/server/site.h"

namespace orvane::account {

// The bytes each account's uploads hold in spool files at one time: an
// account's spools together stay within its free space, however many
// uploads it starts.
class SpoolLedger {
 public:
  // Counts `bytes` more for the account, unless its total would pass `cap`.
  bool take(const std::string& accountId, std::int64_t bytes, std::int64_t cap);
  void give(const std::string& accountId, std::int64_t bytes);
  std::int64_t held(const std::string& accountId);

 private:
  std::mutex mutex_;
  std::map<std::string, std::int64_t> held_;
};

class FileSpool : public server::BodySink {
 public:
  // The file is made in `directory` (empty: the system's temporary folder)
  // at the first byte written. With a ledger, the bytes are counted for the
  // account, within `cap`.
  explicit FileSpool(std::string directory, SpoolLedger* ledger = nullptr, std::string accountId = {},
                     std::int64_t cap = std::numeric_limits<std::int64_t>::max());
  ~FileSpool() override;
  FileSpool(const FileSpool&) = delete;
  FileSpool& operator=(const FileSpool&) = delete;

  // Past the ledger's cap, or once the file cannot be made or written (disk
  // full), the rest of the body is taken and dropped: the upload is then
  // refused with what `state()` says, nothing of it kept.
  void write(std::string_view piece) override;
  enum class State { ok, overQuota, storageFailed };
  State state() const { return state_; }

  std::int64_t size() const { return size_; }
  // The first bytes (up to kHeadBytes), enough for the encrypted-file header check.
  const std::string& head() const { return head_; }
  static constexpr std::size_t kHeadBytes = 40;
  // Lowercase hex of the SHA-256 of everything written; call once, after the last write.
  std::string sha256Hex();
  // At most `max` bytes from `offset` (fewer only at the end). Throws on a read error.
  std::string readAt(std::int64_t offset, std::size_t max) const;

 private:
  bool writeAll(std::string_view piece);  // false when the file cannot be made or written
  std::string directory_;
  SpoolLedger* ledger_;
  std::string accountId_;
  std::int64_t cap_;
  State state_ = State::ok;
  int fd_ = -1;
  std::int64_t size_ = 0;
  std::string head_;
  Sha256 hash_;
};

}  // namespace orvane::account
