// DEFLATE decoder: table-driven Huffman decoding with a 64-bit bit buffer
// refilled eight bytes at a time, and match copies by machine words.
//
// Safety: every table index is masked, every distance is checked against the
// output written so far, every length against the output cap, and reading
// past the end of the input is detected (the missing bits read as zeros, and
// any symbol that used them is dropped with the status `truncated`).
#include <array>
#include <bit>
#include <cstring>
#include <memory>

#include "orvane/common/checksum.h"
#include "orvane/common/deflate.h"

#include "deflate_tables.h"

namespace orvane {
namespace {

// Table entry: bits 0-3 code length, 4-7 extra bits (or subtable bits),
// 8-10 kind, 16-31 value (literal, base length or distance, subtable offset).
enum Kind : uint32_t { kLiteral = 0, kLength = 1, kEnd = 2, kSub = 3, kInvalid = 4 };

constexpr uint32_t entry(uint32_t codeLength, uint32_t extra, Kind kind, uint32_t value) {
  return codeLength | (extra << 4) | (uint32_t{kind} << 8) | (value << 16);
}
constexpr uint32_t codeLengthOf(uint32_t e) { return e & 0xF; }
constexpr uint32_t extraOf(uint32_t e) { return (e >> 4) & 0xF; }
constexpr uint32_t kindOf(uint32_t e) { return (e >> 8) & 0x7; }
constexpr uint32_t valueOf(uint32_t e) { return e >> 16; }

using namespace deflate_format;

constexpr int kLitBits = 10;
constexpr int kDistBits = 8;
constexpr int kPreBits = 7;
// A primary table plus, at most, one subtable per symbol of 2^(15 - bits).
constexpr size_t kLitTableSize = (1u << kLitBits) + 288 * (1u << (15 - kLitBits));
constexpr size_t kDistTableSize = (1u << kDistBits) + 32 * (1u << (15 - kDistBits));

enum class TableKind { precode, litlen, dist };

uint32_t symbolEntry(TableKind kind, uint32_t symbol, uint32_t codeLength) {
  switch (kind) {
    case TableKind::precode: return entry(codeLength, 0, kLiteral, symbol);
    case TableKind::litlen:
      if (symbol < 256) return entry(codeLength, 0, kLiteral, symbol);
      if (symbol == 256) return entry(codeLength, 0, kEnd, 0);
      if (symbol < 286) return entry(codeLength, kLengthExtra[symbol - 257], kLength, kLengthBase[symbol - 257]);
      return entry(codeLength, 0, kInvalid, 0);
    case TableKind::dist:
      if (symbol < 30) return entry(codeLength, kDistExtra[symbol], kLength, kDistBase[symbol]);
      return entry(codeLength, 0, kInvalid, 0);
  }
  return entry(codeLength, 0, kInvalid, 0);
}

uint32_t reverseBits(uint32_t code, uint32_t length) {
  uint32_t r = 0;
  for (uint32_t i = 0; i < length; ++i) {
    r = (r << 1) | (code & 1);
    code >>= 1;
  }
  return r;
}

// Builds a decoding table of `primaryBits` with subtables for longer codes.
// Returns false for an over-subscribed set, or an incomplete one other than
// a single code of length 1 (the cases zlib refuses too).
bool buildTable(const uint8_t* lengths, uint32_t count, TableKind kind, int primaryBits, uint32_t* table,
                size_t tableSize) {
  uint32_t lengthCount[16] = {};
  for (uint32_t s = 0; s < count; ++s) lengthCount[lengths[s]]++;
  lengthCount[0] = 0;
  int32_t left = 1;
  uint32_t maxLength = 0;
  for (uint32_t len = 1; len <= 15; ++len) {
    left = (left << 1) - static_cast<int32_t>(lengthCount[len]);
    if (left < 0) return false;
    if (lengthCount[len] != 0) maxLength = len;
  }
  if (left > 0 && (kind == TableKind::precode || maxLength != 1)) {
    // An empty distance set is allowed (a block of literals only).
    if (!(kind == TableKind::dist && maxLength == 0)) return false;
  }
  uint32_t nextCode[16] = {};
  uint32_t code = 0;
  for (uint32_t len = 1; len <= 15; ++len) {
    code = (code + lengthCount[len - 1]) << 1;
    nextCode[len] = code;
  }
  const uint32_t primarySize = 1u << primaryBits;
  const uint32_t invalid = entry(1, 0, kInvalid, 0);
  for (uint32_t i = 0; i < primarySize; ++i) table[i] = invalid;
  // Subtable sizes: for each primary prefix, the longest code sharing it.
  uint32_t codes[288];
  std::array<uint8_t, 1u << kLitBits> subBits{};
  for (uint32_t s = 0; s < count; ++s) {
    uint32_t len = lengths[s];
    if (len == 0) continue;
    codes[s] = reverseBits(nextCode[len]++, len);
    if (len > static_cast<uint32_t>(primaryBits)) {
      uint32_t prefix = codes[s] & (primarySize - 1);
      uint32_t bits = len - primaryBits;
      if (bits > subBits[prefix]) subBits[prefix] = static_cast<uint8_t>(bits);
    }
  }
  size_t used = primarySize;
  for (uint32_t prefix = 0; prefix < primarySize; ++prefix) {
    if (subBits[prefix] == 0) continue;
    size_t size = size_t{1} << subBits[prefix];
    if (used + size > tableSize) return false;
    table[prefix] = entry(primaryBits, subBits[prefix], kSub, static_cast<uint32_t>(used));
    for (size_t i = 0; i < size; ++i) table[used + i] = invalid;
    used += size;
  }
  for (uint32_t s = 0; s < count; ++s) {
    uint32_t len = lengths[s];
    if (len == 0) continue;
    if (len <= static_cast<uint32_t>(primaryBits)) {
      uint32_t e = symbolEntry(kind, s, len);
      for (uint32_t i = codes[s]; i < primarySize; i += 1u << len) table[i] = e;
    } else {
      uint32_t prefix = codes[s] & (primarySize - 1);
      uint32_t head = table[prefix];
      uint32_t sub = valueOf(head), bits = extraOf(head);
      uint32_t rest = len - primaryBits;
      uint32_t e = symbolEntry(kind, s, rest);
      for (uint32_t i = codes[s] >> primaryBits; i < (1u << bits); i += 1u << rest) table[sub + i] = e;
    }
  }
  return true;
}

struct FixedTables {
  uint32_t lit[kLitTableSize];
  uint32_t dist[kDistTableSize];
  FixedTables() {
    uint8_t lengths[288];
    for (int i = 0; i < 144; ++i) lengths[i] = 8;
    for (int i = 144; i < 256; ++i) lengths[i] = 9;
    for (int i = 256; i < 280; ++i) lengths[i] = 7;
    for (int i = 280; i < 288; ++i) lengths[i] = 8;
    buildTable(lengths, 288, TableKind::litlen, kLitBits, lit, kLitTableSize);
    uint8_t d[32];
    for (auto& x : d) x = 5;
    buildTable(d, 32, TableKind::dist, kDistBits, dist, kDistTableSize);
  }
};

const FixedTables& fixedTables() {
  static const FixedTables tables;
  return tables;
}

inline uint64_t load64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  return v;
}

class Inflater {
 public:
  Inflater(std::span<const uint8_t> input, uint64_t cap, size_t sizeHint)
      : start_(input.data()), in_(input.data()), end_(input.data() + input.size()), cap_(cap) {
    // The hint plus the slack the decoding loop keeps free, so that a correct
    // hint never causes a reallocation.
    size_t initial = (sizeHint != 0 ? sizeHint : input.size() * 4) + kSlack;
    if (initial < 1024) initial = 1024;
    if (initial > cap_ + kSlack) initial = static_cast<size_t>(cap_ + kSlack);
    out_.resize(initial);
  }

