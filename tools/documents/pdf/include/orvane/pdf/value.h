// PDF values: null, boolean, number, name, string (PStr), array, dictionary,
// stream (PStream) and reference (Ref). Arrays, dictionaries and streams are
// shared: copying a Value is cheap, and a document's parsed objects are
// handed out without copies.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "orvane/pdf/messages.h"

namespace orvane::pdf {

using Bytes = std::vector<uint8_t>;

// The engine's one error kind: a code of the PDF message table, its French
// sentence filled from `params` (kPdfMessages, orvane/pdf/messages.h).
class PdfError : public orvane::EngineError {
 public:
  explicit PdfError(std::string_view code, const nlohmann::json& params = nlohmann::json::object())
      : EngineError(tableError(kPdfMessages, code, params)) {}
};

struct Null {};
struct Name {
  std::string s;
};
struct Ref {
  uint32_t num = 0;
  uint32_t gen = 0;
  bool operator==(const Ref&) const = default;
};
struct PStr {
  std::string bytes;
  // UTF-16BE after FE FF, UTF-8 after EF BB BF, else Latin-1; returned as UTF-8.
  std::string toText() const;
  // ASCII 0x20-0x7E as is, else FE FF and UTF-16BE (from UTF-8 input).
  static PStr fromText(std::string_view utf8);
};

struct Value;
struct Dict;
struct PStream;
using Array = std::vector<Value>;
using ArrayP = std::shared_ptr<Array>;
using DictP = std::shared_ptr<Dict>;
using StreamP = std::shared_ptr<PStream>;

struct Value {
  std::variant<Null, bool, double, Name, PStr, ArrayP, DictP, StreamP, Ref> v;

  Value() = default;
  Value(Null) {}
  Value(bool b) : v(b) {}
  Value(double d) : v(d) {}
  Value(int i) : v(static_cast<double>(i)) {}
  Value(int64_t i) : v(static_cast<double>(i)) {}
  Value(size_t i) : v(static_cast<double>(i)) {}
  Value(Name n) : v(std::move(n)) {}
  Value(PStr s) : v(std::move(s)) {}
  Value(ArrayP a) : v(std::move(a)) {}
  Value(DictP d) : v(std::move(d)) {}
  Value(StreamP s) : v(std::move(s)) {}
  Value(Ref r) : v(r) {}

  bool isNull() const { return std::holds_alternative<Null>(v); }
  bool isNum() const { return std::holds_alternative<double>(v); }
  bool isBool() const { return std::holds_alternative<bool>(v); }
  bool isName() const { return std::holds_alternative<Name>(v); }
  bool isName(std::string_view s) const { return isName() && std::get<Name>(v).s == s; }
  bool isStr() const { return std::holds_alternative<PStr>(v); }
  bool isArray() const { return std::holds_alternative<ArrayP>(v); }
  bool isDict() const { return std::holds_alternative<DictP>(v); }
  bool isStream() const { return std::holds_alternative<StreamP>(v); }
  bool isRef() const { return std::holds_alternative<Ref>(v); }

  double num() const { return std::get<double>(v); }
  const std::string& name() const { return std::get<Name>(v).s; }
  const PStr& str() const { return std::get<PStr>(v); }
  const ArrayP& array() const { return std::get<ArrayP>(v); }
  const DictP& dict() const { return std::get<DictP>(v); }
  const StreamP& stream() const { return std::get<StreamP>(v); }
  Ref ref() const { return std::get<Ref>(v); }
  // The dictionary of a dictionary or of a stream, else null.
  Dict* dictOrStreamDict() const;
};

// Insertion-ordered map from name to value.
struct Dict {
  std::vector<std::pair<std::string, Value>> items;
  const Value* find(std::string_view key) const;
  Value get(std::string_view key) const;  // null when absent
  bool has(std::string_view key) const { return find(key) != nullptr; }
  void set(std::string_view key, Value value);  // replaces in place or appends
  void erase(std::string_view key);
};

// A stream: its dictionary and its raw bytes as stored (still filtered), a
// view into a shared buffer (the whole file for a parsed document).
struct PStream {
  DictP dict;
  std::shared_ptr<const Bytes> buffer;
  size_t offset = 0;
  size_t length = 0;
  std::span<const uint8_t> data() const {
    return buffer ? std::span<const uint8_t>(buffer->data() + offset, length) : std::span<const uint8_t>();
  }
};

// Builders for literals in code.
inline Value name(std::string s) { return Value(Name{std::move(s)}); }
inline DictP newDict() { return std::make_shared<Dict>(); }
inline ArrayP newArray(Array items = {}) { return std::make_shared<Array>(std::move(items)); }
Value makeStream(DictP dict, Bytes data);

// Serialisation as the writer writes values.
void writeValue(std::string& out, const Value& v, int depth = 0);
std::string serialize(const Value& v);
void writeNumber(std::string& out, double d);
// v as printf's "%.<decimals>f" writes it (0 to 6 decimals), without printf.
void writeFixed(std::string& out, double v, int decimals);
// The same written at `at`, which has room for kFixedChars; returns the end.
inline constexpr size_t kFixedChars = 340;
char* formatFixed(char* at, double v, int decimals);
void writeInteger(std::string& out, long long n);
void writeName(std::string& out, std::string_view name);

// UTF-8 helpers shared by the engine.
void appendUtf8(std::string& out, uint32_t cp);
// The same written at `at` (room for 4 bytes); returns the end.
char* formatUtf8(char* at, uint32_t cp);
std::u32string utf8ToCodePoints(std::string_view s);
// The code point at s[i] (i < s.size()), moving i past it; U+FFFD for a
// malformed sequence, which moves i by one byte.
char32_t nextCodePoint(std::string_view s, size_t& i);

}  // namespace orvane::pdf
