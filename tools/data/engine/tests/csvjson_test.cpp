// The CSV–JSON converter: typing, the separator guess, quoted fields, the
// header of objects with different keys, numbers kept digit for digit, and
// the counts the page shows.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "orvane/common/engine_error.h"
#include "orvane/common/frame.h"
#include "orvane/data/csvjson.h"
#include "orvane/data/number_text.h"
#include "orvane/common/js_number.h"

using namespace orvane::data;
using nlohmann::json;

// The result is JSON source text, so the quotes in the expected value tell a string from a number.
// Only significant digits count towards the limit of 15: the leading zero of 0.1234567890123456
// does not, which leaves 16 and keeps it a text. Surrounding spaces are dropped when the cell
// becomes a number, but kept when it stays a text.
TEST(CsvJson, TypingKeepsCodesAndLongIdentifiersAsTexts) {
  struct Case {
    const char* cell;
    const char* json;
  } cases[] = {
      {"01000", "\"01000\""},  {"007", "\"007\""},   {"-01", "\"-01\""},
      {"12345678901234567", "\"12345678901234567\""},  // 17 digits: an identifier
      {"1000000000000000", "\"1000000000000000\""},    // 16 digits
      {"123456789012345", "123456789012345"},          // 15 digits still exact
      {"0.1234567890123456", "\"0.1234567890123456\""},  // 16 significant digits
      {"3,5", "3.5"},          {"-3.50", "-3.5"},      {"0", "0"},
      {"0.5", "0.5"},          {"42", "42"},          {" 42 ", "42"},
      {"true", "true"},        {"vrai", "true"},      {"faux", "false"},
      {"True", "\"True\""},    {"null", "null"},      {"", "\"\""},
      {"   ", "\"\""},         {"1e3", "\"1e3\""},    {"1.", "\"1.\""},
      {" a b ", "\" a b \""},  {"1 234", "\"1 234\""},
  };
  for (const Case& c : cases) EXPECT_EQ(typedJson(c.cell), c.json) << c.cell;
}

TEST(CsvJson, GuessesTheSeparatorFromTheFirstFiveLines) {
  EXPECT_EQ(guessConverterSep("nom;ville;âge\nAnna;Lyon;34\n"), ";");
  EXPECT_EQ(guessConverterSep("a,b\n1,2\n"), ",");
  EXPECT_EQ(guessConverterSep("a\tb\tc\n1\t2\t3\n"), "\t");
  EXPECT_EQ(guessConverterSep("a|b\n1|2\n"), "|");
  // When no line holds a candidate separator, the guess falls back to the comma.
  EXPECT_EQ(guessConverterSep("seul\nmot\n"), ",");
  // Decimal commas in the data rows: the semicolon header wins on its width.
  EXPECT_EQ(guessConverterSep("a;b;c\n1,5;2,5;3\n"), ";");
  // Lines after the fifth are not read: a sixth line full of pipes changes nothing.
  EXPECT_EQ(guessConverterSep("a,b\n1,2\n3,4\n5,6\n7,8\n|||||||||\n"), ",");
}

// The line break inside quotes must not end the record: the input spans three physical lines but
// holds a header and one record.
TEST(CsvJson, QuotedFieldsHoldSeparatorsAndLineBreaks) {
  CsvToJson r = csvToJson("nom;note\n\"Dupont; Anne\";\"ligne 1\r\nligne 2\"\n", {});
  json parsed = json::parse(r.json);
  EXPECT_EQ(r.sep, ";");
  EXPECT_EQ(r.records, 1u);
  EXPECT_EQ(r.columns, 2u);
  EXPECT_EQ(parsed[0]["nom"].get<std::string>(), "Dupont; Anne");
  EXPECT_EQ(parsed[0]["note"].get<std::string>(), "ligne 1\r\nligne 2");  // inside quotes, kept as written
}

TEST(CsvJson, WritesObjectsWithEveryKeyIndentedByTwoSpaces) {
  CsvToJsonOptions options;
  options.prefix = "column";
  // The byte order mark must not stick to the first key. The empty second header becomes column_2,
  // the repeated id becomes id_2, and the fourth cell of the last row creates column_4 for both
  // records. The short row is filled with empty texts and the blank line gives no record.
  CsvToJson r = csvToJson("\xEF\xBB\xBFid;;id\n1;x\n\n2;y;z;extra\n", options);
  EXPECT_EQ(r.json,
            "[\n"
            "  {\n    \"id\": 1,\n    \"column_2\": \"x\",\n    \"id_2\": \"\",\n    \"column_4\": \"\"\n  },\n"
            "  {\n    \"id\": 2,\n    \"column_2\": \"y\",\n    \"id_2\": \"z\",\n    \"column_4\": \"extra\"\n  }\n"
            "]");
  // Without a header the rows become arrays instead of objects, and without typing the 1 stays a
  // quoted text.
  options.header = false;
  options.typed = false;
  EXPECT_EQ(csvToJson("a;1\n", options).json, "[\n  [\n    \"a\",\n    \"1\"\n  ]\n]");
  EXPECT_EQ(csvToJson("  \n", options).json, "");
  // A header with no rows still gives a valid empty array, unlike a blank input, which gives no
  // text at all.
  EXPECT_EQ(csvToJson("h\n", {}).json, "[]");
}

