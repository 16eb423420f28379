// A test-only engine that exercises the boundary: the JavaScript-exact number
// helpers over a golden table, errors of each kind, and results large enough
// to grow the heap during a call. Never staged into the site.
#include <cstring>
#include <nlohmann/json.hpp>

#include "orvane/common/wasm_boundary.h"
#include "orvane/common/js_number.h"

using orvane::engine::guarded;
using orvane::engine::view;

namespace {

std::string hexBits(double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(bits));
  return text;
}

}  // namespace

// values: little-endian float64 array; digits: JSON array of toFixed digit counts.
// Returns one row per value: [String(v), bits of Math.round(v), toFixed(v, d)…].
ORVANE_EXPORT OrvaneResult* orvane_probe_numbers(const uint8_t* values, uint32_t valuesLength, const uint8_t* digits,
                                                 uint32_t digitsLength) {
  return guarded([&] {
    auto digitCounts = nlohmann::json::parse(view(digits, digitsLength)).get<std::vector<int>>();
    nlohmann::json rows = nlohmann::json::array();
    for (uint32_t at = 0; at + sizeof(double) <= valuesLength; at += sizeof(double)) {
      double value;
      std::memcpy(&value, values + at, sizeof value);
      nlohmann::json row{orvane::numberToString(value), hexBits(orvane::jsRound(value))};
      for (int d : digitCounts) row.push_back(orvane::toFixed(value, d));
      rows.push_back(std::move(row));
    }
    return rows.dump();
  });
}

// Fails with the engine's own error, echoing the text as a parameter.
ORVANE_EXPORT OrvaneResult* orvane_probe_fail(const uint8_t* text, uint32_t length) {
  return guarded([&]() -> std::string {
    nlohmann::json params{{"texte", std::string(view(text, length))}};
    throw orvane::EngineError("probe-failure", "Échec demandé : " + std::string(view(text, length)) + ".",
                              params.dump());
  });
}

// Fails with a C++ exception that is no engine error.
ORVANE_EXPORT OrvaneResult* orvane_probe_throw_logic_error() {
  return guarded([]() -> std::string { throw std::logic_error("broken invariant"); });
}

// The bytes repeated `times` times: a result that grows the heap mid-call.
ORVANE_EXPORT OrvaneResult* orvane_probe_repeat(const uint8_t* bytes, uint32_t length, uint32_t times) {
  return guarded([&] {
    std::vector<uint8_t> out;
    out.reserve(static_cast<size_t>(length) * times);
    for (uint32_t i = 0; i < times; ++i) out.insert(out.end(), bytes, bytes + length);
    return out;
  });
}

// Traps the instance (out-of-bounds access), as a bug in an engine would.
ORVANE_EXPORT OrvaneResult* orvane_probe_trap() {
  __builtin_trap();
}

namespace {

orvane::engine::HandleTable<std::string>& held() {
  static orvane::engine::HandleTable<std::string> texts;
  return texts;
}

}  // namespace

// Keeps a copy of the text behind a handle, returned as text.
ORVANE_EXPORT OrvaneResult* orvane_probe_hold(const uint8_t* text, uint32_t length) {
  return guarded([&] { return std::to_string(held().add(std::string(view(text, length)))); });
}

// The text behind a handle; an unknown one fails.
ORVANE_EXPORT OrvaneResult* orvane_probe_held(uint32_t handle) {
  return guarded([&] { return held().at(handle); });
}

ORVANE_EXPORT OrvaneResult* orvane_probe_release(uint32_t handle) {
  return guarded([&] {
    held().release(handle);
    return std::string();
  });
}

// How many texts are held, as text.
ORVANE_EXPORT OrvaneResult* orvane_probe_held_count() {
  return guarded([] { return std::to_string(held().size()); });
}

// Reads u8, u32, f64, text, counted bytes and the rest, and writes them back
// as f64, u32, u8, counted bytes, text, rest: both sides' frames in one trip.
ORVANE_EXPORT OrvaneResult* orvane_probe_frame(const uint8_t* frame, uint32_t length) {
  return guarded([&] {
    orvane::engine::FrameReader in(frame, length);
    uint8_t a = in.u8();
    uint32_t b = in.u32();
    double c = in.f64();
    std::string_view d = in.text();
    auto e = in.bytes();
    auto f = in.rest();
    orvane::engine::FrameWriter out;
    out.f64(c).u32(b).u8(a).bytes(e).bytes(d).raw(f);
    return out.take();
  });
}
