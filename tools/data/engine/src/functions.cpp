// The functions of the formula engine, with their criteria language and lookups.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "eval.h"
#include "orvane/data/format.h"

namespace orvane::data {
namespace {

using Args = std::vector<Value>;
using Impl = Value (*)(Args&, CallContext&);

// Reports a call that cannot be carried out, such as one with too few arguments. The exception is
// separate from the error Values thrown by number() and text(), which callFunction turns into
// ordinary results.
[[noreturn]] void fail() { throw FunctionFailure{}; }

// ---- Argument helpers ------------------------------------------------------------

// Every cell of the range, row by row; cells outside the grid are empty.
template <typename F>
void eachCell(const RangeRef& r, CallContext& ctx, F&& f) {
  // Static, so the reference handed to `f` for a cell beyond the grid stays valid after the loop
  // ends.
  static const Value kEmpty;
  int32_t rows = ctx.sheet.rows(), cols = ctx.sheet.cols();
  for (int32_t row = r.r0; row <= r.r1; row++) {
    // The bounds test must come before ctx.at. A position past the grid still reaches `f`, so
    // counting functions see the full size of the range and not only its stored part.
    for (int32_t col = r.c0; col <= r.c1; col++) f(row < rows && col < cols ? ctx.at(row, col) : kEmpty);
  }
}

// The cells of a range in row-major order, or the value itself.
std::vector<Value> flat(const Value& v, CallContext& ctx) {
  std::vector<Value> out;
  if (v.kind == Value::Kind::range) {
    eachCell(v.range, ctx, [&](const Value& x) { out.push_back(x); });
  } else {
    out.push_back(v);
  }
  return out;
}

// Throws the error as a Value instead of returning it, so functions can use the result directly in
// arithmetic; callFunction catches it and makes it the result of the call.
double number(const Value& v, CallContext& ctx) {
  NumberOr n = toNumber(scalar(v, ctx));
  if (n.err) throw Value::error(*n.err);
  return n.n;
}

// Cuts toward zero (2.9 gives 2, -2.9 gives -2). The result stays a double so that callers can
// check its range before casting to an integer type.
double integer(const Value& v, CallContext& ctx) { return std::trunc(number(v, ctx)); }

// Text counterpart of number(): an error met during conversion is thrown as a Value and becomes
// the result of the call.
Text text(const Value& v, CallContext& ctx) {
  std::optional<ErrCode> err;
  Text t = toText(scalar(v, ctx), &err);
  if (err) throw Value::error(*err);
  return t;
}

// The number list of the aggregates: numbers of ranges (booleans and empty
// cells ignored, numeric texts taken), scalars coerced; the first error wins.
std::vector<double> numberList(Args& args, CallContext& ctx, size_t from = 0) {
  std::vector<double> out;
  for (size_t i = from; i < args.size(); i++) {
    const Value& a = args[i];
    if (a.kind == Value::Kind::range) {
      std::optional<ErrCode> err;
      eachCell(a.range, ctx, [&](const Value& x) {
        // eachCell cannot be stopped early, so once an error is stored the remaining cells are
        // skipped here. That keeps the first error in row-major order.
        if (err) return;
        if (x.kind == Value::Kind::number) out.push_back(x.number);
        else if (x.kind == Value::Kind::error) err = x.err;
        else if (x.kind == Value::Kind::text) {
          // The trim test keeps blank text out of the list whatever textToNumber makes of it;
          // otherwise a cell holding only spaces could enter an average or a minimum.
          if (std::optional<double> n = textToNumber(x.text); n && !trim(x.text).empty()) out.push_back(*n);
        }
      });
      if (err) throw Value::error(*err);
    } else {
      // A scalar argument is converted strictly: text that is no number throws its error here,
      // while the same text inside a range is skipped.
      out.push_back(number(a, ctx));
    }
  }
  return out;
}

// The fallback stands in only for an argument that was not passed; one that is present but empty
// still goes through number().
double argOr(Args& a, size_t i, double fallback, CallContext& ctx) { return i < a.size() ? number(a[i], ctx) : fallback; }

// ---- Criteria ------------------------------------------------------------------------

struct Criterion {
  enum class Kind { none, compare, pattern, numberEq, textEq } kind = Kind::none;
  Node::Op op = Node::Op::eq;
  bool numeric = false;
  double n = 0;
  Text t;  // lower-cased

