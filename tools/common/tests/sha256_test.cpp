/*
 * Checks SHA-256 against known digests, both in one call and through an incremental hasher fed
 * piece by piece.
 */
#include "orvane/common/sha256.h"

#include <gtest/gtest.h>

namespace {

// FIPS 180-4 example vectors.
TEST(Sha256, KnownDigests) {
  EXPECT_EQ(orvane::toHex(orvane::sha256("")), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(orvane::toHex(orvane::sha256("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(orvane::toHex(orvane::sha256("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

// Fed in pieces that straddle block boundaries, as files are read.
TEST(Sha256, PiecesGiveTheSameDigestAsTheWhole) {
  // 997 is 15 * 64 + 37, so successive pieces start at shifting offsets within a block. The loop
  // feeds 1003 of them, 999991 bytes, leaving 9 for the last update.
  orvane::Sha256 hash;
  std::string chunk(997, 'a');
  size_t given = 0;
  while (given + chunk.size() <= 1000000) {
    hash.update(chunk);
    given += chunk.size();
  }
  hash.update(std::string(1000000 - given, 'a'));
  EXPECT_EQ(orvane::toHex(hash.finish()), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

}  // namespace
