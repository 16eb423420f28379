// The boundary between an engine and the pages' JavaScript.
//
// Every exported call returns one heap record { data, length, isError } that
// the JavaScript loader (_engine.js) reads, copies and releases with
// orvane_result_free. A C++ exception never crosses the boundary: guarded()
// turns it into an error record whose data is the JSON object
//   { "code": "...", "message": "complete French sentence", "params": { … } }.
#pragma once

#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "orvane/common/engine_error.h"
#include "orvane/common/messages.h"

// Marks a function of a wasm.cpp layer as exported to JavaScript.
#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#define ORVANE_EXPORT_C EMSCRIPTEN_KEEPALIVE
#else
#define ORVANE_EXPORT_C
#endif
#define ORVANE_EXPORT extern "C" ORVANE_EXPORT_C

extern "C" {
// Read by the loader as three 32-bit words on wasm32; `owner` stays private.
struct OrvaneResult {
  const uint8_t* data;
  uint32_t length;
  uint32_t isError;
  void* owner;
};

ORVANE_EXPORT_C void orvane_result_free(OrvaneResult* result);
// The out-of-memory error record, kept for the loader when it cannot even
// copy an argument in: it allocates nothing, and freeing it does nothing.
ORVANE_EXPORT_C OrvaneResult* orvane_out_of_memory();
}

namespace orvane::engine {

// Messages of the failures that are no engine's own (out-of-memory is in the
// common message table, messages.h).
inline constexpr char kOutOfMemoryMessage[] = ORVANE_OUT_OF_MEMORY_MESSAGE;
inline constexpr char kInternalFailureMessage[] =
    "Le traitement a échoué. Vos données n'ont pas quitté cet appareil.";

OrvaneResult* success(std::string bytes);
OrvaneResult* success(std::vector<uint8_t> bytes);
OrvaneResult* failure(const std::string& code, const std::string& message, const std::string& paramsJson = "{}");

// Runs `work` (which returns std::string or std::vector<uint8_t>) and turns
// whatever it throws into an error record.
template <class Work>
OrvaneResult* guarded(Work&& work) noexcept {
  try {
    return success(work());
  } catch (const EngineError& e) {
    return failure(e.code(), e.what(), e.paramsJson());
  } catch (const std::bad_alloc&) {
    return failure("out-of-memory", kOutOfMemoryMessage);
  } catch (...) {
    return failure("internal", kInternalFailureMessage);
  }
}

// The bytes of an argument passed as (pointer, length).
inline std::string_view view(const uint8_t* data, uint32_t length) {
  return length == 0 ? std::string_view() : std::string_view(reinterpret_cast<const char*>(data), length);
}

}  // namespace orvane::engine
