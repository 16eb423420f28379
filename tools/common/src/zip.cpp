/*
 * Builds ZIP archives in memory and reads them back, without ZIP64 support. buildZip writes each
 * local record while gathering the central directory in a second buffer, which it appends at the
 * end; the public writers differ only in the size above which they try compression. On the reading
 * side, the ZipReader constructor finds the end record and lists the entries, read extracts and
 * verifies one, and readZip does so for all under a shared output limit. The reader holds only a
 * view, so the archive bytes must outlive it.
 */
#include "orvane/common/zip.h"

#include <algorithm>
#include <limits>
#include <nlohmann/json.hpp>

#include "orvane/common/checksum.h"
#include "orvane/common/text_codec.h"

namespace orvane {
namespace {

constexpr uint32_t kLocalSignature = 0x04034B50;
constexpr uint32_t kCentralSignature = 0x02014B50;
constexpr uint32_t kEndSignature = 0x06054B50;
constexpr uint32_t kZip64LocatorSignature = 0x07064B50;
constexpr size_t kEndSize = 22;
// The comment's length is a 16-bit field, which bounds how far back the end record can lie.
constexpr size_t kMaxComment = 65535;
constexpr uint64_t kMax32 = 0xFFFFFFFF;  // also the ZIP64 marker: never written
constexpr size_t kMaxEntries = 65535;

uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// Assembles little-endian values byte by byte, so p needs no alignment: 50 4B 03 04 reads as
// 0x04034B50.
uint32_t get32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
void put16(Bytes& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
// Keeps only the low 32 bits, so sizes and offsets must be checked against kMax32 beforehand.
void put32(Bytes& out, uint64_t v) {
  put16(out, static_cast<uint32_t>(v & 0xFFFF));
  put16(out, static_cast<uint32_t>((v >> 16) & 0xFFFF));
}

[[noreturn]] void tooLarge() {
  throw ZipError("zipTooLarge");
}

Bytes buildZip(std::span<const ZipInput> entries, size_t threshold) {
  if (entries.size() > kMaxEntries) tooLarge();
  Bytes out;
  Bytes central;
  for (const ZipInput& entry : entries) {
    if (entry.name.size() > 0xFFFF || entry.data.size() >= kMax32) tooLarge();
    uint32_t crc = crc32(entry.data);
    uint16_t method = 0;
    Bytes packed;
    // The threshold itself is excluded: with 64, an entry of 64 bytes is stored and one of 65 is
    // tried.
    if (entry.data.size() > threshold) {
      try {
        packed = deflateRaw(entry.data);
        // Compression must save at least one byte; otherwise the method stays 0 and the original
        // data is written.
        if (packed.size() < entry.data.size()) method = 8;
      } catch (const std::bad_alloc&) {
        // Compression never fails the writer: the entry is stored instead.
      }
    }
    // May view packed, which therefore has to live until the body is copied into out.
    std::span<const uint8_t> body = method == 8 ? std::span<const uint8_t>(packed) : entry.data;
    uint64_t offset = out.size();
    // Checked before anything of this entry is written; 30 is the fixed length of a local header.
    if (offset >= kMax32 || offset + 30 + entry.name.size() + body.size() >= kMax32) tooLarge();
    put32(out, kLocalSignature);
    put16(out, 20);
    // Flag bit 11 declares the name to be UTF-8; the name's bytes are not checked here.
    put16(out, 0x0800);
    put16(out, method);
    // Time and date stay zero, so the output does not depend on the clock.
    put16(out, 0);
    put16(out, 0);
    put32(out, crc);
    put32(out, body.size());
    put32(out, entry.data.size());
    put16(out, static_cast<uint32_t>(entry.name.size()));
    put16(out, 0);
    out.insert(out.end(), entry.name.begin(), entry.name.end());
    out.insert(out.end(), body.begin(), body.end());

    // The directory repeats the flags, method, checksum and sizes of the local record, and the two
    // must agree. Its last number is the offset of that local record.
    put32(central, kCentralSignature);
    put16(central, 20);
    put16(central, 20);
    put16(central, 0x0800);
    put16(central, method);
    put16(central, 0);
    put16(central, 0);
    put32(central, crc);
    put32(central, body.size());
    put32(central, entry.data.size());
    put16(central, static_cast<uint32_t>(entry.name.size()));
    put16(central, 0);
    put16(central, 0);
    put16(central, 0);
    put16(central, 0);
    put32(central, 0);
    put32(central, offset);
    central.insert(central.end(), entry.name.begin(), entry.name.end());
  }
  // Taken before the directory is appended, because the end record must give the position where it
  // starts.
  uint64_t directoryOffset = out.size();
  if (directoryOffset >= kMax32 || central.size() >= kMax32 || directoryOffset + central.size() >= kMax32) tooLarge();
  out.insert(out.end(), central.begin(), central.end());
  put32(out, kEndSignature);
  put16(out, 0);
  put16(out, 0);
  put16(out, static_cast<uint32_t>(entries.size()));
  put16(out, static_cast<uint32_t>(entries.size()));
  put32(out, central.size());
  put32(out, directoryOffset);
  put16(out, 0);
  return out;
}

[[noreturn]] void unreadable(const std::string& name) {
  throw ZipError("archiveEntryUnreadable", {{"name", name}});
}

[[noreturn]] void zip64() { throw ZipError("zip64Unsupported"); }

}  // namespace

Bytes makeZip(std::span<const ZipInput> entries) { return buildZip(entries, 64); }
Bytes writeZip(std::span<const ZipInput> entries) { return buildZip(entries, 96); }
// No entry can be larger than this threshold, so everything is stored.
Bytes storedZip(std::span<const ZipInput> entries) { return buildZip(entries, std::numeric_limits<size_t>::max()); }

ZipReader::ZipReader(std::span<const uint8_t> archive) : archive_(archive) {
  const uint8_t* data = archive.data();
  const size_t size = archive.size();
  if (size < kEndSize) throw ZipError("zipTooSmall");
  size_t end = SIZE_MAX;
  size_t lowest = size > kEndSize + kMaxComment ? size - kEndSize - kMaxComment : 0;
  // Searches backwards, since a comment may follow the record. The start is one too high because
  // at-- compares before it decrements: the first position tried is size - 22, and lowest is
  // included without wrapping below zero.
  for (size_t at = size - kEndSize + 1; at-- > lowest;) {
    if (get32(data + at) == kEndSignature) {
      end = at;
      break;
    }
  }
  if (end == SIZE_MAX) {
    throw ZipError("notZip");
  }
  uint32_t count = get16(data + end + 10);
  uint32_t directory = get32(data + end + 16);
  if (directory == kMax32) zip64();
  // 65535 is also a legal plain count, which buildZip can produce, so the locator just before the
  // end record must confirm ZIP64.
  if (count == 0xFFFF && end >= 20 && get32(data + end - 20) == kZip64LocatorSignature) zip64();
  // 64 bits wide, so the sums below cannot wrap even when the 32-bit fields hold large values.
  uint64_t at = directory;
  entries_.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    // A truncated or damaged directory ends the listing but keeps the entries already gathered.
    if (at + 46 > size || get32(data + at) != kCentralSignature) break;
    const uint8_t* record = data + at;
    uint64_t nameLength = get16(record + 28), extraLength = get16(record + 30), commentLength = get16(record + 32);
    uint64_t next = at + 46 + nameLength + extraLength + commentLength;
    if (at + 46 + nameLength > size) break;
    ZipEntry entry;
    entry.flags = get16(record + 8);
    entry.method = get16(record + 10);
    entry.crc = get32(record + 16);
    entry.compressedSize = get32(record + 20);
    entry.size = get32(record + 24);
    uint64_t local = get32(record + 42);
    entry.name = toWellFormedUtf8(std::string_view(reinterpret_cast<const char*>(record + 46), nameLength));
    // Advanced before the checks that skip a record, or the next turn would read the same one
    // again.
    at = next;
    if (!entry.name.empty() && entry.name.back() == '/') continue;
    // Sizes and offsets at their maximum mean "see the ZIP64 fields".
    if (entry.compressedSize == kMax32 || entry.size == kMax32 || local == kMax32) zip64();
    if (local + 30 > size || get32(data + local) != kLocalSignature) continue;
    // The name and extra lengths come from the local header, because its extra field may differ in
    // length from the directory's.
    entry.dataOffset = local + 30 + get16(data + local + 26) + get16(data + local + 28);
    entries_.push_back(std::move(entry));
  }
}

Bytes ZipReader::read(const ZipEntry& entry, const InflateLimits& limits) const {
  if (entry.method != 0 && entry.method != 8) {
    throw ZipError("compressionUnsupported", {{"method", entry.method}, {"name", entry.name}});
  }
  // The first test keeps the subtraction from wrapping; subtracting also avoids a sum that could
  // overflow.
  if (entry.dataOffset > archive_.size() || archive_.size() - entry.dataOffset < entry.compressedSize) {
    unreadable(entry.name);
  }
  std::span<const uint8_t> body = archive_.subspan(entry.dataOffset, entry.compressedSize);
  Bytes out;
  if (entry.method == 0) {
    if (entry.size != entry.compressedSize || entry.size > limits.maxOutput) unreadable(entry.name);
    out.assign(body.begin(), body.end());
  } else {
    InflateLimits entryLimits = limits;
    // A recorded size bounds the output too: anything beyond it is cut.
    if (entry.size != 0 && entry.size < entryLimits.maxOutput) entryLimits.maxOutput = entry.size;
    InflateResult result = inflateRaw(body, entryLimits, static_cast<size_t>(entry.size));
    // Reaching the recorded size counts as success for now. A stop at a lower limit set by the
    // caller leaves the lengths unequal and fails.
    bool cutAtRecordedSize = result.status == InflateStatus::tooLarge && entry.size != 0 && result.data.size() == entry.size;
    if (!result.ok() && !cutAtRecordedSize) unreadable(entry.name);
    out = std::move(result.data);
  }
  // Short output or a wrong checksum: the entry is damaged, never half-read.
  if ((entry.size != 0 && out.size() != entry.size) || crc32(out) != entry.crc) unreadable(entry.name);
  return out;
}

std::vector<ZipFile> readZip(std::span<const uint8_t> archive, const InflateLimits& limits) {
  ZipReader reader(archive);
  std::vector<ZipFile> files;
  // The limit covers the whole archive: with 100 allowed, a first file of 60 leaves 40 for the
  // rest.
  uint64_t budget = limits.maxOutput;
  for (const ZipEntry& entry : reader.entries()) {
    InflateLimits entryLimits = limits;
    entryLimits.maxOutput = budget;
    ZipFile file{entry.name, reader.read(entry, entryLimits)};
    budget -= file.data.size();
    files.push_back(std::move(file));
  }
  // Also reached when the archive holds only directories, since the reader does not list them.
  if (files.empty()) throw ZipError("emptyArchive");
  return files;
}

}  // namespace orvane
