#include "orvane/textdev/regex_explain.h"

#include <optional>
#include <stdexcept>

#include "code_points.h"
#include "orvane/common/messages.h"
#include "orvane/textdev/text_messages.h"

namespace orvane::textdev {
namespace {

using detail::codePointAt;
using detail::codePointName;

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHex(char c) { return hexDigitValue(c) >= 0; }
bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isSpecial(char c) {
  return std::string_view("\\^$.[]()|{}*+?").find(c) != std::string_view::npos;
}
bool isNameStart(char c) { return isAsciiLetter(c) || c == '_' || c == '$' || static_cast<unsigned char>(c) >= 0x80; }
bool isNamePart(char c) { return isNameStart(c) || isDigit(c); }

struct Groups {
  unsigned numbered = 0;
  bool named = false;
};

// The capturing groups as the engine counts them: escapes skipped, classes
// read to their real end (an escaped ] does not close one).
Groups countGroups(std::string_view p) {
  Groups groups;
  bool inClass = false;
  for (size_t i = 0; i < p.size(); ++i) {
    char c = p[i];
    if (c == '\\') {
      ++i;
    } else if (inClass) {
      inClass = c != ']';
    } else if (c == '[') {
      inClass = true;
    } else if (c == '(') {
      if (i + 1 >= p.size() || p[i + 1] != '?') {
        ++groups.numbered;
      } else if (i + 2 < p.size() && p[i + 2] == '<' && i + 3 < p.size() && p[i + 3] != '=' && p[i + 3] != '!') {
        ++groups.numbered;
        groups.named = true;
      }
    }
  }
  return groups;
}

class Reader {
 public:
  Reader(std::string_view pattern, bool unicode) : p_(pattern), unicode_(unicode), groups_(countGroups(pattern)) {}

  std::vector<Phrase> read() {
    while (i_ < p_.size()) {
      char c = p_[i_];
      char was = c;
      if (c == '\\') {
        escape();
      } else if (c == '^') {
        say("lineStart"), ++i_;
      } else if (c == '$') {
        say("lineEnd"), ++i_;
      } else if (c == '.') {
        say("anyChar"), ++i_;
      } else if (c == '[') {
        charClass();
      } else if (c == '(') {
        groupStart();
      } else if (c == ')') {
        say("groupEnd"), ++i_;
      } else if (c == '|') {
        say("alternative"), ++i_;
      } else if (c == '{') {
        was = braces() ? '}' : '{';
      } else if (c == '*') {
        say("repeatAny"), ++i_;
      } else if (c == '+') {
        say("repeatSome"), ++i_;
      } else if (c == '?') {
        say("optional"), ++i_;
      } else {
        literalRun();
      }
      // A quantifier followed by ? is lazy.
      if ((was == '*' || was == '+' || was == '?' || was == '}') && i_ < p_.size() && p_[i_] == '?') {
        phrases_.back().lazy = true;
        ++i_;
      }
    }
    return std::move(phrases_);
  }

 private:
  void say(std::string_view code, nlohmann::json params = nlohmann::json::object()) {
    phrases_.push_back({code, std::move(params), false});
  }

  // The code point at `at` as text (an ill-formed part stays as written).
  std::string characterAt(size_t at, size_t* length) const {
    detail::CodePoint cp = codePointAt(p_, at);
    *length = cp.length;
    return std::string(p_.substr(at, cp.length));
  }

  void codePoint(char32_t value) {
    if (value == 0) return say("nullChar");
    say("codePoint", {{"code", codePointName(value)}});
  }

  // Up to `most` hexadecimal digits at `from`, exactly `most` when `exact`.
  std::optional<std::pair<char32_t, size_t>> hexAt(size_t from, size_t most, bool exact) const {
    char32_t value = 0;
    size_t n = 0;
    while (n < most && from + n < p_.size() && isHex(p_[from + n])) {
      value = value * 16 + static_cast<char32_t>(hexDigitValue(p_[from + n]));
      ++n;
    }
    if (n == 0 || (exact && n != most)) return std::nullopt;
    return std::pair{value, n};
  }

