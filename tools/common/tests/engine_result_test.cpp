/*
 * Checks how guarded reports the outcome of a callable across the C boundary. A returned string or
 * byte vector becomes a success result, and an exception becomes an error result whose bytes are
 * JSON with code, message and params. The tests pass each result through take, which turns it into
 * an ordinary value and frees it.
 */
#include "orvane/common/engine_result.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

using orvane::engine::guarded;

struct Record {
  std::string data;
  bool isError;
};

// Copies the bytes before freeing the result, so the pointer must not be used afterwards. Taking
// the length explicitly preserves zero bytes.
Record take(OrvaneResult* result) {
  Record record{std::string(reinterpret_cast<const char*>(result->data), result->length), result->isError != 0};
  orvane_result_free(result);
  return record;
}

TEST(EngineResult, SuccessCarriesTheBytes) {
  auto text = take(guarded([] { return std::string("résultat"); }));
  EXPECT_FALSE(text.isError);
  EXPECT_EQ(text.data, "résultat");
  auto bytes = take(guarded([] { return std::vector<uint8_t>{0, 1, 255}; }));
  // The explicit length is needed because the literal starts with a zero byte, where a plain
  // conversion would stop.
  EXPECT_EQ(bytes.data, std::string("\0\1\xff", 3));
  EXPECT_EQ(take(guarded([] { return std::string(); })).data, "");
}

TEST(EngineResult, EveryKindOfExceptionBecomesAnErrorRecord) {
  struct Case {
    std::function<std::string()> work;
    std::string code, message;
    nlohmann::json params;
  };
  // Params that do not parse become an empty object, and foreign exceptions get a fixed message,
  // so the text "vector" does not reach the payload.
  std::vector<Case> cases = {
      {[]() -> std::string { throw orvane::EngineError("pdf-bad", "Ce fichier n'est pas un PDF.", R"({"nom":"a.pdf"})"); },
       "pdf-bad", "Ce fichier n'est pas un PDF.", {{"nom", "a.pdf"}}},
      {[]() -> std::string { throw orvane::EngineError("x", "Message.", "not json"); }, "x", "Message.",
       nlohmann::json::object()},
      {[]() -> std::string { throw std::bad_alloc(); }, "out-of-memory", orvane::engine::kOutOfMemoryMessage,
       nlohmann::json::object()},
      {[]() -> std::string { throw std::out_of_range("vector"); }, "internal",
       orvane::engine::kInternalFailureMessage, nlohmann::json::object()},
      {[]() -> std::string { throw 42; }, "internal", orvane::engine::kInternalFailureMessage,
       nlohmann::json::object()},
  };
  for (const auto& c : cases) {
    auto record = take(guarded(c.work));
    ASSERT_TRUE(record.isError) << c.code;
    auto payload = nlohmann::json::parse(record.data);
    EXPECT_EQ(payload["code"], c.code);
    EXPECT_EQ(payload["message"], c.message);
    EXPECT_EQ(payload["params"], c.params);
  }
}

TEST(EngineResult, MessageWithBytesThatAreNotUtf8StillMakesValidJson) {
  auto record = take(guarded([]() -> std::string { throw orvane::EngineError("name", "Fichier \xff.pdf illisible."); }));
  ASSERT_TRUE(record.isError);
  // Parsing is itself a check, since it throws on invalid UTF-8.
  auto payload = nlohmann::json::parse(record.data);
  EXPECT_THAT(payload["message"].get<std::string>(), ::testing::HasSubstr("illisible"));
}

}  // namespace
