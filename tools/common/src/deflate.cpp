// DEFLATE encoder: hash chains over the whole input (no sliding copies),
// greedy parsing for the fast levels and lazy evaluation above, blocks ended
// when the statistics of the symbols change, and per block the cheapest of a
// dynamic, fixed or stored encoding.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>

#include "orvane/common/checksum.h"
#include "orvane/common/deflate.h"

#include "deflate_tables.h"

namespace orvane {
namespace {

constexpr uint32_t kWindow = 32767;  // farthest distance used (strictly inside the 32 KiB window)
constexpr uint32_t kMinMatch = 3;
constexpr uint32_t kMaxMatch = 258;
constexpr int kHashBits = 15;
constexpr int kHash3Bits = 12;
constexpr size_t kSegment = size_t{1} << 30;  // positions fit 32 bits; matches never cross segments
constexpr size_t kMaxBlockSymbols = 1u << 16;
constexpr uint32_t kTooFar3 = 4096;  // a 3-byte match farther than this costs more than literals

struct Level {
  uint32_t chain;  // candidates examined
  uint32_t good;   // with a previous match this long, examine a quarter
  uint32_t lazy;   // no lazy search once a match is this long
  uint32_t nice;   // stop searching at this length
  bool lazyParse;
};

// Indexed by level. Level 0 has no chain, which run() takes as a request for stored blocks; 1 to 3
// parse greedily and 4 to 9 lazily.
constexpr Level kLevels[10] = {
    {0, 0, 0, 0, false},       {4, 4, 0, 16, false},        {8, 4, 0, 24, false},
    {16, 4, 0, 32, false},     {16, 8, 16, 32, true},       {32, 8, 32, 64, true},
    {96, 8, 24, 128, true},    {192, 16, 64, 192, true},    {768, 32, 258, 258, true},
    {2048, 32, 258, 258, true},
};

using namespace deflate_format;

// Look-up tables filled at compile time. Distances above 256 can share slots of 128 because their
// symbols cover whole multiples of that width: distance 300 gives d = 299, slot 256 + 2.
struct SymbolTables {
  uint8_t lengthSymbol[kMaxMatch + 1];  // length → index into kLengthBase
  uint8_t distSymbol[512];              // (d-1) < 256 → [d-1]; else [256 + ((d-1) >> 7)]
  constexpr SymbolTables() : lengthSymbol(), distSymbol() {
    for (uint32_t s = 0; s < 29; ++s) {
      uint32_t top = s == 28 ? kMaxMatch : kLengthBase[s + 1] - 1;
      // Length 258 has a symbol of its own, index 28, so the range of index 27 stops at 257.
      if (s == 27) top = 257;
      for (uint32_t len = kLengthBase[s]; len <= top && len <= kMaxMatch; ++len) lengthSymbol[len] = static_cast<uint8_t>(s);
    }
    lengthSymbol[kMaxMatch] = 28;
    for (uint32_t s = 0; s < 30; ++s) {
      uint32_t first = kDistBase[s] - 1;
      uint32_t last = (s == 29 ? 32768u : kDistBase[s + 1] - 1u) - 1;
      for (uint32_t d = first; d <= last; ++d) {
        if (d < 256) distSymbol[d] = static_cast<uint8_t>(s);
        else distSymbol[256 + (d >> 7)] = static_cast<uint8_t>(s);
      }
    }
  }
};
constexpr SymbolTables kSymbols;

inline uint32_t distSymbolOf(uint32_t distance) {
  uint32_t d = distance - 1;
  return d < 256 ? kSymbols.distSymbol[d] : kSymbols.distSymbol[256 + (d >> 7)];
}

inline uint32_t load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
  return v;
}

inline uint64_t load64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

// DEFLATE sends Huffman codes from their highest bit, while BitWriter fills from the lowest, so
// codes are stored reversed: 110 becomes 011.
uint32_t reverseBits(uint32_t code, uint32_t length) {
  uint32_t r = 0;
  for (uint32_t i = 0; i < length; ++i) {
    r = (r << 1) | (code & 1);
    code >>= 1;
  }
  return r;
}

// Code lengths of at most `maxLength` bits for `count` symbols: minimum
// redundancy (Moffat and Katajainen, in place), then lengths above the limit
// pulled in while keeping the Kraft sum exact. A lone used symbol gets a
// partner so that every code is complete.
void huffmanLengths(const uint32_t* freq, uint32_t count, uint32_t maxLength, uint8_t* lengths) {
  std::fill(lengths, lengths + count, 0);
  uint32_t order[288];
  uint32_t n = 0;
  for (uint32_t s = 0; s < count; ++s) {
    if (freq[s] != 0) order[n++] = s;
  }
  if (n == 0) return;
  if (n == 1) {
    lengths[order[0]] = 1;
    lengths[order[0] == 0 ? 1 : 0] = 1;
    return;
  }
  // Breaking ties by symbol number makes the order, and so the output, independent of how
  // std::sort treats equal elements.
  std::sort(order, order + n, [&](uint32_t a, uint32_t b) { return freq[a] != freq[b] ? freq[a] < freq[b] : a < b; });
  uint32_t a[288];
  // This one array holds in turn weights, parent indexes, depths of internal nodes and finally
  // code lengths. Weights 1, 1, 2 end as lengths 2, 2, 1.
  for (uint32_t i = 0; i < n; ++i) a[i] = freq[order[i]];
  // In-place minimum-redundancy code lengths over ascending weights.
  {
    int32_t size = static_cast<int32_t>(n);
    int32_t root = 0, leaf = 2, next;
    a[0] += a[1];
    // Each pass joins the two lightest nodes left, taken from the unread leaves or the internal
    // nodes already built. The slot of a consumed internal node then receives the index of its
    // parent.
    for (next = 1; next < size - 1; ++next) {
      if (leaf >= size || a[root] < a[leaf]) {
        a[next] = a[root];
        a[root++] = static_cast<uint32_t>(next);
      } else {
        a[next] = a[leaf++];
      }
      if (leaf >= size || (root < next && a[root] < a[leaf])) {
        a[next] += a[root];
        a[root++] = static_cast<uint32_t>(next);
      } else {
        a[next] += a[leaf++];
      }
    }
    a[size - 2] = 0;
    // Turns parent indexes into depths. A parent sits at a higher index than its child, so going
    // downwards finds its depth ready.
    for (next = size - 3; next >= 0; --next) a[next] = a[a[next]] + 1;
    int32_t avail = 1, used = 0, depth = 0;
    root = size - 2;
    next = size - 1;
    // At each depth the places not used by internal nodes are leaves, and each internal node opens
    // two places one level down. Leaves are written from the heaviest weight backwards.
    while (avail > 0) {
      while (root >= 0 && static_cast<int32_t>(a[root]) == depth) {
        ++used;
        --root;
      }
      while (avail > used) {
        a[next--] = static_cast<uint32_t>(depth);
        --avail;
      }
      avail = 2 * used;
      ++depth;
      used = 0;
    }
  }
  // a[i] is now the length of order[i] (non-increasing in i).
  uint32_t perLength[33] = {};
  for (uint32_t i = 0; i < n; ++i) perLength[std::min<uint32_t>(a[i], 32)]++;
  for (uint32_t len = maxLength + 1; len <= 32; ++len) {
    perLength[maxLength] += perLength[len];
    perLength[len] = 0;
  }
  uint64_t total = 0;
  // The Kraft sum in units of the longest code: with a limit of 7, a code of length 5 counts 4. A
  // complete code totals exactly 1 << maxLength.
  for (uint32_t len = maxLength; len > 0; --len) total += uint64_t{perLength[len]} << (maxLength - len);
  while (total > (uint64_t{1} << maxLength)) {
    // Each round removes one code of the longest length and splits the deepest shorter code into
    // two that are one bit longer. The number of codes is unchanged and the total falls by one, so
    // the loop stops at a complete code.
    perLength[maxLength]--;
    for (uint32_t len = maxLength - 1; len > 0; --len) {
      if (perLength[len] != 0) {
        perLength[len]--;
        perLength[len + 1] += 2;
        break;
      }
    }
    --total;
  }
  // The most frequent symbols take the shortest lengths.
  uint32_t i = n;
  for (uint32_t len = 1; len <= maxLength; ++len) {
    for (uint32_t k = 0; k < perLength[len]; ++k) lengths[order[--i]] = static_cast<uint8_t>(len);
  }
}

// Gives codes by length, then by symbol number, so a decoder can rebuild them from the lengths
// alone. Lengths 2, 1, 2 give 10, 0 and 11 before the bits are reversed. Lengths must not exceed
// 15.
void canonicalCodes(const uint8_t* lengths, uint32_t count, uint16_t* codes) {
  uint32_t perLength[16] = {};
  for (uint32_t s = 0; s < count; ++s) perLength[lengths[s]]++;
  // Unused symbols must not count, or they would shift the first code of every length.
  perLength[0] = 0;
  uint32_t next[16] = {};
  uint32_t code = 0;
  for (uint32_t len = 1; len <= 15; ++len) {
    code = (code + perLength[len - 1]) << 1;
    next[len] = code;
  }
  for (uint32_t s = 0; s < count; ++s) {
    codes[s] = lengths[s] == 0 ? 0 : static_cast<uint16_t>(reverseBits(next[lengths[s]]++, lengths[s]));
  }
}

// Packs bits from the lowest upwards into a 64-bit buffer and moves them out four bytes at a time.
// The output vector is kept larger than what is written, with pos_ marking the real end until
// finish() trims it. put() and bytes() do not check the room, so ensure() must come first with a
// sufficient size.
class BitWriter {
 public:
  explicit BitWriter(Bytes& out) : out_(out) {}

