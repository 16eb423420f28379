// The values of the formula engine: a number, a text, a boolean, the empty
// value (what an empty cell holds), an error, and inside function calls a
// range; with the coercions every operator and function uses.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "orvane/data/text.h"

namespace orvane::data {

enum class ErrCode : uint8_t { div0, value, ref, name, na, num, cycle };
inline constexpr int kErrCount = 7;
// "#DIV/0!", "#VALUE!", "#REF!", "#NAME?", "#N/A", "#NUM!", "#CYCLE!".
std::string_view errText(ErrCode code);
std::optional<ErrCode> errFromText(std::string_view text);

// A rectangle of cells, corners normalised (zero-based rows and columns).
struct RangeRef {
  int32_t r0 = 0, c0 = 0, r1 = 0, c1 = 0;
};

struct Value {
  enum class Kind : uint8_t { empty, number, text, boolean, error, range };
  Kind kind = Kind::empty;
  ErrCode err = ErrCode::value;
  double number = 0;  // number; boolean as 0 or 1
  Text text;
  RangeRef range;

  static Value num(double n);  // a non-finite number becomes #NUM!
  static Value str(Text t) {
    Value v;
    v.kind = Kind::text;
    v.text = std::move(t);
    return v;
  }
  static Value boolean(bool b) {
    Value v;
    v.kind = Kind::boolean;
    v.number = b ? 1 : 0;
    return v;
  }
  static Value error(ErrCode code) {
    Value v;
    v.kind = Kind::error;
    v.err = code;
    return v;
  }
  bool isError() const { return kind == Kind::error; }
  bool isEmpty() const { return kind == Kind::empty; }
  bool operator==(const Value& o) const;
};

// A number, or the error that stands instead.
struct NumberOr {
  double n = 0;
  std::optional<ErrCode> err;
};

// Reads a text as a number the engine's way: white space (no-break spaces
// included) removed, empty → 0, the first comma turned into a point, then
// decimal digits with an optional sign, point and exponent.
std::optional<double> textToNumber(std::u16string_view text);

// Coercions of a scalar (a range is resolved to its first cell by the caller).
NumberOr toNumber(const Value& v);
// An error stays an error (returned in `err`); booleans "VRAI"/"FAUX"; numbers as JavaScript writes them.
Text toText(const Value& v, std::optional<ErrCode>* err = nullptr);
bool toBool(const Value& v);

// Numbers as JavaScript writes them, as UTF-16.
Text numberText(double n);

}  // namespace orvane::data
