// Reading the JSON requests of the appraisal, depreciation and receivables
// calls: a field of the wrong kind or beyond its bounds is a fault of the
// page (appraisalRequestUnreadable), never a user's sentence.
#pragma once

#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "orvane/common/civil_date.h"
#include "orvane/finance/messages.h"

namespace orvane::finance::request {

[[noreturn]] inline void unreadable() { throw tableError(kLoanMessages, "appraisalRequestUnreadable"); }

inline nlohmann::json parse(std::string_view text) {
  auto json = nlohmann::json::parse(text, nullptr, false);
  if (!json.is_object()) unreadable();
  return json;
}

// A finite number within [low, high]; `fallback` when absent (required without one).
inline double number(const nlohmann::json& object, const char* name, double low, double high, std::optional<double> fallback = std::nullopt) {
  const auto found = object.find(name);
  if (found == object.end() || found->is_null()) {
    if (fallback) return *fallback;
    unreadable();
  }
  if (!found->is_number()) unreadable();
  const double value = found->get<double>();
  if (!std::isfinite(value) || value < low || value > high) unreadable();
  return value;
}

inline bool flag(const nlohmann::json& object, const char* name, bool fallback) {
  const auto found = object.find(name);
  if (found == object.end()) return fallback;
  if (!found->is_boolean()) unreadable();
  return found->get<bool>();
}

inline std::string text(const nlohmann::json& object, const char* name, const char* fallback = nullptr) {
  const auto found = object.find(name);
  if (found == object.end() && fallback) return fallback;
  if (found == object.end() || !found->is_string()) unreadable();
  return found->get<std::string>();
}

inline int64_t date(const nlohmann::json& object, const char* name) {
  const auto day = parseIsoDate(text(object, name));
  if (!day) unreadable();
  return *day;
}

inline const nlohmann::json& array(const nlohmann::json& object, const char* name, size_t maxSize) {
  const auto found = object.find(name);
  if (found == object.end() || !found->is_array() || found->size() > maxSize) unreadable();
  return *found;
}

// An optional value as JSON: null when absent.
inline nlohmann::json maybe(const std::optional<double>& value) { return value ? nlohmann::json(*value) : nlohmann::json(); }

}  // namespace orvane::finance::request
