/*
 * Packs an engine call's outcome into a heap record holding a pointer, a length and an error flag,
 * with the bytes kept alive by a separately allocated owner. Successes carry raw bytes and
 * failures carry JSON. When a record can't be built, a static one is returned instead, and the
 * free function recognises it by its null owner.
 */
#include "orvane/common/engine_result.h"

#include "orvane/common/wasm_boundary.h"

#include <memory>
#include <nlohmann/json.hpp>
#include <variant>

namespace orvane::engine {
namespace {

using Storage = std::variant<std::string, std::vector<uint8_t>>;

// Answered when even the error record cannot be allocated, so that the loader
// always has a record to read; orvane_result_free leaves it alone.
OrvaneResult* outOfMemoryResult() noexcept {
  static constexpr char kPayload[] = R"({"code":"out-of-memory","message":")" ORVANE_OUT_OF_MEMORY_MESSAGE "\"}";
  static OrvaneResult record{reinterpret_cast<const uint8_t*>(kPayload), sizeof kPayload - 1, 1, nullptr};
  return &record;
}

OrvaneResult* makeResult(Storage storage, bool isError) noexcept {
  try {
    // The bytes move to their final heap place before their address is taken, because a short
    // string may store its characters inside the object itself.
    auto owned = std::make_unique<Storage>(std::move(storage));
    auto result = std::make_unique<OrvaneResult>();
    std::visit(
        [&](const auto& bytes) {
          result->data = reinterpret_cast<const uint8_t*>(bytes.data());
          result->length = static_cast<uint32_t>(bytes.size());
        },
        *owned);
    result->isError = isError ? 1 : 0;
    // Ownership is released only after both allocations have succeeded, so an exception before
    // this point leaks nothing.
    result->owner = owned.release();
    return result.release();
  } catch (...) {
    return outOfMemoryResult();
  }
}

}  // namespace

OrvaneResult* success(std::string bytes) {
  // The record's length has 32 bits; a larger size would be cut by the cast in makeResult.
  if (bytes.size() > UINT32_MAX) return outOfMemoryResult();
  return makeResult(std::move(bytes), false);
}

OrvaneResult* success(std::vector<uint8_t> bytes) {
  if (bytes.size() > UINT32_MAX) return outOfMemoryResult();
  return makeResult(std::move(bytes), false);
}

uint32_t nextHandle() {
  static uint32_t last = 0;
  if (++last == 0) ++last;  // after four billion handles, skip 0 (never a handle)
  return last;
}

OrvaneResult* failure(const std::string& code, const std::string& message, const std::string& paramsJson) {
  try {
    nlohmann::json params = nlohmann::json::parse(paramsJson, nullptr, /*allow_exceptions=*/false);
    // Malformed JSON parses to a discarded value, which is no object either, so both cases end up
    // as {}.
    if (!params.is_object()) params = nlohmann::json::object();
    nlohmann::json payload{{"code", code}, {"message", message}, {"params", std::move(params)}};
    return makeResult(dump(payload), true);
  } catch (...) {
    return outOfMemoryResult();
  }
}

}  // namespace orvane::engine

extern "C" ORVANE_EXPORT_C OrvaneResult* orvane_out_of_memory() { return orvane::engine::outOfMemoryResult(); }

extern "C" ORVANE_EXPORT_C void orvane_result_free(OrvaneResult* result) {
  if (result == nullptr || result->owner == nullptr) return;
  delete static_cast<orvane::engine::Storage*>(result->owner);
  delete result;
}
