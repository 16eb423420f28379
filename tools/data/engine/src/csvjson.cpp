/*
 * Converts CSV text to JSON text and JSON text to CSV. convertFrame reads the options and the text
 * from one frame, picks the direction and answers with a small JSON header followed by the
 * converted text. Towards JSON, csvToJson splits the text into rows and writes the output straight
 * into a string, as objects under a header or as arrays without one. Towards CSV, TreeBuilder
 * gathers the parser's events into a tree of Node, and jsonToCsv lays its elements out as rows for
 * toCsv. Both directions check the input's size before parsing.
 */
#include "orvane/data/csvjson.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "orvane/common/csv.h"
#include "orvane/common/js_number.h"
#include "orvane/common/text_codec.h"
#include "orvane/common/wasm_boundary.h"
#include "orvane/data/number_text.h"
#include "orvane/data/table_messages.h"

namespace orvane::data {
namespace {

using nlohmann::json;

// A JSON string as JSON.stringify writes it; bytes that are not UTF-8 become U+FFFD.
std::string jsonText(std::string_view text) {
  // Broken text is repaired and passed through once more; the escaping below then works on valid
  // UTF-8 only.
  if (!isUtf8(text)) return jsonText(toWellFormedUtf8(text));
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          out += "\\u00";
          out += kHex[(c >> 4) & 0xF];
          out += kHex[c & 0xF];
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

// Text of exactly the limit still passes. The shift by 20 turns bytes into MiB for the message.
void checkSize(std::string_view text) {
  if (text.size() > kConverterMaxBytes) throw tableError(kCsvJsonMessages, "inputTooLarge", {{"max", kConverterMaxBytes >> 20}});
}

// ---- CSV to JSON -------------------------------------------------------------

std::string_view firstLines(std::string_view text, int count) {
  // end is the offset just past the last line taken, its line feed included. Line feeds inside
  // quoted fields count too, so the result may hold fewer CSV rows than count.
  size_t end = 0;
  for (int line = 0; line < count && end < text.size(); ++line) {
    size_t lf = text.find('\n', end);
    end = lf == std::string_view::npos ? text.size() : lf + 1;
  }
  return text.substr(0, end);
}

// Cuts only the blank, tab, carriage return and line feed; a no-break space stays part of the
// text.
std::string_view trimmed(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r' || s[b] == '\n')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n')) --e;
  return s.substr(b, e - b);
}

// Keys of the header row: trimmed, PREFIX_N for an empty one (and for the
// columns of rows wider than the header), a repeated name suffixed _2, _3 …
std::vector<std::string> keysOf(const CsvRow& header, size_t width, const std::string& prefix) {
  std::vector<std::string> keys;
  std::unordered_set<std::string> taken;
  for (size_t i = 0; i < width; ++i) {
    std::string key = i < header.size() ? std::string(trimmed(header[i])) : std::string();
    // The number is the column's position from 1: an empty third header with the prefix "colonne"
    // gives colonne_3.
    if (key.empty()) key = prefix + "_" + std::to_string(i + 1);
    std::string unique = key;
    // insert both tests and reserves a name, so a suffixed one cannot clash with a name already
    // given: the headers a, a_2, a become a, a_2, a_3.
    for (int n = 2; !taken.insert(unique).second; ++n) unique = key + "_" + std::to_string(n);
    keys.push_back(std::move(unique));
  }
  return keys;
}

}  // namespace

// Tries each separator on the first five lines. The comma is the answer when none of them splits
// the first row.
std::string guessConverterSep(std::string_view text) {
  std::string_view head = firstLines(text, 5);
  std::string best = ",";
  size_t bestScore = 0;
  for (const char* sep : {",", ";", "\t", "|"}) {
    std::vector<CsvRow> rows = parseCsv(head, sep);
    if (rows.empty() || rows[0].size() < 2) continue;
    size_t same = 0;
    for (const CsvRow& row : rows) same += row.size() == rows[0].size();
    // Each column of the first row weighs 10 and each row of the same width 1. For the lines
    // "a;b;c" and "1,5;2;3" the semicolon scores 10 * 3 + 2 = 32, while the comma is passed over
    // because it leaves the first row whole.
    size_t score = 10 * rows[0].size() + same;
    // The strict comparison lets the earlier candidate win a tie.
    if (score > bestScore) {
      bestScore = score;
      best = sep;
    }
  }
  return best;
}

