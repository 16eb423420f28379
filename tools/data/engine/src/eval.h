// Shared by the evaluator and the functions (not part of the public interface).
#pragma once

#include <vector>

#include "orvane/data/sheet.h"

namespace orvane::data {

// A failure inside a function: the call gives #VALUE!.
struct FunctionFailure {};

struct CallContext {
  Sheet& sheet;
  // The cell of `range` at (r, c) of the grid; empty outside the grid.
  const Value& at(int32_t r, int32_t c) const { return sheet.cell(r, c); }
};

// Whether the function is given error arguments (IFERROR, IFNA, the IS functions) rather than failing with the first.
bool receivesErrors(int function);
bool isConditional(int function);  // IF
Value callFunction(int function, std::vector<Value>& args, CallContext& ctx);

// A value standing for one cell: a range gives its top-left cell.
const Value& scalar(const Value& v, CallContext& ctx);

}  // namespace orvane::data