  void escape() {
    size_t at = i_ + 1;
    if (at >= p_.size()) {  // a lone backslash at the end: the engine refuses it
      say("literalText", {{"text", "\\"}});
      ++i_;
      return;
    }
    char e = p_[at];
    i_ = at + 1;
    switch (e) {
      case 'd': return say("digit");
      case 'D': return say("notDigit");
      case 'w': return say("wordChar");
      case 'W': return say("notWordChar");
      case 's': return say("space");
      case 'S': return say("notSpace");
      case 'b': return say("wordBoundary");
      case 'B': return say("notWordBoundary");
      case 'n': return say("lineFeed");
      case 't': return say("tab");
      case 'r': return say("carriageReturn");
      case 'f': return say("formFeed");
      case 'v': return say("verticalTab");
      default: break;
    }
    if (e == 'x') {
      if (auto hex = hexAt(i_, 2, true)) {
        i_ += hex->second;
        return codePoint(hex->first);
      }
    } else if (e == 'u') {
      if (auto hex = hexAt(i_, 4, true)) {
        i_ += hex->second;
        return codePoint(hex->first);
      }
      if (unicode_ && i_ < p_.size() && p_[i_] == '{') {
        auto hex = hexAt(i_ + 1, 8, false);
        if (hex && i_ + 1 + hex->second < p_.size() && p_[i_ + 1 + hex->second] == '}') {
          i_ += hex->second + 2;
          return codePoint(hex->first);
        }
      }
    } else if (e == 'c') {
      if (i_ < p_.size() && isAsciiLetter(p_[i_])) {
        char letter = p_[i_++];
        char upper = static_cast<char>(letter >= 'a' ? letter - 32 : letter);
        return say("controlChar", {{"letter", std::string(1, upper)}, {"code", codePointName(static_cast<char32_t>(letter % 32))}});
      }
      // Without a letter the backslash stands for itself and c is read next.
      i_ = at;
      return say("literalText", {{"text", "\\"}});
    } else if ((e == 'p' || e == 'P') && unicode_ && i_ < p_.size() && p_[i_] == '{') {
      size_t close = p_.find('}', i_);
      if (close != std::string_view::npos) {
        std::string property(p_.substr(i_ + 1, close - i_ - 1));
        i_ = close + 1;
        return say(e == 'p' ? "unicodeProperty" : "notUnicodeProperty", {{"property", property}});
      }
    } else if (e == 'k' && (unicode_ || groups_.named) && i_ < p_.size() && p_[i_] == '<') {
      size_t close = p_.find('>', i_);
      if (close != std::string_view::npos) {
        std::string name(p_.substr(i_ + 1, close - i_ - 1));
        i_ = close + 1;
        return say("namedBackReference", {{"name", name}});
      }
    } else if (e == '0' && (i_ >= p_.size() || !isDigit(p_[i_]))) {
      return say("nullChar");
    } else if (isDigit(e)) {
      // \N: a back reference when the pattern has group N; without the u
      // flag, otherwise, an octal code (\0…\7 digits) or the digit itself.
      size_t end = at;
      while (end < p_.size() && isDigit(p_[end])) ++end;
      unsigned long number = std::stoul(std::string(p_.substr(at, std::min<size_t>(end - at, 9))));
      if (e != '0' && number <= groups_.numbered) {
        i_ = end;
        return say("backReference", {{"number", number}});
      }
      if (e <= '7') {
        char32_t value = 0;
        size_t n = 0;
        while (n < 3 && at + n < p_.size() && p_[at + n] >= '0' && p_[at + n] <= '7' && value * 8 + (p_[at + n] - '0') <= 0377) {
          value = value * 8 + static_cast<char32_t>(p_[at + n] - '0');
          ++n;
        }
        i_ = at + n;
        return codePoint(value);
      }
    }
    // Any other escape: the character itself, taken literally.
    size_t length = 0;
    std::string character = characterAt(at, &length);
    i_ = at + length;
    say("escapedLiteral", {{"character", character}});
  }

  // [ … to the first ] (escapes are not interpreted), or to the end.
  void charClass() {
    size_t close = p_.find(']', i_ + 1);
    size_t end = close == std::string_view::npos ? p_.size() : close;
    std::string_view inside = p_.substr(i_ + 1, end - i_ - 1);
    i_ = close == std::string_view::npos ? p_.size() : close + 1;
    if (!inside.empty() && inside[0] == '^') return say("negatedClass", {{"characters", std::string(inside.substr(1))}});
    say("charClass", {{"characters", std::string(inside)}});
  }