// Returns a JSON literal. The words and numbers are recognised without their surrounding blanks,
// but a cell that stays a text keeps them. A blank cell becomes "" rather than null, and the words
// match in lower case only.
std::string typedJson(std::string_view cell) {
  std::string_view t = trimmed(cell);
  if (t.empty()) return "\"\"";
  if (t == "true" || t == "vrai") return "true";
  if (t == "false" || t == "faux") return "false";
  if (t == "null") return "null";
  // "007" and "-01" are codes, an integer of 16 digits an identifier: both stay texts.
  size_t digits = t[0] == '-' ? 1 : 0;
  // Only a digit right after the leading zero makes a code: "0" and "-0.5" go on to be read as
  // numbers.
  if (t.size() > digits + 1 && t[digits] == '0' && t[digits + 1] >= '0' && t[digits + 1] <= '9') return jsonText(cell);
  std::optional<PlainDecimal> d = readPlainDecimal(t);
  // Integers are limited by their digits and all numbers by their significant digits; beyond
  // either limit the cell goes out as a quoted text with its digits intact.
  if (d && !(d->integer && d->digits >= 16) && d->significant <= kExactDigits) return plainNumberText(t, *d);
  return jsonText(cell);
}

// Blank text returns a default result before any parsing, while a CSV that holds only a header
// gives "[]".
CsvToJson csvToJson(std::string_view text, const CsvToJsonOptions& options) {
  checkSize(text);
  CsvToJson out;
  if (trimmed(text).empty()) return out;
  out.sep = options.sep.empty() ? guessConverterSep(text) : options.sep;
  std::vector<CsvRow> rows = parseCsv(text, out.sep);
  if (rows.empty()) throw tableError(kCsvJsonMessages, "noRows");
  // This is the width of the first row alone, so when later rows are wider, the objects hold more
  // keys than columns says.
  out.columns = rows[0].size();
  auto value = [&](std::string_view cell) { return options.typed ? typedJson(cell) : jsonText(cell); };

  std::string& j = out.json;
  j.reserve(text.size() * 2);
  size_t first = options.header ? 1 : 0;
  std::vector<std::string> keys;
  if (options.header) {
    size_t width = 0;
    // Keys cover the widest row so that no cell of a longer row is dropped. They are escaped once
    // here and reused for each record.
    for (const CsvRow& row : rows) width = std::max(width, row.size());
    for (std::string& key : keysOf(rows[0], width, options.prefix)) keys.push_back(jsonText(key));
  }
  j += "[";
  for (size_t r = first; r < rows.size(); ++r) {
    const CsvRow& row = rows[r];
    // The comma is written ahead of each record but the first, so none is left over after the
    // last.
    j += r == first ? "\n  " : ",\n  ";
    if (options.header) {
      // An object holds every key; a row without a cell beyond its end gets "".
      size_t width = keys.size();
      j += width == 0 ? "{" : "{\n";
      for (size_t c = 0; c < width; ++c) {
        j += "    " + keys[c] + ": " + (c < row.size() ? value(row[c]) : std::string("\"\""));
        // After the last member, the newline and two blanks put the closing brace at the
        // indentation of its opening one.
        j += c + 1 < width ? ",\n" : "\n  ";
      }
      j += "}";
    } else {
      j += row.empty() ? "[" : "[\n";
      for (size_t c = 0; c < row.size(); ++c) {
        j += "    " + value(row[c]);
        j += c + 1 < row.size() ? ",\n" : "\n  ";
      }
      j += "]";
    }
    out.records++;
  }
  j += out.records == 0 ? "]" : "\n]";
  return out;
}

// ---- JSON to CSV -------------------------------------------------------------

