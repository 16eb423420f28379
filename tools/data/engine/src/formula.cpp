/*
 * Compiles formula text into a flat tree and writes such a tree back in a chosen style of names,
 * separators and decimal mark. The tokenizer cuts the source, then a recursive-descent parser,
 * with one method per precedence level, appends nodes children first, linked by index. A comma may
 * be a decimal mark or a separator, so compiling tries one reading and then the other. Failure
 * travels up as -1 inside the parser and as an empty optional outside it. The writer walks the
 * tree from the root and relies on parentheses having been kept as nodes.
 */
#include "orvane/data/formula.h"

#include <cmath>
#include <cstdlib>

#include "orvane/common/js_number.h"

namespace orvane::data {
namespace {

enum class Tok : uint8_t { number, string, op, ref, name };

// `op` is a view into the source, so the source must outlive the tokens. The tree copies what it
// needs.
struct Token {
  Tok kind = Tok::op;
  std::u16string_view op;  // one or two characters
  double number = 0;
  Text text;           // string content or name
  CellRef ref;
};

bool isAsciiLetter(char16_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isNameLetter(char16_t c) { return isAsciiLetter(c) || (c >= 0xC0 && c <= 0x17F); }
bool isDigit(char16_t c) { return c >= '0' && c <= '9'; }

// A reference at `i`: "$"? letters{1,3} "$"? digits{1,7}, not followed by a letter or "(".
std::optional<CellRef> readRef(std::u16string_view s, size_t& i) {
  // Works on a copy of `i`, which moves only on success, so the caller can retry the same place as
  // a name.
  size_t j = i;
  CellRef ref;
  if (j < s.size() && s[j] == '$') ref.absCol = true, j++;
  size_t letters = j;
  while (j < s.size() && isAsciiLetter(s[j]) && j - letters < 4) j++;
  // The loop above may take a fourth letter, so that "ABCD1" is refused rather than cut short. The
  // digits below work the same way with an eighth.
  size_t nLetters = j - letters;
  if (nLetters < 1 || nLetters > 3) return std::nullopt;
  int64_t col = 0;
  // Base 26 with A as 1: "AB" gives 1 * 26 + 2 = 28, stored as column 27.
  for (size_t k = letters; k < j; k++) col = col * 26 + ((s[k] | 0x20) - 'a' + 1);
  if (j < s.size() && s[j] == '$') ref.absRow = true, j++;
  size_t digits = j;
  while (j < s.size() && isDigit(s[j]) && j - digits < 8) j++;
  size_t nDigits = j - digits;
  if (nDigits < 1 || nDigits > 7) return std::nullopt;
  // Without this, "LOG10(" would be read as column LOG, row 10.
  if (j < s.size() && (isNameLetter(s[j]) || s[j] == '(')) return std::nullopt;
  int64_t row = 0;
  for (size_t k = digits; k < j; k++) row = row * 10 + (s[k] - '0');
  ref.col = static_cast<int32_t>(col - 1);
  ref.row = static_cast<int32_t>(row - 1);
  i = j;
  return ref;
}

// `french` changes one thing: whether a comma between two digits is a decimal mark. An unknown
// character fails the whole formula.
std::optional<std::vector<Token>> tokenize(std::u16string_view s, bool french) {
  std::vector<Token> out;
  size_t i = 0;
  while (i < s.size()) {
    char16_t c = s[i];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      i++;
      continue;
    }
    Token t;
    if (c == '"') {
      t.kind = Tok::string;
      i++;
      while (i < s.size()) {
        if (s[i] == '"') {
          // A doubled quote inside a string stands for one quote. A string with no closing quote
          // runs to the end of the source.
          if (i + 1 < s.size() && s[i + 1] == '"') {
            t.text.push_back('"');
            i += 2;
            continue;
          }
          i++;
          break;
        }
        t.text.push_back(s[i++]);
      }
      out.push_back(std::move(t));
      continue;
    }
    // Must come before the single operators, or "<=" would be split into "<" and "=".
    if (i + 1 < s.size()) {
      std::u16string_view two = s.substr(i, 2);
      if (two == u"<>" || two == u"<=" || two == u">=") {
        t.op = two;
        out.push_back(std::move(t));
        i += 2;
        continue;
      }
    }
    if (isDigit(c)) {
      size_t j = i;
      std::string lex;
      while (j < s.size() && isDigit(s[j])) lex.push_back(static_cast<char>(s[j++]));
      // "1,5" is 1.5 in the French reading, and 1, a comma and 5 in the other. A point is accepted
      // in both. The collected text always uses a point.
      if (j < s.size() && (s[j] == '.' || (french && s[j] == ',' && j + 1 < s.size() && isDigit(s[j + 1])))) {
        lex.push_back('.');
        j++;
        while (j < s.size() && isDigit(s[j])) lex.push_back(static_cast<char>(s[j++]));
      }
      if (j < s.size() && (s[j] == 'e' || s[j] == 'E')) {
        size_t k = j + 1;
        if (k < s.size() && (s[k] == '+' || s[k] == '-')) k++;
        // The "e" belongs to the number only if a digit follows, after an optional sign. Otherwise
        // `j` stays before it and "2e" gives the number 2, then the name "e".
        if (k < s.size() && isDigit(s[k])) {
          lex.push_back('e');
          if (s[j + 1] == '-') lex.push_back('-');
          while (k < s.size() && isDigit(s[k])) lex.push_back(static_cast<char>(s[k++]));
          j = k;
        }
      }
      t.kind = Tok::number;
      t.number = std::strtod(lex.c_str(), nullptr);
      out.push_back(std::move(t));
      i = j;
      continue;
    }
    if (std::u16string_view(u"+-*/^&=<>(),;:%").find(c) != std::u16string_view::npos) {
      t.op = s.substr(i, 1);
      out.push_back(std::move(t));
      i++;
      continue;
    }
    // References are tried before names because "A1" would also pass as a name. If readRef
    // refuses, the same characters go on to the name branch.
    if (c == '$' || isAsciiLetter(c)) {
      size_t j = i;
      if (std::optional<CellRef> ref = readRef(s, j)) {
        t.kind = Tok::ref;
        t.ref = *ref;
        out.push_back(std::move(t));
        i = j;
        continue;
      }
    }
    if (isNameLetter(c) || c == '_') {
      size_t j = i + 1;
      while (j < s.size() && (isNameLetter(s[j]) || isDigit(s[j]) || s[j] == '_' || s[j] == '.')) j++;
      t.kind = Tok::name;
      t.text = Text(s.substr(i, j - i));
      out.push_back(std::move(t));
      i = j;
      continue;
    }
    return std::nullopt;
  }
  return out;
}

// Accented letters are left as they are.
Text upperAscii(std::u16string_view s) {
  Text out(s);
  for (char16_t& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char16_t>(c - 32);
  }
  return out;
}

// Drops one prefix that spreadsheet files put before newer functions: "_XLFN.IFNA" gives "IFNA".
// The result is a view into `name`, which must stay alive.
std::u16string_view withoutFilePrefix(std::u16string_view name) {
  for (std::u16string_view prefix : {std::u16string_view(u"_XLFN."), std::u16string_view(u"_XLWS.")}) {
    if (name.size() > prefix.size() && upperAscii(name.substr(0, prefix.size())) == prefix) return name.substr(prefix.size());
  }
  return name;
}

// `value` is set only when the result is true.
bool isBooleanName(std::u16string_view upper, bool& value) {
  if (upper == u"TRUE" || upper == u"VRAI") return value = true, true;
  if (upper == u"FALSE" || upper == u"FAUX") return value = false, true;
  return false;
}

// Each level returns the index of the node it built, or -1. The position only moves forward, and
// one failure ends the parse, so nodes already added do not matter: compileStyle discards the
// formula. Loosest to tightest, the levels are comparison, "&", sums, products, signs, "^", "%"
// and operands.
class Parser {
 public:
  Parser(const std::vector<Token>& tokens, Formula& f) : t_(tokens), f_(f) {}

