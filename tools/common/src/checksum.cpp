/*
 * Computes CRC-32 and Adler-32, each resumable by passing the previous result back in. crc32
 * complements the state on entry and exit. On x86-64 with the needed CPU features, it sends the
 * largest multiple of 16 bytes through crcClmul and leaves the tail to crcTable; elsewhere
 * crcTable does everything. Both kernels take and return the same complemented state, and this is
 * what lets one continue where the other stopped.
 */
#include "orvane/common/checksum.h"

#include <array>
#include <bit>
#include <cstring>

#if defined(__x86_64__) && !defined(__EMSCRIPTEN__)
#include <immintrin.h>
#define ORVANE_CRC_CLMUL 1
#endif

namespace orvane {
namespace {

// Slicing by 16: table k gives the CRC contribution of a byte followed by k
// zero bytes, so sixteen input bytes are folded with sixteen independent
// look-ups. The tables are computed once, at compile time.
using CrcTables = std::array<std::array<uint32_t, 256>, 16>;

constexpr CrcTables makeTables() {
  CrcTables t{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    // The polynomial is bit-reflected, so bits leave at the low end and the state shifts right.
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[0][n] = c;
  }
  for (uint32_t n = 0; n < 256; ++n) {
    // Table k is table k-1 moved on by one zero byte. Table 0 must be complete first, since it is
    // looked up at arbitrary indexes here.
    for (size_t k = 1; k < 16; ++k) t[k][n] = (t[k - 1][n] >> 8) ^ t[0][t[k - 1][n] & 0xFF];
  }
  return t;
}

constexpr CrcTables kTables = makeTables();

inline uint32_t load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
  return v;
}

uint32_t crcTable(const uint8_t* p, size_t n, uint32_t c) {
  const auto& t = kTables;
  while (n >= 16) {
    // The 32-bit state overlaps the first four bytes, so it enters the first word and no other.
    uint32_t a = load32(p) ^ c, b = load32(p + 4), d = load32(p + 8), e = load32(p + 12);
    // The first byte has fifteen bytes after it and uses table 15; the last has none and uses
    // table 0.
    c = t[15][a & 0xFF] ^ t[14][(a >> 8) & 0xFF] ^ t[13][(a >> 16) & 0xFF] ^ t[12][a >> 24] ^
        t[11][b & 0xFF] ^ t[10][(b >> 8) & 0xFF] ^ t[9][(b >> 16) & 0xFF] ^ t[8][b >> 24] ^
        t[7][d & 0xFF] ^ t[6][(d >> 8) & 0xFF] ^ t[5][(d >> 16) & 0xFF] ^ t[4][d >> 24] ^
        t[3][e & 0xFF] ^ t[2][(e >> 8) & 0xFF] ^ t[1][(e >> 16) & 0xFF] ^ t[0][e >> 24];
    p += 16;
    n -= 16;
  }
  while (n-- > 0) c = t[0][(c ^ *p++) & 0xFF] ^ (c >> 8);
  return c;
}

#ifdef ORVANE_CRC_CLMUL
// Carry-less multiplication folding (Gopal et al., "Fast CRC Computation for
// Generic Polynomials Using PCLMULQDQ", Intel 2009), bit-reflected constants
// of the ZIP polynomial. `n` is a multiple of 16, at least 64; `c` is the
// running (complemented) state.
__attribute__((target("pclmul,sse4.1"))) uint32_t crcClmul(const uint8_t* p, size_t n, uint32_t c) {
  alignas(16) static constexpr uint64_t k1k2[2] = {0x0154442bd4, 0x01c6e41596};
  alignas(16) static constexpr uint64_t k3k4[2] = {0x01751997d0, 0x00ccaa009e};
  alignas(16) static constexpr uint64_t k5k0[2] = {0x0163cd6124, 0x0000000000};
  alignas(16) static constexpr uint64_t poly[2] = {0x01db710641, 0x01f7011641};
#define load(q) _mm_loadu_si128(reinterpret_cast<const __m128i*>(q))
  __m128i x1 = load(p), x2 = load(p + 16), x3 = load(p + 32), x4 = load(p + 48);
  // The running state is mixed into the first four bytes, as crcTable does.
  x1 = _mm_xor_si128(x1, _mm_cvtsi32_si128(static_cast<int>(c)));
  __m128i x0 = _mm_load_si128(reinterpret_cast<const __m128i*>(k1k2));
  p += 64;
  n -= 64;
  // Four lanes advance side by side, each folded 64 bytes ahead onto the block it meets there.
  while (n >= 64) {
    __m128i x5 = _mm_clmulepi64_si128(x1, x0, 0x00), x6 = _mm_clmulepi64_si128(x2, x0, 0x00);
    __m128i x7 = _mm_clmulepi64_si128(x3, x0, 0x00), x8 = _mm_clmulepi64_si128(x4, x0, 0x00);
    x1 = _mm_clmulepi64_si128(x1, x0, 0x11);
    x2 = _mm_clmulepi64_si128(x2, x0, 0x11);
    x3 = _mm_clmulepi64_si128(x3, x0, 0x11);
    x4 = _mm_clmulepi64_si128(x4, x0, 0x11);
    x1 = _mm_xor_si128(_mm_xor_si128(x1, x5), load(p));
    x2 = _mm_xor_si128(_mm_xor_si128(x2, x6), load(p + 16));
    x3 = _mm_xor_si128(_mm_xor_si128(x3, x7), load(p + 32));
    x4 = _mm_xor_si128(_mm_xor_si128(x4, x8), load(p + 48));
    p += 64;
    n -= 64;
  }
  // From here the constants fold across 16 bytes, which merges the four lanes into one and then
  // takes the remaining blocks.
  x0 = _mm_load_si128(reinterpret_cast<const __m128i*>(k3k4));
#define fold(acc, next) \
  _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(acc, x0, 0x11), next), _mm_clmulepi64_si128(acc, x0, 0x00))
  x1 = fold(x1, x2);
  x1 = fold(x1, x3);
  x1 = fold(x1, x4);
  while (n >= 16) {
    x1 = fold(x1, load(p));
    p += 16;
    n -= 16;
  }
  // 128 bits to 64, then Barrett reduction to 32.
  x2 = _mm_clmulepi64_si128(x1, x0, 0x10);
  // Keeps the low 32 bits of each 64-bit half for the reduction steps.
  x3 = _mm_setr_epi32(~0, 0, ~0, 0);
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), x2);
  x0 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(k5k0));
  x2 = _mm_srli_si128(x1, 4);
  x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, x3), x0, 0x00), x2);
  x0 = _mm_load_si128(reinterpret_cast<const __m128i*>(poly));
  x2 = _mm_clmulepi64_si128(_mm_and_si128(x1, x3), x0, 0x10);
  x2 = _mm_clmulepi64_si128(_mm_and_si128(x2, x3), x0, 0x00);
  x1 = _mm_xor_si128(x1, x2);
  return static_cast<uint32_t>(_mm_extract_epi32(x1, 1));
