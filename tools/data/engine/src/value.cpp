/*
 * Defines how cell values are built, compared and converted to numbers, text and booleans. Errors
 * travel as values with a code, and the conversions report failure through optional results or an
 * error code, not by throwing. Text is parsed by textToNumber, which toNumber and toBool share.
 */
#include "orvane/data/value.h"

#include <cmath>
#include <cstdlib>

#include "orvane/common/js_number.h"

namespace orvane::data {
namespace {
// The order must match ErrCode, because errText and errFromText convert between code and index by
// a plain cast.
constexpr std::string_view kErrTexts[kErrCount] = {"#DIV/0!", "#VALUE!", "#REF!", "#NAME?", "#N/A", "#NUM!", "#CYCLE!"};
}

std::string_view errText(ErrCode code) { return kErrTexts[static_cast<int>(code)]; }

std::optional<ErrCode> errFromText(std::string_view text) {
  for (int i = 0; i < kErrCount; i++) {
    if (kErrTexts[i] == text) return static_cast<ErrCode>(i);
  }
  return std::nullopt;
}

// Infinity and NaN become a #NUM! error here, so a number built this way is always finite.
Value Value::num(double n) {
  if (!std::isfinite(n)) return error(ErrCode::num);
  Value v;
  v.kind = Kind::number;
  v.number = n;
  return v;
}

// Kinds must match first, so the number 1 and the boolean true are not equal.
bool Value::operator==(const Value& o) const {
  if (kind != o.kind) return false;
  switch (kind) {
    case Kind::empty: return true;
    case Kind::number:
    case Kind::boolean: return number == o.number;
    case Kind::text: return text == o.text;
    case Kind::error: return err == o.err;
    case Kind::range: return range.r0 == o.range.r0 && range.c0 == o.range.c0 && range.r1 == o.range.r1 && range.c1 == o.range.c1;
  }
  return false;
}

// Spaces are dropped anywhere and the first comma acts as the decimal point: "1 234,50" gives
// 1234.5. "1.234,5" becomes "1.234.5" and is refused. Blank text counts as 0.
std::optional<double> textToNumber(std::u16string_view text) {
  std::string s;
  s.reserve(text.size());
  bool comma = false;
  for (char16_t c : text) {
    if (isJsSpace(c)) continue;
    // Comes after the space test, so no-break spaces pass; everything left is ASCII and the cast
    // to char loses nothing.
    if (c > 0x7F) return std::nullopt;
    if (c == ',' && !comma) {
      comma = true;
      c = '.';
    }
    s.push_back(static_cast<char>(c));
  }
  if (s.empty()) return 0.0;
  size_t i = 0;
  if (s[i] == '+' || s[i] == '-') i++;
  size_t digits = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') i++, digits++;
  if (i < s.size() && s[i] == '.') {
    i++;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') i++, digits++;
  }
  // At least one digit is needed on either side of the point: "5." and ",5" pass, "-" and "." do
  // not.
  if (digits == 0) return std::nullopt;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    i++;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) i++;
    size_t exp = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') i++, exp++;
    if (exp == 0) return std::nullopt;
  }
  if (i != s.size()) return std::nullopt;
  // The syntax is checked beforehand because strtod alone would also take "inf", "0x10" or a
  // number followed by other text.
  return std::strtod(s.c_str(), nullptr);
}

NumberOr toNumber(const Value& v) {
  switch (v.kind) {
    case Value::Kind::empty: return {0, std::nullopt};
    case Value::Kind::number:
    case Value::Kind::boolean: return {v.number, std::nullopt};
    case Value::Kind::error: return {0, v.err};
    case Value::Kind::text: {
      std::optional<double> n = textToNumber(v.text);
      if (!n) return {0, ErrCode::value};
      // Well-formed text can still overflow: "1e999" parses to infinity and gives #NUM!, while
      // text that is no number gives #VALUE!.
      if (!std::isfinite(*n)) return {0, ErrCode::num};
      return {*n, std::nullopt};
    }
    case Value::Kind::range: return {0, ErrCode::value};
  }
  return {0, ErrCode::value};
}

Text numberText(double n) {
  std::string s = numberToString(n);
  return Text(s.begin(), s.end());
}

// `err` is written only for an error value, so the caller must clear it beforehand. A range gives
// empty text and sets no error.
Text toText(const Value& v, std::optional<ErrCode>* err) {
  switch (v.kind) {
    case Value::Kind::empty: return {};
    case Value::Kind::number: return numberText(v.number);
    case Value::Kind::boolean: return v.number ? u"VRAI" : u"FAUX";
    case Value::Kind::text: return v.text;
    case Value::Kind::error:
      if (err) *err = v.err;
      return {};
    case Value::Kind::range: return {};
  }
  return {};
}

// Text is matched without regard to case or outer spaces, in French or English. Failing that,
// numeric text counts as its number, so "0,0" is false, and other text is true. Errors and ranges
// are false.
bool toBool(const Value& v) {
  switch (v.kind) {
    case Value::Kind::boolean:
    case Value::Kind::number: return v.number != 0;
    case Value::Kind::empty: return false;
    case Value::Kind::text: {
      Text t = upper(trim(v.text));
      if (t == u"VRAI" || t == u"TRUE") return true;
      if (t == u"FAUX" || t == u"FALSE" || t.empty()) return false;
      if (std::optional<double> n = textToNumber(t)) return *n != 0;
      return true;
    }
    default: return false;
  }
}

}  // namespace orvane::data