TEST(CsvJson, ObjectsOfDifferentKeysGiveTheUnionInFirstSeenOrder) {
  // Absent keys and null both become empty cells. The formula text gets a leading apostrophe, and
  // the nested object is written as compact JSON with its quotes doubled for CSV.
  JsonToCsv r = jsonToCsv(R"j([{"b":1,"a":"x"},{"c":null,"a":"=SUM(A1)"},{"d":{"n":[1,2]}}])j", "");
  EXPECT_EQ(r.csv, "b;a;c;d\r\n1;x;;\r\n;'=SUM(A1);;\r\n;;;\"{\"\"n\"\":[1,2]}\"");
  EXPECT_EQ(r.lines, 3u);
  EXPECT_EQ(r.columns, 4u);
}

TEST(CsvJson, NumbersKeepTheirDigitsAndAreNeverGuarded) {
  // The guard depends on the JSON type: the number -3 is left alone while the text "-3" gets an
  // apostrophe, and a leading space does not hide the sign in " +1". The 20-digit integer and the
  // final zero of 1.50 would both be lost by a trip through a double.
  JsonToCsv r = jsonToCsv(R"j([[-3, 12345678901234567890, 0.1, 1.50, "-3", true, " +1"]])j", ",");
  EXPECT_EQ(r.csv, "-3,12345678901234567890,0.1,1.50,'-3,true,' +1");
  // The header counts parsed keys: a key holding the separator is one column.
  JsonToCsv keys = jsonToCsv(R"j({"a;b": 1, "c": 2})j", ";");
  // Cutting the written header at its semicolons would count 3 columns here.
  EXPECT_EQ(keys.columns, 2u);
  // A lone object is accepted as a table of one record.
  EXPECT_EQ(keys.lines, 1u);
  EXPECT_EQ(keys.csv, "\"a;b\";c\r\n1;2");
}

TEST(CsvJson, RefusesWhatIsNotATable) {
  struct Case {
    const char* json;
    const char* code;
  } cases[] = {{"[]", "emptyArray"}, {"[1, 2]", "notTable"}, {"[{\"a\":1}, [1]]", "notTable"},
               {"[{\"a\":1}", "jsonUnreadable"}, {"", "jsonUnreadable"}};
  for (const Case& c : cases) {
    try {
      jsonToCsv(c.json, ";");
      // Records the failure without leaving the loop, so the remaining cases still run.
      ADD_FAILURE() << c.json;
    } catch (const orvane::EngineError& e) {
      EXPECT_EQ(e.code(), c.code) << c.json;
    }
  }
}

TEST(CsvJson, ThePageCallAnswersWithItsFiguresThenTheOutput) {
  // The request is two parts, the options as JSON and then the text. The answer is a JSON header
  // followed by the raw output.
  auto call = [](const std::string& options, std::string_view text) {
    orvane::FrameWriter request;
    request.bytes(options).bytes(text);
    std::vector<uint8_t> answer = convertFrame(request.take());
    orvane::FrameReader reader(answer);
    // The header has to be read first: rest() returns whatever follows it.
    json header = json::parse(reader.text());
    std::span<const uint8_t> rest = reader.rest();
    // The output is copied into a string because the span points into the answer, which is
    // destroyed when the lambda returns.
    return std::pair{header, std::string(rest.begin(), rest.end())};
  };
  auto [c2j, json1] = call(R"j({"direction":"c2j","sep":"auto"})j", "a,b\n1,2\n3,4");
  EXPECT_EQ(c2j["records"], 2);
  EXPECT_EQ(c2j["columns"], 2);
  // The answer reports the separator that was guessed, not the word "auto" it was asked with.
  EXPECT_EQ(c2j["sep"], ",");
  EXPECT_EQ(json::parse(json1)[1]["b"], 4);
  auto [j2c, csv] = call(R"j({"direction":"j2c","sep":"\t"})j", "[{\"x\":1}]");
  EXPECT_EQ(csv, "x\r\n1");
  EXPECT_EQ(j2c["sep"], "\t");
}

// JavaScript changes to exponent form below 0.000001, so 0.000001 stays plain while 0.0000001 is
// written 1e-7. The list covers both sides of that limit, plus signed zero, leading zeros and
// trailing zeros.
TEST(CsvJson, NumbersWrittenFromTheirDigitsAsJavaScriptWritesThem) {
  // Against the shortest-digits writer, on the forms a cell takes.
  for (const char* text : {"0", "-0", "007.500", "-12,50", "+3", "123456789012345", "0.000001", "0.0000001", "-0.00000012", "100", "1.10"}) {
    std::optional<PlainDecimal> d = readPlainDecimal(text);
    // Must stop the test here, since the next line dereferences the optional.
    ASSERT_TRUE(d.has_value()) << text;
    EXPECT_EQ(plainNumberText(text, *d), orvane::numberToString(d->value)) << text;
  }
}

TEST(CsvJson, TextsEscapedAsJsonStringifyWritesThem) {
  for (std::string text : {std::string("a\x01\"\\\b\f\n\r\t/é€😀"), std::string("\x7f"), std::string("bad \xff byte")}) {
    // The reference dump keeps non-ASCII characters as UTF-8. Its replace handler turns the
    // invalid byte into U+FFFD, where the default handler would throw.
    EXPECT_EQ(typedJson(" " + text), json(" " + text).dump(-1, ' ', false, json::error_handler_t::replace)) << text;
  }
}
