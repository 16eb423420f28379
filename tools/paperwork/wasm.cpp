// The paperwork engine's exports (/engines/paperwork.mjs); errors are
// EngineError records with their French sentence.
#include "orvane/common/wasm_boundary.h"
#include "orvane/paperwork/letters.h"
#include "orvane/paperwork/note.h"

using orvane::engine::guarded;
using orvane::engine::span;
using orvane::engine::view;

// A calculation note composed from its record (see orvane/paperwork/note.h):
// a frame in, a frame of its fingerprint and file name, then the PDF, out.
ORVANE_EXPORT OrvaneResult* orvane_paperwork_note(const uint8_t* request, uint32_t length) {
  return guarded([&] { return orvane::paperwork::noteFrame(span(request, length)); });
}

// The administrative documents (see orvane/paperwork/letters.h): a tool's
// form state in, its finalized block list, preview text, lost characters and
// panel out; the PDF of a block list (a frame: its JSON header, then the
// bytes); a deadline; an amount in French words.
ORVANE_EXPORT OrvaneResult* orvane_paperwork_admin_document(const uint8_t* request, uint32_t length) {
  return guarded([&] { return orvane::paperwork::adminDocument(view(request, length)); });
}
ORVANE_EXPORT OrvaneResult* orvane_paperwork_admin_pdf(const uint8_t* request, uint32_t length) {
  return guarded([&] { return orvane::paperwork::adminPdf(view(request, length)); });
}
ORVANE_EXPORT OrvaneResult* orvane_paperwork_admin_deadline(const uint8_t* request, uint32_t length) {
  return guarded([&] { return orvane::paperwork::adminDeadline(view(request, length)); });
}
ORVANE_EXPORT OrvaneResult* orvane_paperwork_admin_words(const uint8_t* request, uint32_t length) {
  return guarded([&] { return orvane::paperwork::adminWords(view(request, length)); });
}
