// Formulas: the tokenizer with its two reading styles, the precedence parser,
// the syntax tree, and the writing of a tree back in a given style (the file
// format's invariant English, or the page's).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orvane/data/value.h"

namespace orvane::data {

// Cells are keyed by row × 4096 + column: the grid has at most 4096 columns.
inline constexpr int32_t kMaxGridColumns = 4096;
inline constexpr int32_t kMaxGridRows = 1048576;
// Nesting of parentheses, calls and operators a formula may have.
inline constexpr int kMaxFormulaDepth = 200;

struct CellRef {
  int32_t row = 0, col = 0;  // zero-based
  bool absRow = false, absCol = false;
};

struct Node {
  enum class Kind : uint8_t { number, text, boolean, ref, range, name, call, negate, plus, percent, binary, paren };
  enum class Op : uint8_t { none, add, sub, mul, div, pow, concat, eq, ne, lt, gt, le, ge };
  Kind kind = Kind::number;
  Op op = Op::none;
  double number = 0;
  Text text;       // a string literal, or a name (upper-cased for calls)
  CellRef a, b;    // ref; range corners as written
  int function = -1;  // call: index into the function table, -1 unknown
  std::vector<int> args;  // children (binary: left, right)
};

struct Formula {
  std::vector<Node> nodes;
  int root = -1;
  // The references and ranges in evaluation order (left to right), as node indexes.
  std::vector<int> refs;
  bool isVolatile = false;  // TODAY, NOW, RANDBETWEEN
};

// The syntax tree of a formula written without its "=", or nullopt when it
// cannot be read in either style (the detected one first).
std::optional<Formula> compile(std::string_view utf8);

// How a formula is written: the file format's English (names in English,
// "," between arguments, "." in numbers) or the page's style.
struct FormulaStyle {
  bool frenchNames = false;
  bool decimalComma = false;  // also ";" between arguments
  bool fileFormat = false;    // "_xlfn." before the functions that need it
};
inline constexpr FormulaStyle kFileStyle{false, false, true};

// The formula written in `style` (without "="). Where our precedence differs
// from the file format's ("-2^2", "2^3^2") parentheses keep our meaning.
std::string writeFormula(const Formula& f, FormulaStyle style);
// `src` (without "=") rewritten in `style`; as it stands when it cannot be read.
std::string translateFormula(std::string_view src, FormulaStyle style);

// The function table: English and French names; -1 when unknown.
int functionIndex(std::u16string_view upperName);
std::string_view functionEnglish(int index);
std::string_view functionFrench(int index);  // empty when it has none
int functionCount();
// The recognised names, sorted (English and French, each once).
std::vector<std::string> functionNames();

}  // namespace orvane::data
