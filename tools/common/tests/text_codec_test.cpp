#include "orvane/common/text_codec.h"

#include <gtest/gtest.h>

#include <array>

namespace {

const std::string R = "\xEF\xBF\xBD";  // U+FFFD

// Each case as node's TextDecoder("utf-8") reads the same bytes.
TEST(TextCodec, Utf8AsTextDecoderReadsIt) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"abc", "abc"},
      {"\xC3\xA9", "\xC3\xA9"},                          // é
      {"\xE2\x82\xAC", "\xE2\x82\xAC"},                  // €
      {"\xF0\x9D\x84\x9E", "\xF0\x9D\x84\x9E"},          // U+1D11E
      {"\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},          // U+10FFFF, the last
      {"\xED\x9F\xBF", "\xED\x9F\xBF"},                  // U+D7FF, just below the surrogates
      {"\xE0\xA0\x80", "\xE0\xA0\x80"},                  // U+0800, the first of three bytes
      {"\x80", R},                                       // stray continuation
      {"\xC0\xAF", R + R},                               // overlong "/"
      {"\xE0\x9F\xBF", R + R + R},                       // overlong three-byte form
      {"\xF0\x80\x80\xAF", R + R + R + R},               // overlong four-byte form
      {"\xED\xA0\x80", R + R + R},                       // a surrogate
      {"\xF4\x90\x80\x80", R + R + R + R},               // above U+10FFFF
      {"\xF5", R},
      {"\xFF", R},
      {"\xC3", R},                                       // truncated at the end
      {"\xE2\x82", R},                                   // one replacement for the whole truncated sequence
      {"\xE2\x82x", R + "x"},
      {"a\xF0\x9D\x84" "b", "a" + R + "b"},
  };
  for (const auto& [bytes, text] : cases) {
    EXPECT_EQ(orvane::toWellFormedUtf8(bytes), text) << testing::PrintToString(bytes);
    EXPECT_EQ(orvane::isUtf8(bytes), bytes == text) << testing::PrintToString(bytes);
  }
  // The sequence lengths a caller walks by.
  EXPECT_EQ(orvane::utf8SequenceAt("\xF0\x9D\x84\x9E", 0).length, 4u);
  EXPECT_EQ(orvane::utf8SequenceAt("\xE2\x82x", 0).length, 2u);
  EXPECT_FALSE(orvane::utf8SequenceAt("\xE2\x82x", 0).valid);
}

TEST(TextCodec, PercentEscapesStrictAndLenient) {
  const struct {
    std::string text;
    std::optional<std::string> strict;
    std::string lenient;
  } cases[] = {
      {"", "", ""},
      {"plain/path", "plain/path", "plain/path"},
      {"%41%2f%2F", "A//", "A//"},
      {"a%20b", "a b", "a b"},
      {"%E2%82%AC", "\xE2\x82\xAC", "\xE2\x82\xAC"},
      {"%00", std::string(1, '\0'), std::string(1, '\0')},
      {"%", std::nullopt, "%"},
      {"%4", std::nullopt, "%4"},
      {"100%", std::nullopt, "100%"},
      {"%zz", std::nullopt, "%zz"},
      {"%4g", std::nullopt, "%4g"},
      {"%%41", std::nullopt, "%A"},
      {"%C3", "\xC3", "\xC3"},  // bytes, not text: UTF-8 is the caller's to judge
  };
  for (const auto& c : cases) {
    EXPECT_EQ(orvane::percentDecode(c.text), c.strict) << c.text;
    EXPECT_EQ(orvane::percentDecodeLenient(c.text), c.lenient) << c.text;
  }
}

TEST(TextCodec, Hexadecimal) {
  const std::pair<char, int> digits[] = {{'0', 0}, {'9', 9}, {'a', 10}, {'f', 15}, {'A', 10}, {'F', 15},
                                         {'g', -1}, {'G', -1}, {'/', -1}, {':', -1}, {'@', -1}, {'`', -1}, {'\0', -1}};
  for (const auto& [c, value] : digits) EXPECT_EQ(orvane::hexDigitValue(c), value) << c;
  EXPECT_EQ(orvane::toHex(std::string_view("")), "");
  EXPECT_EQ(orvane::toHex(std::string("\x00\xff\x10\x9a", 4)), "00ff109a");
  EXPECT_EQ(orvane::toHex(std::array<uint8_t, 3>{0xde, 0xad, 0x01}), "dead01");
}

}  // namespace
