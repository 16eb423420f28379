// The token-level JSON formatter: literals and order kept, duplicates
// reported, errors placed by line and column; and the output through jq.
#include "orvane/textdev/json_format.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "orvane/common/frame.h"

namespace {

using namespace orvane::textdev;

TEST(JsonFormat, KeepsWhatWasWritten) {
  // A double would round the first number and turn 1e400 into infinity, so the literals must be
  // copied as text. In this raw string the escapes reach the formatter as written.
  const std::string text = R"( {"big": 12345678901234567890, "huge":1e400,"b":[ ],"a":{},"s":"\u00e9\n", "n":[-0.5E+3,true,null]} )";
  EXPECT_EQ(formatJson(text, JsonLayout::compact).output,
            R"({"big":12345678901234567890,"huge":1e400,"b":[],"a":{},"s":"\u00e9\n","n":[-0.5E+3,true,null]})");
  // Each level is indented by two spaces, but empty arrays and objects stay on one line.
  EXPECT_EQ(formatJson(text, JsonLayout::indented).output,
            "{\n  \"big\": 12345678901234567890,\n  \"huge\": 1e400,\n  \"b\": [],\n  \"a\": {},\n  \"s\": \"\\u00e9\\n\",\n"
            "  \"n\": [\n    -0.5E+3,\n    true,\n    null\n  ]\n}");
  JsonFormatted checked = formatJson(text, JsonLayout::validateOnly);
  EXPECT_FALSE(checked.error.has_value());
  // Valid input also gives an empty output in this mode, so only the error field tells success
  // from failure.
  EXPECT_EQ(checked.output, "");
  EXPECT_EQ(formatJson("\"seul\"", JsonLayout::indented).output, "\"seul\"");
}

TEST(JsonFormat, ReportsDuplicateKeysAsDecoded) {
  // The escaped key decodes to "a" and repeats the first one. The "a" inside "b" belongs to
  // another object and does not count.
  JsonFormatted result = formatJson("{\"a\": 1,\n \"b\": {\"a\": 2},\n \"\\u0061\": 3, \"a\": 4}", JsonLayout::compact);
  EXPECT_FALSE(result.error.has_value());
  EXPECT_EQ(result.output, R"({"a":1,"b":{"a":2},"\u0061":3,"a":4})");  // both kept, in order
  ASSERT_EQ(result.duplicateCount, 2u);
  EXPECT_EQ(result.duplicates[0].key, "a");
  EXPECT_EQ(result.duplicates[0].place.line, 3u);
  EXPECT_EQ(result.duplicates[0].place.column, 2u);
  // Columns count the key as written: the escaped one takes 8 characters from column 2, which puts
  // the next opening quote at 15.
  EXPECT_EQ(result.duplicates[1].place.column, 15u);
  // A surrogate pair and the character it encodes are the same key.
  EXPECT_EQ(formatJson(R"({"\ud83d\ude00":1,"😀":2})", JsonLayout::compact).duplicateCount, 1u);
}

TEST(JsonFormat, ErrorsNameTheirLineAndColumn) {
  struct Case {
    std::string text;
    std::string_view code;
    uint32_t line, column;
  };
  // The place depends on the error. A trailing comma is reported at the bracket after it (column 7
  // in "[1, 2,]"), an unterminated string at its opening quote, a bad escape at its backslash, and
  // an early end one past the last character.
  const std::vector<Case> cases = {
      {"{\n  \"a\": 1,\n}", "jsonTrailingComma", 3, 1},
      {"[1, 2,]", "jsonTrailingComma", 1, 7},
      {"", "jsonEmpty", 1, 1},
      {"   ", "jsonEmpty", 1, 4},
      {"{\"a\" 1}", "jsonExpectedColon", 1, 6},
      {"{a: 1}", "jsonExpectedKey", 1, 2},
      {"[01]", "jsonUnexpectedChar", 1, 3},
      {"[1.]", "jsonBadNumber", 1, 4},
      {"[-]", "jsonBadNumber", 1, 3},
      {"\"a\\x\"", "jsonBadEscape", 1, 3},
      {"\"a\tb\"", "jsonControlChar", 1, 3},
      {"\"abc", "jsonUnterminatedString", 1, 1},
      {"[tru]", "jsonUnexpectedChar", 1, 5},
      {"[1", "jsonUnexpectedEnd", 1, 3},
      {"{} {}", "jsonTrailingText", 1, 4},
      {"[\"😀\", x]", "jsonUnexpectedChar", 1, 8},  // the emoji is two UTF-16 units
      {"{'a': 1}", "jsonExpectedKey", 1, 2},
  };
  for (const Case& c : cases) {
    JsonFormatted result = formatJson(c.text, JsonLayout::indented);
    // Stops here when there is no error, because the checks below dereference it.
    ASSERT_TRUE(result.error.has_value()) << c.text;
    EXPECT_EQ(result.error->code, c.code) << c.text;
    EXPECT_EQ(result.error->place.line, c.line) << c.text;
    EXPECT_EQ(result.error->place.column, c.column) << c.text;
    EXPECT_EQ(result.output, "") << c.text;
  }
}

TEST(JsonFormat, DeepNestingNeedsNoRecursion) {
  // One call per level would put 200000 frames on the stack. There is nothing to drop, so the
  // output equals the input.
  std::string deep = std::string(200000, '[') + std::string(200000, ']');
  EXPECT_EQ(formatJson(deep, JsonLayout::compact).output, deep);
}

TEST(JsonFormat, FrameForThePage) {
  std::vector<uint8_t> frame = formatJsonFrame("[1,]", 0);
  orvane::FrameReader reader(frame);
  auto header = nlohmann::json::parse(reader.text());
  EXPECT_EQ(header["error"]["code"], "jsonTrailingComma");
  EXPECT_EQ(header["error"]["message"], "Virgule en trop avant « ] ».");
  EXPECT_EQ(header["error"]["column"], 4);
  // The frame ends after the header, so no output follows an error.
  EXPECT_TRUE(reader.done());
}

// jq reads what we write as the same document (jq --sort-keys normalises both sides).
TEST(JsonFormat, OutputReadByJq) {
  const std::string text = R"({"z":[1,2,{"y":"\u00e9\"x"}],"a":{"b":null,"c":[[],{}]},"n":-1.25e-3,"t":"tab\t"})";
  auto tmp = std::filesystem::temp_directory_path() / ("orvane-json-" + std::to_string(::getpid()) + ".json");
  auto jq = [&](const std::string& document) {
    // The stream closes at the end of the statement, before jq opens the file; each call
    // overwrites the last document.
    std::ofstream(tmp, std::ios::binary) << document;
    std::string out;
    FILE* pipe = popen(("jq -S -c . " + tmp.string() + " 2>&1").c_str(), "r");
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    // A non-zero status means jq refused the document, and its message, merged into the output,
    // then explains the failure.
    EXPECT_EQ(pclose(pipe), 0) << out;
    return out;
  };
  // Both layouts are held against jq's reading of the original. This compares content; the
  // spelling of literals is covered by the first test.
  std::string reference = jq(text);
  EXPECT_EQ(jq(formatJson(text, JsonLayout::indented).output), reference);
  EXPECT_EQ(jq(formatJson(text, JsonLayout::compact).output), reference);
  std::filesystem::remove(tmp);
}

}  // namespace
