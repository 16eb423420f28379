/*
 * Holds a grid of typed texts and evaluates its formulas, both in full and after a single change.
 * Texts beginning with "=" are compiled and linked to the cells and ranges they name; other texts
 * become numbers, booleans or strings at once. evaluateAll and set put formula cells back to state
 * 0 and call ensure, which works through their references with a stack before evaluateFormula runs
 * an Evaluator on the compiled nodes. set uses the links to find what a change touches, so the
 * links must match the compiled formulas at all times. A slot's state drives this: 0 is to be
 * evaluated, 1 is on the stack, 2 is done.
 */
#include "orvane/data/sheet.h"

#include <algorithm>
#include <cmath>

#include "eval.h"
#include "orvane/common/js_number.h"

namespace orvane::data {

namespace {

// Kept at namespace level because value() and cell() return references to them.
const Value kEmpty;
const Value kCycle = Value::error(ErrCode::cycle);

bool isSpaceMark(char16_t c) { return c == ' ' || c == 0xA0 || c == 0x202F || c == 0x2009; }

// The digits, marks and percent of a typed number, with the page's marks.
std::optional<double> readTypedNumber(std::u16string_view s, NumberMarks marks) {
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i] == '-', i++;
  std::u16string_view body = s.substr(i);
  bool percent = false;
  if (!body.empty() && body.back() == '%') {
    percent = true;
    body.remove_suffix(1);
    while (!body.empty() && isSpaceMark(body.back())) body.remove_suffix(1);
  }
  // Runs of digits and the single marks between them.
  std::vector<std::u16string_view> runs;
  std::vector<char16_t> seps;
  size_t start = 0;
  // The extra step at j == body.size() closes the last run. An empty body fails there too, as an
  // empty run.
  for (size_t j = 0; j <= body.size(); j++) {
    if (j < body.size() && body[j] >= '0' && body[j] <= '9') continue;
    if (j == start) return std::nullopt;  // empty run: a leading, trailing or doubled mark
    runs.push_back(body.substr(start, j - start));
    if (j < body.size()) {
      char16_t c = body[j];
      if (c != '.' && c != ',' && !isSpaceMark(c)) return std::nullopt;
      seps.push_back(c);
    }
    start = j + 1;
  }
  if (runs.empty()) return std::nullopt;
  std::string digits(runs[0].begin(), runs[0].end());
  size_t groupedRuns = runs.size();
  if (!seps.empty()) {
    char16_t last = seps.back();
    bool lastIsDecimal = false;
    if (last == '.' || last == ',') {
      // The last mark is the decimal one if it occurs once, unless it is the page's grouping mark
      // followed by three digits. With a decimal comma and grouping point, "1.234" is 1234, "1.23"
      // is 1.23 and "1.234,5" is 1234.5; in "1.234.567" the point repeats, so it groups.
      bool unique = std::count(seps.begin(), seps.end(), last) == 1;
      bool couldGroup = last == marks.group && runs.back().size() == 3;
      lastIsDecimal = unique && !(couldGroup && last != marks.decimal);
    }
    if (lastIsDecimal) groupedRuns--;
    // The grouping marks: one kind, a first group of 1 to 3 digits not starting with 0, then threes.
    if (groupedRuns > 1) {
      char16_t group = seps[0];
      // The page's decimal mark cannot group: with a decimal comma "1,234,567" is no number and
      // stays text.
      if (group == marks.decimal && !isSpaceMark(group)) return std::nullopt;
      if (runs[0].size() > 3 || runs[0][0] == '0') return std::nullopt;
      for (size_t k = 1; k < groupedRuns; k++) {
        // Different kinds of space may be mixed within one number, but a point and a comma may not
        // both group.
        bool same = seps[k - 1] == group || (isSpaceMark(seps[k - 1]) && isSpaceMark(group));
        if (!same || runs[k].size() != 3) return std::nullopt;
        digits.append(runs[k].begin(), runs[k].end());
      }
    }
    if (lastIsDecimal) {
      digits.push_back('.');
      digits.append(runs.back().begin(), runs.back().end());
    }
  }
  double n = std::strtod(digits.c_str(), nullptr);
  if (negative) n = -n;
  // The division comes last, so "12,5 %" gives 0.125.
  return percent ? n / 100 : n;
}

}  // namespace