  bool parse() {
    int root = comparison();
    // Tokens left over are a failure: "1 2" yields a valid first operand and is still refused.
    if (root < 0 || pos_ != t_.size()) return false;
    f_.root = root;
    return true;
  }

 private:
  bool isOp(std::u16string_view op) const { return pos_ < t_.size() && t_[pos_].kind == Tok::op && t_[pos_].op == op; }
  // Nodes refer to each other by index because growing the vector moves them.
  int add(Node n) {
    f_.nodes.push_back(std::move(n));
    return static_cast<int>(f_.nodes.size() - 1);
  }
  int binary(Node::Op op, int left, int right) {
    Node n;
    n.kind = Node::Kind::binary;
    n.op = op;
    n.args = {left, right};
    return add(std::move(n));
  }
  // Counts nesting for as long as a method runs, on every return path. It guards the methods that
  // recursion passes through, so a long chain of parentheses or signs fails instead of exhausting
  // the stack. One pair of parentheses costs three levels: comparison, prefix and primary.
  struct Depth {
    explicit Depth(int& d) : d_(d) { d_++; }
    ~Depth() { d_--; }
    int& d_;
  };

  int comparison() {
    Depth guard(depth_);
    if (depth_ > kMaxFormulaDepth) return -1;
    int left = concat();
    while (left >= 0 && pos_ < t_.size() && t_[pos_].kind == Tok::op) {
      std::u16string_view op = t_[pos_].op;
      Node::Op code = op == u"=" ? Node::Op::eq : op == u"<>" ? Node::Op::ne : op == u"<" ? Node::Op::lt
                    : op == u">" ? Node::Op::gt : op == u"<=" ? Node::Op::le : op == u">=" ? Node::Op::ge : Node::Op::none;
      if (code == Node::Op::none) break;
      pos_++;
      int right = concat();
      if (right < 0) return -1;
      // The result becomes the next left operand, so "1<2<3" means (1<2)<3. The loops of the next
      // levels fold the same way: 10-4-3 is (10-4)-3.
      left = binary(code, left, right);
    }
    return left;
  }
  int concat() {
    int left = additive();
    while (left >= 0 && isOp(u"&")) {
      pos_++;
      int right = additive();
      if (right < 0) return -1;
      left = binary(Node::Op::concat, left, right);
    }
    return left;
  }
  int additive() {
    int left = multiplicative();
    while (left >= 0 && (isOp(u"+") || isOp(u"-"))) {
      Node::Op code = isOp(u"+") ? Node::Op::add : Node::Op::sub;
      pos_++;
      int right = multiplicative();
      if (right < 0) return -1;
      left = binary(code, left, right);
    }
    return left;
  }
  int multiplicative() {
    int left = prefix();
    while (left >= 0 && (isOp(u"*") || isOp(u"/"))) {
      Node::Op code = isOp(u"*") ? Node::Op::mul : Node::Op::div;
      pos_++;
      int right = prefix();
      if (right < 0) return -1;
      left = binary(code, left, right);
    }
    return left;
  }
  // A sign binds looser than "^", so "-2^2" is -(2^2). Signs may be repeated, each taking one
  // level of depth.
  int prefix() {
    Depth guard(depth_);
    if (depth_ > kMaxFormulaDepth) return -1;
    if (isOp(u"-") || isOp(u"+")) {
      Node n;
      n.kind = isOp(u"-") ? Node::Kind::negate : Node::Kind::plus;
      pos_++;
      int operand = prefix();
      if (operand < 0) return -1;
      n.args = {operand};
      return add(std::move(n));
    }
    return power();
  }
  int power() {
    int left = postfix();
    if (left < 0 || !isOp(u"^")) return left;
    pos_++;
    // Reading the right side through `prefix` allows "2^-1" and groups to the right: "2^3^2" is
    // 2^(3^2).
    int right = prefix();
    if (right < 0) return -1;
    return binary(Node::Op::pow, left, right);
  }
  int postfix() {
    int operand = primary();
    // Tighter than "^" and repeatable: "5%%" nests two nodes.
    while (operand >= 0 && isOp(u"%")) {
      pos_++;
      Node n;
      n.kind = Node::Kind::percent;
      n.args = {operand};
      operand = add(std::move(n));
    }
    return operand;
  }
  int primary() {
    Depth guard(depth_);
    if (depth_ > kMaxFormulaDepth || pos_ >= t_.size()) return -1;
    const Token& tok = t_[pos_];
    Node n;
    switch (tok.kind) {
      case Tok::number:
        n.kind = Node::Kind::number;
        n.number = tok.number;
        pos_++;
        return add(std::move(n));
      case Tok::string:
        n.kind = Node::Kind::text;
        n.text = tok.text;
        pos_++;
        return add(std::move(n));
      case Tok::ref: {
        n.a = tok.ref;
        pos_++;
        // A range is one node holding both corners as written, without sorting them, and the
        // second corner must be a reference too.
        if (isOp(u":")) {
          pos_++;
          if (pos_ >= t_.size() || t_[pos_].kind != Tok::ref) return -1;
          n.kind = Node::Kind::range;
          n.b = t_[pos_++].ref;
        } else {
          n.kind = Node::Kind::ref;
        }
        int index = add(std::move(n));
        // References and ranges are listed here in source order, so they can be found without
        // walking the tree.
        f_.refs.push_back(index);
        return index;
      }
      case Tok::name: {
        Text upper = upperAscii(tok.text);
        pos_++;
        bool flag = false;
        if (isOp(u"(")) {
          pos_++;
          std::vector<int> args;
          if (!isOp(u")")) {
            // Either separator is accepted in both readings. After one, another argument is
            // required, so "SUM(1,)" fails.
            for (;;) {
              int arg = comparison();
              if (arg < 0) return -1;
              args.push_back(arg);
              if (isOp(u",") || isOp(u";")) {
                pos_++;
                continue;
              }
              break;
            }
          }
          if (!isOp(u")")) return -1;
          pos_++;
          // "TRUE()" becomes the same node as "TRUE" and is written back without parentheses.
          if (args.empty() && isBooleanName(upper, flag)) {
            n.kind = Node::Kind::boolean;
            n.number = flag;
            return add(std::move(n));
          }
          n.kind = Node::Kind::call;
          n.text = tok.text;
          // The typed name is kept next to the index, because the writer falls back on it when the
          // index is negative.
          n.function = functionIndex(withoutFilePrefix(upper));
          n.args = std::move(args);
          std::u16string_view en = withoutFilePrefix(upper);
          // Goes by name, in either language, and one such call marks the whole formula.
          if (en == u"TODAY" || en == u"NOW" || en == u"RANDBETWEEN" || en == u"AUJOURDHUI" || en == u"MAINTENANT" ||
              en == u"ALEA.ENTRE.BORNES")
            f_.isVolatile = true;
          return add(std::move(n));
        }
        if (isBooleanName(upper, flag)) {
          n.kind = Node::Kind::boolean;
          n.number = flag;
        } else {
          n.kind = Node::Kind::name;
          n.text = tok.text;
        }
        return add(std::move(n));
      }
      case Tok::op:
        if (tok.op == u"(") {
          pos_++;
          int inner = comparison();
          if (inner < 0 || !isOp(u")")) return -1;
          pos_++;
          // Kept as a node so that the writer can restore the grouping without comparing
          // precedences.
          n.kind = Node::Kind::paren;
          n.args = {inner};
          return add(std::move(n));
        }
        return -1;
    }
    return -1;
  }

