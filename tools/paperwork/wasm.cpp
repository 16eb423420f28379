// The paperwork engine's exports (/engines/paperwork.mjs); errors are
// EngineError records with their French sentence.
#include "orvane/common/wasm_boundary.h"
#include "orvane/paperwork/note.h"

using orvane::engine::guarded;
using orvane::engine::span;

// A calculation note composed from its record (see orvane/paperwork/note.h):
// a frame in, a frame of its fingerprint and file name, then the PDF, out.
ORVANE_EXPORT OrvaneResult* orvane_paperwork_note(const uint8_t* request, uint32_t length) {
  return guarded([&] { return orvane::paperwork::noteFrame(span(request, length)); });
}