namespace {

// A JSON value whose numbers keep the text they were written with.
struct Node {
  enum class Kind { null, boolean, number, text, array, object } kind = Kind::null;
  std::string text;  // a number's digits, a text, "true"/"false"
  // In an object keys[i] names items[i], so both vectors must keep the same length.
  std::vector<Node> items;       // an array's items, an object's values
  std::vector<std::string> keys;  // an object's keys, beside its values
};

// Writes no blanks and calls itself for nested values: {"a": [1, 2]} gives {"a":[1,2]}. Numbers
// and booleans go out as stored.
std::string compactJson(const Node& n) {
  switch (n.kind) {
    case Node::Kind::null: return "null";
    case Node::Kind::boolean:
    case Node::Kind::number: return n.text;
    case Node::Kind::text: return jsonText(n.text);
    case Node::Kind::array: {
      std::string s = "[";
      for (size_t i = 0; i < n.items.size(); ++i) s += (i ? "," : "") + compactJson(n.items[i]);
      return s + "]";
    }
    case Node::Kind::object: {
      std::string s = "{";
      for (size_t i = 0; i < n.keys.size(); ++i) s += (i ? "," : "") + jsonText(n.keys[i]) + ":" + compactJson(n.items[i]);
      return s + "}";
    }
  }
  return "null";
}

// Builds the tree from nlohmann's reader; the stack of open containers is
// explicit, so nesting depth costs heap, not call stack (nlohmann's own reader
// is iterative as well).
class TreeBuilder : public json::json_sax_t {
 public:
  // Filled when the outermost value is complete; until then it is a null node.
  Node root;

  bool null() override { return put(Node{}); }
  bool boolean(bool v) override { return put(Node{Node::Kind::boolean, v ? "true" : "false", {}, {}}); }
  bool number_integer(json::number_integer_t v) override { return put(Node{Node::Kind::number, std::to_string(v), {}, {}}); }
  bool number_unsigned(json::number_unsigned_t v) override { return put(Node{Node::Kind::number, std::to_string(v), {}, {}}); }
  // raw is the number as written, so 1.50 keeps its last zero. Integers too large for 64 bits
  // arrive here as well and keep their digits.
  bool number_float(json::number_float_t, const json::string_t& raw) override { return put(Node{Node::Kind::number, raw, {}, {}}); }
  bool string(json::string_t& v) override { return put(Node{Node::Kind::text, std::move(v), {}, {}}); }
  bool binary(json::binary_t&) override { return false; }
  bool start_object(std::size_t) override { return open(Node::Kind::object); }
  bool key(json::string_t& k) override {
    keys_.push_back(std::move(k));
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(Node::Kind::array); }
  bool end_array() override { return close(); }
  // Throwing leaves the parser at once, so jsonToCsv need not check what sax_parse returns.
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) override {
    throw tableError(kCsvJsonMessages, "jsonUnreadable", {{"position", position}});
  }

 private:
  std::vector<Node> open_;
  // Keys whose values are not complete yet, the innermost last. In {"a":{"b":1}} the key a waits
  // beneath b until the inner object closes.
  std::vector<std::string> keys_;

  bool put(Node n) {
    if (open_.empty()) {
      root = std::move(n);
    } else {
      // A value takes a key only if its direct container is an object: in {"a":[1,2]} the numbers
      // leave a waiting, and the closed array takes it.
      if (open_.back().kind == Node::Kind::object) {
        open_.back().keys.push_back(std::move(keys_.back()));
        keys_.pop_back();
      }
      open_.back().items.push_back(std::move(n));
    }
    return true;
  }
  bool open(Node::Kind kind) {
    open_.push_back(Node{kind, {}, {}, {}});
    return true;
  }
  bool close() {
    // The container must leave the stack before put, which files it under the new top, its parent,
    // or makes it the root when none is left.
    Node done = std::move(open_.back());
    open_.pop_back();
    return put(std::move(done));
  }
};

// A number written as JavaScript would write the same double goes out as a
// number (never guarded); one whose digits a double cannot hold goes out as
// the text it was written with, so no digit is lost.
CsvCell cellOf(const Node& n) {
  switch (n.kind) {
    case Node::Kind::null: return CsvCell::absent();
    case Node::Kind::boolean: return CsvCell::of(n.text);
    case Node::Kind::number: {
      double value = std::strtod(n.text.c_str(), nullptr);
      // The round trip decides: 1.5 comes back unchanged and goes out as a number, while 1e3 comes
      // back as 1000 and 1.50 as 1.5, so both go out as texts.
      if (std::isfinite(value) && numberToString(value) == n.text) return CsvCell::of(value);
      return CsvCell::of(n.text);
    }
    case Node::Kind::text: return CsvCell::of(n.text);
    // Nested arrays and objects fill a single cell with their compact JSON.
    default: return CsvCell::of(compactJson(n));
  }
}

}  // namespace