  InflateResult run() {
    InflateStatus status = decode();
    out_.resize(written_);
    InflateResult result;
    result.status = status;
    result.consumed = consumedBytes();
    result.data = std::move(out_);
    return result;
  }

  // Bytes of input used, counting a partly used byte as used.
  size_t consumedBytes() const {
    size_t fed = static_cast<size_t>(in_ - start_) + overrun_;
    size_t unread = bitCount_ / 8;
    size_t used = fed - unread;
    size_t total = static_cast<size_t>(end_ - start_);
    return used > total ? total : used;
  }

 private:
  static constexpr size_t kSlack = 258 + 16;  // room for one match copied by words

  const uint8_t* start_;
  const uint8_t* in_;
  const uint8_t* end_;
  uint64_t cap_;
  Bytes out_;
  size_t written_ = 0;
  uint64_t bits_ = 0;
  uint32_t bitCount_ = 0;
  uint32_t overrun_ = 0;  // zero bytes fed after the end of the input
  uint8_t lengths_[288 + 32];
  uint32_t lit_[kLitTableSize];
  uint32_t dist_[kDistTableSize];

  // At least 56 bits in the buffer; past the end, zero bytes are fed and
  // counted. False when bits beyond the end were already consumed.
  bool refill() {
    if (end_ - in_ >= 8) {
      bits_ |= load64(in_) << bitCount_;
      in_ += (63 - bitCount_) >> 3;
      bitCount_ |= 56;
      return true;
    }
    while (bitCount_ <= 56) {
      if (in_ < end_) {
        bits_ |= uint64_t{*in_++} << bitCount_;
      } else {
        if (overrunConsumed()) return false;
        ++overrun_;
      }
      bitCount_ += 8;
    }
    return true;
  }