Value literalValue(std::string_view rawText, NumberMarks marks) {
  Text raw = toText(rawText);
  Text t = trim(raw);
  if (t.empty()) return Value();
  size_t lead = (t[0] == '-' || t[0] == '+') ? 1 : 0;
  // Texts such as "007" or "-01" are kept as strings so their zeros survive; "0" and "0,5" have no
  // digit after the zero and are read as numbers.
  bool leadingZero = t.size() > lead + 1 && t[lead] == '0' && t[lead + 1] >= '0' && t[lead + 1] <= '9';
  if (!leadingZero) {
    if (std::optional<double> n = readTypedNumber(t, marks)) return Value::num(*n);
  }
  Text up = upper(t);
  if (up == u"VRAI" || up == u"TRUE") return Value::boolean(true);
  if (up == u"FAUX" || up == u"FALSE") return Value::boolean(false);
  // Strings keep the spaces they were typed with; the trimmed form served for recognition only.
  return Value::str(std::move(raw));
}

Sheet::Sheet(const Grid& raw, NumberMarks marks, Clock clock, int32_t columns) : marks_(marks), clock_(clock) {
  randomState_ = clock.seed;
  rows_ = static_cast<int32_t>(std::min<size_t>(raw.size(), kMaxGridRows));
  int32_t widest = 0;
  for (const auto& row : raw) widest = std::max<int32_t>(widest, static_cast<int32_t>(std::min<size_t>(row.size(), kMaxGridColumns)));
  // A negative `columns` means as wide as the widest row. The width is fixed from here on, as
  // slots_ is laid out row by row and rangeDeps_ has one list per column.
  cols_ = columns < 0 ? widest : std::min(columns, kMaxGridColumns);
  slots_.resize(static_cast<size_t>(rows_) * cols_);
  rangeDeps_.resize(cols_);
  size_t formulas = 0;
  for (int32_t r = 0; r < rows_; r++) {
    for (const std::string& text : raw[r]) formulas += !text.empty() && text[0] == '=';
  }
  dependents_.reserve(formulas);
  for (int32_t r = 0; r < rows_; r++) {
    for (int32_t c = 0; c < cols_ && c < static_cast<int32_t>(raw[r].size()); c++) {
      // assign needs the sizes and marks set above. Formulas are compiled and linked here but not
      // evaluated; that waits for evaluateAll.
      if (!raw[r][c].empty()) assign(r, c, raw[r][c]);
    }
  }
}

Sheet::~Sheet() = default;

const std::string& Sheet::raw(int32_t r, int32_t c) const {
  static const std::string kNone;
  return r >= 0 && r < rows_ && c >= 0 && c < cols_ ? slot(r, c).raw : kNone;
}

const Value& Sheet::value(int32_t r, int32_t c) const { return r >= 0 && r < rows_ && c >= 0 && c < cols_ ? slot(r, c).value : kEmpty; }

