// A grid of typed cell texts evaluated the way a spreadsheet does. Every cell
// is evaluated at most once per pass (memoised), references are followed with
// an explicit stack (a chain of any length cannot overflow the call stack),
// and after a change only the cells that depend on it are evaluated again,
// giving the same values as a whole-grid evaluation.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "orvane/data/formula.h"
#include "orvane/data/value.h"

namespace orvane::data {

// The page's decimal and grouping marks, for the numbers typed in cells.
struct NumberMarks {
  char16_t decimal = ',';
  char16_t group = 0x202F;
};

// What the page passes for TODAY, NOW and RANDBETWEEN: the local day's
// serial, the local moment's serial (the day plus the time as a fraction),
// and a seed for the random source.
struct Clock {
  double today = 0;
  double now = 0;
  uint64_t seed = 0;
};

// The value of a typed cell text that is not a formula: empty, a number read
// with the page's marks ("0123" stays text; "12,5 %" is 0.125), a boolean,
// or the text as typed.
Value literalValue(std::string_view raw, NumberMarks marks);

struct Figures {
  int64_t filled = 0, formulas = 0, rows = 0, errors = 0;
};

class Sheet {
 public:
  using Grid = std::vector<std::vector<std::string>>;
  // `columns` < 0: the longest row's length. At most kMaxGridColumns columns.
  explicit Sheet(const Grid& raw, NumberMarks marks = {}, Clock clock = {}, int32_t columns = -1);
  ~Sheet();
  Sheet(const Sheet&) = delete;
  Sheet& operator=(const Sheet&) = delete;

  int32_t rows() const { return rows_; }
  int32_t cols() const { return cols_; }
  const std::string& raw(int32_t r, int32_t c) const;
  // The computed value (after evaluateAll or set).
  const Value& value(int32_t r, int32_t c) const;

  void setClock(Clock clock) { clock_ = clock; }
  const Clock& clock() const { return clock_; }
  uint64_t nextRandom();  // splitmix64 over the clock's seed

  // Every cell evaluated again from scratch.
  void evaluateAll();
  // Sets one cell's text and evaluates again what depends on it (and the
  // volatile cells); returns the keys (row × 4096 + column) of the cells evaluated.
  std::vector<int64_t> set(int32_t r, int32_t c, std::string text);
  void addRows(int32_t count);
  Figures figures() const;

  // Used by the evaluator: the value of a cell, "#CYCLE!" while it is being evaluated.
  const Value& cell(int32_t r, int32_t c);

 private:
  struct Slot {
    std::string raw;
    Value value;
    std::unique_ptr<Formula> formula;  // a formula cell that could be read
    bool isFormula = false;
    uint8_t state = 2;  // 0 not evaluated, 1 being evaluated, 2 done
    bool metCycle = false;  // its last evaluation met a cell being evaluated
  };
  struct RangeDep {
    int32_t r0, r1;
    int64_t dependent;
  };
  Slot& slot(int32_t r, int32_t c) { return slots_[static_cast<size_t>(r) * cols_ + c]; }
  const Slot& slot(int32_t r, int32_t c) const { return slots_[static_cast<size_t>(r) * cols_ + c]; }
  void assign(int32_t r, int32_t c, std::string text);
  void link(int32_t r, int32_t c, bool add);
  void ensure(int32_t r, int32_t c);
  void evaluateFormula(int32_t r, int32_t c);

  int32_t rows_ = 0, cols_ = 0;
  NumberMarks marks_;
  Clock clock_;
  uint64_t randomState_ = 0;
  std::vector<Slot> slots_;
  std::unordered_map<int64_t, std::vector<int64_t>> dependents_;  // cell → formula cells naming it
  std::vector<std::vector<RangeDep>> rangeDeps_;                  // per column: ranges over it
  std::vector<int64_t> volatiles_;
  // Cells whose last evaluation met a cycle: a cycle's values depend on the
  // cell it was entered by, so they are evaluated again after every change.
  std::vector<int64_t> cyclic_;
  bool cycleMet_ = false;
  // Ranges whose every cell is evaluated in the current pass (many formulas
  // name the same range: its cells are then walked once).
  std::unordered_map<uint64_t, bool> doneRanges_;
};

inline int64_t cellKey(int32_t r, int32_t c) { return static_cast<int64_t>(r) * kMaxGridColumns + c; }

// evaluateGrid: the computed grid of raw cell texts (every row `cols` long).
struct Evaluated {
  std::vector<std::vector<Value>> values;
  int32_t rows = 0, cols = 0;
};
Evaluated evaluateGrid(const Sheet::Grid& raw, NumberMarks marks = {}, Clock clock = {});

}  // namespace orvane::data
