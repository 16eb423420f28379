#include "orvane/textdev/json_format.h"

#include <algorithm>
#include <unordered_set>

#include "code_points.h"
#include "orvane/common/frame.h"
#include "orvane/common/messages.h"
#include "orvane/textdev/text_messages.h"

namespace orvane::textdev {
namespace {

using detail::appendUtf8;
using detail::codePointAt;

bool isJsonSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

struct Container {
  bool object;
  size_t members = 0;
  std::unordered_set<std::string> keys;  // objects only
};

struct Failure {
  std::string_view code;
  size_t offset;
  nlohmann::json params = nlohmann::json::object();
};

class Formatter {
 public:
  Formatter(std::string_view text, JsonLayout layout) : s_(text), layout_(layout) {
    if (layout_ != JsonLayout::validateOnly) out_.reserve(text.size() + text.size() / 4);
  }

  JsonFormatted run() {
    JsonFormatted result;
    if (auto failure = parse()) {
      // Only the offset is real here; line and column stay 1 until locate runs. The partial output
      // is dropped, but duplicates met before the failure are kept.
      result.error = JsonProblem{failure->code, std::move(failure->params), {1, 1, failure->offset}};
      out_.clear();
    }
    result.output = std::move(out_);
    result.duplicates = std::move(duplicates_);
    result.duplicateCount = duplicateCount_;
    // Lines and columns of every reported place, in one pass over the text.
    std::vector<JsonPlace*> places;
    // These pointers lead into result, so they are taken after the move, and the list must not
    // grow before locate has used them.
    for (auto& d : result.duplicates) places.push_back(&d.place);
    if (result.error) places.push_back(&result.error->place);
    locate(places);
    return result;
  }

 private:
  // value and key say what must come next; after means a value has just ended, so a comma, a
  // closing bracket or the end of the text is due.
  enum class State { value, key, after };

  std::optional<Failure> parse() {
    skipSpace();
    if (i_ == s_.size()) return Failure{"jsonEmpty", i_};
    State state = State::value;
    bool afterComma = false;
    bool elementStart = false;  // the value starts an element of an array
    while (true) {
      if (state == State::after && stack_.empty()) {
        skipSpace();
        if (i_ != s_.size()) return Failure{"jsonTrailingText", i_};
        return std::nullopt;
      }
      skipSpace();
      if (i_ == s_.size()) return Failure{"jsonUnexpectedEnd", i_};
      char c = s_[i_];
      if (state == State::value) {
        // For [1,] the failure points at the bracket and not at the comma before it.
        if (afterComma && (c == ']' || c == '}')) return Failure{"jsonTrailingComma", i_, {{"character", std::string(1, c)}}};
        // The break is written just before an element, not after the opening bracket, which lets
        // an empty array stay as []. The stack already includes this array, so elements of a root
        // array are indented by one level.
        if (elementStart) newline(stack_.size());
        elementStart = afterComma = false;
        if (c == '{' || c == '[') {
          write(c);
          ++i_;
          stack_.push_back({c == '{', 0, {}});
          skipSpace();
          char close = c == '{' ? '}' : ']';
          // An empty container has to be closed here: the value and key states expect content and
          // would reject the bracket.
          if (i_ < s_.size() && s_[i_] == close) {
            write(close);
            ++i_;
            stack_.pop_back();
            state = State::after;
          } else if (c == '{') {
            state = State::key;
          } else {
            elementStart = true;
          }
          continue;
        }
        std::optional<Failure> failure;
        if (c == '"') {
          failure = string(nullptr);
        } else if (c == '-' || isDigit(c)) {
          failure = number();
        } else {
          failure = literal();
        }
        if (failure) return failure;
        state = State::after;
      } else if (state == State::key) {
        if (c != '"') {
          // Tells {"a":1,} from an object whose first key is missing or unquoted, which gets the
          // general message.
          if (afterComma && c == '}') return Failure{"jsonTrailingComma", i_, {{"character", "}"}}};
          return Failure{"jsonExpectedKey", i_};
        }
        afterComma = false;
        newline(stack_.size());
        // string() moves i_ past the key, so its start is saved for the duplicate report.
        size_t keyAt = i_;
        std::string key;
        if (auto failure = string(&key)) return failure;
        // Every repeat is counted, but the list stops at its cap. Three "a" keys in one object
        // give a count of 2.
        if (!stack_.back().keys.insert(key).second) {
          if (duplicates_.size() < kJsonMaxDuplicatesListed) duplicates_.push_back({std::move(key), {1, 1, keyAt}});
          ++duplicateCount_;
        }
        skipSpace();
        if (i_ == s_.size()) return Failure{"jsonUnexpectedEnd", i_};
        if (s_[i_] != ':') return Failure{"jsonExpectedColon", i_};
        ++i_;
        if (layout_ == JsonLayout::indented) append(": ");
        else write(':');
        state = State::value;
      } else {  // after a value inside a container
        Container& top = stack_.back();
        if (c == ',') {
          write(',');
          ++i_;
          ++top.members;
          afterComma = true;
          if (top.object) {
            state = State::key;
          } else {
            state = State::value;
            elementStart = true;
          }
        } else if (c == (top.object ? '}' : ']')) {
          ++i_;
          // One level less than the contents, so the bracket lines up with the line that opened
          // the container.
          newline(stack_.size() - 1);
          write(c);
          // The state stays at after, because the closed container is itself a finished value of
          // its parent, or the root. top is dangling from here on.
          stack_.pop_back();
        } else {
          return unexpected();
        }
      }
    }
  }

