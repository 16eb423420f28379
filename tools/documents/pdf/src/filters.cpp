// Stream filters and predictors. Every decoder's output is capped like
// DEFLATE's (InflateLimits): a bomb fails as an unreadable stream.
#include <cmath>
#include <cstdlib>

#include "orvane/common/deflate.h"
#include "orvane/common/text_codec.h"
#include "orvane/pdf/doc.h"

namespace orvane::pdf {

namespace {
PdfError flateError() { return PdfError("pdfFlateUnreadable"); }
uint64_t capFor(size_t n) { return orvane::InflateLimits{}.capFor(n); }
}  // namespace

// Damaged data still yields what was unpacked before the damage, so a truncated stream stays
// partly readable. It throws when nothing came out or when the output limit was hit.
Bytes inflateBytes(std::span<const uint8_t> in) {
  if (in.empty()) return {};
  orvane::InflateResult r = orvane::inflateAny(in);
  // Tested before the lenient case below, which would return the partial output of a stream that
  // hit the limit.
  if (r.status == orvane::InflateStatus::tooLarge) throw flateError();
  if (!r.ok() && r.data.empty()) throw flateError();
  return std::move(r.data);
}

// Decodes LZW codes of 9 to 12 bits. A table entry is the index of a shorter string plus one last
// byte, so a string is a chain through `prefix`, written out from its end. An invalid code or
// input that ends early stops the loop and keeps the bytes decoded so far; passing `cap` throws.
Bytes lzwDecode(std::span<const uint8_t> in, int earlyChange, uint64_t cap) {
  Bytes out;
  std::vector<int32_t> prefix(4096, -1);
  std::vector<uint8_t> suffix(4096), firstByte(4096);
  std::vector<uint32_t> len(4096, 1);
  for (int i = 0; i < 256; ++i) suffix[i] = firstByte[i] = static_cast<uint8_t>(i);
  int size = 258, width = 9, prev = -1;
  uint64_t bitPos = 0, totalBits = static_cast<uint64_t>(in.size()) * 8;
  while (bitPos + width <= totalBits) {
    int code = 0;
    for (int k = 0; k < width; ++k, ++bitPos) code = (code << 1) | ((in[bitPos >> 3] >> (7 - (bitPos & 7))) & 1);
    if (code == 256) {
      size = 258;
      width = 9;
      prev = -1;
      continue;
    }
    if (code == 257) break;
    if (code > size || (code == size && prev < 0) || (code >= 256 && code < 258)) break;
    if (prev >= 0 && size < 4096) {
      // A code equal to `size` names the entry being added right now: the previous string followed
      // by its own first byte. After 'a', code 258 as the second code gives "aa".
      uint8_t fb = code < size ? firstByte[code] : firstByte[prev];
      prefix[size] = prev;
      suffix[size] = fb;
      firstByte[size] = firstByte[prev];
      len[size] = len[prev] + 1;
      ++size;
    }
    if (code >= size) break;
    uint64_t n = len[code];
    if (out.size() + n > cap) throw flateError();
    size_t at = out.size();
    out.resize(at + n);
    for (int c = code; c >= 0 && n > 0; c = prefix[c]) out[at + --n] = suffix[c];
    prev = code;
    // The width grows one code early when `earlyChange` is 1: at size 511, since 511 + 1 >= 512,
    // against size 512 when it is 0. It stops at 12 bits, and a full table takes no more entries
    // until a clear code.
    if (size + earlyChange >= (1 << width) && width < 12) ++width;
  }
  return out;
}

Bytes ascii85Decode(std::span<const uint8_t> in) {
  Bytes out;
  uint64_t acc = 0;
  int n = 0;
  for (uint8_t c : in) {
    if (c == '~') break;
    if (isWhite(c)) continue;
    // `z` means four zero bytes only between groups; inside a group it falls through and is
    // skipped as out of range.
    if (c == 'z' && n == 0) {
      out.insert(out.end(), 4, 0);
      continue;
    }
    if (c < '!' || c > 'u') continue;
    acc = acc * 85 + (c - '!');
    if (++n == 5) {
      for (int k = 3; k >= 0; --k) out.push_back(static_cast<uint8_t>(acc >> (8 * k)));
      acc = 0;
      n = 0;
    }
  }
  // A last group of n digits gives n - 1 bytes once padded with the highest digit, 84. "5s" has
  // digits 20 and 82, pads to 1094984874, and its top byte is 65, 'A'. A lone digit gives nothing.
  if (n >= 2) {
    int have = n;
    for (; n < 5; ++n) acc = acc * 85 + 84;
    for (int k = 3; k > 3 - (have - 1); --k) out.push_back(static_cast<uint8_t>(acc >> (8 * k)));
  }
  return out;
}

Bytes asciiHexDecode(std::span<const uint8_t> in) {
  Bytes out;
  int hi = -1;
  for (uint8_t c : in) {
    if (c == '>') break;
    int h = hexDigitValue(static_cast<char>(c));
    if (h < 0) continue;
    if (hi < 0) {
      hi = h;
    } else {
      out.push_back(static_cast<uint8_t>(hi * 16 + h));
      hi = -1;
    }
  }
  // An odd final digit is the high half of a byte: "7>" gives 0x70.
  if (hi >= 0) out.push_back(static_cast<uint8_t>(hi * 16));
  return out;
}

Bytes runLengthDecode(std::span<const uint8_t> in, uint64_t cap) {
  Bytes out;
  size_t i = 0;
  while (i < in.size()) {
    uint8_t l = in[i++];
    if (l == 128) break;
    if (l < 128) {
      size_t n = std::min<size_t>(l + 1, in.size() - i);
      if (out.size() + n > cap) throw flateError();
      out.insert(out.end(), in.begin() + i, in.begin() + i + n);
      i += n;
    } else {
      if (i >= in.size()) break;
      // Length bytes 129 to 255 repeat the next byte 128 down to 2 times.
      size_t n = 257 - l;
      if (out.size() + n > cap) throw flateError();
      out.insert(out.end(), n, in[i++]);
    }
  }
  return out;
}

// Undoes row prediction in place. Predictor 2 adds the byte one pixel to the left; other values
// above 1 are read as PNG rows, where a leading byte in each row picks that row's filter.
void applyPredictor(Bytes& data, const Dict& parms, PdfDoc* doc) {
  auto num = [&](const char* key, double def) {
    Value v = parms.get(key);
    if (doc) v = doc->resolve(v);
    return v.isNum() && std::isfinite(v.num()) ? v.num() : def;
  };
  double predictor = num("Predictor", 1), colors = num("Colors", 1), bpc = num("BitsPerComponent", 8),
         columns = num("Columns", 1);
  if (predictor <= 1) return;
  double bppD = std::max(1.0, std::ceil(colors * bpc / 8));
  double rowD = std::ceil(colors * bpc * columns / 8);
  // Sizes are compared as doubles before the casts, because a double too large for size_t has no
  // defined conversion.
  if (rowD <= 0 || rowD > static_cast<double>(data.size()) + 1 || bppD > 1e6) {
    if (rowD <= 0) return;
    if (predictor != 2) data.clear();
    return;
  }
  auto bpp = static_cast<size_t>(bppD), row = static_cast<size_t>(rowD);
  if (predictor == 2) {
    if (bpc != 8) return;
    for (size_t r = 0; (r + 1) * row <= data.size(); ++r)
      for (size_t i = bpp; i < row; ++i) data[r * row + i] = static_cast<uint8_t>(data[r * row + i] + data[r * row + i - bpp]);
    return;
  }
  size_t rows = data.size() / (row + 1);
  Bytes out(rows * row);
  Bytes zero(row, 0);
  for (size_t r = 0; r < rows; ++r) {
    const uint8_t* src = data.data() + r * (row + 1);
    uint8_t type = src[0];
    ++src;
    uint8_t* cur = out.data() + r * row;
    const uint8_t* up = r ? out.data() + (r - 1) * row : zero.data();
    for (size_t i = 0; i < row; ++i) {
      int left = i >= bpp ? cur[i - bpp] : 0, above = up[i], ul = i >= bpp ? up[i - bpp] : 0;
      int add = 0;
      switch (type) {
        case 1: add = left; break;
        case 2: add = above; break;
        case 3: add = (left + above) / 2; break;
        case 4: {
          // Paeth takes the neighbour closest to left + above - ul, ties going to left, then
          // above. For left 10, above 20 and ul 15 the estimate is 15, so ul wins.
          int p = left + above - ul, pa = std::abs(p - left), pb = std::abs(p - above), pc = std::abs(p - ul);
          add = pa <= pb && pa <= pc ? left : pb <= pc ? above : ul;
          break;
        }
        default: break;
      }
      cur[i] = static_cast<uint8_t>(src[i] + add);
    }
  }
  data = std::move(out);
}

// Runs the filters in array order, each on the output of the one before, with the parameters at
// the same index. An image codec ends the chain: `codec` names it and `data` stays in that
// encoding. An unknown filter name throws.
Decoded decodeFilters(std::span<const uint8_t> raw, const Dict& dict, PdfDoc* doc) {
  auto res = [&](const Value& v) { return doc ? doc->resolve(v) : v; };
  Value f = res(dict.has("Filter") ? dict.get("Filter") : dict.get("F"));
  Value p = res(dict.has("DecodeParms") ? dict.get("DecodeParms") : dict.get("DP"));
  std::vector<Value> filters, parms;
  if (f.isArray()) filters = *f.array();
  else if (!f.isNull()) filters.push_back(f);
  if (p.isArray()) parms = *p.array();
  else parms.push_back(p);
  Decoded out;
  Bytes data(raw.begin(), raw.end());
  for (size_t i = 0; i < filters.size(); ++i) {
    Value fi = res(filters[i]);
    if (!fi.isName()) continue;
    const std::string& n = fi.name();
    if (n == "DCTDecode" || n == "DCT" || n == "JPXDecode" || n == "CCITTFaxDecode" || n == "CCF" || n == "JBIG2Decode") {
      out.codec = n;
      break;
    }
    Value pi = i < parms.size() ? res(parms[i]) : Value();
    if (n == "FlateDecode" || n == "Fl") {
      data = inflateBytes(data);
    } else if (n == "LZWDecode" || n == "LZW") {
      Value e = pi.isDict() ? res(pi.dict()->get("EarlyChange")) : Value();
      data = lzwDecode(data, e.isNum() ? (e.num() != 0 ? 1 : 0) : 1, capFor(data.size()));
    } else if (n == "ASCII85Decode" || n == "A85") {
      data = ascii85Decode(data);
    } else if (n == "ASCIIHexDecode" || n == "AHx") {
      data = asciiHexDecode(data);
    } else if (n == "RunLengthDecode" || n == "RL") {
      data = runLengthDecode(data, capFor(data.size()));
    } else if (n == "Crypt") {
      continue;
    } else {
      throw PdfError("pdfFilterUnknown", {{"name", n}});
    }
    if (pi.isDict()) applyPredictor(data, *pi.dict(), doc);
  }
  out.data = std::move(data);
  return out;
}

}  // namespace orvane::pdf