  void ensure(size_t more) {
    // Doubling keeps repeated growth cheap, and the 16 spare bytes leave room for bits still held
    // in the buffer.
    if (out_.size() - pos_ < more + 16) out_.resize(std::max(out_.size() * 2, pos_ + more + 16));
  }
  void put(uint32_t bits, uint32_t count) {
    // Fewer than 32 bits are pending between calls, so up to 32 more fit. Bits above count must be
    // zero, or they would corrupt what follows.
    buffer_ |= uint64_t{bits} << count_;
    count_ += count;
    if (count_ >= 32) {
      uint8_t* p = out_.data() + pos_;
      p[0] = static_cast<uint8_t>(buffer_);
      p[1] = static_cast<uint8_t>(buffer_ >> 8);
      p[2] = static_cast<uint8_t>(buffer_ >> 16);
      p[3] = static_cast<uint8_t>(buffer_ >> 24);
      pos_ += 4;
      buffer_ >>= 32;
      count_ -= 32;
    }
  }
  void alignToByte() {
    while (count_ > 0) {
      // A last partial byte is padded with zero bits.
      out_[pos_++] = static_cast<uint8_t>(buffer_);
      buffer_ >>= 8;
      count_ = count_ >= 8 ? count_ - 8 : 0;
    }
    buffer_ = 0;
  }
  void bytes(const uint8_t* p, size_t n) {
    // Writes straight to the output, so the caller aligns first; pending bits would otherwise land
    // after these bytes.
    std::memcpy(out_.data() + pos_, p, n);
    pos_ += n;
  }
  size_t finish() {
    alignToByte();
    out_.resize(pos_);
    return pos_;
  }