  // True once bits read from beyond the end of the input have been used.
  bool overrunConsumed() const { return overrun_ * 8 > bitCount_; }

  void drop(uint32_t n) {
    bits_ >>= n;
    bitCount_ -= n;
  }

  uint32_t take(uint32_t n) {
    uint32_t v = static_cast<uint32_t>(bits_ & ((uint64_t{1} << n) - 1));
    drop(n);
    return v;
  }

  // Room for `need` more bytes, growing geometrically up to the cap.
  // Room for `need` more bytes, growing geometrically up to the cap (plus the
  // slack of one word-copied match); false when the cap leaves less room.
  bool reserve(size_t need) {
    if (out_.size() - written_ >= need) return true;
    uint64_t limit = cap_ + kSlack;
    if (out_.size() >= limit) return false;
    uint64_t want = static_cast<uint64_t>(written_) + need;
    uint64_t grown = out_.size() * 2;
    if (grown < want) grown = want;
    if (grown > limit) grown = limit;
    out_.resize(static_cast<size_t>(grown));
    return out_.size() - written_ >= need;
  }

  InflateStatus decode() {
    for (;;) {
      if (!refill()) return InflateStatus::truncated;
      uint32_t final = take(1);
      uint32_t type = take(2);
      if (overrun_ != 0 && overrunConsumed()) return InflateStatus::truncated;
      InflateStatus status;
      if (type == 0) {
        status = stored();
      } else if (type == 1) {
        status = codes(fixedTables().lit, fixedTables().dist);
      } else if (type == 2) {
        status = dynamicHeader();
        if (status == InflateStatus::ok) status = codes(lit_, dist_);
      } else {
        return InflateStatus::corrupt;
      }
      if (status != InflateStatus::ok) return status;
      if (final) return InflateStatus::ok;
    }
  }

  InflateStatus stored() {
    drop(bitCount_ % 8);
    // Rewind to the first unread byte, then read the block from the input.
    size_t position = static_cast<size_t>(in_ - start_) + overrun_ - bitCount_ / 8;
    size_t size = static_cast<size_t>(end_ - start_);
    bits_ = 0;
    bitCount_ = 0;
    overrun_ = 0;
    if (position > size || size - position < 4) {
      in_ = end_;
      return InflateStatus::truncated;
    }
    const uint8_t* p = start_ + position;
    uint32_t len = p[0] | (p[1] << 8);
    uint32_t nlen = p[2] | (p[3] << 8);
    if ((len ^ 0xFFFF) != nlen) return InflateStatus::corrupt;
    p += 4;
    size_t available = static_cast<size_t>(end_ - p);
    size_t copy = len < available ? len : available;
    if (written_ + copy > cap_) {
      size_t n = static_cast<size_t>(cap_ - written_);
      reserve(n);
      std::memcpy(out_.data() + written_, p, n);
      written_ += n;
      return InflateStatus::tooLarge;
    }
    reserve(copy);
    std::memcpy(out_.data() + written_, p, copy);
    written_ += copy;
    in_ = p + copy;
    return copy == len ? InflateStatus::ok : InflateStatus::truncated;
  }