  // Tests one cell. Error cells never match, except under "<>", where they count as different from
  // the operand.
  bool matches(const Value& cell) const {
    // Reads a cell as a number if it is one or is text that reads as one. Empty and boolean cells
    // give false, so an empty cell does not match "<5" or a criterion of 0.
    auto cellNumber = [&](double& out) {
      if (cell.kind == Value::Kind::number) return out = cell.number, true;
      if (cell.kind == Value::Kind::text) {
        if (std::optional<double> x = textToNumber(cell.text); x && !trim(cell.text).empty()) return out = *x, true;
      }
      return false;
    };
    switch (kind) {
      case Kind::none: return false;
      case Kind::compare: {
        if (numeric) {
          double x = 0;
          // A cell without a number has no order relative to `n`, so only "<>" accepts it: "<>5"
          // matches an empty cell, ">5" does not.
          if (!cellNumber(x)) return op == Node::Op::ne;
          return compare(x < n ? -1 : x > n ? 1 : 0);
        }
        if (cell.isError()) return op == Node::Op::ne;
        // Both sides are lower-cased (`t` already was in criterion()), so the comparison ignores
        // case; order is by character code, not by the rules of a language.
        Text x = lower(toText(cell));
        int c = x.compare(t);
        return compare(c < 0 ? -1 : c > 0 ? 1 : 0);
      }
      case Kind::pattern: {
        if (cell.isError()) return false;
        return wildcard(lower(toText(cell)), t);
      }
      case Kind::numberEq: {
        double x = 0;
        return cellNumber(x) && x == n;
      }
      case Kind::textEq:
        // An empty criterion text also matches empty cells, not only cells holding an empty text.
        // Numbers and booleans never match here.
        if (cell.kind != Value::Kind::text) return cell.isEmpty() && t.empty();
        return lower(cell.text) == t;
    }
    return false;
  }
  // Turns a three-way result (-1, 0 or 1) into the answer for `op`, so numeric and text
  // comparisons share one table. The default case serves ">=".
  bool compare(int c) const {
    switch (op) {
      case Node::Op::eq: return c == 0;
      case Node::Op::ne: return c != 0;
      case Node::Op::lt: return c < 0;
      case Node::Op::gt: return c > 0;
      case Node::Op::le: return c <= 0;
      default: return c >= 0;
    }
  }
  // "*" any run, "?" one character, over the whole text (iterative, with backtracking on the last "*").
  static bool wildcard(std::u16string_view s, std::u16string_view p) {
    // `star` is the pattern position of the last "*" and `mark` the text position where the run it
    // covers ends. For "abcb" against "*b", the first "b" matches but leaves "cb" over, so the run
    // is lengthened until the final "b" meets the pattern's end.
    size_t i = 0, j = 0, star = std::u16string_view::npos, mark = 0;
    while (i < s.size()) {
      if (j < p.size() && (p[j] == '?' || p[j] == s[i])) {
        i++, j++;
      } else if (j < p.size() && p[j] == '*') {
        star = j++, mark = i;
      } else if (star != std::u16string_view::npos) {
        // On a mismatch, let the last "*" take one more character and retry the pattern just after
        // it. Earlier stars need no retry, so no recursion is needed.
        j = star + 1, i = ++mark;
      } else {
        return false;
      }
    }
    while (j < p.size() && p[j] == '*') j++;
    return j == p.size();
  }
};

// Parses a criterion in a fixed order: number, operator prefix, wildcard, numeric text, plain
// text. An error leaves the kind at none, which matches nothing, so COUNTIF with such a criterion
// counts 0.
Criterion criterion(const Value& raw) {
  Criterion c;
  if (raw.isError()) return c;
  if (raw.kind == Value::Kind::number) {
    c.kind = Criterion::Kind::numberEq;
    c.n = raw.number;
    return c;
  }
  Text t = trim(toText(raw));
  // The two-character operators must precede the one-character ones. Otherwise "<>5" would be
  // taken as "<" with the operand ">5".
  static const std::pair<std::u16string_view, Node::Op> kOps[] = {
      {u"<>", Node::Op::ne}, {u">=", Node::Op::ge}, {u"<=", Node::Op::le}, {u"=", Node::Op::eq}, {u"<", Node::Op::lt}, {u">", Node::Op::gt}};
  for (const auto& [prefix, op] : kOps) {
    if (t.starts_with(prefix)) {
      c.kind = Criterion::Kind::compare;
      c.op = op;
      Text rest = t.substr(prefix.size());
      // With a numeric operand, as in ">=10", cells are compared as numbers (op ge, n 10). A bare
      // operator has an empty operand and goes to the text branch.
      if (std::optional<double> n = textToNumber(rest); n && !trim(rest).empty()) {
        c.numeric = true;
        c.n = *n;
      } else {
        c.t = lower(rest);
      }
      return c;
    }
  }
  if (t.find_first_of(u"*?") != Text::npos) {
    c.kind = Criterion::Kind::pattern;
    c.t = lower(t);
    return c;
  }
  // Text that reads as a number behaves like the number itself, so the criterion "5" matches both
  // the number 5 and the text "5".
  if (std::optional<double> n = textToNumber(t); n && !t.empty()) {
    c.kind = Criterion::Kind::numberEq;
    c.n = *n;
    return c;
  }
  c.kind = Criterion::Kind::textEq;
  c.t = lower(t);
  return c;
}

// The cells of a range argument by their position in the flattened range
// (row-major), read in place; a value that is not a range fails the call.
struct RangeView {
  RangeRef r;
  // Borrowed, not owned: a view must not outlive the call whose context it points to.
  CallContext* ctx;
  // `count` includes positions outside the grid, for which at() gives an empty cell.
  size_t width, count;
  RangeView(const Value& v, CallContext& c) : ctx(&c) {
    // Failing here spares the callers a check of their own: a scalar where SUMIFS or COUNTIFS
    // expects a range ends the call.
    if (v.kind != Value::Kind::range) fail();
    r = v.range;
    width = static_cast<size_t>(r.c1 - r.c0 + 1);
    count = width * static_cast<size_t>(r.r1 - r.r0 + 1);
  }
  const Value& at(size_t p) const {
    static const Value kEmpty;
    // The quotient by the width gives the row and the remainder the column. In B2:D4 the width is
    // 3, so position 4 is one row down and one column right: C3. `p` must be below `count`.
    int32_t row = r.r0 + static_cast<int32_t>(p / width), col = r.c0 + static_cast<int32_t>(p % width);
    return row < ctx->sheet.rows() && col < ctx->sheet.cols() ? ctx->at(row, col) : kEmpty;
  }
};

// The number a summed cell adds: numbers, and texts that read as numbers.
bool summable(const Value& v, double& out) {
  if (v.kind == Value::Kind::number) return out = v.number, true;
  if (v.kind == Value::Kind::text) {
    if (std::optional<double> x = textToNumber(v.text); x && !trim(v.text).empty()) return out = *x, true;
  }
  return false;
}

// Calls `f(p)` for each position of the first range where every (range, criterion) pair matches.
template <typename F>
void eachMatch(Args& a, size_t from, CallContext& ctx, F&& f) {
  // The subtraction is unsigned, so there must be at least `from` arguments; fSumIfs makes sure of
  // that before calling with 1. An odd remainder means a range without its criterion.
  if ((a.size() - from) % 2) fail();
  std::vector<RangeView> ranges;
  std::vector<Criterion> criteria;
  for (size_t i = from; i + 1 < a.size(); i += 2) {
    ranges.emplace_back(a[i], ctx);
    // Criteria are parsed once here and not again for each cell.
    criteria.push_back(criterion(scalar(a[i + 1], ctx)));
  }
  if (ranges.empty()) return;
  // The first range sets the number of positions. Ranges are paired by flattened position, not by
  // shape, and a position past the end of a shorter range does not match, which also keeps at()
  // within its limits.
  for (size_t p = 0; p < ranges[0].count; p++) {
    bool all = true;
    for (size_t k = 0; k < ranges.size() && all; k++) all = p < ranges[k].count && criteria[k].matches(ranges[k].at(p));
    if (all) f(p);
  }
}

// ---- Lookups -------------------------------------------------------------------------

bool lookupEqual(const Value& key, const Value& cell) {
  if (key.kind == Value::Kind::number && cell.kind == Value::Kind::number) return key.number == cell.number;
  if (cell.isError()) return false;
  return lower(toText(key)) == lower(toText(cell));
}

// Looks for an equal key through the whole first column and only then, for a numeric key, tries
// the nearest lower value. The result comes from the same row, `col` columns into the table,
// counted from 1.
Value vlookup(Args& a, CallContext& ctx) {
  if (a.size() < 3) fail();
  const Value& key = scalar(a[0], ctx);
  if (a[1].kind != Value::Kind::range) return Value::error(ErrCode::value);
  RangeRef t = a[1].range;
  double col = integer(a[2], ctx);
  // Checked while still a double, before the cast. In a three-column table, 0 and 4 both give a
  // ref error.
  if (col < 1 || col > t.c1 - t.c0 + 1) return Value::error(ErrCode::ref);
  int32_t c = t.c0 + static_cast<int32_t>(col) - 1;
  // Clips the scan to the rows the sheet has, so a table reaching far below the data costs nothing
  // extra.
  int32_t last = std::min(t.r1, ctx.sheet.rows() - 1);
  for (int32_t r = t.r0; r <= last; r++) {
    if (lookupEqual(key, ctx.at(r, t.c0))) return ctx.at(r, c);
  }
  // The approximate search is on unless a fourth argument reads as false. A non-numeric key gets
  // no approximate search in either case.
  bool exact = a.size() > 3 && !toBool(scalar(a[3], ctx));
  if (exact || key.kind != Value::Kind::number) return Value::error(ErrCode::na);
  // The scan does not stop at the first larger value: the last row that is not above the key wins.
  // With 10, 20, 30 and key 25 this is the row of 20.
  int32_t found = -1;
  for (int32_t r = t.r0; r <= last; r++) {
    const Value& first = ctx.at(r, t.c0);
    NumberOr n = first.kind == Value::Kind::empty ? NumberOr{0, std::nullopt} : toNumber(first);
    if (first.kind == Value::Kind::boolean || n.err) continue;
    if (n.n <= key.number) found = r;
  }
  return found < 0 ? Value::error(ErrCode::na) : ctx.at(found, c);
}

// Same two passes as vlookup, but gives a position counted from 1 in the flattened range. An equal
// cell is returned whatever the mode; a mode of 0 stops after that pass.
Value match(Args& a, CallContext& ctx) {
  if (a.size() < 2) fail();
  const Value& key = scalar(a[0], ctx);
  std::vector<Value> cells = flat(a[1], ctx);
  double mode = argOr(a, 2, 1, ctx);
  for (size_t i = 0; i < cells.size(); i++) {
    if (lookupEqual(key, cells[i])) return Value::num(static_cast<double>(i + 1));
  }
  if (mode == 0 || key.kind != Value::Kind::number) return Value::error(ErrCode::na);
  // 0 means nothing found, as positions start at 1.
  size_t found = 0;
  for (size_t i = 0; i < cells.size(); i++) {
    NumberOr n = cells[i].kind == Value::Kind::empty ? NumberOr{0, std::nullopt} : toNumber(cells[i]);
    if (cells[i].kind == Value::Kind::boolean || n.err) continue;
    // A positive mode keeps the last value not above the key, a negative one the last value not
    // below it. With 40, 30, 20, key 25 and mode -1, the result is 2.
    if (mode > 0 ? n.n <= key.number : n.n >= key.number) found = i + 1;
  }
  return found ? Value::num(static_cast<double>(found)) : Value::error(ErrCode::na);
}

// Picks a cell by row and column counted from 1. A single value acts as a table of one row.
Value index(Args& a, CallContext& ctx) {
  if (a.size() < 2) fail();
  if (a[0].kind != Value::Kind::range) {
    double r = integer(a[1], ctx);
    return r <= 1 ? a[0] : Value::error(ErrCode::ref);
  }
  RangeRef t = a[0].range;
  int32_t height = t.r1 - t.r0 + 1, width = t.c1 - t.c0 + 1;
  // With one index and a single row or column, the index runs along the line whichever way it
  // lies: INDEX(A1:D1, 3) gives C1, not row 3.
  if (a.size() == 2 && (height == 1 || width == 1)) {
    double p = integer(a[1], ctx);
    if (p < 1 || p > (height == 1 ? width : height)) return Value::error(ErrCode::ref);
    int32_t k = static_cast<int32_t>(p) - 1;
    return height == 1 ? ctx.at(t.r0, t.c0 + k) : ctx.at(t.r0 + k, t.c0);
  }
  // Indexes below 1 are raised to 1, so 0 selects the first row or column; too large ones give a
  // ref error below.
  double r = std::max(1.0, argOr(a, 1, 1, ctx)), c = std::max(1.0, argOr(a, 2, 1, ctx));
  r = std::trunc(r), c = std::trunc(c);
  if (r > height || c > width) return Value::error(ErrCode::ref);
  return ctx.at(t.r0 + static_cast<int32_t>(r) - 1, t.c0 + static_cast<int32_t>(c) - 1);
}

// ---- The functions ---------------------------------------------------------------------

double roundHalfAway(double v, double d) {
  double p = std::pow(10.0, d);
  double x = std::fabs(v) * p;
  double s = v < 0 ? -1 : v > 0 ? 1 : 0;
  // The epsilon term lifts products that fall just short of a half. 1.005 * 100 is
  // 100.49999999999999 in binary; with the term the result is 1.01, without it 1.
  return s * std::floor(x + std::numeric_limits<double>::epsilon() * x + 0.5) / p;
}

Value fSum(Args& a, CallContext& c) {
  double s = 0;
  for (double x : numberList(a, c)) s += x;
  return Value::num(s);
}
// Starts from 1, so a list without numbers gives 1.
Value fProduct(Args& a, CallContext& c) {
  double s = 1;
  for (double x : numberList(a, c)) s *= x;
  return Value::num(s);
}
Value fAverage(Args& a, CallContext& c) {
  std::vector<double> l = numberList(a, c);
  if (l.empty()) return Value::error(ErrCode::div0);
  double s = 0;
  for (double x : l) s += x;
  return Value::num(s / static_cast<double>(l.size()));
}
// A list without numbers gives 0, and the test is needed because min_element on an empty list
// returns an iterator that must not be read.
Value fMin(Args& a, CallContext& c) {
  std::vector<double> l = numberList(a, c);
  return Value::num(l.empty() ? 0 : *std::min_element(l.begin(), l.end()));
}
Value fMax(Args& a, CallContext& c) {
  std::vector<double> l = numberList(a, c);
  return Value::num(l.empty() ? 0 : *std::max_element(l.begin(), l.end()));
}
Value fMedian(Args& a, CallContext& c) {
  std::vector<double> l = numberList(a, c);
  if (l.empty()) return Value::error(ErrCode::num);
  std::sort(l.begin(), l.end());
  size_t m = l.size() / 2;
  // An odd count has one middle value; an even one takes the mean of the two in the middle, so 1,
  // 2, 4, 9 gives 3.
  return Value::num(l.size() % 2 ? l[m] : (l[m - 1] + l[m]) / 2);
}
// Sample deviation: the squared differences are divided by one less than the count, which is why
// two numbers are the minimum. 2, 4, 6 gives sqrt(8 / 2) = 2.
Value fStdev(Args& a, CallContext& c) {
  std::vector<double> l = numberList(a, c);
  if (l.size() < 2) return Value::error(ErrCode::div0);
  double mean = 0;
  for (double x : l) mean += x;
  mean /= static_cast<double>(l.size());
  double s = 0;
  for (double x : l) s += (x - mean) * (x - mean);
  return Value::num(std::sqrt(s / static_cast<double>(l.size() - 1)));
}
Value fCount(Args& a, CallContext& c) { return Value::num(static_cast<double>(numberList(a, c).size())); }
// Counts whatever is not empty, including text, booleans and error cells within a range.
Value fCountA(Args& a, CallContext& c) {
  double n = 0;
  for (const Value& v : a) {
    if (v.kind == Value::Kind::range) eachCell(v.range, c, [&](const Value& x) { n += !x.isEmpty(); });
    else n += !v.isEmpty();
  }
  return Value::num(n);
}
Value fCountBlank(Args& a, CallContext& c) {
  if (a.empty() || a[0].kind != Value::Kind::range) return Value::error(ErrCode::value);
  double n = 0;
  // Cells beyond the grid arrive here as empty and are counted, so the result covers the range as
  // written.
  eachCell(a[0].range, c, [&](const Value& x) { n += x.isEmpty(); });
  return Value::num(n);
}
Value fAbs(Args& a, CallContext& c) { return Value::num(std::fabs(argOr(a, 0, 0, c))); }
Value fSign(Args& a, CallContext& c) {
  double x = argOr(a, 0, 0, c);
  return Value::num(x > 0 ? 1 : x < 0 ? -1 : 0);
}
// Rounds down, not toward zero: -2.5 gives -3, where TRUNC gives -2.
Value fInt(Args& a, CallContext& c) { return Value::num(std::floor(argOr(a, 0, 0, c))); }
// Cuts toward zero after scaling by the digits: -1.279 with 2 digits becomes -127.9, then -127,
// then -1.27.
Value fTrunc(Args& a, CallContext& c) {
  double x = argOr(a, 0, 0, c), d = std::trunc(argOr(a, 1, 0, c));
  double p = std::pow(10.0, d);
  return Value::num(std::trunc(x * p) / p);
}
Value fSqrt(Args& a, CallContext& c) {
  double x = argOr(a, 0, 0, c);
  return x < 0 ? Value::error(ErrCode::num) : Value::num(std::sqrt(x));
}
Value fPower(Args& a, CallContext& c) {
  if (a.size() < 2) fail();
  return Value::num(std::pow(number(a[0], c), number(a[1], c)));
}
Value fExp(Args& a, CallContext& c) { return Value::num(std::exp(argOr(a, 0, 0, c))); }
Value fLn(Args& a, CallContext& c) {
  double x = argOr(a, 0, 0, c);
  return x <= 0 ? Value::error(ErrCode::num) : Value::num(std::log(x));
}
Value fLog10(Args& a, CallContext& c) {
  double x = argOr(a, 0, 0, c);
  return x <= 0 ? Value::error(ErrCode::num) : Value::num(std::log10(x));
}
Value fMod(Args& a, CallContext& c) {
  if (a.size() < 2) fail();
  double x = number(a[0], c), y = number(a[1], c);
  if (y == 0) return Value::error(ErrCode::div0);
  // Flooring the quotient gives the result the sign of the divisor, unlike std::fmod: -7 and 3
  // give 2, 7 and -3 give -2.
  return Value::num(x - y * std::floor(x / y));
}
Value fRound(Args& a, CallContext& c) { return Value::num(roundHalfAway(argOr(a, 0, 0, c), std::trunc(argOr(a, 1, 0, c)))); }
Value fRoundUp(Args& a, CallContext& c) {
  double v = argOr(a, 0, 0, c), p = std::pow(10.0, std::trunc(argOr(a, 1, 0, c)));
  double s = v < 0 ? -1 : v > 0 ? 1 : 0;
  // Rounds away from zero. The 1e-9 absorbs binary noise: 1.1 * 100 is 110.00000000000001, which
  // would otherwise go up to 111 and give 1.11.
  return Value::num(s * std::ceil(std::fabs(v) * p - 1e-9) / p);
}
Value fRoundDown(Args& a, CallContext& c) {
  double v = argOr(a, 0, 0, c), p = std::pow(10.0, std::trunc(argOr(a, 1, 0, c)));
  double s = v < 0 ? -1 : v > 0 ? 1 : 0;
  // Rounds toward zero. Here the 1e-9 is added, because 0.29 * 100 is 28.999999999999996 and would
  // otherwise drop to 28.
  return Value::num(s * std::floor(std::fabs(v) * p + 1e-9) / p);
}
Value fCeiling(Args& a, CallContext& c) {
  double n = argOr(a, 0, 0, c), step = argOr(a, 1, 1, c);
  // Rounds up to a multiple of the step: 7 and 5 give 10, -7 and 5 give -5. A zero step gives 0
  // here, but a div0 error in fFloor.
  return Value::num(step == 0 ? 0 : std::ceil(n / step) * step);
}
Value fFloor(Args& a, CallContext& c) {
  double n = argOr(a, 0, 0, c), step = argOr(a, 1, 1, c);
  if (step == 0) return Value::error(ErrCode::div0);
  return Value::num(std::floor(n / step) * step);
}
Value fIf(Args&, CallContext&) { return Value(); }  // evaluated by the caller (its branches)
// Without a replacement argument, an error becomes an empty value. It relies on being listed in
// receivesErrors.
Value fIfError(Args& a, CallContext& c) {
  if (a.empty()) return Value();
  const Value& v = scalar(a[0], c);
  return v.isError() ? (a.size() > 1 ? Value(scalar(a[1], c)) : Value()) : Value(v);
}
// Replaces only the na error, the one vlookup and match give when nothing is found; other errors
// pass through unchanged.
Value fIfNa(Args& a, CallContext& c) {
  if (a.empty()) return Value();
  const Value& v = scalar(a[0], c);
  return v.isError() && v.err == ErrCode::na ? (a.size() > 1 ? Value(scalar(a[1], c)) : Value()) : Value(v);
}
// Shared by AND and OR, reading ranges cell by cell. The first deciding value ends the scan, so an
// error in a cell counts only if it comes before that value. With nothing to read, AND is true and
// OR false.
Value logical(Args& a, CallContext& c, bool isAnd) {
  for (const Value& v : a) {
    for (const Value& x : flat(v, c)) {
      if (x.isError()) return x;
      if (toBool(x) != isAnd) return Value::boolean(!isAnd);
    }
  }
  return Value::boolean(isAnd);
}
Value fAnd(Args& a, CallContext& c) { return logical(a, c, true); }
Value fOr(Args& a, CallContext& c) { return logical(a, c, false); }
Value fNot(Args& a, CallContext& c) { return Value::boolean(a.empty() || !toBool(scalar(a[0], c))); }
// The IS functions receive errors: an error is none of blank, number or text.
Value fIsBlank(Args& a, CallContext& c) { return Value::boolean(a.empty() || scalar(a[0], c).isEmpty()); }
Value fIsNumber(Args& a, CallContext& c) { return Value::boolean(!a.empty() && scalar(a[0], c).kind == Value::Kind::number); }
Value fIsText(Args& a, CallContext& c) {
  if (a.empty()) return Value::boolean(false);
  const Value& v = scalar(a[0], c);
  // A text of length zero does not count as text.
  return Value::boolean(v.kind == Value::Kind::text && !v.text.empty());
}
Value fIsError(Args& a, CallContext& c) { return Value::boolean(!a.empty() && scalar(a[0], c).isError()); }
// Counts UTF-16 units, as the other text functions do, so a character outside the basic plane
// counts as two.
Value fLen(Args& a, CallContext& c) { return Value::num(a.empty() ? 0 : static_cast<double>(text(a[0], c).size())); }
Value fLeft(Args& a, CallContext& c) {
  if (a.empty()) fail();
  Text t = text(a[0], c);
  double n = std::trunc(argOr(a, 1, 1, c));
  if (n < 0) fail();
  // The count is limited to the text length while still a double, since casting a double too large
  // for size_t is undefined.
  return Value::str(t.substr(0, static_cast<size_t>(std::min<double>(n, static_cast<double>(t.size())))));
}
Value fRight(Args& a, CallContext& c) {
  if (a.empty()) fail();
  Text t = text(a[0], c);
  double n = std::trunc(argOr(a, 1, 1, c));
  // Zero and negative counts give an empty text, which also keeps the cast below from seeing a
  // negative number.
  if (n <= 0) return Value::str(Text());
  size_t k = static_cast<size_t>(std::min<double>(n, static_cast<double>(t.size())));
  return Value::str(t.substr(t.size() - k));
}
Value fMid(Args& a, CallContext& c) {
  if (a.size() < 3) fail();
  Text t = text(a[0], c);
  double start = std::trunc(number(a[1], c)), n = std::trunc(number(a[2], c));
  if (start < 1 || n < 0) fail();
  // Needed before substr, which throws when the start lies past the end. A count that is too long
  // is simply cut: MID("hello", 4, 10) gives "lo".
  if (start > static_cast<double>(t.size())) return Value::str(Text());
  return Value::str(t.substr(static_cast<size_t>(start) - 1, static_cast<size_t>(std::min<double>(n, static_cast<double>(t.size())))));
}
Value fUpper(Args& a, CallContext& c) { return Value::str(a.empty() ? Text() : upper(text(a[0], c))); }
Value fLower(Args& a, CallContext& c) { return Value::str(a.empty() ? Text() : lower(text(a[0], c))); }
Value fProper(Args& a, CallContext& c) { return Value::str(a.empty() ? Text() : proper(text(a[0], c))); }
Value fTrim(Args& a, CallContext& c) {
  Text t = a.empty() ? Text() : trim(text(a[0], c));
  Text out;
  // Remembers that whitespace was passed. One plain space is written when the next visible
  // character comes, so any inner run, tabs included, shrinks to one.
  bool space = false;
  for (char16_t ch : t) {
    if (isJsSpace(ch)) {
      space = true;
      continue;
    }
    if (space) out.push_back(' ');
    space = false;
    out.push_back(ch);
  }
  return Value::str(out);
}
Value fSubstitute(Args& a, CallContext& c) {
  if (a.size() < 3) fail();
  Text t = text(a[0], c), from = text(a[1], c), to = text(a[2], c);
  // An empty search text is found at every position without moving `i`, so the loop below would
  // never end.
  if (from.empty()) return Value::str(t);
  Text out;
  size_t i = 0;
  // The search resumes after the replaced piece and never looks at the inserted text: replacing
  // "aa" by "b" in "aaa" gives "ba", and a replacement containing the search text cannot loop.
  for (size_t j; (j = t.find(from, i)) != Text::npos; i = j + from.size()) out += t.substr(i, j - i) + to;
  return Value::str(out + t.substr(i));
}
void appendAll(const Value& v, CallContext& c, Text& out) {
  for (const Value& x : flat(v, c)) {
    // Throwing abandons the text built so far; callFunction makes the error the result.
    if (x.isError()) throw x;
    out += toText(x);
  }
}
Value fConcatenate(Args& a, CallContext& c) {
  Text out;
  for (const Value& v : a) appendAll(v, c, out);
  return Value::str(out);
}
Value fTextJoin(Args& a, CallContext& c) {
  if (a.size() < 2) fail();
  Text sep = text(a[0], c);
  bool skip = toBool(scalar(a[1], c));
  Text out;
  bool first = true;
  for (size_t i = 2; i < a.size(); i++) {
    for (const Value& x : flat(a[i], c)) {
      if (x.isError()) throw x;
      Text t = toText(x);
      if (skip && t.empty()) continue;
      if (!first) out += sep;
      out += t;
      // Cleared only once an item has been written, so skipped empty items leave no separator:
      // "a", "" and "b" joined by "-" give "a-b" when skipping and "a--b" when not.
      first = false;
    }
  }
  return Value::str(out);
}
Value fFind(Args& a, CallContext& c) {
  if (a.size() < 2) fail();
  Text needle = text(a[0], c), hay = text(a[1], c);
  double start = std::trunc(argOr(a, 2, 1, c));
  // A start one past the end is allowed, so an empty search text can still be found there. The
  // search is case-sensitive, unlike the lookups and criteria.
  if (start < 1 || start > static_cast<double>(hay.size()) + 1) return Value::error(ErrCode::value);
  size_t at = hay.find(needle, static_cast<size_t>(start) - 1);
  return at == Text::npos ? Value::error(ErrCode::value) : Value::num(static_cast<double>(at + 1));
}
Value fText(Args& a, CallContext& c) {
  if (a.size() < 2) fail();
  return textFunction(scalar(a[0], c), text(a[1], c));
}
Value fValue(Args& a, CallContext& c) { return Value::num(argOr(a, 0, 0, c)); }
Value fToday(Args&, CallContext& c) { return Value::num(c.sheet.clock().today); }
Value fNow(Args&, CallContext& c) { return Value::num(c.sheet.clock().now); }
Value fYear(Args& a, CallContext& c) { return Value::num(static_cast<double>(civilOf(argOr(a, 0, 0, c)).year)); }
Value fMonth(Args& a, CallContext& c) { return Value::num(civilOf(argOr(a, 0, 0, c)).month); }
Value fDay(Args& a, CallContext& c) { return Value::num(civilOf(argOr(a, 0, 0, c)).day); }
Value fDate(Args& a, CallContext& c) {
  if (a.size() < 3) fail();
  double y = number(a[0], c), m = number(a[1], c), d = number(a[2], c);
  // Bounds the size of the parts before dateSerial gets them. Months above 12 and days above 31
  // pass this test.
  if (std::fabs(y) > 1e6 || std::fabs(m) > 1e7 || std::fabs(d) > 1e9) return Value::error(ErrCode::num);
  return Value::num(dateSerial(y, m, d));
}
// Shared by SUMIF and AVERAGEIF. Without a third argument the tested cells are also the ones
// summed.
Value sumIf(Args& a, CallContext& c, bool average) {
  if (a.size() < 2) fail();
  if (a[0].kind != Value::Kind::range) return Value::error(ErrCode::value);
  RangeView cells(a[0], c);
  RangeView sums(a.size() > 2 ? a[2] : a[0], c);
  Criterion crit = criterion(scalar(a[1], c));
  double s = 0, n = 0, x = 0;
  // Cells are paired by flattened position, and positions missing from the shorter range are
  // ignored.
  for (size_t i = 0; i < cells.count && i < sums.count; i++) {
    // `n` grows only for cells that were added, so an average is not lowered by matching rows
    // whose sum cell is empty or plain text.
    if (crit.matches(cells.at(i)) && summable(sums.at(i), x)) s += x, n++;
  }
  if (average) return n == 0 ? Value::error(ErrCode::div0) : Value::num(s / n);
  return Value::num(s);
}
Value fSumIf(Args& a, CallContext& c) { return sumIf(a, c, false); }
Value fAverageIf(Args& a, CallContext& c) { return sumIf(a, c, true); }
Value fCountIf(Args& a, CallContext& c) {
  if (a.size() < 2) fail();
  if (a[0].kind != Value::Kind::range) return Value::error(ErrCode::value);
  Criterion crit = criterion(scalar(a[1], c));
  double n = 0;
  // Sees cells beyond the grid as empty, so a criterion such as "<>5" counts them too.
  eachCell(a[0].range, c, [&](const Value& x) { n += crit.matches(x); });
  return Value::num(n);
}
// The sum range comes first and the pairs start at argument 1, while in COUNTIFS they start at 0.
// With no pairs, nothing matches and the sum is 0.
Value fSumIfs(Args& a, CallContext& c) {
  if (a.empty()) fail();
  RangeView sums(a[0], c);
  double s = 0, x = 0;
  eachMatch(a, 1, c, [&](size_t p) {
    if (p < sums.count && summable(sums.at(p), x)) s += x;
  });
  return Value::num(s);
}
Value fCountIfs(Args& a, CallContext& c) {
  double n = 0;
  eachMatch(a, 0, c, [&](size_t) { n++; });
  return Value::num(n);
}
Value fSumProduct(Args& a, CallContext& c) {
  std::vector<std::vector<Value>> lists;
  size_t length = 0;
  for (const Value& v : a) {
    lists.push_back(flat(v, c));
    // The longest list sets the number of terms.
    length = std::max(length, lists.back().size());
  }
  double s = 0;
  for (size_t i = 0; i < length; i++) {
    double p = 1;
    for (const auto& l : lists) {
      // A list of one value is repeated for every term, so 1, 2, 3 with the single value 10 gives
      // 60; a shorter list is filled up with empty values.
      const Value& x = l.size() == 1 ? l[0] : i < l.size() ? l[i] : Value();
      if (x.isError()) return x;
      NumberOr n = toNumber(x);
      // Text that is no number makes its term 0 instead of failing the call; only a real error
      // value ends it.
      p *= n.err ? 0 : n.n;
    }
    s += p;
  }
  return Value::num(s);
}
Value fPmt(Args& a, CallContext& c) {
  if (a.size() < 3) fail();
  double r = number(a[0], c), n = number(a[1], c), pv = number(a[2], c);
  if (n == 0) return Value::error(ErrCode::num);
  // A zero rate makes `f` 1 and the formula below 0 / 0, so the amount is split evenly.
  if (r == 0) return Value::num(-pv / n);
  double f = std::pow(1 + r, n);
  // The payment has the opposite sign of the present value: rate 0.1, one period and 100 give
  // -110.
  return Value::num(-pv * r * f / (f - 1));
}
Value fNpv(Args& a, CallContext& c) {
  if (a.empty()) fail();
  double rate = number(a[0], c), s = 0;
  std::vector<double> flows = numberList(a, c, 1);
  // The first flow is already discounted by one period: rate 0.1 with 110 and 121 gives 100 + 100
  // = 200.
  for (size_t i = 0; i < flows.size(); i++) s += flows[i] / std::pow(1 + rate, static_cast<double>(i + 1));
  return Value::num(s);
}
Value fRandBetween(Args& a, CallContext& c) {
  if (a.size() < 2) fail();
  double lo = number(a[0], c), hi = number(a[1], c);
  // Dropping 11 bits of a 64-bit draw leaves 53, as many as a double holds exactly; scaling by
  // 2^-53 gives a number from 0 up to but not including 1.
  double random = static_cast<double>(c.sheet.nextRandom() >> 11) * 0x1.0p-53;
  // The + 1 makes the upper bound reachable: for 1 and 6 the product lies in [0, 6), so the floor
  // gives 1 to 6.
  return Value::num(std::floor(lo + random * (hi - lo + 1)));
}
Value fPi(Args&, CallContext&) { return Value::num(std::numbers::pi); }

// One table row: an upper-case English name, the French name, and the code. An empty French name
// means only the English one is accepted.
struct Function {
  std::string_view en, fr;
  Impl impl;
};

// A function's position in this table is its index everywhere else. Reordering shifts the indexes,
// so they should not be kept beyond a build.
constexpr Function kFunctions[] = {
    {"SUM", "SOMME", fSum}, {"PRODUCT", "PRODUIT", fProduct}, {"AVERAGE", "MOYENNE", fAverage}, {"MIN", "", fMin},
    {"MAX", "", fMax}, {"MEDIAN", "MEDIANE", fMedian}, {"STDEV", "ECARTYPE", fStdev}, {"COUNT", "NB", fCount},
    {"COUNTA", "NBVAL", fCountA}, {"COUNTBLANK", "NB.VIDE", fCountBlank}, {"ABS", "", fAbs}, {"SIGN", "SIGNE", fSign},
    {"INT", "ENT", fInt}, {"TRUNC", "TRONQUE", fTrunc}, {"SQRT", "RACINE", fSqrt}, {"POWER", "PUISSANCE", fPower},
    {"EXP", "", fExp}, {"LN", "", fLn}, {"LOG10", "", fLog10}, {"MOD", "", fMod}, {"ROUND", "ARRONDI", fRound},
    {"ROUNDUP", "ARRONDI.SUP", fRoundUp}, {"ROUNDDOWN", "ARRONDI.INF", fRoundDown}, {"CEILING", "PLAFOND", fCeiling},
    {"FLOOR", "PLANCHER", fFloor}, {"IF", "SI", fIf}, {"IFERROR", "SIERREUR", fIfError}, {"IFNA", "", fIfNa},
    {"AND", "ET", fAnd}, {"OR", "OU", fOr}, {"NOT", "NON", fNot}, {"ISBLANK", "ESTVIDE", fIsBlank},
    {"ISNUMBER", "ESTNUM", fIsNumber}, {"ISTEXT", "ESTTEXTE", fIsText}, {"ISERROR", "ESTERREUR", fIsError},
    {"LEN", "NBCAR", fLen}, {"LEFT", "GAUCHE", fLeft}, {"RIGHT", "DROITE", fRight}, {"MID", "STXT", fMid},
    {"UPPER", "MAJUSCULE", fUpper}, {"LOWER", "MINUSCULE", fLower}, {"PROPER", "NOMPROPRE", fProper},
    {"TRIM", "SUPPRESPACE", fTrim}, {"SUBSTITUTE", "SUBSTITUE", fSubstitute}, {"CONCATENATE", "CONCATENER", fConcatenate},
    {"TEXTJOIN", "JOINDRE", fTextJoin}, {"FIND", "TROUVE", fFind}, {"TEXT", "TEXTE", fText}, {"VALUE", "CNUM", fValue},
    {"TODAY", "AUJOURDHUI", fToday}, {"NOW", "MAINTENANT", fNow}, {"YEAR", "ANNEE", fYear}, {"MONTH", "MOIS", fMonth},
    {"DAY", "JOUR", fDay}, {"DATE", "", fDate}, {"SUMIF", "SOMME.SI", fSumIf}, {"COUNTIF", "NB.SI", fCountIf},
    {"AVERAGEIF", "MOYENNE.SI", fAverageIf}, {"SUMIFS", "SOMME.SI.ENS", fSumIfs}, {"COUNTIFS", "NB.SI.ENS", fCountIfs},
    {"SUMPRODUCT", "SOMMEPROD", fSumProduct}, {"VLOOKUP", "RECHERCHEV", vlookup}, {"MATCH", "EQUIV", match},
    {"INDEX", "", index}, {"PMT", "VPM", fPmt}, {"NPV", "VAN", fNpv}, {"RANDBETWEEN", "ALEA.ENTRE.BORNES", fRandBetween},
    {"PI", "", fPi},
};
constexpr int kFunctionCount = static_cast<int>(std::size(kFunctions));

// Finds an index by English name for the fixed sets below. A misspelt name gives -1 without any
// warning.
int named(std::string_view name) {
  for (int i = 0; i < kFunctionCount; i++) {
    if (kFunctions[i].en == name) return i;
  }
  return -1;
}

}  // namespace

// Expects a name already in upper case and returns -1 if unknown. English names are tried across
// the whole table first, so they take precedence over a French name spelt the same.
int functionIndex(std::u16string_view upperName) {
  if (upperName.size() > 32) return -1;
  std::string name;
  for (char16_t c : upperName) {
    // Rejects non-ASCII before the narrowing cast, which could otherwise turn another character
    // into a matching letter. French names are therefore recognised only without accents.
    if (c > 0x7F) return -1;
    name.push_back(static_cast<char>(c));
  }
  for (int i = 0; i < kFunctionCount; i++) {
    if (kFunctions[i].en == name) return i;
  }
  for (int i = 0; i < kFunctionCount; i++) {
    if (!kFunctions[i].fr.empty() && kFunctions[i].fr == name) return i;
  }
  return -1;
}

// Unchecked, like functionFrench and callFunction: the index must lie between 0 and
// functionCount() - 1, so a -1 from functionIndex has to be handled first.
std::string_view functionEnglish(int i) { return kFunctions[i].en; }
std::string_view functionFrench(int i) { return kFunctions[i].fr; }
int functionCount() { return kFunctionCount; }

// Both languages go into one sorted list without repeats; std::unique removes only neighbours, so
// the sort must come first.
std::vector<std::string> functionNames() {
  std::vector<std::string> out;
  for (const Function& f : kFunctions) {
    out.emplace_back(f.en);
    if (!f.fr.empty()) out.emplace_back(f.fr);
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// Names the functions that examine an error argument themselves. A new function that does so with
// its direct arguments belongs in this list as well.
bool receivesErrors(int f) {
  static const int kReceiving[] = {named("IFERROR"), named("IFNA"), named("ISERROR"), named("ISBLANK"), named("ISNUMBER"), named("ISTEXT")};
  return std::find(std::begin(kReceiving), std::end(kReceiving), f) != std::end(kReceiving);
}

// Singles out IF, whose table entry returns an empty value and chooses nothing, so the caller must
// evaluate it without callFunction.
bool isConditional(int f) {
  static const int kIf = named("IF");
  return f == kIf;
}

// Runs a function and turns a thrown Value into its result, which lets number(), text() and the
// list helpers leave from any depth. Other exceptions pass on to the caller.
Value callFunction(int f, std::vector<Value>& args, CallContext& ctx) {
  try {
    return kFunctions[f].impl(args, ctx);
  } catch (const Value& error) {
    return error;
  }
}

}  // namespace orvane::data