 private:
  Bytes& out_;
  size_t pos_ = 0;
  uint64_t buffer_ = 0;
  uint32_t count_ = 0;
};

struct Symbol {
  uint16_t litOrLength;  // a literal byte, or a match length (with distance > 0)
  uint16_t distance;     // 0 for a literal
};

// Compresses one input in one use: run(), then finish(). The parsers find matches and hand symbols
// to emitLiteral and emitMatch, which store and count them. afterSymbol decides when a block is
// complete, and writeBlock then picks its encoding from the counts and writes it. The output
// vector is held by reference and must outlive the object.
class Deflater {
 public:
  Deflater(std::span<const uint8_t> input, int level, Bytes& out)
      : input_(input), level_(kLevels[std::clamp(level, 0, 9)]), writer_(out) {
    symbols_.reset(new Symbol[kMaxBlockSymbols + 8]);
  }

  void run() {
    writer_.ensure(input_.size() / 2 + 1024);
    if (input_.empty()) {
      // One final fixed block holding only the end of block.
      writer_.put(1 | (1 << 1), 3);
      // In the fixed code the end of block is seven zero bits.
      writer_.put(0, 7);
      return;
    }
    if (level_.chain == 0) {
      storedBlocks(input_.data(), input_.size(), true);
      return;
    }
    head_.reset(new uint32_t[size_t{1} << kHashBits]);
    head3_.reset(new uint32_t[size_t{1} << kHash3Bits]);
    // The size, 32768, is a power of two, so pos & kWindow picks a slot and each position replaces
    // the one 32768 earlier.
    prev_.reset(new uint32_t[kWindow + 1]);
    for (size_t begin = 0; begin < input_.size(); begin += kSegment) {
      size_t end = std::min(input_.size(), begin + kSegment);
      compressSegment(begin, end, end == input_.size());
    }
  }

 private:
  std::span<const uint8_t> input_;
  Level level_;
  BitWriter writer_;
  std::unique_ptr<uint32_t[]> head_, head3_, prev_;
  std::unique_ptr<Symbol[]> symbols_;
  size_t symbolCount_ = 0;
  size_t blockStart_ = 0;  // input offset of the current block's first byte
  uint32_t litFreq_[286] = {};
  uint32_t distFreq_[30] = {};
  // Statistics for ending blocks: literal classes and short/long matches.
  static constexpr int kObservationTypes = 10;
  uint32_t observations_[kObservationTypes] = {};
  uint32_t newObservations_[kObservationTypes] = {};
  uint32_t observationCount_ = 0, newObservationCount_ = 0;