  void groupStart() {
    std::string_view rest = p_.substr(i_);
    auto starts = [&](std::string_view s) { return rest.substr(0, s.size()) == s; };
    if (starts("(?<=")) return say("lookbehind"), void(i_ += 4);
    if (starts("(?<!")) return say("negativeLookbehind"), void(i_ += 4);
    if (starts("(?<") && rest.size() > 3 && isNameStart(rest[3])) {
      size_t end = 4;
      while (end < rest.size() && isNamePart(rest[end])) ++end;
      if (end < rest.size() && rest[end] == '>') {
        say("namedGroup", {{"name", std::string(rest.substr(3, end - 3))}});
        i_ += end + 1;
        return;
      }
    }
    if (starts("(?:")) return say("nonCapturingGroup"), void(i_ += 3);
    if (starts("(?=")) return say("lookahead"), void(i_ += 3);
    if (starts("(?!")) return say("negativeLookahead"), void(i_ += 3);
    say("group");
    ++i_;
  }

  // { n }, { n, }, { n, m } as typed; anything else in braces is text.
  // Returns whether a quantifier was read.
  bool braces() {
    size_t close = p_.find('}', i_ + 1);
    size_t end = close == std::string_view::npos ? p_.size() : close;
    std::string_view inside = p_.substr(i_ + 1, end - i_ - 1);
    size_t comma = inside.find(',');
    auto digits = [](std::string_view s) {
      return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
    };
    std::string_view low = inside.substr(0, comma);
    if (close != std::string_view::npos && digits(low)) {
      if (comma == std::string_view::npos) {
        say("repeatExactly", {{"count", std::string(low)}});
      } else if (comma + 1 == inside.size()) {
        say("repeatAtLeast", {{"count", std::string(low)}});
      } else if (digits(inside.substr(comma + 1))) {
        say("repeatBetween", {{"min", std::string(low)}, {"max", std::string(inside.substr(comma + 1))}});
      } else {
        return literalBraces(end);
      }
      i_ = close + 1;
      return true;
    }
    return literalBraces(end);
  }

  bool literalBraces(size_t end) {
    size_t stop = end < p_.size() ? end + 1 : end;
    say("literalText", {{"text", std::string(p_.substr(i_, stop - i_))}});
    i_ = stop;
    return false;
  }

  void literalRun() {
    size_t start = i_;
    size_t length = 0;
    characterAt(i_, &length);
    i_ += length;
    while (i_ < p_.size() && !isSpecial(p_[i_])) {
      characterAt(i_, &length);
      i_ += length;
    }
    say("literalText", {{"text", std::string(p_.substr(start, i_ - start))}});
  }

  std::string_view p_;
  bool unicode_;
  Groups groups_;
  size_t i_ = 0;
  std::vector<Phrase> phrases_;
};

}  // namespace

std::vector<Phrase> explainPattern(std::string_view pattern, bool unicode) { return Reader(pattern, unicode).read(); }

std::string explainJson(std::string_view request) {
  nlohmann::json options = nlohmann::json::parse(request, nullptr, false);
  if (!options.is_object() || !options.contains("pattern") || !options["pattern"].is_string()) {
    throw std::invalid_argument("explain request");
  }
  bool unicode = options.contains("unicode") && options["unicode"].is_boolean() && options["unicode"].get<bool>();
  nlohmann::json phrases = nlohmann::json::array();
  for (Phrase& phrase : explainPattern(options["pattern"].get_ref<const std::string&>(), unicode)) {
    std::string french = fillMessage(messageOf(kRegexPhrases, phrase.code).french, phrase.params);
    phrases.push_back({{"code", phrase.code}, {"params", std::move(phrase.params)}, {"lazy", phrase.lazy}, {"text", french},
                       {"suffix", phrase.lazy ? std::string(messageOf(kRegexPhrases, "lazy").french) : std::string()}});
  }
  return phrases.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace orvane::textdev
