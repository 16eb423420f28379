// ZIP archives: three writers that differ only in when they compress, and a
// reader that trusts the central directory and checks what it inflates.
//
// Written archives: entries in the order given, names in UTF-8 (flag 0x0800),
// every date and time 0, no extra fields, comments or data descriptors.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "orvane/common/deflate.h"
#include "orvane/common/messages.h"

namespace orvane {

// Failures of the archive functions, by code of the common message table
// (messages.h): zipTooSmall, notZip, zip64Unsupported,
// archiveEntryUnreadable, compressionUnsupported, emptyArchive (reading),
// zipTooLarge (writing).
class ZipError : public EngineError {
 public:
  explicit ZipError(std::string_view code, const nlohmann::json& params = nlohmann::json::object())
      : EngineError(tableError(kCommonMessages, code, params)) {}
};

struct ZipInput {
  std::string name;
  std::span<const uint8_t> data;  // viewed, not copied: must outlive the call
};

// Entries longer than 64 bytes are deflated when that makes them strictly
// smaller (batches of generated files).
Bytes makeZip(std::span<const ZipInput> entries);
// The same with a threshold of 96 bytes (office packages).
Bytes writeZip(std::span<const ZipInput> entries);
// Always stored: for data that is already compressed (JPEG, PNG, WebP).
Bytes storedZip(std::span<const ZipInput> entries);

struct ZipEntry {
  std::string name;  // UTF-8 (invalid sequences replaced by U+FFFD)
  uint16_t method = 0;
  uint16_t flags = 0;
  uint32_t crc = 0;
  uint64_t compressedSize = 0;
  uint64_t size = 0;
  uint64_t dataOffset = 0;  // where the entry's data starts in the archive
};

class ZipReader {
 public:
  // Finds the end record and walks the central directory. Throws ZipError
  // (zipTooSmall, notZip, zip64Unsupported). Folders and entries whose local
  // header is missing are left out; a directory broken part-way keeps the
  // entries read before the break.
  explicit ZipReader(std::span<const uint8_t> archive);

  const std::vector<ZipEntry>& entries() const { return entries_; }

  // The entry's bytes. Throws ZipError naming the entry when its data is
  // cut, does not inflate, inflates past `limits`, or fails its CRC-32
  // (archiveEntryUnreadable), or uses another method (compressionUnsupported).
  Bytes read(const ZipEntry& entry, const InflateLimits& limits = {}) const;

 private:
  std::span<const uint8_t> archive_;
  std::vector<ZipEntry> entries_;
};

struct ZipFile {
  std::string name;
  Bytes data;
};

// Every file of the archive, in directory order; the whole archive's output
// shares one budget (`limits.maxOutput`). Throws ZipError as ZipReader does,
// and emptyArchive when no entry was read.
std::vector<ZipFile> readZip(std::span<const uint8_t> archive, const InflateLimits& limits = {});

}  // namespace orvane