  InflateStatus dynamicHeader() {
    if (!refill()) return InflateStatus::truncated;
    uint32_t hlit = take(5) + 257;
    uint32_t hdist = take(5) + 1;
    uint32_t hclen = take(4) + 4;
    if (hlit > 286 || hdist > 30) return InflateStatus::corrupt;
    uint8_t preLengths[19] = {};
    for (uint32_t i = 0; i < hclen; ++i) {
      if (bitCount_ < 3 && !refill()) return InflateStatus::truncated;
      preLengths[kCodeLengthOrder[i]] = static_cast<uint8_t>(take(3));
    }
    if (overrun_ != 0 && overrunConsumed()) return InflateStatus::truncated;
    uint32_t pre[1u << kPreBits];
    if (!buildTable(preLengths, 19, TableKind::precode, kPreBits, pre, 1u << kPreBits)) return InflateStatus::corrupt;
    uint32_t total = hlit + hdist;
    uint32_t n = 0;
    while (n < total) {
      if (!refill()) return InflateStatus::truncated;
      uint32_t e = pre[bits_ & ((1u << kPreBits) - 1)];
      if (kindOf(e) == kInvalid) return InflateStatus::corrupt;
      drop(codeLengthOf(e));
      uint32_t symbol = valueOf(e);
      if (symbol < 16) {
        lengths_[n++] = static_cast<uint8_t>(symbol);
        continue;
      }
      uint32_t repeat;
      uint8_t value = 0;
      if (symbol == 16) {
        if (n == 0) return InflateStatus::corrupt;
        value = lengths_[n - 1];
        repeat = 3 + take(2);
      } else if (symbol == 17) {
        repeat = 3 + take(3);
      } else {
        repeat = 11 + take(7);
      }
      if (repeat > total - n) return InflateStatus::corrupt;
      std::memset(lengths_ + n, value, repeat);
      n += repeat;
    }
    if (overrun_ != 0 && overrunConsumed()) return InflateStatus::truncated;
    if (lengths_[256] == 0) return InflateStatus::corrupt;
    if (!buildTable(lengths_, hlit, TableKind::litlen, kLitBits, lit_, kLitTableSize)) return InflateStatus::corrupt;
    if (!buildTable(lengths_ + hlit, hdist, TableKind::dist, kDistBits, dist_, kDistTableSize)) {
      return InflateStatus::corrupt;
    }
    return InflateStatus::ok;
  }

  // Slow refill near the end of the input, on the caller's local state.
  // False when bits from beyond the end were already used.
  static bool refillTail(uint64_t& bits, uint32_t& count, const uint8_t*& in, const uint8_t* end, uint32_t& overrun) {
    while (count <= 56) {
      if (in < end) {
        bits |= uint64_t{*in++} << count;
      } else {
        if (overrun * 8 > count) return false;
        ++overrun;
      }
      count += 8;
    }
    return true;
  }