  const uint8_t* base_ = nullptr;  // segment start
  size_t segmentLength_ = 0;

  static uint32_t hash4(const uint8_t* p) { return (load32(p) * 0x1E35A7BDu) >> (32 - kHashBits); }
  static uint32_t hash3(const uint8_t* p) {
    uint32_t v = p[0] | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16);
    return (v * 0x1E35A7BDu) >> (32 - kHash3Bits);
  }

  void compressSegment(size_t begin, size_t end, bool last) {
    base_ = input_.data() + begin;
    segmentLength_ = end - begin;
    // Positions are relative to the segment, so heads left from the previous one would point at
    // the wrong bytes. prev_ needs no clearing, since it is reached through these heads and a slot
    // is written before a head refers to it.
    std::fill(head_.get(), head_.get() + (size_t{1} << kHashBits), 0);
    std::fill(head3_.get(), head3_.get() + (size_t{1} << kHash3Bits), 0);
    blockStart_ = begin;
    if (level_.lazyParse) lazyParse(); else greedyParse();
    endBlock(last);
  }

  // Inserts position `pos` (relative to the segment) into the hash chains and
  // returns the previous head of its chain (position + 1, 0 for none).
  uint32_t insert(uint32_t pos) {
    // Hashing reads four bytes, so the caller must make sure that four remain at pos.
    const uint8_t* p = base_ + pos;
    uint32_t h = hash4(p);
    uint32_t candidate = head_[h];
    prev_[pos & kWindow] = candidate;
    head_[h] = pos + 1;
    return candidate;
  }

  void insertRange(uint32_t from, uint32_t to) {
    // The last position with four bytes left is length - 4: in a segment of 10, positions up to 6
    // are inserted. Shorter segments insert nothing, which also avoids an unsigned underflow.
    uint32_t stop = segmentLength_ >= 4 ? std::min<uint32_t>(to, static_cast<uint32_t>(segmentLength_ - 3)) : 0;
    for (uint32_t pos = from; pos < stop; ++pos) {
      insert(pos);
      head3_[hash3(base_ + pos)] = pos + 1;
    }
  }

  // Longest match at `pos` among the chain starting at `candidate`.
  uint32_t longestMatch(uint32_t pos, uint32_t candidate, uint32_t bestLength, uint32_t chain, uint32_t& distance) {
    const uint8_t* p = base_ + pos;
    uint32_t available = static_cast<uint32_t>(std::min<size_t>(kMaxMatch, segmentLength_ - pos));
    if (available < kMinMatch) return 0;
    // The result 0 means nothing longer than bestLength, so there is no point in searching when
    // the remaining bytes cannot beat it.
    if (bestLength >= available) return 0;
    uint32_t nice = std::min(level_.nice, available);
    uint32_t best = bestLength;
    const uint8_t* limit = base_ + pos + available;
    // Needs four readable bytes; findMatch calls this method when at least four remain.
    uint32_t first = load32(p);
    while (candidate != 0 && chain-- > 0) {
      uint32_t c = candidate - 1;
      // Links lead to older positions, so the first one outside the window ends the search.
      if (pos - c > kWindow) break;
      const uint8_t* q = base_ + c;
      uint32_t next = prev_[c & kWindow];
      // A link that does not go back ends the walk, so the loop cannot cycle.
      if (next >= candidate) next = 0;
      candidate = next;
      // To beat the best length, a candidate must also agree at offset best. Testing that end
      // first rejects most losers without measuring them. best is below available here, so the
      // reads stay inside the segment.
      if (best >= 4 && (q[best] != p[best] || load32(q + best - 3) != load32(p + best - 3))) continue;
      if (load32(q) != first) continue;
      // Extend eight bytes at a time while both sides stay in range.
      const uint8_t* a = p + 4;
      const uint8_t* b = q + 4;
      while (a + 8 <= limit) {
        uint64_t x = load64(a) ^ load64(b);
        if (x != 0) {
          // In a little-endian load the first byte is the lowest, so the lowest differing bit
          // tells how many leading bytes agree: bit 19 gives 2.
          a += std::countr_zero(x) >> 3;
          goto measured;
        }
        a += 8;
        b += 8;
      }
      while (a < limit && *a == *b) {
        ++a;
        ++b;
      }
    measured:
      uint32_t length = static_cast<uint32_t>(std::min(a, limit) - p);
      if (length > best) {
        best = length;
        distance = pos - c;
        if (length >= nice) break;
      }
    }
    return best > bestLength ? best : 0;
  }