  const std::vector<Token>& t_;
  Formula& f_;
  size_t pos_ = 0;
  int depth_ = 0;
};

// Compiles under one reading of the comma.
std::optional<Formula> compileStyle(std::u16string_view src, bool french) {
  std::optional<std::vector<Token>> tokens = tokenize(src, french);
  if (!tokens) return std::nullopt;
  Formula f;
  Parser parser(*tokens, f);
  if (!parser.parse()) return std::nullopt;
  // Kept for the cell's life: no room left over from growing.
  f.nodes.shrink_to_fit();
  f.refs.shrink_to_fit();
  return f;
}

bool hasSemicolonOutsideStrings(std::u16string_view s) {
  bool inString = false;
  for (char16_t c : s) {
    // A doubled quote flips the flag twice, so the scan is still inside the string after it.
    if (c == '"') inString = !inString;
    else if (c == ';' && !inString) return true;
  }
  return false;
}

std::string columnLetters(int32_t col) {
  std::string s;
  // Takes the last letter first, in a base 26 without zero: column 27 gives n = 28, so "B", then n
  // = 1, so "A", hence "AB". The 64-bit type keeps the + 1 from overflowing.
  for (int64_t n = static_cast<int64_t>(col) + 1; n > 0; n = (n - 1) / 26) s.insert(s.begin(), static_cast<char>('A' + (n - 1) % 26));
  return s;
}

std::string refText(const CellRef& r) {
  std::string s;
  if (r.absCol) s += '$';
  s += columnLetters(r.col);
  if (r.absRow) s += '$';
  s += std::to_string(static_cast<int64_t>(r.row) + 1);
  return s;
}

// Turns nodes back into text recursively. The index given to `write` must be that of an existing
// node.
class Writer {
 public:
  Writer(const Formula& f, FormulaStyle style) : f_(f), style_(style) {}
  std::string write(int index) {
    const Node& n = f_.nodes[index];
    switch (n.kind) {
      case Node::Kind::number: {
        std::string lex = numberToString(n.number);  // the shortest form that reads back as the number
        if (style_.decimalComma) {
          for (char& c : lex) {
            if (c == '.') c = ',';
          }
        }
        return lex;
      }
      case Node::Kind::text: {
        std::string s = "\"";
        // Quotes are doubled again, as the tokenizer expects. Going byte by byte works because the
        // quote byte never occurs inside a longer UTF-8 character.
        for (char c : toUtf8(n.text)) {
          s += c;
          if (c == '"') s += '"';
        }
        return s + '"';
      }
      case Node::Kind::boolean:
        return n.number ? (style_.frenchNames ? "VRAI" : "TRUE") : (style_.frenchNames ? "FAUX" : "FALSE");
      case Node::Kind::ref:
        return refText(n.a);
      case Node::Kind::range:
        return refText(n.a) + ":" + refText(n.b);
      case Node::Kind::name:
        return toUtf8(n.text);
      case Node::Kind::call: {
        std::string name;
        if (n.function < 0) {
          name = toUtf8(n.text);
        } else if (style_.frenchNames && !functionFrench(n.function).empty()) {
          name = functionFrench(n.function);
        } else {
          name = functionEnglish(n.function);
          // The file form needs this prefix on these two names; compiling removes it again.
          if (style_.fileFormat && (name == "IFNA" || name == "TEXTJOIN")) name = "_xlfn." + name;
        }
        std::string s = name + "(";
        for (size_t i = 0; i < n.args.size(); i++) {
          // The separator follows the decimal mark: with decimal commas, "," between arguments
          // could be read as part of a number.
          if (i) s += style_.decimalComma ? ";" : ",";
          s += write(n.args[i]);
        }
        return s + ")";
      }
      case Node::Kind::negate:
      case Node::Kind::plus:
        return std::string(n.kind == Node::Kind::negate ? "-" : "+") + wrappedPower(n.args[0]);
      case Node::Kind::percent:
        return write(n.args[0]) + "%";
      case Node::Kind::paren:
        return "(" + write(n.args[0]) + ")";
      case Node::Kind::binary: {
        // Indexed by the operator's value, so the order must match Node::Op.
        static constexpr const char* kOps[] = {"", "+", "-", "*", "/", "^", "&", "=", "<>", "<", ">", "<=", ">="};
        std::string right = n.op == Node::Op::pow ? wrappedPower(n.args[1]) : write(n.args[1]);
        return write(n.args[0]) + kOps[static_cast<int>(n.op)] + right;
      }
    }
    return {};
  }

