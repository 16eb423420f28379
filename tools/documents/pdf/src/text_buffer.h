// Text appended through a buffer of its own, written by raw pointer and added
// to the text in one piece when full or done: std::string's own appends are
// not inlined in the wasm build, and a file or a page's content is written in
// thousands of small pieces (names, numbers, operators). The writer of
// values (value.cpp, writer.cpp) and the composer's content (compose.cpp)
// write through it.
#pragma once

#include <cstring>
#include <string>
#include <string_view>

#include "orvane/pdf/value.h"

namespace orvane::pdf::detail {

class TextBuffer {
 public:
  explicit TextBuffer(std::string& out) : out_(out) {}
  TextBuffer(const TextBuffer&) = delete;
  TextBuffer& operator=(const TextBuffer&) = delete;
  ~TextBuffer() { flush(); }

  // Inlined by force: the wasm build otherwise calls them for every piece.
  [[gnu::always_inline]] TextBuffer& put(std::string_view s) {
    char* at = room(s.size());
    std::memcpy(at, s.data(), s.size());
    return done(at + s.size());
  }
  [[gnu::always_inline]] TextBuffer& put(char c) {
    char* at = room(1);
    *at = c;
    return done(at + 1);
  }
  // Where the next n bytes go, to be followed by done(end of what was
  // written): the buffer, or for a piece larger than it the text itself,
  // grown by n (done() then trims it).
  [[gnu::always_inline]] char* room(size_t n) {
    if (used_ + n <= sizeof buffer_) [[likely]] return buffer_ + used_;
    return spill(n);
  }
  [[gnu::always_inline]] TextBuffer& done(char* end) {
    if (direct_) [[unlikely]] return trim(end);
    used_ = static_cast<size_t>(end - buffer_);
    return *this;
  }
  // The length of the text with what is buffered.
  size_t size() const { return out_.size() + used_; }
  void flush() {
    out_.append(buffer_, used_);
    used_ = 0;
  }

 private:
  char* spill(size_t n) {
    flush();
    if (n <= sizeof buffer_) return buffer_;
    direct_ = true;
    out_.resize(out_.size() + n);
    return out_.data() + out_.size() - n;
  }
  TextBuffer& trim(char* end) {
    out_.resize(static_cast<size_t>(end - out_.data()));
    direct_ = false;
    return *this;
  }

  std::string& out_;
  bool direct_ = false;
  size_t used_ = 0;
  char buffer_[1024];
};

// The value writers of value.h, writing through a buffer.
void writeValue(TextBuffer& out, const Value& v, int depth = 0);
void writeStreamDict(TextBuffer& out, const Dict& d, size_t length);
void writeInteger(TextBuffer& out, long long n);

}  // namespace orvane::pdf::detail
