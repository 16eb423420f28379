// The one binary frame format of the engines: a sequence of little-endian
// fields (u8, u32, f64, counted bytes, raw bytes). It crosses the boundary
// with the pages (tools/common/_engine.js reads and writes the same fields)
// and serves engines for their own encoded structures (a PDF table layout).
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace orvane {

// Thrown on a frame that ends before a field it announces: the caller's
// bytes are malformed, a programming error reported as the generic failure.
class MalformedFrame : public std::invalid_argument {
 public:
  MalformedFrame() : std::invalid_argument("malformed frame") {}
};

// Writes a frame: fields appended in order, numbers little-endian (the byte
// order of wasm32 and of every machine the engines run on natively).
class FrameWriter {
 public:
  explicit FrameWriter(size_t expected = 0) { out_.reserve(expected); }

  FrameWriter& u8(uint8_t v) {
    out_.push_back(v);
    return *this;
  }
  // A count or a length; a value past 32 bits cannot be framed.
  FrameWriter& u32(uint64_t v) {
    if (v > UINT32_MAX) throw std::length_error("frame field past 32 bits");
    return fixed(static_cast<uint32_t>(v));
  }
  FrameWriter& f64(double v) { return fixed(v); }
  // u32 length, then the bytes.
  FrameWriter& bytes(std::span<const uint8_t> b) {
    u32(b.size());
    return raw(b);
  }
  FrameWriter& bytes(std::string_view s) { return bytes(asBytes(s)); }
  // The bytes without their length (known to the reader otherwise: the rest
  // of the frame, or a length given earlier).
  FrameWriter& raw(std::span<const uint8_t> b) {
    out_.insert(out_.end(), b.begin(), b.end());
    return *this;
  }
  FrameWriter& raw(std::string_view s) { return raw(asBytes(s)); }

  size_t size() const { return out_.size(); }
  std::vector<uint8_t> take() { return std::move(out_); }

 private:
  static std::span<const uint8_t> asBytes(std::string_view s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
  }
  template <class T>
  FrameWriter& fixed(T v) {
    uint8_t b[sizeof v];
    std::memcpy(b, &v, sizeof v);
    out_.insert(out_.end(), b, b + sizeof v);
    return *this;
  }
  std::vector<uint8_t> out_;
};

// Reads a frame field by field; every read is checked against the length
// (64-bit arithmetic) and throws MalformedFrame past the end.
class FrameReader {
 public:
  explicit FrameReader(std::span<const uint8_t> frame) : data_(frame.data()), length_(frame.size()) {}
  FrameReader(const uint8_t* data, uint32_t length)
      : FrameReader(length == 0 ? std::span<const uint8_t>() : std::span<const uint8_t>(data, length)) {}

  uint8_t u8() { return fixed<uint8_t>(); }
  uint32_t u32() { return fixed<uint32_t>(); }
  double f64() { return fixed<double>(); }
  // A u32 length, then that many bytes.
  std::span<const uint8_t> bytes() { return raw(u32()); }
  std::string_view text() {
    auto b = bytes();
    return {reinterpret_cast<const char*>(b.data()), b.size()};
  }
  std::span<const uint8_t> raw(uint64_t n) {
    need(n);
    std::span<const uint8_t> s(data_ + at_, n);
    at_ += n;
    return s;
  }
  std::span<const uint8_t> rest() { return raw(remaining()); }
  uint64_t remaining() const { return length_ - at_; }
  bool done() const { return at_ == length_; }

 private:
  void need(uint64_t n) const {
    if (n > length_ - at_) throw MalformedFrame();
  }
  template <class T>
  T fixed() {
    need(sizeof(T));
    T v;
    std::memcpy(&v, data_ + at_, sizeof v);
    at_ += sizeof v;
    return v;
  }
  const uint8_t* data_;
  uint64_t length_;
  uint64_t at_ = 0;
};

}  // namespace orvane
