/*
 * Checks base64 against fixed expected strings, for short texts and for raw bytes.
 */
#include "orvane/common/base64.h"

#include <gtest/gtest.h>

// RFC 4648 test vectors, every padding case.
TEST(Base64, KnownEncodings) {
  const std::pair<const char*, const char*> cases[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},
                                                       {"foo", "Zm9v"},  {"foob", "Zm9vYg=="},  {"fooba", "Zm9vYmE="},
                                                       {"foobar", "Zm9vYmFy"}};
  for (const auto& [in, out] : cases) EXPECT_EQ(orvane::base64(in), out) << in;
  // The explicit length keeps the zero byte. These bytes also reach '/', absent from the cases
  // above.
  EXPECT_EQ(orvane::base64(std::string("\xff\xfe\x00", 3)), "//4A");
}
