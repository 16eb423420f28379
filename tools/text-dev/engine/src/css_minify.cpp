#include "orvane/textdev/css_minify.h"

#include <array>

#include "orvane/common/frame.h"
#include "orvane/common/text_codec.h"

namespace orvane::textdev {
namespace {

bool isCssSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
// A character that can continue an identifier, a number or a unit: two of
// them side by side are one token.
bool isNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         c == '\\' || static_cast<unsigned char>(c) >= 0x80;
}
bool isPunctuation(char c) { return std::string_view("{}:;,>+~()").find(c) != std::string_view::npos; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// What the text being read is part of.
enum class Statement { selector, atRule, declaration };

class Minifier {
 public:
  Minifier(std::string_view sheet, bool shorten) : s_(sheet), shorten_(shorten) { out_.reserve(sheet.size()); }

  CssMinified run() {
    while (i_ < s_.size()) {
      char c = s_[i_];
      if (c == '/' && i_ + 1 < s_.size() && s_[i_ + 1] == '*') {
        comment();
        continue;
      }
      if (isCssSpace(c)) {
        pendingSpace_ = true;
        ++i_;
        continue;
      }
      if (statementStart_) beginStatement(c);
      flushSpace(c);
      significant(c);
    }
    while (!out_.empty() && out_.back() == ' ') out_.pop_back();
    return {std::move(out_), removed_};
  }

 private:
  void significant(char c) {
    switch (c) {
      case '"':
      case '\'':
        return string(c);
      case ';':
        return semicolon();
      case '{':
        out_ += c, ++i_;
        declarationBlocks_.push_back(opensDeclarations());
        return endStatement();
      case '}':
        out_ += c, ++i_;
        if (declarationBlocks_.size() > 1) declarationBlocks_.pop_back();
        return endStatement();
      case '(':
        ++parens_;
        out_ += c, ++i_;
        return;
      case ')':
        if (parens_ > 0) --parens_;
        out_ += c, ++i_;
        return;
      default:
        break;
    }
    if ((c == 'u' || c == 'U') && url()) return;
    if (shorten_ && statement_ == Statement::declaration && (c == '#' || c == '0') && shortened(c)) return;
    out_ += c;
    ++i_;
  }

  // Comments are dropped, except /*! notices, copied whole.
  void comment() {
    size_t close = s_.find("*/", i_ + 2);
    size_t end = close == std::string_view::npos ? s_.size() : close + 2;
    if (i_ + 2 < s_.size() && s_[i_ + 2] == '!') {
      flushSpace('/');
      out_.append(s_.substr(i_, end - i_));
    } else {
      ++removed_;
      pendingComment_ = true;
    }
    i_ = end;
  }

  void string(char quote) {
    size_t j = i_ + 1;
    while (j < s_.size() && s_[j] != quote) j += s_[j] == '\\' ? 2 : 1;
    size_t end = j < s_.size() ? j + 1 : s_.size();
    out_.append(s_.substr(i_, end - i_));
    i_ = end;
  }

  // A semicolon before the end of a block is dropped; several are one.
  void semicolon() {
    size_t j = i_ + 1;
    while (j < s_.size() && (isCssSpace(s_[j]) || s_[j] == ';')) ++j;
    if (j >= s_.size() || s_[j] != '}') out_ += ';';
    i_ = j;
    pendingSpace_ = false;
    endStatement();
  }

  // url( … ) without quotes: its address copied trimmed, spaces inside kept.
  bool url() {
    if (i_ + 4 > s_.size() || lower(s_[i_ + 1]) != 'r' || lower(s_[i_ + 2]) != 'l' || s_[i_ + 3] != '(') return false;
    if (i_ > 0 && isNameChar(s_[i_ - 1])) return false;
    size_t close = s_.find(')', i_ + 4);
    if (close == std::string_view::npos) return false;
    std::string_view inside = s_.substr(i_ + 4, close - i_ - 4);
    if (inside.find_first_of("\"'") != std::string_view::npos) return false;
    size_t first = 0, last = inside.size();
    while (first < last && isCssSpace(inside[first])) ++first;
    while (last > first && isCssSpace(inside[last - 1])) --last;
    out_.append(s_.substr(i_, 4));
    out_.append(inside.substr(first, last - first));
    out_ += ')';
    i_ = close + 1;
    return true;
  }

  // #aabbcc → #abc; 0.5 → .5 after ":" or white space.
  bool shortened(char c) {
    if (c == '#') {
      if (i_ + 7 > s_.size()) return false;
      std::string_view hex = s_.substr(i_ + 1, 6);
      for (char h : hex) {
        if (hexDigitValue(h) < 0) return false;
      }
      if (i_ + 7 < s_.size() && isNameChar(s_[i_ + 7])) return false;
      if (lower(hex[0]) != lower(hex[1]) || lower(hex[2]) != lower(hex[3]) || lower(hex[4]) != lower(hex[5])) return false;
      out_ += '#';
      out_ += hex[0], out_ += hex[2], out_ += hex[4];
      i_ += 7;
      return true;
    }
    bool decimal = i_ + 2 < s_.size() && s_[i_ + 1] == '.' && s_[i_ + 2] >= '0' && s_[i_ + 2] <= '9';
    bool afterSeparator = i_ > 0 && (s_[i_ - 1] == ':' || isCssSpace(s_[i_ - 1]));
    if (!decimal || !afterSeparator) return false;
    ++i_;  // the point and its digits follow as they are
    return true;
  }

  // Before the first significant character of a rule, an at-rule or a declaration.
  void beginStatement(char c) {
    statementStart_ = false;
    parens_ = 0;
    atName_.clear();
    if (c == '@') {
      statement_ = Statement::atRule;
      for (size_t j = i_ + 1; j < s_.size() && (isNameChar(s_[j])); ++j) atName_ += lower(s_[j]);
    } else if (!declarationBlocks_.back()) {
      statement_ = Statement::selector;
    } else {
      // Inside declarations, a nested rule is what reaches "{" before ";" or "}".
      statement_ = terminatorFrom(i_) == '{' ? Statement::selector : Statement::declaration;
    }
  }

  void endStatement() {
    statementStart_ = true;
    parens_ = 0;
  }

  // The first ; { or } from `from` outside strings, comments and parentheses.
  char terminatorFrom(size_t from) const {
    int depth = 0;
    for (size_t j = from; j < s_.size(); ++j) {
      char c = s_[j];
      if (c == '"' || c == '\'') {
        for (++j; j < s_.size() && s_[j] != c; j += s_[j] == '\\' ? 2 : 1) {
        }
      } else if (c == '/' && j + 1 < s_.size() && s_[j + 1] == '*') {
        size_t close = s_.find("*/", j + 2);
        if (close == std::string_view::npos) return 0;
        j = close + 1;
      } else if (c == '(') {
        ++depth;
      } else if (c == ')') {
        if (depth > 0) --depth;
      } else if (depth == 0 && (c == ';' || c == '{' || c == '}')) {
        return c;
      }
    }
    return 0;
  }

  bool opensDeclarations() const {
    if (statement_ != Statement::atRule) return true;
    static constexpr std::array<std::string_view, 8> kRuleBlocks = {"media",    "supports", "document", "-moz-document",
                                                                     "container", "layer",  "scope",    "starting-style"};
    for (std::string_view name : kRuleBlocks) {
      if (atName_ == name) return false;
    }
    return !(atName_.size() >= 9 && atName_.substr(atName_.size() - 9) == "keyframes");
  }

  // Whether white space between `left` (written) and `right` (next) is kept.
  bool keepsSpace(char left, char right) const {
    const bool declaration = statement_ == Statement::declaration;
    // ")" never takes the space after it: ".a:not(.b) .c", "(a) and (b)", "calc(1px) 2px".
    bool leftTakes = isPunctuation(left) && left != ')' && !(declaration && left == '+');
    bool rightTakes = isPunctuation(right);
    if (right == '(' && isNameChar(left)) rightTakes = false;  // "and (" is not the function "and("
    if (right == ':' && (statement_ == Statement::selector || (statement_ == Statement::atRule && parens_ == 0))) {
      rightTakes = false;  // ".nav :hover" is not ".nav:hover"
    }
    if (right == '+' && declaration) rightTakes = false;  // calc(1px + 2px) needs both spaces
    return !leftTakes && !rightTakes;
  }

  void flushSpace(char next) {
    if (!out_.empty()) {
      char left = out_.back();
      if (pendingSpace_) {
        if (keepsSpace(left, next)) out_ += ' ';
      } else if (pendingComment_ && isNameChar(left) && isNameChar(next)) {
        out_ += "/**/";  // a comment between two names keeps them two tokens
      }
    }
    pendingSpace_ = pendingComment_ = false;
  }

  std::string_view s_;
  bool shorten_;
  size_t i_ = 0;
  std::string out_;
  uint32_t removed_ = 0;
  std::vector<bool> declarationBlocks_{false};  // per open block: holds declarations (else rules)
  Statement statement_ = Statement::selector;
  std::string atName_;
  bool statementStart_ = true;
  int parens_ = 0;
  bool pendingSpace_ = false, pendingComment_ = false;
};

}  // namespace

CssMinified minifyCss(std::string_view sheet, bool shorten) { return Minifier(sheet, shorten).run(); }

std::vector<uint8_t> minifyCssFrame(std::string_view sheet, bool shorten) {
  CssMinified result = minifyCss(sheet, shorten);
  FrameWriter frame(result.css.size() + 8);
  frame.u32(result.commentsRemoved);
  frame.raw(result.css);
  return frame.take();
}

}  // namespace orvane::textdev
