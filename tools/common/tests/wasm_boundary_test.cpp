/*
 * Checks the byte frames, handle tables and JSON options that calls into the engine pass through.
 * The frame tests write with FrameWriter and read with FrameReader, which must ask for the fields
 * in the order they were written, since the bytes carry no type marks. The other tests pin what
 * happens on bad input: truncated frames and dead handles throw, while unusable options give a
 * fallback.
 */
#include "orvane/common/wasm_boundary.h"

#include <gtest/gtest.h>

namespace {

using orvane::engine::FrameReader;
using orvane::engine::FrameWriter;
using orvane::engine::HandleTable;
using orvane::engine::MalformedFrame;
using orvane::engine::Options;
using nlohmann::json;

std::vector<uint8_t> sampleFrame() {
  FrameWriter w;
  // The text takes a four-byte length before its bytes; the raw tail has none, so it must come
  // last and be read with rest().
  w.u8(7).u32(0xdeadbeef).f64(-2.5).bytes(std::string_view("été")).raw(std::string_view("tail"));
  return w.take();
}

TEST(Frame, FieldsReadBackInOrderLittleEndian) {
  std::vector<uint8_t> frame = sampleFrame();
  ASSERT_EQ(frame.size(), 1 + 4 + 8 + 4 + 5 + 4u);
  EXPECT_EQ(frame[1], 0xef);  // u32 low byte first
  EXPECT_EQ(frame[13], 5);    // the text's length in bytes, not characters
  FrameReader r(frame);
  EXPECT_EQ(r.u8(), 7);
  EXPECT_EQ(r.u32(), 0xdeadbeef);
  EXPECT_EQ(r.f64(), -2.5);
  EXPECT_EQ(r.text(), "été");
  EXPECT_FALSE(r.done());
  auto tail = r.rest();
  EXPECT_EQ(std::string(tail.begin(), tail.end()), "tail");
  EXPECT_TRUE(r.done());
}

TEST(Frame, EveryTruncationIsRefusedNotReadPastTheEnd) {
  std::vector<uint8_t> frame = sampleFrame();
  // A cut inside the tail would go unnoticed, as no length announces it. The last cut tried, 21,
  // leaves four of the text's five bytes.
  const size_t fixedPart = frame.size() - 4;  // everything before the raw tail
  for (size_t cut = 0; cut < fixedPart; ++cut) {
    FrameReader r(std::span<const uint8_t>(frame.data(), cut));
    EXPECT_THROW(
        {
          r.u8();
          r.u32();
          r.f64();
          r.text();
        },
        MalformedFrame)
        << "cut at " << cut;
  }
}

TEST(Frame, ALengthNearFourGigabytesDoesNotWrap) {
  FrameWriter w;
  w.u32(0xffffffff).raw(std::string_view("abc"));
  std::vector<uint8_t> frame = w.take();
  FrameReader r(frame);
  EXPECT_THROW(r.bytes(), MalformedFrame);
  FrameReader skip(frame);
  // Moves the position to 1, so that adding UINT64_MAX to it would wrap to 0 and pass a naive
  // bounds check.
  skip.u8();
  EXPECT_THROW(skip.raw(UINT64_MAX), MalformedFrame);
  // One above the largest u32; cut to 32 bits it would be written as 0.
  EXPECT_THROW(FrameWriter().u32(uint64_t{1} << 32), std::length_error);
  FrameReader empty(nullptr, 0);
  EXPECT_TRUE(empty.done());
  EXPECT_TRUE(empty.rest().empty());
}

TEST(HandleTable, HandlesAreUniqueAcrossKindsAndFreeingIsHarmless) {
  HandleTable<std::string> texts;
  HandleTable<int> numbers;
  uint32_t a = texts.add("a");
  uint32_t n = numbers.add(1);
  uint32_t b = texts.add("b");
  EXPECT_NE(a, 0u);
  EXPECT_NE(a, n);
  EXPECT_NE(n, b);
  EXPECT_EQ(texts.at(b), "b");
  // A handle of the other kind is refused, not found.
  EXPECT_THROW(texts.at(n), std::invalid_argument);
  // find() answers null where at() throws.
  EXPECT_EQ(numbers.find(a), nullptr);
  EXPECT_EQ(texts.take(a), "a");
  EXPECT_THROW(texts.at(a), std::invalid_argument);
  // take() hands the value out and ends the handle, so a second take throws, while release()
  // tolerates a dead one.
  EXPECT_THROW(texts.take(a), std::invalid_argument);
  texts.release(a);  // already gone: nothing happens
  texts.release(n);  // another kind's handle: nothing happens to it
  EXPECT_EQ(numbers.at(n), 1);
  EXPECT_EQ(texts.size(), 1u);
}

TEST(Options, FieldsOfAnotherTypeOrAbsentGiveTheFallback) {
  json j = json::parse(R"({"n": 2.5, "i": 3, "s": "x", "b": true, "wrong": "4", "list": [1], "o": {"k": 1}})");
  Options o(j);
  EXPECT_EQ(o.number("n", 0), 2.5);
  EXPECT_EQ(o.number("i", 0), 3);
  EXPECT_EQ(o.number("wrong", 9), 9);
  EXPECT_EQ(o.number("absent", 9), 9);
  EXPECT_FALSE(o.optionalNumber("s").has_value());
  EXPECT_EQ(o.text("s"), "x");
  EXPECT_EQ(o.text("n", "fallback"), "fallback");
  EXPECT_TRUE(o.flag("b"));
  EXPECT_TRUE(o.flag("i", true));  // a number is no flag
  EXPECT_EQ(o.list("list").size(), 1u);
  EXPECT_TRUE(o.list("o").empty());
  EXPECT_EQ(o.object("o").number("k", 0), 1);
  EXPECT_EQ(o.object("list").number("k", 5), 5);
  EXPECT_TRUE(o.has("wrong"));
  EXPECT_FALSE(o.has("absent"));
  // Not an object at all: every field is absent.
  json array = json::array({1, 2});
  EXPECT_EQ(Options(array).number("0", 7), 7);
}

TEST(Dump, InvalidUtf8IsReplaced) {
  // The byte 0xff never occurs in UTF-8, and nlohmann's default dump throws on it.
  EXPECT_EQ(orvane::engine::dump(json{{"name", std::string("a\xff")}}), "{\"name\":\"a\xEF\xBF\xBD\"}");
}

}  // namespace