  // The symbols of one block. The bit buffer and the output position live in
  // locals: stores through the byte pointer could otherwise alias members.
  InflateStatus codes(const uint32_t* lit, const uint32_t* dist) {
    constexpr uint64_t kLitMask = (1u << kLitBits) - 1;
    constexpr uint64_t kDistMask = (1u << kDistBits) - 1;
    uint64_t bits = bits_;
    uint32_t count = bitCount_;
    const uint8_t* in = in_;
    uint32_t overrun = overrun_;
    const uint8_t* const end = end_;
    const uint64_t cap = cap_;
    uint8_t* out = out_.data();
    size_t room = out_.size();
    size_t pos = written_;
    InflateStatus status = InflateStatus::truncated;
    for (;;) {
      if (room - pos < kSlack) {
        // Close to the cap the room may stay short: each symbol is then
        // checked against the cap exactly.
        written_ = pos;
        reserve(kSlack);
        out = out_.data();
        room = out_.size();
      }
      if (end - in >= 8) {
        bits |= load64(in) << count;
        in += (63 - count) >> 3;
        count |= 56;
      } else if (!refillTail(bits, count, in, end, overrun)) {
        break;
      }
      uint32_t e = lit[bits & kLitMask];
      if (kindOf(e) == kSub) {
        bits >>= kLitBits;
        count -= kLitBits;
        e = lit[valueOf(e) + (bits & ((1u << extraOf(e)) - 1))];
      }
      bits >>= codeLengthOf(e);
      count -= codeLengthOf(e);
      uint32_t kind = kindOf(e);
      if (kind == kLiteral) {
        if (overrun != 0 && overrun * 8 > count) break;
        if (pos >= cap) {
          status = InflateStatus::tooLarge;
          break;
        }
        out[pos++] = static_cast<uint8_t>(valueOf(e));
        // At least 41 bits remain: a second literal needs no refill.
        e = lit[bits & kLitMask];
        if (kindOf(e) == kLiteral && overrun == 0 && pos < cap) {
          bits >>= codeLengthOf(e);
          count -= codeLengthOf(e);
          out[pos++] = static_cast<uint8_t>(valueOf(e));
        }
        continue;
      }
      if (kind == kEnd) {
        if (overrun != 0 && overrun * 8 > count) break;
        status = InflateStatus::ok;
        break;
      }
      if (kind != kLength) {
        status = InflateStatus::corrupt;
        break;
      }
      uint32_t extra = extraOf(e);
      uint32_t length = valueOf(e) + static_cast<uint32_t>(bits & ((uint64_t{1} << extra) - 1));
      bits >>= extra;
      count -= extra;
      uint32_t d = dist[bits & kDistMask];
      if (kindOf(d) == kSub) {
        bits >>= kDistBits;
        count -= kDistBits;
        d = dist[valueOf(d) + (bits & ((1u << extraOf(d)) - 1))];
      }
      bits >>= codeLengthOf(d);
      count -= codeLengthOf(d);
      if (kindOf(d) != kLength) {
        status = InflateStatus::corrupt;
        break;
      }
      extra = extraOf(d);
      uint32_t distance = valueOf(d) + static_cast<uint32_t>(bits & ((uint64_t{1} << extra) - 1));
      bits >>= extra;
      count -= extra;
      if (overrun != 0 && overrun * 8 > count) break;
      if (distance > pos) {
        status = InflateStatus::corrupt;
        break;
      }
      if (pos + length > cap) {
        // The output stops exactly at the cap.
        size_t n = static_cast<size_t>(cap - pos);
        written_ = pos;
        reserve(n);
        out = out_.data();
        for (size_t i = 0; i < n; ++i) out[pos + i] = out[pos + i - distance];
        pos += n;
        status = InflateStatus::tooLarge;
        break;
      }
      uint8_t* dst = out + pos;
      const uint8_t* src = dst - distance;
      if (distance >= 8 && room - pos >= length + 8) {
        // Word copies: each 8-byte source was written before it is read.
        uint8_t* stop = dst + length;
        do {
          std::memcpy(dst, src, 8);
          dst += 8;
          src += 8;
        } while (dst < stop);
      } else if (distance == 1) {
        std::memset(dst, *src, length);
      } else {
        for (uint32_t i = 0; i < length; ++i) dst[i] = src[i];
      }
      pos += length;
    }
    bits_ = bits;
    bitCount_ = count;
    in_ = in;
    overrun_ = overrun;
    written_ = pos;
    return status;
  }
};

InflateResult runInflate(std::span<const uint8_t> input, const InflateLimits& limits, size_t sizeHint,
                         uint64_t inputSizeForRatio) {
  uint64_t cap = limits.capFor(inputSizeForRatio);
  if (sizeHint > cap) sizeHint = static_cast<size_t>(cap);
  // The decoder's tables are large: keep them off the stack.
  auto inflater = std::make_unique<Inflater>(input, cap, sizeHint);
  return inflater->run();
}

}  // namespace

InflateResult inflateRaw(std::span<const uint8_t> input, const InflateLimits& limits, size_t sizeHint) {
  return runInflate(input, limits, sizeHint, input.size());
}

InflateResult inflateZlib(std::span<const uint8_t> input, const InflateLimits& limits, size_t sizeHint) {
  InflateResult result;
  if (input.size() < 2) {
    result.status = InflateStatus::truncated;
    return result;
  }
  uint32_t cmf = input[0], flg = input[1];
  if ((cmf & 0x0F) != 8 || (cmf >> 4) > 7 || ((cmf << 8) | flg) % 31 != 0 || (flg & 0x20) != 0) {
    result.status = InflateStatus::corrupt;
    return result;
  }
  result = runInflate(input.subspan(2), limits, sizeHint, input.size());
  result.consumed += 2;
  if (result.status != InflateStatus::ok) return result;
  if (input.size() - result.consumed < 4) {
    result.status = InflateStatus::truncated;
    result.consumed = input.size();
    return result;
  }
  const uint8_t* p = input.data() + result.consumed;
  uint32_t expected = (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
  result.consumed += 4;
  if (adler32(result.data) != expected) result.status = InflateStatus::corrupt;
  return result;
}

InflateResult inflateAny(std::span<const uint8_t> input, const InflateLimits& limits) {
  if (input.empty()) return {};
  InflateResult result = inflateZlib(input, limits);
  if (result.ok() || !result.data.empty() || result.status == InflateStatus::tooLarge) return result;
  for (size_t skip = 0; skip < 3 && skip < input.size(); ++skip) {
    result = runInflate(input.subspan(skip), limits, 0, input.size());
    if (result.ok() || !result.data.empty() || result.status == InflateStatus::tooLarge) {
      result.consumed += skip;
      return result;
    }
  }
  result.status = InflateStatus::corrupt;
  return result;
}

}  // namespace orvane