  Failure unexpected() const {
    detail::CodePoint cp = codePointAt(s_, i_);
    // A control character would not be visible in a message, so its code point name is shown
    // instead.
    std::string shown = cp.value < 0x20 ? detail::codePointName(cp.value) : std::string(s_.substr(i_, cp.length));
    return Failure{"jsonUnexpectedChar", i_, {{"character", shown}}};
  }

  // A string copied as written; its decoded value into `key` when asked.
  std::optional<Failure> string(std::string* key) {
    size_t start = i_++;
    while (true) {
      if (i_ >= s_.size()) return Failure{"jsonUnterminatedString", start};
      // Without the unsigned cast, bytes from 0x80 up could be negative and fail the control
      // character test below.
      unsigned char c = static_cast<unsigned char>(s_[i_]);
      if (c == '"') break;
      if (c < 0x20) return Failure{"jsonControlChar", i_};
      if (c != '\\') {
        if (key) key->push_back(static_cast<char>(c));
        ++i_;
        pendingHigh_ = 0;
        continue;
      }
      if (i_ + 1 >= s_.size()) return Failure{"jsonUnterminatedString", start};
      char e = s_[i_ + 1];
      // The two strings run in parallel: n is at index 5 in the first, and index 5 of the second
      // is the line feed.
      static constexpr std::string_view kSimple = "\"\\/bfnrt", kDecoded = "\"\\/\b\f\n\r\t";
      if (size_t k = kSimple.find(e); k != std::string_view::npos) {
        if (key) key->push_back(kDecoded[k]);
        i_ += 2;
      } else if (e == 'u') {
        char32_t unit = 0;
        for (size_t d = 2; d < 6; ++d) {
          if (i_ + d >= s_.size() || hexDigitValue(s_[i_ + d]) < 0) return Failure{"jsonBadEscape", i_};
          unit = unit * 16 + static_cast<char32_t>(hexDigitValue(s_[i_ + d]));
        }
        i_ += 6;
        if (key) {
          // A surrogate pair is one character; a lone surrogate keeps its
          // own code (only compared, never written).
          if (!key->empty() && pendingHigh_ != 0 && unit >= 0xDC00 && unit <= 0xDFFF) {
            key->resize(key->size() - 3);
            appendUtf8(*key, 0x10000 + ((pendingHigh_ - 0xD800) << 10) + (unit - 0xDC00));
            pendingHigh_ = 0;
          } else {
            appendUtf8(*key, unit);
            pendingHigh_ = unit >= 0xD800 && unit <= 0xDBFF ? unit : 0;
          }
        }
        // Skips the reset below, so a high half survives to the next escape. Any plain character
        // or simple escape in between clears it, and only adjacent halves join.
        continue;
      } else {
        return Failure{"jsonBadEscape", i_};
      }
      pendingHigh_ = 0;
    }
    ++i_;
    pendingHigh_ = 0;
    append(s_.substr(start, i_ - start));
    return std::nullopt;
  }