  // A 3-byte match from the single-entry table, when the chains found none.
  uint32_t match3(uint32_t pos, uint32_t& distance) {
    if (segmentLength_ - pos < 3) return 0;
    const uint8_t* p = base_ + pos;
    uint32_t h = hash3(p);
    uint32_t candidate = head3_[h];
    // Recorded before the checks, so pos enters the table whether or not a match comes out.
    head3_[h] = pos + 1;
    if (candidate == 0) return 0;
    uint32_t c = candidate - 1;
    if (pos - c > kTooFar3 || c >= pos) return 0;
    const uint8_t* q = base_ + c;
    if (q[0] != p[0] || q[1] != p[1] || q[2] != p[2]) return 0;
    distance = pos - c;
    return 3;
  }

  uint32_t findMatch(uint32_t pos, uint32_t previousLength, uint32_t& distance) {
    uint32_t length = 0;
    if (segmentLength_ - pos >= 4) {
      uint32_t candidate = insert(pos);
      uint32_t chain = level_.chain;
      // At level 6, a previous match of 8 or more cuts the chain from 96 candidates to 25.
      if (previousLength >= level_.good) chain = (chain >> 2) + 1;
      // Starting from at least 3 makes the chains report matches of four bytes or more and leaves
      // three-byte ones to match3.
      length = longestMatch(pos, candidate, std::max<uint32_t>(previousLength, kMinMatch), chain, distance);
    }
    uint32_t d3 = 0;
    // Runs even when the chains found a match, because match3 also records pos in head3_. Its
    // result counts when no match is held from the previous position.
    uint32_t l3 = match3(pos, d3);
    if (length == 0 && l3 != 0 && previousLength < 3) {
      length = l3;
      distance = d3;
    }
    return length;
  }

  void greedyParse() {
    uint32_t pos = 0;
    const uint32_t end = static_cast<uint32_t>(segmentLength_);
    while (pos < end) {
      uint32_t distance = 0;
      // Also inserts pos itself, so the insertions after a match begin at pos + 1.
      uint32_t length = findMatch(pos, 0, distance);
      if (length >= kMinMatch) {
        emitMatch(length, distance, pos + length);
        // Long matches of the fast levels skip most insertions.
        if (length <= level_.nice) insertRange(pos + 1, pos + length);
        pos += length;
      } else {
        emitLiteral(base_[pos], pos + 1);
        ++pos;
      }
    }
  }

  // Holds the match found at one position until the next has been searched. If position 10 gives
  // length 4 and position 11 gives 6, byte 10 goes out as a literal and the 6 is held. When
  // position 12 gives nothing longer, the match from 11 is emitted and parsing resumes at 17.
  void lazyParse() {
    uint32_t pos = 0;
    const uint32_t end = static_cast<uint32_t>(segmentLength_);
    uint32_t previousLength = 0, previousDistance = 0;
    bool pending = false;  // a literal at pos - 1 not yet emitted
    while (pos < end) {
      uint32_t distance = 0;
      uint32_t length = 0;
      // Once the held match is long enough the search is skipped, but the position still enters
      // the tables. length then stays 0, so the held match is taken just below.
      if (previousLength < level_.lazy || !pending) {
        length = findMatch(pos, pending ? previousLength : 0, distance);
      } else if (segmentLength_ - pos >= 4) {
        insert(pos);
        head3_[hash3(base_ + pos)] = pos + 1;
      }
      if (pending && previousLength >= kMinMatch && length <= previousLength) {
        // The match found at pos - 1 is at least as good: take it.
        uint32_t start = pos - 1;
        emitMatch(previousLength, previousDistance, start + previousLength);
        // Positions pos - 1 and pos are already in the tables, so insertion starts after them.
        insertRange(pos + 1, start + previousLength);
        pos = start + previousLength;
        pending = false;
        previousLength = 0;
        continue;
      }
      // Either nothing was held for the previous byte or the new match is longer, so that byte
      // becomes a literal.
      if (pending) emitLiteral(base_[pos - 1], pos);
      pending = true;
      previousLength = length;
      previousDistance = distance;
      ++pos;
    }
    // No match can start at the last byte, so what is still held here is a literal.
    if (pending) emitLiteral(base_[pos - 1], pos);
  }

