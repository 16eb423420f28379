// The finance engine's exports (/engines/finance.mjs): coarse calls, JSON in
// and out; errors are EngineError records with their French sentence.
#include "orvane/common/wasm_boundary.h"
#include "orvane/finance/vat.h"

using orvane::engine::guarded;
using orvane::engine::view;

// VAT added to or removed from an amount (see orvane/finance/vat.h).
ORVANE_EXPORT OrvaneResult* orvane_finance_vat(const uint8_t* request, uint32_t length) {
  return guarded([&] { return orvane::finance::vatJson(view(request, length)); });
}
