// Reading the performance and cash-flow requests: numbers within bounds,
// flags and texts; anything else throws companyRequestUnreadable.
#pragma once

#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "orvane/common/js_number.h"
#include "orvane/finance/performance.h"
#include "orvane/finance/performance_messages.h"

namespace orvane::finance::request {

[[noreturn]] inline void unreadable() { throw tableError(kPerformanceMessages, "companyRequestUnreadable"); }

inline nlohmann::json parse(std::string_view text) {
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) unreadable();
  return j;
}

// A finite number of at most kPerformanceMaxAmount in size; `fallback` when absent.
inline double number(const nlohmann::json& j, const char* name, std::optional<double> fallback = 0.0) {
  const auto found = j.find(name);
  if (found == j.end() || found->is_null()) {
    if (!fallback) unreadable();
    return *fallback;
  }
  if (!found->is_number()) unreadable();
  const double value = found->get<double>();
  if (!std::isfinite(value) || std::fabs(value) > kPerformanceMaxAmount) unreadable();
  return value;
}

inline std::optional<double> optionalNumber(const nlohmann::json& j, const char* name) {
  const auto found = j.find(name);
  if (found == j.end() || found->is_null()) return std::nullopt;
  return number(j, name);
}

inline bool flag(const nlohmann::json& j, const char* name) {
  const auto found = j.find(name);
  if (found == j.end()) return false;
  if (!found->is_boolean()) unreadable();
  return found->get<bool>();
}

inline std::string text(const nlohmann::json& j, const char* name) {
  const auto found = j.find(name);
  if (found == j.end()) return "";
  if (!found->is_string()) unreadable();
  return found->get<std::string>();
}

inline const nlohmann::json& list(const nlohmann::json& j, const char* name, size_t max) {
  static const nlohmann::json empty = nlohmann::json::array();
  const auto found = j.find(name);
  if (found == j.end()) return empty;
  if (!found->is_array() || found->size() > max) unreadable();
  return *found;
}

// A number as JavaScript writes it, null for an absent figure.
inline std::string num(std::optional<double> value) { return value ? numberToString(*value) : "null"; }

// A JSON object written field by field, numbers as JavaScript writes them.
class Object {
 public:
  Object& add(std::string_view name, std::optional<double> value) { return raw(name, num(value)); }
  Object& add(std::string_view name, std::string_view value) { return raw(name, nlohmann::json(std::string(value)).dump()); }
  Object& raw(std::string_view name, std::string_view json) {
    text_ += text_.size() > 1 ? "," : "";
    text_ += '"';
    text_ += name;
    text_ += "\":";
    text_ += json;
    return *this;
  }
  std::string done() { return text_ + "}"; }

 private:
  std::string text_ = "{";
};

// A JSON array of numbers (null for an absent one).
template <class Range>
std::string numbers(const Range& values) {
  std::string out = "[";
  for (const auto& value : values) out += (out.size() > 1 ? "," : "") + num(value);
  return out + "]";
}

}  // namespace orvane::finance::request
