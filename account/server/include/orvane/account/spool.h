#pragma once
// An upload's bytes on their way to the database: written to an unlinked
// temporary file as they arrive (a process killed mid-upload leaves nothing
// behind), with their size, SHA-256 and first bytes kept on the way.
#include <cstdint>
#include <string>
#include <string_view>

#include "orvane/account/codec.h"
#include "orvane/server/site.h"

namespace orvane::account {

class FileSpool : public server::BodySink {
 public:
  // The file is made in `directory` (empty: the system's temporary folder)
  // at the first byte written.
  explicit FileSpool(std::string directory);
  ~FileSpool() override;
  FileSpool(const FileSpool&) = delete;
  FileSpool& operator=(const FileSpool&) = delete;

  // Throws std::runtime_error when the file cannot be made or written.
  void write(std::string_view piece) override;

  std::int64_t size() const { return size_; }
  // The first bytes (up to kHeadBytes), enough for the encrypted-file header check.
  const std::string& head() const { return head_; }
  static constexpr std::size_t kHeadBytes = 40;
  // Lowercase hex of the SHA-256 of everything written; call once, after the last write.
  std::string sha256Hex();
  // At most `max` bytes from `offset` (fewer only at the end). Throws on a read error.
  std::string readAt(std::int64_t offset, std::size_t max) const;

 private:
  std::string directory_;
  int fd_ = -1;
  std::int64_t size_ = 0;
  std::string head_;
  Sha256 hash_;
};

}  // namespace orvane::account