JsonToCsv jsonToCsv(std::string_view text, std::string_view sep) {
  checkSize(text);
  TreeBuilder builder;
  json::sax_parse(text, &builder);
  std::vector<Node> elements;
  // A lone value counts as an array of one: a single object gives a header and one row, while a
  // lone number ends in notTable.
  if (builder.root.kind == Node::Kind::array) elements = std::move(builder.root.items);
  else elements.push_back(std::move(builder.root));
  if (elements.empty()) throw tableError(kCsvJsonMessages, "emptyArray");

  JsonToCsv out;
  out.lines = elements.size();
  std::vector<std::vector<CsvCell>> rows;
  // elements is not empty here, so at most one flag stays true. A mix of arrays and objects, or
  // any other kind of value, clears both.
  bool arrays = true, objects = true;
  for (const Node& e : elements) {
    arrays = arrays && e.kind == Node::Kind::array;
    objects = objects && e.kind == Node::Kind::object;
  }
  if (arrays) {
    // Taken from the first array; the others keep their own length.
    out.columns = elements[0].items.size();
    for (const Node& e : elements) {
      std::vector<CsvCell>& row = rows.emplace_back();
      for (const Node& item : e.items) row.push_back(cellOf(item));
    }
  } else if (objects) {
    std::vector<std::string> header;
    std::unordered_map<std::string, size_t> column;
    for (const Node& e : elements) {
      for (const std::string& key : e.keys) {
        // emplace succeeds only for a new key and stores the header's size before the push as its
        // index. [{"a":1},{"b":2,"a":3}] gives the columns a and b, in order of first appearance.
        if (column.emplace(key, header.size()).second) header.push_back(key);
      }
    }
    out.columns = header.size();
    std::vector<CsvCell>& head = rows.emplace_back();
    for (const std::string& key : header) head.push_back(CsvCell::of(key));
    for (const Node& e : elements) {
      // The row starts with a default cell for each column, which stays where the element lacks
      // the key. A key repeated within one object overwrites its earlier value. The reference
      // holds only until the next emplace_back, which may move the rows.
      std::vector<CsvCell>& row = rows.emplace_back(header.size());
      for (size_t i = 0; i < e.keys.size(); ++i) row[column[e.keys[i]]] = cellOf(e.items[i]);
    }
  } else {
    throw tableError(kCsvJsonMessages, "notTable");
  }
  // convertFrame reports the same ";" for an empty separator, so the two defaults must change
  // together.
  out.csv = toCsv(rows, sep.empty() ? ";" : sep);
  return out;
}

namespace {

// The header, then the output's bytes.
std::vector<uint8_t> answerFrame(const json& header, const std::string& output) {
  FrameWriter out = engine::framed(engine::dump(header), output.size());
  if (!output.empty()) out.raw(output);
  return out.take();
}

}  // namespace

std::vector<uint8_t> convertFrame(std::span<const uint8_t> frame) {
  // The options come first in the frame and must be read before the text's bytes.
  FrameReader reader(frame);
  json j = json::parse(reader.text(), nullptr, false);
  std::span<const uint8_t> bytes = reader.bytes();
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  engine::Options o(j);
  std::string sep = o.text("sep");
  // An empty separator means a guess from the text on the way to JSON and ";" on the way to CSV.
  if (sep == "auto") sep.clear();
  // Any direction other than "j2c" converts CSV to JSON.
  if (o.text("direction", "c2j") == "j2c") {
    JsonToCsv r = jsonToCsv(text, sep);
    return answerFrame({{"lines", r.lines}, {"columns", r.columns}, {"sep", sep.empty() ? ";" : sep}}, r.csv);
  }
  CsvToJsonOptions options{sep, o.flag("header", true), o.flag("typed", true), o.text("prefix", "colonne")};
  CsvToJson r = csvToJson(text, options);
  // The separator comes from the result, not the request, so the page learns which one was
  // guessed.
  return answerFrame({{"records", r.records}, {"columns", r.columns}, {"sep", r.sep}}, r.json);
}

}  // namespace orvane::data