 private:
  // Other suites bind a prefix sign tighter than "^" and read "^" from the left:
  // a power under a sign, or on the right of a power, keeps its parentheses.
  std::string wrappedPower(int index) {
    const Node& n = f_.nodes[index];
    std::string s = write(index);
    // "-2^2" is written "-(2^2)" and "2^3^2" as "2^(3^2)", which mean the same when compiled here.
    // An operand already in parentheses is another kind of node and gets no second pair.
    return n.kind == Node::Kind::binary && n.op == Node::Op::pow ? "(" + s + ")" : s;
  }
  const Formula& f_;
  FormulaStyle style_;
};

}  // namespace

// A semicolon outside strings suggests decimal commas, so "SUM(1,5;2)" adds 1.5 and 2, while
// "SUM(1,5)" adds 1 and 5. If the first reading fails the other is tried: "1,5" alone leaves
// tokens over at first and then gives 1.5.
std::optional<Formula> compile(std::string_view utf8) {
  Text src = toText(utf8);
  bool french = hasSemicolonOutsideStrings(src);
  if (std::optional<Formula> f = compileStyle(src, french)) return f;
  return compileStyle(src, !french);
}

std::string writeFormula(const Formula& f, FormulaStyle style) { return f.root < 0 ? std::string() : Writer(f, style).write(f.root); }

// Text that does not compile is returned unchanged.
std::string translateFormula(std::string_view src, FormulaStyle style) {
  std::optional<Formula> f = compile(src);
  return f ? writeFormula(*f, style) : std::string(src);
}

}  // namespace orvane::data
