/*
 * Computes SHA-1, SHA-384 and SHA-512 digests piece by piece, puts them with Sha256 behind one
 * Digest type, and builds HMAC on that. Bytes pass through feed, which holds back partial blocks,
 * into the class's compress, which folds each full block into the state; finish pads the rest and
 * writes the state out big-endian. The fill level of the buffer is not stored but derived from the
 * running byte count, so feed and pad must both compute it the same way. Finishing a Sha1 or
 * Sha512 alters its state without resetting it, so an object serves one message: updates first,
 * then a single finish.
 */
#include "orvane/textdev/hash.h"

#include <algorithm>
#include <cstring>

namespace orvane::textdev {
namespace {

// In both rotations n must lie strictly between 0 and the word width, because n = 0 would shift
// the other way by the full width, which is undefined.
uint32_t rotl32(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }
uint64_t rotr64(uint64_t x, int n) { return (x >> n) | (x << (64 - n)); }

// Buffers `bytes` into blocks of `buffer`'s size and compresses each full block.
template <class Compress, size_t N>
void feed(std::string_view bytes, std::array<uint8_t, N>& buffer, uint64_t& length, Compress&& compress) {
  // Must be read before length grows: with N = 64 and 70 bytes fed so far, 6 bytes are waiting in
  // the buffer.
  size_t used = static_cast<size_t>(length % N);
  length += bytes.size();
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  size_t left = bytes.size();
  if (used > 0) {
    size_t take = std::min(left, N - used);
    std::memcpy(buffer.data() + used, data, take);
    data += take;
    left -= take;
    // A block that is still short stays buffered. One that is exactly full is compressed at once,
    // so the buffer always has room for the 0x80 that pad writes.
    if (used + take < N) return;
    compress(buffer.data());
  }
  // Full blocks are compressed straight from the input without a copy. By now the buffer holds
  // nothing pending, so the tail can go to its start.
  for (; left >= N; data += N, left -= N) compress(data);
  if (left > 0) std::memcpy(buffer.data(), data, left);
}

// The final padding: 0x80, zeros, the bit length on `lengthBytes` bytes, big-endian.
template <class Compress, size_t N>
void pad(std::array<uint8_t, N>& buffer, uint64_t length, size_t lengthBytes, Compress&& compress) {
  size_t used = static_cast<size_t>(length % N);
  buffer[used++] = 0x80;
  // The length field needs the last lengthBytes bytes of a block. With N = 64 and an 8-byte field,
  // 55 pending bytes make used 56 and still fit; 56 make it 57, so this block is zero-filled and
  // compressed, and the length goes into a further one.
  if (used > N - lengthBytes) {
    std::fill(buffer.begin() + used, buffer.end(), 0);
    compress(buffer.data());
    used = 0;
  }
  std::fill(buffer.begin() + used, buffer.end(), 0);
  uint64_t bits = length * 8;
  // Writes only the low 8 bytes of the field, least significant last. In a 16-byte field the upper
  // 8 keep the zeros from the fill above.
  for (size_t i = 0; i < 8; ++i) buffer[N - 1 - i] = static_cast<uint8_t>(bits >> (8 * i));
  compress(buffer.data());
}

constexpr uint64_t kSha512K[80] = {
    0x428a2f98d728ae22, 0x7137449123ef65cd, 0xb5c0fbcfec4d3b2f, 0xe9b5dba58189dbbc, 0x3956c25bf348b538,
    0x59f111f1b605d019, 0x923f82a4af194f9b, 0xab1c5ed5da6d8118, 0xd807aa98a3030242, 0x12835b0145706fbe,
    0x243185be4ee4b28c, 0x550c7dc3d5ffb4e2, 0x72be5d74f27b896f, 0x80deb1fe3b1696b1, 0x9bdc06a725c71235,
    0xc19bf174cf692694, 0xe49b69c19ef14ad2, 0xefbe4786384f25e3, 0x0fc19dc68b8cd5b5, 0x240ca1cc77ac9c65,
    0x2de92c6f592b0275, 0x4a7484aa6ea6e483, 0x5cb0a9dcbd41fbd4, 0x76f988da831153b5, 0x983e5152ee66dfab,
    0xa831c66d2db43210, 0xb00327c898fb213f, 0xbf597fc7beef0ee4, 0xc6e00bf33da88fc2, 0xd5a79147930aa725,
    0x06ca6351e003826f, 0x142929670a0e6e70, 0x27b70a8546d22ffc, 0x2e1b21385c26c926, 0x4d2c6dfc5ac42aed,
    0x53380d139d95b3df, 0x650a73548baf63de, 0x766a0abb3c77b2a8, 0x81c2c92e47edaee6, 0x92722c851482353b,
    0xa2bfe8a14cf10364, 0xa81a664bbc423001, 0xc24b8b70d0f89791, 0xc76c51a30654be30, 0xd192e819d6ef5218,
    0xd69906245565a910, 0xf40e35855771202a, 0x106aa07032bbd1b8, 0x19a4c116b8d2d0c8, 0x1e376c085141ab53,
    0x2748774cdf8eeb99, 0x34b0bcb5e19b48a8, 0x391c0cb3c5c95a63, 0x4ed8aa4ae3418acb, 0x5b9cca4f7763e373,
    0x682e6ff3d6b2b8a3, 0x748f82ee5defb2fc, 0x78a5636f43172f60, 0x84c87814a1f0ab72, 0x8cc702081a6439ec,
    0x90befffa23631e28, 0xa4506cebde82bde9, 0xbef9a3f7b2c67915, 0xc67178f2e372532b, 0xca273eceea26619c,
    0xd186b8c721c0c207, 0xeada7dd6cde0eb1e, 0xf57d4f7fee6ed178, 0x06f067aa72176fba, 0x0a637dc5a2c898a6,
    0x113f9804bef90dae, 0x1b710b35131c471b, 0x28db77f523047d84, 0x32caab7b40c72493, 0x3c9ebe0a15c9bebc,
    0x431d67c49c100d4c, 0x4cc5d4becb3e42b6, 0x597f299cfc657e2a, 0x5fcb6fab3ad6faec, 0x6c44198c4a475817,
};

}  // namespace

// Dashes are dropped and ASCII capitals lowered before comparing, so "SHA-256" and "sha256" both
// match. Other characters are kept, so "sha_256" gives nullopt.
std::optional<HashAlgorithm> hashAlgorithmFromName(std::string_view name) {
  std::string key;
  for (char c : name)
    if (c != '-') key += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (key == "sha1") return HashAlgorithm::sha1;
  if (key == "sha256") return HashAlgorithm::sha256;
  if (key == "sha384") return HashAlgorithm::sha384;
  if (key == "sha512") return HashAlgorithm::sha512;
  return std::nullopt;
}

Sha1::Sha1() : state_{0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0} {}

// Reads exactly 64 bytes, spreads them over 80 schedule words, runs the rounds on a copy of the
// state and adds that copy back.
void Sha1::compress(const uint8_t* block) {
  uint32_t w[80];
  // Building words by shifts gives big-endian order on any host. The widening to uint32_t matters:
  // a byte promoted to int could overflow when shifted by 24.
  for (int i = 0; i < 16; ++i)
    w[i] = uint32_t{block[4 * i]} << 24 | uint32_t{block[4 * i + 1]} << 16 | uint32_t{block[4 * i + 2]} << 8 |
           block[4 * i + 3];
  for (int i = 16; i < 80; ++i) w[i] = rotl32(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
  uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3], e = state_[4];
  for (int i = 0; i < 80; ++i) {
    uint32_t f, k;
    // The mixing function changes every 20 rounds: b chooses between c and d, then parity, then
    // majority, then parity again.
    if (i < 20) f = (b & c) | (~b & d), k = 0x5A827999;
    else if (i < 40) f = b ^ c ^ d, k = 0x6ED9EBA1;
    else if (i < 60) f = (b & c) | (b & d) | (c & d), k = 0x8F1BBCDC;
    else f = b ^ c ^ d, k = 0xCA62C1D6;
    uint32_t t = rotl32(a, 5) + f + e + k + w[i];
    // The order is essential: each variable takes its neighbour's old value, so the moves run from
    // e up to a, with t computed beforehand.
    e = d, d = c, c = rotl32(b, 30), b = a, a = t;
  }
  // Adding to the old state, rather than replacing it, keeps the rounds from being run backwards
  // to recover the previous state.
  state_[0] += a, state_[1] += b, state_[2] += c, state_[3] += d, state_[4] += e;
}

void Sha1::update(std::string_view bytes) {
  feed(bytes, buffer_, length_, [this](const uint8_t* block) { compress(block); });
}

std::array<uint8_t, 20> Sha1::finish() {
  pad(buffer_, length_, 8, [this](const uint8_t* block) { compress(block); });
  std::array<uint8_t, 20> out;
  // i / 4 picks the word and the shift picks the byte, highest first: i = 5 takes state_[1] >> 16.
  for (int i = 0; i < 20; ++i) out[i] = static_cast<uint8_t>(state_[i / 4] >> (24 - 8 * (i % 4)));
  return out;
}

// The two variants share every round and differ only in these starting values and in how much of
// the state finish returns.
Sha512::Sha512(bool as384) : as384_(as384) {
  if (as384)
    state_ = {0xcbbb9d5dc1059ed8, 0x629a292a367cd507, 0x9159015a3070dd17, 0x152fecd8f70e5939,
              0x67332667ffc00b31, 0x8eb44a8768581511, 0xdb0c2e0d64f98fa7, 0x47b5481dbefa4fa4};
  else
    state_ = {0x6a09e667f3bcc908, 0xbb67ae8584caa73b, 0x3c6ef372fe94f82b, 0xa54ff53a5f1d36f1,
              0x510e527fade682d1, 0x9b05688c2b3e6c1f, 0x1f83d9abfb41bd6b, 0x5be0cd19137e2179};
}

void Sha512::compress(const uint8_t* block) {
  uint64_t w[80];
  for (int i = 0; i < 16; ++i) {
    w[i] = 0;
    for (int j = 0; j < 8; ++j) w[i] = w[i] << 8 | block[8 * i + j];
  }
  // Each word draws on those 2, 7, 15 and 16 places back, so the schedule must be filled in rising
  // order.
  for (int i = 16; i < 80; ++i) {
    uint64_t s0 = rotr64(w[i - 15], 1) ^ rotr64(w[i - 15], 8) ^ (w[i - 15] >> 7);
    uint64_t s1 = rotr64(w[i - 2], 19) ^ rotr64(w[i - 2], 61) ^ (w[i - 2] >> 6);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  uint64_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
  uint64_t e = state_[4], f = state_[5], g = state_[6], h = state_[7];
  for (int i = 0; i < 80; ++i) {
    uint64_t t1 = h + (rotr64(e, 14) ^ rotr64(e, 18) ^ rotr64(e, 41)) + ((e & f) ^ (~e & g)) + kSha512K[i] + w[i];
    uint64_t t2 = (rotr64(a, 28) ^ rotr64(a, 34) ^ rotr64(a, 39)) + ((a & b) ^ (a & c) ^ (b & c));
    // t1 and t2 come from the old values, so they must be complete before this shift. Only e and a
    // receive new material; the other six just move along.
    h = g, g = f, f = e, e = d + t1, d = c, c = b, b = a, a = t1 + t2;
  }
  state_[0] += a, state_[1] += b, state_[2] += c, state_[3] += d;
  state_[4] += e, state_[5] += f, state_[6] += g, state_[7] += h;
}

void Sha512::update(std::string_view bytes) {
  feed(bytes, buffer_, length_, [this](const uint8_t* block) { compress(block); });
}

std::vector<uint8_t> Sha512::finish() {
  // The length field is 128 bits; its upper half is zero below 2^61 bytes.
  pad(buffer_, length_, 16, [this](const uint8_t* block) { compress(block); });
  // The shorter variant runs the same way and drops the last two of the eight state words: 6 * 8 =
  // 48 bytes.
  std::vector<uint8_t> out(as384_ ? 48 : 64);
  for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<uint8_t>(state_[i / 8] >> (56 - 8 * (i % 8)));
  return out;
}

namespace {
// The default branch serves sha512 and also catches any value outside the enumerators.
std::variant<Sha1, Sha256, Sha512> stateFor(HashAlgorithm algorithm) {
  switch (algorithm) {
    case HashAlgorithm::sha1: return Sha1();
    case HashAlgorithm::sha256: return Sha256();
    case HashAlgorithm::sha384: return Sha512(true);
    default: return Sha512(false);
  }
}
}  // namespace

Digest::Digest(HashAlgorithm algorithm) : state_(stateFor(algorithm)), algorithm_(algorithm) {}

void Digest::update(std::string_view bytes) {
  std::visit([&](auto& state) { state.update(bytes); }, state_);
}

std::vector<uint8_t> Digest::finish() {
  return std::visit(
      [](auto& state) {
        // The alternatives may return an array or a vector, while std::visit needs one return
        // type, so the bytes are copied into a vector in each case.
        auto result = state.finish();
        return std::vector<uint8_t>(result.begin(), result.end());
      },
      state_);
}

size_t Digest::blockSize() const {
  // Has to agree with the block length of the chosen state, because hmac sizes its key and pads by
  // it.
  return algorithm_ == HashAlgorithm::sha384 || algorithm_ == HashAlgorithm::sha512 ? 128 : 64;
}

std::vector<uint8_t> digest(HashAlgorithm algorithm, std::string_view bytes) {
  Digest d(algorithm);
  d.update(bytes);
  return d.finish();
}

// Hashes the inner pad and the message, then hashes the outer pad and that inner digest. Both pads
// are the key, brought to one block, XORed with a different constant.
std::vector<uint8_t> hmac(HashAlgorithm algorithm, std::string_view key, std::string_view message) {
  Digest inner(algorithm);
  const size_t block = inner.blockSize();
  std::string k(key);
  // Only a key longer than a block is hashed. A 100-byte key becomes 32 bytes under sha256 and is
  // then zero-filled to 64; under sha512 it is just filled to 128.
  if (k.size() > block) {
    std::vector<uint8_t> hashed = digest(algorithm, k);
    k.assign(hashed.begin(), hashed.end());
  }
  k.resize(block, '\0');
  std::string innerPad(block, '\0'), outerPad(block, '\0');
  for (size_t i = 0; i < block; ++i) {
    innerPad[i] = static_cast<char>(k[i] ^ 0x36);
    outerPad[i] = static_cast<char>(k[i] ^ 0x5c);
  }
  inner.update(innerPad);
  inner.update(message);
  std::vector<uint8_t> innerDigest = inner.finish();
  Digest outer(algorithm);
  outer.update(outerPad);
  outer.update(std::string_view(reinterpret_cast<const char*>(innerDigest.data()), innerDigest.size()));
  return outer.finish();
}

}  // namespace orvane::textdev