  void emitLiteral(uint8_t byte, uint32_t after) {
    symbols_[symbolCount_++] = Symbol{byte, 0};
    litFreq_[byte]++;
    // Literals are classed by their top three bits: 'a' (0x61) falls in class 3. Matches use class
    // 8 below length 9, and class 9 from there on.
    newObservations_[byte >> 5]++;
    afterSymbol(after);
  }

  void emitMatch(uint32_t length, uint32_t distance, uint32_t after) {
    symbols_[symbolCount_++] = Symbol{static_cast<uint16_t>(length), static_cast<uint16_t>(distance)};
    // Length symbols follow the 256 literals and the end-of-block symbol, hence 257.
    litFreq_[257 + kSymbols.lengthSymbol[length]]++;
    distFreq_[distSymbolOf(distance)]++;
    newObservations_[8 + (length >= 9 ? 1 : 0)]++;
    afterSymbol(after);
  }

  // Ends the block when it is full, or when the last 512 symbols differ
  // clearly from the block so far (a new kind of data began).
  void afterSymbol(uint32_t after) {
    if (++newObservationCount_ >= 512) {
      // A block needs 4096 earlier observations before it can end this way, so that headers are
      // not spent on tiny blocks. The 512 symbols that showed the change are still written with
      // the old block.
      if (observationCount_ >= 4096 && statisticsChanged()) {
        endBlockAt(after, false);
        return;
      }
      for (int i = 0; i < kObservationTypes; ++i) {
        observations_[i] += newObservations_[i];
        newObservations_[i] = 0;
      }
      observationCount_ += newObservationCount_;
      newObservationCount_ = 0;
    }
    if (symbolCount_ >= kMaxBlockSymbols) endBlockAt(after, false);
  }

  bool statisticsChanged() const {
    uint64_t delta = 0;
    for (int i = 0; i < kObservationTypes; ++i) {
      // Each count is multiplied by the other side's total, which compares proportions without
      // dividing.
      uint64_t expected = uint64_t{observations_[i]} * newObservationCount_;
      uint64_t actual = uint64_t{newObservations_[i]} * observationCount_;
      delta += expected > actual ? expected - actual : actual - expected;
    }
    // Sum of absolute differences of the two distributions above 0.4
    // (scaled by both counts), more tolerant as the block grows.
    uint64_t scale = uint64_t{observationCount_} * newObservationCount_;
    // The limit is 0.4 plus 0.1 for each full 32768 symbols observed: at 40000 it is 0.5.
    uint64_t threshold = scale * 2 / 5 + scale * (observationCount_ / 32768) / 10;
    return delta > threshold;
  }

  void endBlockAt(uint32_t after, bool last) {
    (void)after;
    // after counts from the segment start, while block limits are offsets in the whole input.
    writeBlock(static_cast<size_t>(base_ - input_.data()) + after, last);
  }

  void endBlock(bool last) { writeBlock(static_cast<size_t>(base_ - input_.data()) + segmentLength_, last); }

  // Clears what belongs to one block. The hash chains are kept, since matches may reach back into
  // earlier blocks.
  void resetBlock(size_t end) {
    symbolCount_ = 0;
    blockStart_ = end;
    std::fill(std::begin(litFreq_), std::end(litFreq_), 0);
    std::fill(std::begin(distFreq_), std::end(distFreq_), 0);
    std::fill(std::begin(observations_), std::end(observations_), 0);
    std::fill(std::begin(newObservations_), std::end(newObservations_), 0);
    observationCount_ = newObservationCount_ = 0;
  }

  void storedBlocks(const uint8_t* data, size_t size, bool last) {
    // Each chunk costs up to five bytes besides its data: one for the header bits and padding,
    // four for the two length fields.
    writer_.ensure(size + (size / 65535 + 1) * 5 + 8);
    do {
      // The length field has 16 bits, so 70000 bytes become chunks of 65535 and 4465. Just the
      // last chunk may carry the final flag.
      size_t chunk = std::min<size_t>(size, 65535);
      bool final = last && chunk == size;
      writer_.put(final ? 1 : 0, 3);
      writer_.alignToByte();
      writer_.put(static_cast<uint32_t>(chunk), 16);
      // The format repeats the length as its complement so that a decoder can check it.
      writer_.put(static_cast<uint32_t>(chunk ^ 0xFFFF), 16);
      writer_.alignToByte();
      writer_.bytes(data, chunk);
      data += chunk;
      size -= chunk;
    } while (size > 0);
  }