  std::optional<Failure> number() {
    size_t start = i_;
    if (s_[i_] == '-') ++i_;
    auto digits = [&] {
      size_t from = i_;
      while (i_ < s_.size() && isDigit(s_[i_])) ++i_;
      return i_ > from;
    };
    // A leading zero ends the integer part. In 012 the number is 0, and the 1 is then refused by
    // parse as trailing text at the root or an unexpected character in a container.
    if (i_ < s_.size() && s_[i_] == '0') {
      ++i_;
    } else if (!digits()) {
      // The offset marks where a digit was needed, so "-x" fails at 1.
      return Failure{"jsonBadNumber", i_};
    }
    if (i_ < s_.size() && s_[i_] == '.') {
      ++i_;
      if (!digits()) return Failure{"jsonBadNumber", i_};
    }
    if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
      ++i_;
      if (i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-')) ++i_;
      if (!digits()) return Failure{"jsonBadNumber", i_};
    }
    append(s_.substr(start, i_ - start));
    return std::nullopt;
  }

  std::optional<Failure> literal() {
    for (std::string_view word : {"true", "false", "null"}) {
      // Matches a prefix only; in nullx the x is refused by the next step of parse.
      if (s_.substr(i_, word.size()) == word) {
        append(word);
        i_ += word.size();
        return std::nullopt;
      }
    }
    // Where the typed word first departs from the literal it began.
    for (std::string_view word : {"true", "false", "null"}) {
      // The three words start with different letters, so at most one applies. For trve, i_ moves
      // on to the v, while tru ends as an unexpected end.
      if (s_[i_] != word[0]) continue;
      size_t k = 0;
      while (i_ + k < s_.size() && k < word.size() && s_[i_ + k] == word[k]) ++k;
      i_ += k;
      if (i_ == s_.size()) return Failure{"jsonUnexpectedEnd", i_};
      return unexpected();
    }
    return unexpected();
  }

  void skipSpace() {
    while (i_ < s_.size() && isJsonSpace(s_[i_])) ++i_;
  }
  void write(char c) {
    if (layout_ != JsonLayout::validateOnly) out_ += c;
  }
  void append(std::string_view text) {
    if (layout_ != JsonLayout::validateOnly) out_.append(text);
  }
  void newline(size_t depth) {
    if (layout_ != JsonLayout::indented) return;
    out_ += '\n';
    out_.append(2 * depth, ' ');
  }

  void locate(std::vector<JsonPlace*>& places) const {
    // Rising offsets let a single forward walk serve every place. Only the pointers are sorted, so
    // the duplicates keep their order in the result.
    std::sort(places.begin(), places.end(), [](auto* x, auto* y) { return x->offset < y->offset; });
    uint32_t line = 1, column = 1;
    size_t at = 0;
    for (JsonPlace* place : places) {
      while (at < place->offset && at < s_.size()) {
        detail::CodePoint cp = codePointAt(s_, at);
        if (cp.value == '\n') {
          ++line;
          column = 1;
        } else {
          // Columns count UTF-16 units, so a character above U+FFFF advances by 2. Only a line
          // feed starts a new line.
          column += static_cast<uint32_t>(detail::utf16Units(cp.value));
        }
        at += cp.length;
      }
      place->line = line;
      place->column = column;
    }
  }

  std::string_view s_;
  JsonLayout layout_;
  size_t i_ = 0;
  std::string out_;
  std::vector<Container> stack_;
  std::vector<JsonDuplicate> duplicates_;
  size_t duplicateCount_ = 0;
  char32_t pendingHigh_ = 0;
};

}  // namespace

JsonFormatted formatJson(std::string_view text, JsonLayout layout) { return Formatter(text, layout).run(); }

std::vector<uint8_t> formatJsonFrame(std::string_view text, uint32_t layout) {
  // Any number other than 1 or 2 selects the indented layout.
  JsonLayout chosen = layout == 1 ? JsonLayout::compact : layout == 2 ? JsonLayout::validateOnly : JsonLayout::indented;
  JsonFormatted result = formatJson(text, chosen);
  nlohmann::json header;
  header["error"] = nullptr;
  if (result.error) {
    const JsonProblem& e = *result.error;
    header["error"] = {{"code", e.code}, {"message", fillMessage(messageOf(kJsonMessages, e.code).french, e.params)},
                       {"params", e.params}, {"line", e.place.line}, {"column", e.place.column}};
  }
  nlohmann::json duplicates = nlohmann::json::array();
  for (const JsonDuplicate& d : result.duplicates) duplicates.push_back({{"key", d.key}, {"line", d.place.line}, {"column", d.place.column}});
  header["duplicates"] = std::move(duplicates);
  header["duplicateCount"] = result.duplicateCount;
  FrameWriter frame(result.output.size() + 256);
  // A reported key may hold a lone surrogate or other bytes that are not valid UTF-8; replacing
  // them keeps dump from throwing.
  frame.bytes(header.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  frame.raw(result.output);
  return frame.take();
}

}  // namespace orvane::textdev
