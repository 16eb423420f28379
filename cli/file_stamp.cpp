/*
 * Turns the text of SOURCE_DATE_EPOCH into a time and a flag, from which the creation date and the
 * file identifiers are derived. fromEnvironment only fetches the variable; from does the checking
 * and can be called with a value directly. The flag set there decides whether fileId hashes its
 * parts or draws random bytes.
 */
#include "file_stamp.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <ctime>
#include <ostream>
#include <random>

#include "orvane/common/sha256.h"
#include "orvane/office/office.h"
#include "orvane/pdf/builder.h"

namespace orvane::cli {

std::optional<FileStamp> FileStamp::fromEnvironment(std::ostream& err) {
  return from(std::getenv("SOURCE_DATE_EPOCH"), err);
}

std::optional<FileStamp> FileStamp::from(const char* sourceDateEpoch, std::ostream& err) {
  if (!sourceDateEpoch) return FileStamp(static_cast<int64_t>(std::time(nullptr)), false);
  std::string_view text = sourceDateEpoch;
  // At most twelve digits: the latest time the files can carry has twelve.
  bool ok = !text.empty() && text.size() <= 12 && text.find_first_not_of("0123456789") == std::string_view::npos;
  // The checks come first so that stoll cannot throw: the text is one to twelve digits, which fit
  // a long long.
  long long seconds = ok ? std::stoll(std::string(text)) : -1;
  if (!ok || seconds > pdf::kLatestTime) {
    err << "orvane-cli: SOURCE_DATE_EPOCH must be a whole number of seconds since 1970-01-01 UTC, up to "
        << pdf::kLatestTime << " (9999-12-31T23:59:59Z), not '" << text << "'\n";
    return std::nullopt;
  }
  return FileStamp(seconds, true);
}

std::string FileStamp::created() const { return office::isoDateTime(static_cast<int64_t>(now_) * 1000) + "Z"; }

std::string FileStamp::fileId(const std::vector<std::string_view>& parts) const {
  std::array<uint8_t, 16> id;
  if (reproducible_) {
    Sha256 digest;
    auto add = [&](std::string_view part) {
      // The length keeps the borders between parts: "ab", "c" is hashed as 2:ab1:c and "a", "bc"
      // as 1:a2:bc.
      std::string length = std::to_string(part.size()) + ":";
      digest.update(length);
      digest.update(part);
    };
    add(std::to_string(now_));
    for (std::string_view part : parts) add(part);
    std::array<uint8_t, 32> full = digest.finish();
    std::copy_n(full.begin(), id.size(), id.begin());
  } else {
    std::random_device random;
    for (uint8_t& byte : id) byte = static_cast<uint8_t>(random());
  }
  return toHex(id);
}

}  // namespace orvane::cli