// The SplitMix64 generator: the same seed gives the same sequence. evaluateAll restarts it from
// the clock's seed, while set carries on from the current state.
uint64_t Sheet::nextRandom() {
  uint64_t z = (randomState_ += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

// Sets the text and the compiled formula, without linking dependencies.
void Sheet::assign(int32_t r, int32_t c, std::string text) {
  // When a cell is replaced, its old formula must be unlinked before this call, as set does,
  // because the compiled form link needs is dropped here. metCycle is left alone for formulas,
  // since evaluateFormula compares it with the new outcome.
  Slot& s = slot(r, c);
  s.raw = std::move(text);
  s.formula.reset();
  s.isFormula = !s.raw.empty() && s.raw[0] == '=';
  if (s.isFormula) {
    // A text that does not compile leaves `formula` null: it links to nothing and evaluates to a
    // name error.
    if (std::optional<Formula> f = compile(std::string_view(s.raw).substr(1))) s.formula = std::make_unique<Formula>(std::move(*f));
    s.state = 0;
    link(r, c, true);
  } else {
    s.value = literalValue(s.raw, marks_);
    s.state = 2;
    s.metCycle = false;
  }
}

// Adds (or removes) the formula cell at (r, c) as a dependent of what it names.
void Sheet::link(int32_t r, int32_t c, bool add) {
  // Removal retraces the steps of adding, one entry per reference, so a formula naming the same
  // cell twice adds two entries and removes two.
  const Slot& s = slot(r, c);
  if (!s.formula) return;
  int64_t self = cellKey(r, c);
  if (s.formula->isVolatile) {
    if (add) volatiles_.push_back(self);
    else volatiles_.erase(std::remove(volatiles_.begin(), volatiles_.end(), self), volatiles_.end());
  }
  for (int index : s.formula->refs) {
    const Node& n = s.formula->nodes[index];
    if (n.kind == Node::Kind::ref) {
      if (n.a.row < 0 || n.a.col < 0 || n.a.col >= kMaxGridColumns) continue;
      // The named cell may lie below the last row. The link is kept, so the formula is found once
      // that row is added and filled.
      std::vector<int64_t>& list = dependents_[cellKey(n.a.row, n.a.col)];
      if (add) list.push_back(self);
      else if (auto it = std::find(list.begin(), list.end(), self); it != list.end()) list.erase(it);
      continue;
    }
    // Columns are clamped to the sheet, whose width is fixed, but rows are not, because rows can
    // be added later. A range is stored once per column with its row span: A1:C100 takes three
    // entries, not 300.
    int32_t r0 = std::min(n.a.row, n.b.row), r1 = std::max(n.a.row, n.b.row);
    int32_t c0 = std::max(0, std::min(n.a.col, n.b.col)), c1 = std::min(cols_ - 1, std::max(n.a.col, n.b.col));
    for (int32_t col = c0; col <= c1; col++) {
      std::vector<RangeDep>& list = rangeDeps_[col];
      if (add) {
        list.push_back({r0, r1, self});
      } else {
        auto it = std::find_if(list.begin(), list.end(), [&](const RangeDep& d) { return d.dependent == self && d.r0 == r0 && d.r1 == r1; });
        if (it != list.end()) list.erase(it);
      }
    }
  }
}

const Value& Sheet::cell(int32_t r, int32_t c) {
  if (r < 0 || r >= rows_ || c < 0 || c >= cols_) return kEmpty;
  Slot& s = slot(r, c);
  // State 1 means the cell is still on ensure's stack, so the formula now running depends on
  // itself. cycleMet_ passes this on to evaluateFormula.
  if (s.state == 1) {
    cycleMet_ = true;
    return kCycle;
  }
  if (s.state == 0) ensure(r, c);  // not reached through the dependency walk (kept for safety)
  return s.value;
}

// Evaluates (r, c) and, first, what it names that is not evaluated yet, in the
// order the formula names them, with an explicit stack: the cells on the stack
// are "being evaluated", so a reference met again gives #CYCLE! exactly as a
// recursive evaluation would.
void Sheet::ensure(int32_t r, int32_t c) {
  struct Frame {
    int32_t r, c;
    size_t ref = 0;      // next entry of the formula's references
    int32_t rr = -1, rc = -1;  // position inside the current range
    bool pending = false;      // the current range had a cell being evaluated or evaluated from here
  };
  // Cells are set to state 1 when pushed, not when evaluated, so no cell is on the stack twice.
  if (slot(r, c).state != 0) return;
  std::vector<Frame> stack;
  stack.push_back({r, c});
  slot(r, c).state = 1;
  while (!stack.empty()) {
    // `f` refers into the stack and may dangle after push_back, so the loop starts over after a
    // push.
    Frame& f = stack.back();
    Slot& s = slot(f.r, f.c);
    // The next cell this formula names, or none left.
    int32_t nr = -1, nc = -1;
    const Formula* formula = s.formula.get();
    while (formula && f.ref < formula->refs.size()) {
      const Node& n = formula->nodes[formula->refs[f.ref]];
      if (n.kind == Node::Kind::ref) {
        // The position advances before the break, so when this frame is on top again it continues
        // with the next reference. A cell in state 1 is not pushed; evaluation meets it and
        // reports the cycle.
        f.ref++;
        if (n.a.row >= 0 && n.a.row < rows_ && n.a.col >= 0 && n.a.col < cols_ && slot(n.a.row, n.a.col).state == 0) {
          nr = n.a.row, nc = n.a.col;
          break;
        }
        continue;
      }
      int32_t r0 = std::max(0, std::min(n.a.row, n.b.row)), r1 = std::min(rows_ - 1, std::max(n.a.row, n.b.row));
      int32_t c0 = std::max(0, std::min(n.a.col, n.b.col)), c1 = std::min(cols_ - 1, std::max(n.a.col, n.b.col));
      // Packs the four corners into one key. Two ranges stay distinct as long as columns fit in 12
      // bits and rows in 20.
      uint64_t key = (static_cast<uint64_t>(r0) << 44) ^ (static_cast<uint64_t>(c0) << 32) ^ (static_cast<uint64_t>(r1) << 12) ^ static_cast<uint64_t>(c1);
      if (f.rr < 0) {
        // Without this shortcut, a thousand formulas over the same long range would walk it a
        // thousand times.
        if (doneRanges_.contains(key)) {
          f.ref++;
          continue;
        }
        f.rr = r0, f.rc = c0, f.pending = false;
      }
      bool found = false;
      while (f.rr <= r1 && c0 <= c1) {
        int32_t cr = f.rr, cc = f.rc;
        // Moves on before the cell is examined, so a resumed frame does not look at the same cell
        // again.
        if (++f.rc > c1) f.rc = c0, f.rr++;
        uint8_t state = slot(cr, cc).state;
        if (state == 1) f.pending = true;
        if (state == 0) {
          nr = cr, nc = cc, found = true, f.pending = true;
          break;
        }
      }
      if (found) break;
      // Every cell of the range was already evaluated when walked: later formulas naming it skip the walk.
      if (!f.pending && c0 <= c1 && r0 <= r1) doneRanges_.emplace(key, true);
      f.ref++;
      f.rr = f.rc = -1;
    }
    if (nr >= 0) {
      slot(nr, nc).state = 1;
      stack.push_back({nr, nc});
      continue;
    }
    int32_t er = f.r, ec = f.c;
    evaluateFormula(er, ec);
    // Set after the evaluation, so a formula that names its own cell still finds state 1 and gets
    // the cycle error.
    slot(er, ec).state = 2;
    stack.pop_back();
  }
}

namespace {

// Walks a compiled formula by node index. The recursion is as deep as the formula is nested;
// chains of cells are handled by ensure's stack. Errors travel as ordinary values.
struct Evaluator {
  const Formula& f;
  CallContext& ctx;

  Value eval(int index) {
    const Node& n = f.nodes[index];
    switch (n.kind) {
      case Node::Kind::number: return Value::num(n.number);
      case Node::Kind::text: return Value::str(n.text);
      case Node::Kind::boolean: return Value::boolean(n.number != 0);
      case Node::Kind::name: return Value::error(ErrCode::name);
      case Node::Kind::paren: return eval(n.args[0]);
      case Node::Kind::ref:
        if (n.a.row < 0 || n.a.row >= kMaxGridRows || n.a.col < 0 || n.a.col >= kMaxGridColumns) return Value::error(ErrCode::ref);
        return ctx.at(n.a.row, n.a.col);
      case Node::Kind::range: {
        if (n.a.row < 0 || n.b.row < 0 || n.a.row >= kMaxGridRows || n.b.row >= kMaxGridRows || n.a.col < 0 || n.b.col < 0 ||
            n.a.col >= kMaxGridColumns || n.b.col >= kMaxGridColumns)
          return Value::error(ErrCode::ref);
        // The cells are not read here: the value carries the corners, put in order so that B3:A1
        // equals A1:B3, and whoever uses it reads them.
        Value v;
        v.kind = Value::Kind::range;
        v.range = {std::min(n.a.row, n.b.row), std::min(n.a.col, n.b.col), std::max(n.a.row, n.b.row), std::max(n.a.col, n.b.col)};
        return v;
      }
      case Node::Kind::negate:
      case Node::Kind::plus:
      case Node::Kind::percent: {
        NumberOr x = toNumber(scalar(eval(n.args[0]), ctx));
        if (x.err) return Value::error(*x.err);
        return Value::num(n.kind == Node::Kind::negate ? -x.n : n.kind == Node::Kind::plus ? x.n : x.n / 100);
      }
      case Node::Kind::binary: return binary(n);
      case Node::Kind::call: return call(n);
    }
    return Value::error(ErrCode::value);
  }

  static Text lowerText(const Value& v) { return lower(toText(v)); }

  Value binary(const Node& n) {
    // Both operands need a named local, because scalar may return a reference to its argument. If
    // both are errors, the left one wins.
    Value left = eval(n.args[0]);
    Value right = eval(n.args[1]);
    const Value& a = scalar(left, ctx);
    const Value& b = scalar(right, ctx);
    if (n.op == Node::Op::concat) {
      if (a.isError()) return a;
      if (b.isError()) return b;
      return Value::str(toText(a) + toText(b));
    }
    // Relies on Op declaring the comparisons from eq onwards and the arithmetic operations before
    // it.
    if (n.op >= Node::Op::eq) {
      if (a.isError()) return a;
      if (b.isError()) return b;
      int cmp = 0;
      bool done = false;
      // A number on either side asks for a numeric comparison. If one side cannot be converted,
      // `done` stays false and both are compared as lowercase text, so "Paris" equals "PARIS".
      if (a.kind == Value::Kind::number || b.kind == Value::Kind::number) {
        NumberOr x = toNumber(a), y = toNumber(b);
        if (!x.err && !y.err) {
          cmp = x.n < y.n ? -1 : x.n > y.n ? 1 : 0;
          done = true;
        }
      } else if (a.kind == Value::Kind::boolean || b.kind == Value::Kind::boolean) {
        bool x = toBool(a), y = toBool(b);
        cmp = x == y ? 0 : x ? 1 : -1;
        done = true;
      }
      if (!done) {
        Text x = lowerText(a), y = lowerText(b);
        cmp = x.compare(y);
        cmp = cmp < 0 ? -1 : cmp > 0 ? 1 : 0;
      }
      switch (n.op) {
        case Node::Op::eq: return Value::boolean(cmp == 0);
        case Node::Op::ne: return Value::boolean(cmp != 0);
        case Node::Op::lt: return Value::boolean(cmp < 0);
        case Node::Op::gt: return Value::boolean(cmp > 0);
        case Node::Op::le: return Value::boolean(cmp <= 0);
        default: return Value::boolean(cmp >= 0);
      }
    }
    NumberOr x = toNumber(a);
    if (x.err) return Value::error(*x.err);
    NumberOr y = toNumber(b);
    if (y.err) return Value::error(*y.err);
    switch (n.op) {
      case Node::Op::add: return Value::num(x.n + y.n);
      case Node::Op::sub: return Value::num(x.n - y.n);
      case Node::Op::mul: return Value::num(x.n * y.n);
      case Node::Op::div: return y.n == 0 ? Value::error(ErrCode::div0) : Value::num(x.n / y.n);
      // Overflow and undefined powers such as (-1)^0.5 are not caught here; evaluateFormula turns
      // a result that is not finite into a num error.
      default: return Value::num(std::pow(x.n, y.n));
    }
  }

  Value call(const Node& n) {
    std::vector<Value> args;
    args.reserve(n.args.size());
    // Arguments are evaluated up front, both branches of an IF included. An error in the branch
    // not taken is simply dropped: IF(FALSE, 1/0, 2) gives 2.
    for (int a : n.args) args.push_back(eval(a));
    if (n.function < 0) return Value::error(ErrCode::name);
    if (isConditional(n.function)) {
      // IF: an error only from its condition or from the branch it returns.
      if (args.empty()) return Value();
      const Value& cond = scalar(args[0], ctx);
      if (cond.isError()) return cond;
      bool yes = toBool(cond);
      // When the chosen branch was not written, the condition itself is the result: IF(1>2, 5)
      // gives FALSE.
      if (args.size() < (yes ? 2u : 3u)) return cond;
      return scalar(args[yes ? 1 : 2], ctx);
    }
    if (!receivesErrors(n.function)) {
      // The first error in argument order becomes the result, unless the function is one that
      // takes errors as input.
      for (const Value& a : args) {
        if (a.isError()) return a;
      }
    }
    try {
      Value v = callFunction(n.function, args, ctx);
      if (v.kind == Value::Kind::number && !std::isfinite(v.number)) return Value::error(ErrCode::num);
      return v;
    } catch (const FunctionFailure&) {
      return Value::error(ErrCode::value);
    } catch (const std::exception&) {
      return Value::error(ErrCode::value);
    }
  }
};

}  // namespace

// Reduces a range to its top left cell. Other values come back as the same reference, so the
// argument must outlive the result.
const Value& scalar(const Value& v, CallContext& ctx) {
  if (v.kind != Value::Kind::range) return v;
  return ctx.at(v.range.r0, v.range.c0);
}

void Sheet::evaluateFormula(int32_t r, int32_t c) {
  Slot& s = slot(r, c);
  if (!s.formula) {
    s.value = Value::error(ErrCode::name);
    s.metCycle = false;
    return;
  }
  CallContext ctx{*this};
  Evaluator ev{*s.formula, ctx};
  // Cleared first, so that after the evaluation it tells whether this formula ran into a cell
  // still on the stack.
  cycleMet_ = false;
  Value v;
  try {
    v = ev.eval(s.formula->root);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (...) {
    v = Value::error(ErrCode::value);
  }
  // A formula that is just a range, such as =A1:B3, shows the value of A1.
  if (v.kind == Value::Kind::range) v = Value(scalar(v, ctx));
  if (v.kind == Value::Kind::number && !std::isfinite(v.number)) v = Value::error(ErrCode::num);
  s.value = std::move(v);
  // The key is added when the flag goes from false to true; set later drops the keys whose flag
  // has fallen.
  if (cycleMet_ && !s.metCycle) cyclic_.push_back(cellKey(r, c));
  s.metCycle = cycleMet_;
}

void Sheet::evaluateAll() {
  randomState_ = clock_.seed;
  doneRanges_.clear();
  for (Slot& s : slots_) {
    // Literals keep state 2, as their value was settled in assign.
    if (s.isFormula) s.state = 0;
  }
  for (int32_t r = 0; r < rows_; r++) {
    for (int32_t c = 0; c < cols_; c++) {
      if (slot(r, c).state == 0) ensure(r, c);
    }
  }
}

// Changes one cell and returns the keys that were recomputed, the changed cell included, in row
// order. A place outside the columns or the row limit changes nothing and returns an empty list; a
// row below the sheet extends it.
std::vector<int64_t> Sheet::set(int32_t r, int32_t c, std::string text) {
  if (r < 0 || c < 0 || c >= cols_ || r >= kMaxGridRows) return {};
  if (r >= rows_) addRows(r + 1 - rows_);
  // Must come before assign, which discards the old formula and with it the list of what to
  // unlink.
  link(r, c, false);
  assign(r, c, std::move(text));
  // What depends on the changed cell and on the volatile cells, transitively.
  std::vector<int64_t> dirty;
  // Sized after addRows, so new rows are covered.
  std::vector<uint8_t> seen(slots_.size(), 0);
  auto mark = [&](int64_t key) {
    int32_t kr = static_cast<int32_t>(key / kMaxGridColumns), kc = static_cast<int32_t>(key % kMaxGridColumns);
    if (kr >= rows_ || kc >= cols_) return;
    size_t i = static_cast<size_t>(kr) * cols_ + kc;
    if (seen[i]) return;
    seen[i] = 1;
    dirty.push_back(key);
  };
  mark(cellKey(r, c));
  for (int64_t v : volatiles_) mark(v);
  std::erase_if(cyclic_, [&](int64_t key) {
    const Slot& s = slots_[static_cast<size_t>(key / kMaxGridColumns) * cols_ + key % kMaxGridColumns];
    return !s.metCycle;
  });
  // Cells that met a cycle are recomputed on each change, because which cell of a loop meets it
  // depends on where ensure entered.
  for (int64_t key : cyclic_) mark(key);
  // `dirty` is also the work queue and grows while it is read, hence the index. With B1 naming A1
  // and C1 summing A1:B1, setting A1 marks B1 and C1; B1 then finds C1 already seen.
  for (size_t i = 0; i < dirty.size(); i++) {
    int64_t key = dirty[i];
    if (auto it = dependents_.find(key); it != dependents_.end()) {
      for (int64_t d : it->second) mark(d);
    }
    int32_t kr = static_cast<int32_t>(key / kMaxGridColumns), kc = static_cast<int32_t>(key % kMaxGridColumns);
    for (const RangeDep& d : rangeDeps_[kc]) {
      if (kr >= d.r0 && kr <= d.r1) mark(d.dependent);
    }
  }
  // Keys grow by row and then by column, so this gives the order evaluateAll uses.
  std::sort(dirty.begin(), dirty.end());
  doneRanges_.clear();
  // The states are all reset before the first evaluation; in a single pass, a formula could read
  // an outdated value from a cell not yet reset.
  for (int64_t key : dirty) {
    Slot& s = slots_[static_cast<size_t>(key / kMaxGridColumns) * cols_ + key % kMaxGridColumns];
    if (s.isFormula) s.state = 0;
  }
  for (int64_t key : dirty) {
    int32_t kr = static_cast<int32_t>(key / kMaxGridColumns), kc = static_cast<int32_t>(key % kMaxGridColumns);
    if (slot(kr, kc).state == 0) ensure(kr, kc);
  }
  return dirty;
}

// Rows are stored one after another at a fixed width, so growing the vector leaves existing cells
// in place. The count is cut to the row limit, and references to slots are invalid afterwards.
void Sheet::addRows(int32_t count) {
  if (count <= 0) return;
  int32_t added = std::min(count, kMaxGridRows - rows_);
  slots_.resize(static_cast<size_t>(rows_ + added) * cols_);
  rows_ += added;
}

// Errors are counted from the stored values, so they reflect the latest evaluation.
Figures Sheet::figures() const {
  Figures f;
  f.rows = rows_;
  for (const Slot& s : slots_) {
    if (!s.raw.empty()) f.filled++;
    if (s.isFormula) f.formulas++;
    if (s.value.isError()) f.errors++;
  }
  return f;
}

// Evaluates a grid once without keeping the sheet; the values are copied out because the sheet
// ends with the call.
Evaluated evaluateGrid(const Sheet::Grid& raw, NumberMarks marks, Clock clock) {
  Sheet sheet(raw, marks, clock);
  sheet.evaluateAll();
  Evaluated out;
  out.rows = sheet.rows();
  out.cols = sheet.cols();
  out.values.resize(out.rows);
  for (int32_t r = 0; r < out.rows; r++) {
    out.values[r].reserve(out.cols);
    for (int32_t c = 0; c < out.cols; c++) out.values[r].push_back(sheet.value(r, c));
  }
  return out;
}

}  // namespace orvane::data
