// The JSON formatter: validates, indents or compacts a document token by
// token, so that what the author wrote is kept: number literals exactly as
// typed (12345678901234567890, 1e400), string escapes as written, members in
// their order, and duplicate keys reported rather than merged.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::textdev {

enum class JsonLayout : uint32_t { indented = 0, compact = 1, validateOnly = 2 };

// Duplicate keys listed with their place; the rest only counted.
inline constexpr size_t kJsonMaxDuplicatesListed = 100;

// A place in the text: line from 1, column in UTF-16 units from 1 (as a text
// field counts), and the byte offset.
struct JsonPlace {
  uint32_t line = 1, column = 1;
  size_t offset = 0;
};

struct JsonProblem {
  std::string_view code;  // a key of kJsonMessages
  nlohmann::json params = nlohmann::json::object();
  JsonPlace place;
};

struct JsonDuplicate {
  std::string key;  // decoded
  JsonPlace place;  // of the repeated key's opening quote
};

struct JsonFormatted {
  std::optional<JsonProblem> error;  // set when the text is not JSON
  std::string output;                // the formatted text (empty when validating only, or on error)
  std::vector<JsonDuplicate> duplicates;
  size_t duplicateCount = 0;
};

// Indentation is two spaces per level, as JSON.stringify(value, null, 2)
// writes it; compact writes no white space. Nesting is bounded by memory only
// (no recursion).
JsonFormatted formatJson(std::string_view text, JsonLayout layout);

// The page's call: a frame of the JSON header {"error": {code, message,
// params, line, column} | null, "duplicates": [{key, line, column}…],
// "duplicateCount"} counted, then the output to the end.
std::vector<uint8_t> formatJsonFrame(std::string_view text, uint32_t layout);

}  // namespace orvane::textdev
