// DEFLATE, zlib streams, CRC-32 and Adler-32, checked against the system's
// zlib both ways: zlib reads what we write, we read what zlib writes.
#include <gtest/gtest.h>
#include <optional>
#include <zlib.h>

#include "orvane/common/checksum.h"
#include "orvane/common/deflate.h"
#include "test_corpus.h"

namespace orvane {
namespace {

using testing::randomBytes;
using testing::readFile;

// Compresses in one deflate call, which works because deflateBound, asked after deflateInit2,
// allows for the chosen settings. A positive windowBits gives a zlib stream and a negative one raw
// DEFLATE. EXPECT is used because ASSERT cannot stand in a function that returns a value.
Bytes zlibCompress(std::span<const uint8_t> in, int level, int windowBits = 15, int strategy = Z_DEFAULT_STRATEGY,
                   int memLevel = 8) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, windowBits, memLevel, strategy), Z_OK);
  Bytes out(deflateBound(&z, in.size()) + 16);
  z.next_in = const_cast<uint8_t*>(in.data());
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(::deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// zlib's inflate of a zlib (windowBits 15) or raw (-15) stream; nullopt on error.
std::optional<Bytes> zlibInflate(std::span<const uint8_t> in, int windowBits, size_t expected) {
  z_stream z{};
  if (inflateInit2(&z, windowBits) != Z_OK) return std::nullopt;
  // The spare byte gives zlib a non-null output pointer even when nothing is expected. It also
  // lets a stream that decodes to one byte too many show as a size mismatch; a longer one runs out
  // of room and yields nullopt.
  Bytes out(expected + 1);
  z.next_in = const_cast<uint8_t*>(in.data());
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  int rc = ::inflate(&z, Z_FINISH);
  out.resize(z.total_out);
  inflateEnd(&z);
  // With Z_FINISH, only Z_STREAM_END means that the final block and any zlib trailer were read.
  // The state is released before this check so that the error path frees it too.
  if (rc != Z_STREAM_END) return std::nullopt;
  return out;
}

struct Sample {
  const char* name;
  Bytes data;
};

// Real files (a C header, this program), data already compressed, generated
// spreadsheet markup, runs, and the small sizes where encoders often slip.
const std::vector<Sample>& corpus() {
  // Built once, on the first call, and shared by the tests. The header text must stay first:
  // several tests take corpus()[0] as their plain text and cut thousands of bytes from it.
  static const std::vector<Sample> samples = [] {
    std::vector<Sample> s;
    Bytes header = readFile("/usr/include/zlib.h");
    Bytes program = readFile("/proc/self/exe");
    if (program.size() > (1u << 20)) program.resize(1u << 20);
    s.push_back({"zlib.h", header});
    s.push_back({"program", program});
    s.push_back({"compressed", zlibCompress(header, 9)});
    s.push_back({"sheet", testing::sheetXml(3000, 7)});
    s.push_back({"random", randomBytes(200000, 1)});
    s.push_back({"zeros", Bytes(1 << 20, 0)});
    s.push_back({"empty", {}});
    s.push_back({"one byte", {0x41}});
    // A stored block has a 16-bit length, so 65535 bytes is the most one can hold and 65536 forces
    // a second block.
    s.push_back({"stored boundary", randomBytes(65535, 2)});
    s.push_back({"stored boundary + 1", randomBytes(65536, 3)});
    Bytes alphabet;
    // Row r holds b * r modulo 256: row 0 is all zeros, row 1 counts 0 to 255, row 2 runs through
    // the even values twice. Row 256 repeats row 0, but 65536 bytes later, beyond DEFLATE's 32 KiB
    // window.
    for (int r = 0; r < 300; ++r)
      for (int b = 0; b < 256; ++b) alphabet.push_back(static_cast<uint8_t>(b * r));
    s.push_back({"all bytes", alphabet});
    return s;
  }();
  return samples;
}

TEST(Deflate, RoundTripsAtEveryLevelAndZlibReadsIt) {
  for (const Sample& sample : corpus()) {
    // readFile returns an empty vector for a file it cannot open, which would round-trip without
    // testing anything. Only the sample meant to be empty may be so.
    ASSERT_TRUE(std::string(sample.name) == "empty" || !sample.data.empty()) << sample.name << " is missing";
    for (int level = 0; level <= 9; ++level) {
      SCOPED_TRACE(std::string(sample.name) + " level " + std::to_string(level));
      Bytes raw = deflateRaw(sample.data, level);
      Bytes wrapped = deflateZlib(sample.data, level);
      InflateResult ours = inflateRaw(raw);
      ASSERT_TRUE(ours.ok());
      EXPECT_EQ(ours.data, sample.data);
      // The decoder must stop exactly at the end of the final block, neither leaving bytes over
      // nor counting extra ones.
      EXPECT_EQ(ours.consumed, raw.size());
      InflateResult oursZlib = inflateZlib(wrapped);
      ASSERT_TRUE(oursZlib.ok());
      EXPECT_EQ(oursZlib.data, sample.data);
      // A nullopt from zlibInflate compares unequal to any data, so a stream that zlib rejects
      // fails here as well.
      EXPECT_EQ(zlibInflate(raw, -15, sample.data.size()), sample.data);
      EXPECT_EQ(zlibInflate(wrapped, 15, sample.data.size()), sample.data);
      // Incompressible data grows by no more than zlib lets it (block headers).
      EXPECT_LE(raw.size(), sample.data.size() + 5 * (sample.data.size() / 16383 + 1) + 2);
    }
  }
}

TEST(Inflate, ReadsWhatZlibWritesWithEveryStrategy) {
  struct Variant {
    int windowBits, strategy, memLevel;
  };
  // The variants vary the stream's shape: a 512-byte window with little memory and so shorter
  // blocks, literals without matches (Z_HUFFMAN_ONLY), matches at distance one only (Z_RLE), and
  // no dynamic codes (Z_FIXED).
  const Variant variants[] = {{15, Z_DEFAULT_STRATEGY, 8}, {9, Z_DEFAULT_STRATEGY, 1}, {15, Z_FILTERED, 9},
                              {15, Z_HUFFMAN_ONLY, 8},     {15, Z_RLE, 8},           {15, Z_FIXED, 8}};
  for (const Sample& sample : corpus()) {
    for (int level = 0; level <= 9; ++level) {
      for (const Variant& v : variants) {
        SCOPED_TRACE(std::string(sample.name) + " level " + std::to_string(level) + " strategy " +
                     std::to_string(v.strategy) + " window " + std::to_string(v.windowBits));
        Bytes wrapped = zlibCompress(sample.data, level, v.windowBits, v.strategy, v.memLevel);
        InflateResult r = inflateZlib(wrapped);
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(r.data, sample.data);
        Bytes raw = zlibCompress(sample.data, level, -v.windowBits, v.strategy, v.memLevel);
        InflateResult rr = inflateRaw(raw, {}, sample.data.size());
        ASSERT_TRUE(rr.ok());
        EXPECT_EQ(rr.data, sample.data);
      }
    }
  }
}

TEST(Checksums, MatchZlibOnEverySplit) {
  Bytes data = randomBytes(5000, 9);
  for (size_t length : {0, 1, 15, 16, 63, 64, 65, 127, 1000, 5000}) {
    std::span<const uint8_t> part(data.data(), length);
    EXPECT_EQ(crc32(part), ::crc32(0, data.data(), static_cast<uInt>(length))) << length;
    EXPECT_EQ(adler32(part), ::adler32(1, data.data(), static_cast<uInt>(length))) << length;
    // Checksumming the tail with the head's result as the seed must equal one pass over the whole.
    // Splits at 0 and at the full length make one side empty, which must leave the value
    // unchanged.
    for (size_t split : {size_t{0}, length / 3, length}) {
      EXPECT_EQ(crc32(part.subspan(split), crc32(part.first(split))), crc32(part));
      EXPECT_EQ(adler32(part.subspan(split), adler32(part.first(split))), adler32(part));
    }
  }
  EXPECT_EQ(crc32(std::string_view("123456789")), 0xCBF43926u);
  // Bytes of 0xFF make the Adler sums grow fastest. More than 5552 of them without reducing modulo
  // 65521 can overflow 32 bits, so a reduction done too rarely shows up here.
  Bytes ones(1 << 20, 0xFF);
  EXPECT_EQ(adler32(ones), ::adler32(1, ones.data(), static_cast<uInt>(ones.size())));
}

TEST(Inflate, TruncatedStreamsKeepTheirDecodedPrefix) {
  const Bytes& text = corpus()[0].data;
  Bytes raw = deflateRaw(std::span(text).first(20000), 6);
  Bytes stored = deflateRaw(std::span(text).first(20000), 0);
  for (const Bytes* stream : {&raw, &stored}) {
    // Cuts go byte by byte through the first 64 positions, where the block header lies, then in
    // steps of 97. The full length is excluded, so each cut lacks the stream's end and must report
    // truncated, even the empty one.
    for (size_t cut = 0; cut < stream->size(); cut += cut < 64 ? 1 : 97) {
      InflateResult r = inflateRaw(std::span(*stream).first(cut));
      EXPECT_EQ(r.status, InflateStatus::truncated) << cut;
      // This must stop the test on failure, since std::equal below reads as many bytes of text as
      // were decoded.
      ASSERT_LE(r.data.size(), 20000u);
      EXPECT_TRUE(std::equal(r.data.begin(), r.data.end(), text.begin())) << "cut at " << cut;
    }
  }
  // A cut at the very end of the data still gives nearly everything.
  InflateResult almost = inflateRaw(std::span(raw).first(raw.size() - 1));
  EXPECT_GT(almost.data.size(), 19000u);
}

TEST(Inflate, RefusesDamagedStreamsWithoutReadingOutOfBounds) {
  // Headers and codes the format forbids.
  struct Case {
    const char* what;
    Bytes stream;
    InflateStatus status;
  };
  // Bits are read from the low end. 0x07 is a final block of type 3. In the stored case, length 5
  // needs the complement 0xFFFA, not 0. 0x03 0x02 opens a fixed block with length 3 at distance 1
  // while the output is still empty. The last case defines only code length symbols 16 and 17,
  // then begins with 16, which copies a previous length that does not exist.
  const Case cases[] = {
      {"reserved block type", {0x07}, InflateStatus::corrupt},
      {"stored length not complemented", {0x01, 0x05, 0x00, 0x00, 0x00}, InflateStatus::corrupt},
      {"distance before the start", {0x03, 0x02, 0x00}, InflateStatus::corrupt},
      {"repeat code with nothing to repeat", {0x05, 0x00, 0x12, 0x00}, InflateStatus::corrupt},
  };
  for (const Case& c : cases) EXPECT_EQ(inflateRaw(c.stream).status, c.status) << c.what;
  // The two header bytes, read as a big-endian number, must divide by 31: 0x789C is 31 * 996, so
  // 0x789D leaves 1.
  EXPECT_EQ(inflateZlib(Bytes{0x78, 0x9C + 1, 0x03, 0x00}).status, InflateStatus::corrupt) << "header check";
  Bytes wrapped = deflateZlib(corpus()[0].data);
  // The last byte belongs to the Adler-32 trailer, so the compressed data itself stays intact.
  wrapped.back() ^= 1;
  InflateResult badSum = inflateZlib(wrapped);
  EXPECT_EQ(badSum.status, InflateStatus::corrupt);
  EXPECT_EQ(badSum.data, corpus()[0].data) << "the data came out before the checksum was seen";
  // Every single-bit flip of a dynamic stream: never a crash, never beyond the cap.
  Bytes raw = deflateRaw(std::span(corpus()[0].data).first(3000), 6);
  InflateLimits small;
  small.maxOutput = 100000;
  // One bit in three is flipped. As 3 and 8 share no factor, each position within a byte gets its
  // turn: bits 0, 3, 6 of the first byte, 1, 4, 7 of the next, then 2 and 5.
  for (size_t bit = 0; bit < raw.size() * 8; bit += 3) {
    Bytes damaged = raw;
    damaged[bit / 8] ^= static_cast<uint8_t>(1 << (bit % 8));
    // The status is not checked, because raw DEFLATE has no checksum and a flipped bit may still
    // leave a valid stream with other content.
    InflateResult r = inflateRaw(damaged, small);
    EXPECT_LE(r.data.size(), small.maxOutput);
  }
}

TEST(Inflate, StopsAtTheOutputCap) {
  Bytes zeros(10u << 20, 0);
  Bytes bomb = deflateRaw(zeros, 9);
  // Under 20000 bytes for 10 MiB means a ratio above 500, which keeps the ratio check below well
  // past its limit of 100.
  ASSERT_LT(bomb.size(), 20000u);
  InflateLimits limits;
  limits.maxOutput = 1u << 20;
  InflateResult r = inflateRaw(bomb, limits);
  EXPECT_EQ(r.status, InflateStatus::tooLarge);
  EXPECT_LE(r.data.size(), limits.maxOutput);
  // The ratio limit applies above the floor: 10 MiB from ~10 KiB is refused.
  InflateLimits ratio;
  ratio.ratioFloor = 1u << 20;
  ratio.maxRatio = 100;
  EXPECT_EQ(inflateRaw(bomb, ratio).status, InflateStatus::tooLarge);
  // Exactly at the cap is fine; one byte below it is not.
  InflateLimits exact;
  exact.maxOutput = zeros.size();
  // The ratio fields keep their defaults here, so success also shows that those let this highly
  // compressed stream through.
  EXPECT_TRUE(inflateRaw(bomb, exact).ok());
  exact.maxOutput = zeros.size() - 1;
  EXPECT_EQ(inflateRaw(bomb, exact).status, InflateStatus::tooLarge);
  // Stored blocks are capped too.
  Bytes stored = deflateRaw(Bytes(200000, 1), 0);
  // No stored block can exceed 65535 bytes, so none passes this cap alone; the limit must count
  // output across blocks.
  limits.maxOutput = 100000;
  EXPECT_EQ(inflateRaw(stored, limits).status, InflateStatus::tooLarge);
}

TEST(Inflate, LenientOrderTriesZlibThenRawAtOffsetsZeroToTwo) {
  const Bytes text(corpus()[0].data.begin(), corpus()[0].data.begin() + 5000);
  Bytes raw = deflateRaw(text);
  for (size_t prefix = 0; prefix <= 2; ++prefix) {
    // 0xFF is neither a zlib header (its method would be 15, not 8) nor a valid block start (type
    // 3), so attempts before the right offset fail without output.
    Bytes shifted(prefix, 0xFF);
    shifted.insert(shifted.end(), raw.begin(), raw.end());
    EXPECT_EQ(inflateAny(shifted).data, text) << prefix;
  }
  EXPECT_EQ(inflateAny(deflateZlib(text)).data, text);
  EXPECT_TRUE(inflateAny({}).ok());
  EXPECT_TRUE(inflateAny({}).data.empty());
  Bytes truncated = deflateZlib(text);
  truncated.resize(truncated.size() / 2);
  InflateResult partial = inflateAny(truncated);
  EXPECT_FALSE(partial.data.empty()) << "the decoded part of a broken stream is kept";
  EXPECT_TRUE(std::equal(partial.data.begin(), partial.data.end(), text.begin()));
  InflateResult garbage = inflateAny(Bytes{0xFF, 0xFF, 0xFF, 0xFF});
  EXPECT_FALSE(garbage.ok());
  EXPECT_TRUE(garbage.data.empty());
}

}  // namespace
}  // namespace orvane