  void writeBlock(size_t end, bool last) {
    // An empty block is written when it must carry the final flag, as when the previous block
    // ended exactly at the end of the input.
    if (end == blockStart_ && !last) return;
    // Every block ends with symbol 256 once, so it needs a code even though no parser emits it.
    litFreq_[256] = 1;
    const uint8_t* raw = input_.data() + blockStart_;
    size_t rawSize = end - blockStart_;

    // Dynamic code and its header.
    uint8_t litLengths[286], distLengths[30];
    huffmanLengths(litFreq_, 286, 15, litLengths);
    huffmanLengths(distFreq_, 30, 15, distLengths);
    // Trailing unused symbols are left out, down to the minimums of the format. A block without
    // matches keeps one distance length of 0, which stands for no distance codes.
    uint32_t hlit = 286, hdist = 30;
    while (hlit > 257 && litLengths[hlit - 1] == 0) --hlit;
    while (hdist > 1 && distLengths[hdist - 1] == 0) --hdist;
    uint8_t all[316];
    // Both lists are coded as one sequence, so a run may cross from the literal lengths into the
    // distance lengths.
    std::memcpy(all, litLengths, hlit);
    std::memcpy(all + hlit, distLengths, hdist);
    // Run-length coding of the lengths with the symbols 16, 17 and 18.
    uint16_t runs[316];  // symbol | extra << 5
    uint32_t runCount = 0;
    uint32_t preFreq[19] = {};
    uint32_t total = hlit + hdist;
    for (uint32_t i = 0; i < total;) {
      uint8_t value = all[i];
      uint32_t run = 1;
      while (i + run < total && all[i + run] == value) ++run;
      uint32_t left = run;
      if (value == 0) {
        // A run of 150 zeros becomes two symbols 18, for 138 and 12.
        while (left >= 11) {
          uint32_t n = std::min<uint32_t>(left, 138);
          runs[runCount++] = static_cast<uint16_t>(18 | ((n - 11) << 5));
          preFreq[18]++;
          left -= n;
        }
        if (left >= 3) {
          runs[runCount++] = static_cast<uint16_t>(17 | ((left - 3) << 5));
          preFreq[17]++;
          left = 0;
        }
      } else if (left >= 4) {
        // Symbol 16 repeats the length before it, so the value is sent once first. Eight 9s become
        // 9, a repeat of six, and a plain 9.
        runs[runCount++] = value;
        preFreq[value]++;
        --left;
        while (left >= 3) {
          uint32_t n = std::min<uint32_t>(left, 6);
          runs[runCount++] = static_cast<uint16_t>(16 | ((n - 3) << 5));
          preFreq[16]++;
          left -= n;
        }
      }
      while (left-- > 0) {
        runs[runCount++] = value;
        preFreq[value]++;
      }
      i += run;
    }
    uint8_t preLengths[19];
    // These lengths are sent in three bits each, hence the limit of 7.
    huffmanLengths(preFreq, 19, 7, preLengths);
    uint32_t hclen = 19;
    while (hclen > 4 && preLengths[kCodeLengthOrder[hclen - 1]] == 0) --hclen;

    // Counts the exact bits of the dynamic form: header, code lengths, then symbols. The smallest
    // of the three totals can thus be chosen before anything is written.
    uint64_t dynamicBits = 3 + 5 + 5 + 4 + 3 * hclen;
    for (uint32_t r = 0; r < runCount; ++r) {
      uint32_t sym = runs[r] & 31;
      dynamicBits += preLengths[sym] + (sym == 16 ? 2 : sym == 17 ? 3 : sym == 18 ? 7 : 0);
    }
    uint64_t fixedBits = 3, extraBits = 0;
    for (uint32_t s = 0; s < 286; ++s) {
      if (litFreq_[s] == 0) continue;
      dynamicBits += uint64_t{litFreq_[s]} * litLengths[s];
      fixedBits += uint64_t{litFreq_[s]} * (s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8);
      // Extra bits cost the same with either code, so they are summed once and added to both.
      if (s >= 257) extraBits += uint64_t{litFreq_[s]} * kLengthExtra[s - 257];
    }
    for (uint32_t s = 0; s < 30; ++s) {
      if (distFreq_[s] == 0) continue;
      dynamicBits += uint64_t{distFreq_[s]} * distLengths[s];
      fixedBits += uint64_t{distFreq_[s]} * 5;
      extraBits += uint64_t{distFreq_[s]} * kDistExtra[s];
    }
    dynamicBits += extraBits;
    fixedBits += extraBits;
    // Assumes the worst padding, 7 bits: 1000 bytes count as 8047 bits.
    uint64_t storedBits = (rawSize + 5 * (rawSize / 65535 + 1)) * 8 + 7;

    // A tie goes to the stored form; between the two codes, a tie goes to the dynamic one.
    if (storedBits <= dynamicBits && storedBits <= fixedBits) {
      storedBlocks(raw, rawSize, last);
    } else {
      // Reserves room for the whole block, as the writes below do not check it.
      writer_.ensure(static_cast<size_t>(std::min(dynamicBits, fixedBits) / 8) + 64);
      uint16_t litCodes[288], distCodes[32];
      uint8_t fixedLit[288], fixedDist[30];
      const uint8_t* useLit = litLengths;
      const uint8_t* useDist = distLengths;
      if (fixedBits < dynamicBits) {
        // Symbols 286 and 287 are not emitted, yet they must be counted: they have 8-bit codes,
        // and leaving them out would shift all the 9-bit codes.
        for (int s = 0; s < 288; ++s) fixedLit[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
        for (int s = 0; s < 30; ++s) fixedDist[s] = 5;
        canonicalCodes(fixedLit, 288, litCodes);
        canonicalCodes(fixedDist, 30, distCodes);
        useLit = fixedLit;
        useDist = fixedDist;
        writer_.put((last ? 1 : 0) | (1 << 1), 3);
      } else {
        canonicalCodes(litLengths, 286, litCodes);
        canonicalCodes(distLengths, 30, distCodes);
        uint16_t preCodes[19];
        canonicalCodes(preLengths, 19, preCodes);
        writer_.put((last ? 1 : 0) | (2 << 1), 3);
        writer_.put(hlit - 257, 5);
        writer_.put(hdist - 1, 5);
        writer_.put(hclen - 4, 4);
        for (uint32_t i = 0; i < hclen; ++i) writer_.put(preLengths[kCodeLengthOrder[i]], 3);
        for (uint32_t r = 0; r < runCount; ++r) {
          uint32_t sym = runs[r] & 31, extra = runs[r] >> 5;
          writer_.put(preCodes[sym], preLengths[sym]);
          if (sym == 16) writer_.put(extra, 2);
          else if (sym == 17) writer_.put(extra, 3);
          else if (sym == 18) writer_.put(extra, 7);
        }
      }
      for (size_t i = 0; i < symbolCount_; ++i) {
        const Symbol& s = symbols_[i];
        if (s.distance == 0) {
          writer_.put(litCodes[s.litOrLength], useLit[s.litOrLength]);
        } else {
          uint32_t ls = kSymbols.lengthSymbol[s.litOrLength];
          writer_.put(litCodes[257 + ls], useLit[257 + ls]);
          // Extra bits are a plain number and are not reversed: length 20 is the symbol with base
          // 19 and the value 1 in two bits.
          if (kLengthExtra[ls] != 0) writer_.put(s.litOrLength - kLengthBase[ls], kLengthExtra[ls]);
          uint32_t ds = distSymbolOf(s.distance);
          writer_.put(distCodes[ds], useDist[ds]);
          if (kDistExtra[ds] != 0) writer_.put(s.distance - kDistBase[ds], kDistExtra[ds]);
        }
      }
      writer_.put(litCodes[256], useLit[256]);
    }
    resetBlock(end);
  }

 public:
  // Call after run(): it writes the pending bits, cuts the output to its real size and returns
  // that size.
  size_t finish() { return writer_.finish(); }
};

}  // namespace

Bytes deflateRaw(std::span<const uint8_t> input, int level) {
  Bytes out;
  auto deflater = std::make_unique<Deflater>(input, level, out);
  deflater->run();
  deflater->finish();
  return out;
}

Bytes deflateZlib(std::span<const uint8_t> input, int level) {
  // Clamped here as well as in Deflater, because the level also selects the header field below.
  level = std::clamp(level, 0, 9);
  Bytes body = deflateRaw(input, level);
  Bytes out;
  out.reserve(body.size() + 6);
  uint32_t cmf = 0x78;
  uint32_t flevel = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
  uint32_t flg = flevel << 6;
  // The two header bytes, read as one big-endian number, must be a multiple of 31: level 6 gives
  // 0x7880, and adding 28 makes 0x789C.
  flg += 31 - ((cmf << 8) | flg) % 31;
  out.push_back(static_cast<uint8_t>(cmf));
  out.push_back(static_cast<uint8_t>(flg));
  out.insert(out.end(), body.begin(), body.end());
  // The checksum covers the uncompressed input and is stored highest byte first.
  uint32_t adler = adler32(input);
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(adler >> shift));
  return out;
}

}  // namespace orvane
