// What every wasm*.cpp layer uses to cross the boundary with the pages'
// JavaScript (tools/common/_engine.js holds the other side of each piece):
//
//  - `Options`: typed reading of a JSON options object, with defaults;
//  - `FrameWriter` / `FrameReader` (frame.h): the one binary frame format,
//    and `framed`, a result frame opened with its JSON header;
//  - `HandleTable`: engine objects kept between calls behind numeric handles;
//  - `span`, `dump`, `parseJson`, plus `guarded` and `view` from
//    engine_result.h.
//
// See tools/common/README.md, "The engine boundary".
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "orvane/common/engine_result.h"
#include "orvane/common/frame.h"

namespace orvane::engine {

using orvane::FrameReader;
using orvane::FrameWriter;
using orvane::MalformedFrame;

// The bytes of an argument passed as (pointer, length).
inline std::span<const uint8_t> span(const uint8_t* data, uint32_t length) {
  return length == 0 ? std::span<const uint8_t>() : std::span<const uint8_t>(data, length);
}

// JSON text of a result; text that is not UTF-8 (a file name, say) is
// replaced rather than thrown on.
inline std::string dump(const nlohmann::json& j) {
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// An argument passed as JSON text.
inline nlohmann::json parseJson(const uint8_t* data, uint32_t length) { return nlohmann::json::parse(view(data, length)); }

// A result frame opened with its JSON header; `body` more bytes are expected
// (the size reserved up front).
inline FrameWriter framed(const std::string& header, size_t body = 0) {
  FrameWriter out(4 + header.size() + body);
  out.bytes(header);
  return out;
}

// A JSON options object read field by field: a field that is absent or of
// another type gives the fallback. A value that is not an object reads as an
// empty one. The JSON value must outlive the reader.
class Options {
 public:
  explicit Options(const nlohmann::json& value) : value_(value.is_object() ? &value : &empty()) {}

  double number(const char* key, double fallback) const { return optionalNumber(key).value_or(fallback); }
  // The field when it is a number (for a setting whose absence means something).
  std::optional<double> optionalNumber(const char* key) const {
    const nlohmann::json* v = find(key);
    return v != nullptr && v->is_number() ? std::optional<double>(v->get<double>()) : std::nullopt;
  }
  std::string text(const char* key, std::string fallback = std::string()) const {
    const nlohmann::json* v = find(key);
    return v != nullptr && v->is_string() ? v->get<std::string>() : fallback;
  }
  bool flag(const char* key, bool fallback = false) const {
    const nlohmann::json* v = find(key);
    return v != nullptr && v->is_boolean() ? v->get<bool>() : fallback;
  }
  bool has(const char* key) const { return find(key) != nullptr; }
  // The field when it is an array, else an empty array.
  const nlohmann::json& list(const char* key) const {
    const nlohmann::json* v = find(key);
    return v != nullptr && v->is_array() ? *v : emptyList();
  }
  // The field read as options (an empty object when it is not one).
  Options object(const char* key) const {
    const nlohmann::json* v = find(key);
    return Options(v != nullptr ? *v : empty());
  }
  const nlohmann::json& json() const { return *value_; }

 private:
  const nlohmann::json* find(const char* key) const {
    auto it = value_->find(key);
    return it == value_->end() ? nullptr : &*it;
  }
  static const nlohmann::json& empty() {
    static const nlohmann::json object = nlohmann::json::object();
    return object;
  }
  static const nlohmann::json& emptyList() {
    static const nlohmann::json array = nlohmann::json::array();
    return array;
  }
  const nlohmann::json* value_;
};

// The next handle of this engine instance: one counter for every table, so
// that a handle is never valid in two tables and a handle of the wrong kind
// is refused rather than found. 0 is never given.
uint32_t nextHandle();

// Engine objects that live between calls, behind handles. The policy, the
// same in every domain: `add` gives a fresh handle; `at` of an unknown,
// freed or other-kind handle throws (the generic failure); `release` of an
// unknown handle does nothing, so that freeing twice is harmless.
template <class T>
class HandleTable {
 public:
  uint32_t add(T value) {
    uint32_t handle = nextHandle();
    items_.emplace(handle, std::move(value));
    return handle;
  }
  // Puts `value` under a handle obtained beforehand from nextHandle().
  void put(uint32_t handle, T value) { items_.insert_or_assign(handle, std::move(value)); }
  T& at(uint32_t handle) {
    auto it = items_.find(handle);
    if (it == items_.end()) throw std::invalid_argument("unknown handle");
    return it->second;
  }
  T* find(uint32_t handle) {
    auto it = items_.find(handle);
    return it == items_.end() ? nullptr : &it->second;
  }
  // Removes and returns the object (spent by a call); throws when unknown.
  T take(uint32_t handle) {
    auto node = items_.extract(handle);
    if (node.empty()) throw std::invalid_argument("unknown handle");
    return std::move(node.mapped());
  }
  void release(uint32_t handle) { items_.erase(handle); }
  size_t size() const { return items_.size(); }

 private:
  std::map<uint32_t, T> items_;
};

}  // namespace orvane::engine
