// The parsed document: the lexer and value parser, the cross-reference reader
// (classic tables, cross-reference streams, hybrid files, incremental
// updates), object streams, the rebuild by scanning, filters and the page
// tree with inherited attributes.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "orvane/pdf/bounds.h"
#include "orvane/pdf/value.h"

namespace orvane::pdf {

class PdfDoc;

// Byte classes of the lexer (a table: the lexer asks for every byte).
namespace detail {
inline constexpr std::array<uint8_t, 256> kByteClass = [] {
  std::array<uint8_t, 256> t{};
  for (uint8_t c : {0, 9, 10, 12, 13, 32}) t[c] = 1;
  for (uint8_t c : {'(', ')', '<', '>', '[', ']', '{', '}', '/', '%'}) t[c] = 2;
  return t;
}();
}  // namespace detail
inline bool isWhite(uint8_t c) { return detail::kByteClass[c] == 1; }
inline bool isDelim(uint8_t c) { return detail::kByteClass[c] == 2; }
inline bool isRegular(uint8_t c) { return detail::kByteClass[c] == 0; }

// The value parser over `data` (a document gives indirect stream lengths;
// `buffer` is what streams point into).
class Parser {
 public:
  Parser(std::shared_ptr<const Bytes> buffer, size_t pos, PdfDoc* doc = nullptr);
  Parser(std::span<const uint8_t> data, size_t pos);
  Value parse(int depth = 0);
  void skipSpace();
  // The next token of regular characters (empty at a delimiter or the end).
  std::string_view token();
  bool atKeyword(std::string_view word);  // skips space; consumes the keyword when there
  size_t pos = 0;
  std::span<const uint8_t> data;

 private:
  Value parseDict(int depth);
  Value parseNumberOrKeyword();
  std::shared_ptr<const Bytes> buffer_;
  PdfDoc* doc_ = nullptr;
};

struct XrefEntry {
  uint8_t type = 1;    // 1: offset; 2: in an object stream
  uint64_t offset = 0; // type 1
  uint32_t stream = 0; // type 2
  uint32_t index = 0;  // type 2
};

struct PageRec {
  std::optional<Ref> ref;
  DictP dict;
  Dict inherited;  // Resources, MediaBox, CropBox, Rotate from ancestors
};

struct PageSize {
  double w, h, rawW, rawH;
  double box[4];
  int rot;
};

struct Decoded {
  Bytes data;
  std::string codec;  // the image codec decoding stopped before, or empty
};

class PdfDoc {
 public:
  // Parses a file, or throws PdfError.
  static std::unique_ptr<PdfDoc> load(Bytes bytes);

  Value resolve(const Value& v);
  Value object(uint32_t num);
  Bytes streamBytes(const PStream& s);
  Decoded decodeStream(const PStream& s);
  const std::vector<PageRec>& pages();
  Value pageAttr(const PageRec& page, std::string_view key);
  PageSize pageSize(const PageRec& page);
  Bytes pageContent(const PageRec& page);
  DictP catalog();

  std::shared_ptr<const Bytes> b;
  std::unordered_map<uint32_t, XrefEntry> xref;
  std::unordered_map<uint32_t, Value> cache;
  Dict trailer;
  bool encrypted = false;
  bool recovered = false;

 private:
  PdfDoc() = default;
  void readChain();
  bool readSection(uint64_t offset, std::vector<uint64_t>& queue);
  void mergeTrailer(const Dict& t);
  void readXrefStream(const PStream& s);
  void expandObjectStream(uint32_t num, bool onlyWhereTableSays);
  void reconstruct();
  bool usable();
  Value parseAt(uint64_t offset, std::optional<uint32_t> expected);
  void walk(const Value& node, const Dict& inherited, int depth, std::vector<uint32_t>& seen);

  std::optional<std::vector<PageRec>> pages_;
  std::unordered_set<uint32_t>* walkSeen_ = nullptr;
  std::vector<uint32_t> order_;  // object numbers in the order first met by the rebuild
};

// Filters outside a document (a null doc resolves nothing).
Decoded decodeFilters(std::span<const uint8_t> raw, const Dict& dict, PdfDoc* doc);
Bytes inflateBytes(std::span<const uint8_t> in);
Bytes lzwDecode(std::span<const uint8_t> in, int earlyChange, uint64_t cap);
Bytes ascii85Decode(std::span<const uint8_t> in);
Bytes asciiHexDecode(std::span<const uint8_t> in);
Bytes runLengthDecode(std::span<const uint8_t> in, uint64_t cap);
void applyPredictor(Bytes& data, const Dict& parms, PdfDoc* doc);

}  // namespace orvane::pdf
