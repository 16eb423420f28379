// When, and under which identifiers, orvane-cli writes its files. The
// engines read no clock and no random source: the command line gives them.
// With SOURCE_DATE_EPOCH set (the reproducible-builds convention: decimal
// seconds since 1970-01-01 UTC), the time is that value and a PDF file's
// identifier a digest of the time and of what the file is made of, so that
// two runs on the same inputs write the same bytes. Otherwise the time is
// the clock's and the identifiers are random.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::cli {

class FileStamp {
 public:
  // From the environment's SOURCE_DATE_EPOCH. A malformed value (anything
  // but decimal digits, or past 9999-12-31T23:59:59Z) is written to `err`
  // and gives nullopt: the command then exits with kBadUsage.
  static std::optional<FileStamp> fromEnvironment(std::ostream& err);
  // The same from the variable's value (null: not set).
  static std::optional<FileStamp> from(const char* sourceDateEpoch, std::ostream& err);

  int64_t now() const { return now_; }
  // now() as the Office writers take it: "YYYY-MM-DDTHH:MM:SSZ".
  std::string created() const;
  // A PDF file identifier, 32 lowercase hex digits. Reproducible: the first
  // 16 bytes of the SHA-256 of the time and of `parts` (each preceded by its
  // length), which name what the file is made of (the subcommand, the input
  // files' bytes, the pages taken); otherwise random.
  std::string fileId(const std::vector<std::string_view>& parts) const;

 private:
  FileStamp(int64_t now, bool reproducible) : now_(now), reproducible_(reproducible) {}
  int64_t now_;
  bool reproducible_;
};

}  // namespace orvane::cli