#undef load
#undef fold
}

// crcClmul is compiled for instructions the CPU may lack, so it must not be called unless this is
// true.
const bool kHasClmul = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
#endif

}  // namespace

uint32_t crc32(std::span<const uint8_t> bytes, uint32_t previous) {
  const uint8_t* p = bytes.data();
  size_t n = bytes.size();
  uint32_t c = ~previous;
#ifdef ORVANE_CRC_CLMUL
  if (n >= 64 && kHasClmul) {
    // For 100 bytes, 96 are folded and 4 go to the tables.
    size_t folded = n & ~size_t{15};
    c = crcClmul(p, folded, c);
    p += folded;
    n -= folded;
  }
#endif
  return ~crcTable(p, n, c);
}

uint32_t adler32(std::span<const uint8_t> bytes, uint32_t previous) {
  constexpr uint32_t kBase = 65521;
  // 5552 is the largest n for which 255n(n+1)/2 + (n+1)(kBase-1) fits 32 bits.
  constexpr size_t kBlock = 5552;
  // The low half holds the sum of the bytes, the high half the sum of the successive values of a.
  uint32_t a = previous & 0xFFFF, b = previous >> 16;
  const uint8_t* p = bytes.data();
  size_t n = bytes.size();
  while (n > 0) {
    size_t block = n < kBlock ? n : kBlock;
    n -= block;
    while (block >= 8) {
      a += p[0]; b += a; a += p[1]; b += a; a += p[2]; b += a; a += p[3]; b += a;
      a += p[4]; b += a; a += p[5]; b += a; a += p[6]; b += a; a += p[7]; b += a;
      p += 8;
      block -= 8;
    }
    while (block-- > 0) {
      a += *p++;
      b += a;
    }
    // Reducing both sums here makes the next block start below kBase, which the bound on kBlock
    // relies on.
    a %= kBase;
    b %= kBase;
  }
  return (b << 16) | a;
}

}  // namespace orvane
