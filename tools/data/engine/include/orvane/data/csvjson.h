// The CSV–JSON converter: CSV (RFC 4180, separator given or guessed) to an
// indented JSON array, and a JSON array of objects or of arrays to CSV through
// the shared CSV writer. Numbers of the JSON side keep the digits they were
// written with, so long identifiers survive both ways.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>
#include <string>
#include <string_view>

namespace orvane::data {

// Inputs above this size are refused (the output can be three times larger).
inline constexpr size_t kConverterMaxBytes = 256u << 20;

// The converter's separator: the first five lines parsed with ",", ";", TAB
// and "|"; a candidate whose first row has fewer than two fields is skipped;
// score 10 × that row's fields + the rows of that width; the first best wins;
// "," when none fits.
std::string guessConverterSep(std::string_view text);

// A cell typed as the converter types it, as JSON text: "" (empty text) for a
// blank, numbers that keep every digit (integers below 16 digits, decimals of
// at most 15 significant digits, "3,5" → 3.5), never a text starting with 0
// and a digit; true/vrai, false/faux, null; otherwise the text as it stands.
std::string typedJson(std::string_view cell);

struct CsvToJsonOptions {
  std::string sep;  // empty: guessed
  bool header = true;
  bool typed = true;
  std::string prefix = "colonne";  // names unnamed columns PREFIX_N
};

struct CsvToJson {
  std::string json;  // indented by two spaces; empty for a blank input
  size_t records = 0;
  size_t columns = 0;  // the first row's fields
  std::string sep;
};

CsvToJson csvToJson(std::string_view text, const CsvToJsonOptions& options);

struct JsonToCsv {
  std::string csv;  // lines joined by CR LF, no byte-order mark
  size_t lines = 0;    // the array's elements
  size_t columns = 0;  // the header's fields (objects) or the first array's
};

// `sep` empty: ";".
JsonToCsv jsonToCsv(std::string_view json, std::string_view sep);

// The page's call. A frame: the options {direction: "c2j"|"j2c", sep, header,
// typed, prefix}, then the text's bytes → a frame: the header {records|lines,
// columns, sep}, then the output's bytes (no JSON escaping of a large text,
// and no copy of it inside a JSON document).
std::vector<uint8_t> convertFrame(std::span<const uint8_t> frame);

}  // namespace orvane::data
