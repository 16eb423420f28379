#include "orvane/textdev/qr.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <stdexcept>

#include "orvane/textdev/png.h"
#include "orvane/textdev/privacy_messages.h"

namespace orvane::textdev {
namespace {

// The standard's table, by level (L, M, Q, H) and version (index 0 unused):
// error-correction codewords per block, and number of blocks.
constexpr int8_t kEcPerBlock[4][41] = {
    {-1, 7, 10, 15, 20, 26, 18, 20, 24, 30, 18, 20, 24, 26, 30, 22, 24, 28, 30, 28, 28,
     28, 28, 30, 30, 26, 28, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},
    {-1, 10, 16, 26, 18, 24, 16, 18, 22, 22, 26, 30, 22, 22, 24, 24, 28, 28, 26, 26, 26,
     26, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28},
    {-1, 13, 22, 18, 26, 18, 24, 18, 22, 20, 24, 28, 26, 24, 20, 30, 24, 28, 28, 26, 30,
     28, 30, 30, 30, 30, 28, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},
    {-1, 17, 28, 22, 16, 22, 28, 26, 26, 24, 28, 24, 28, 22, 24, 24, 30, 28, 28, 26, 28,
     30, 24, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},
};
constexpr int8_t kBlocks[4][41] = {
    {-1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 4, 4, 4, 4, 4, 6, 6, 6, 6, 7, 8,
     8, 9, 9, 10, 12, 12, 12, 13, 14, 15, 16, 17, 18, 19, 19, 20, 21, 22, 24, 25},
    {-1, 1, 1, 1, 2, 2, 4, 4, 4, 5, 5, 5, 8, 9, 9, 10, 10, 11, 13, 14, 16,
     17, 17, 18, 20, 21, 23, 25, 26, 28, 29, 31, 33, 35, 37, 38, 40, 43, 45, 47, 49},
    {-1, 1, 1, 2, 2, 4, 4, 6, 6, 8, 8, 8, 10, 12, 16, 12, 17, 16, 18, 21, 20,
     23, 23, 25, 27, 29, 34, 34, 35, 38, 40, 43, 45, 48, 51, 53, 56, 59, 62, 65, 68},
    {-1, 1, 1, 2, 4, 4, 4, 5, 6, 8, 8, 11, 11, 16, 16, 18, 16, 19, 21, 25, 25,
     25, 34, 30, 32, 35, 37, 40, 42, 45, 48, 51, 54, 57, 60, 63, 66, 70, 74, 77, 81},
};
// Format-information level bits.
constexpr int kLevelBits[4] = {1, 0, 3, 2};

int levelIndex(QrLevel level) { return static_cast<int>(level); }

int rawModules(int version) {
  int raw = (16 * version + 128) * version + 64;
  if (version >= 2) {
    int n = version / 7 + 2;
    raw -= (25 * n - 10) * n - 55;
    if (version >= 7) raw -= 36;
  }
  return raw;
}

int totalCodewords(int version) { return rawModules(version) / 8; }

int countBits(int version) { return version <= 9 ? 8 : 16; }

std::vector<int> alignmentPositions(int version, int size) {
  if (version == 1) return {};
  int n = version / 7 + 2;
  int step = version == 32 ? 26 : 2 * ((4 * version + 4 + (2 * n - 2) - 1) / (2 * n - 2));
  std::vector<int> positions(static_cast<size_t>(n));
  positions[0] = 6;
  for (int i = n - 1, at = size - 7; i >= 1; --i, at -= step) positions[static_cast<size_t>(i)] = at;
  return positions;
}

// GF(256) with the reducing polynomial 0x11D.
uint8_t gfMultiply(uint8_t a, uint8_t b) {
  int product = 0;
  for (int bit = 7; bit >= 0; --bit) {
    product = (product << 1) ^ ((product >> 7) * 0x11D);
    if ((b >> bit) & 1) product ^= a;
  }
  return static_cast<uint8_t>(product);
}

// Coefficients of ∏ (x + α^i), i = 0 … degree − 1, highest power first, the
// leading 1 left out.
std::vector<uint8_t> generator(int degree) {
  std::vector<uint8_t> result(static_cast<size_t>(degree), 0);
  result.back() = 1;
  uint8_t root = 1;
  for (int i = 0; i < degree; ++i) {
    for (size_t j = 0; j < result.size(); ++j) {
      result[j] = gfMultiply(result[j], root);
      if (j + 1 < result.size()) result[j] ^= result[j + 1];
    }
    root = gfMultiply(root, 2);
  }
  return result;
}

std::vector<uint8_t> remainder(const std::vector<uint8_t>& data, const std::vector<uint8_t>& divisor) {
  std::vector<uint8_t> result(divisor.size(), 0);
  for (uint8_t b : data) {
    uint8_t factor = b ^ result[0];
    std::rotate(result.begin(), result.begin() + 1, result.end());
    result.back() = 0;
    for (size_t i = 0; i < result.size(); ++i) result[i] ^= gfMultiply(divisor[i], factor);
  }
  return result;
}

class BitBuffer {
 public:
  void append(uint32_t value, int bits) {
    for (int i = bits - 1; i >= 0; --i) bits_.push_back(static_cast<uint8_t>((value >> i) & 1));
  }
  size_t size() const { return bits_.size(); }
  std::vector<uint8_t> bytes() const {
    std::vector<uint8_t> out(bits_.size() / 8, 0);
    for (size_t i = 0; i < out.size() * 8; ++i) out[i / 8] |= static_cast<uint8_t>(bits_[i] << (7 - i % 8));
    return out;
  }

 private:
  std::vector<uint8_t> bits_;
};

// The data codewords followed by their error correction, interleaved.
std::vector<uint8_t> codewords(std::string_view bytes, int version, QrLevel level) {
  const int capacityBits = qrDataCodewords(version, level) * 8;
  BitBuffer bits;
  bits.append(0b0100, 4);
  bits.append(static_cast<uint32_t>(bytes.size()), countBits(version));
  for (unsigned char c : bytes) bits.append(c, 8);
  bits.append(0, static_cast<int>(std::min<size_t>(4, capacityBits - bits.size())));
  bits.append(0, static_cast<int>((8 - bits.size() % 8) % 8));
  for (uint8_t pad = 0xEC; bits.size() < static_cast<size_t>(capacityBits); pad ^= 0xEC ^ 0x11) bits.append(pad, 8);
  const std::vector<uint8_t> data = bits.bytes();

  const int blocks = kBlocks[levelIndex(level)][version];
  const int ecLength = kEcPerBlock[levelIndex(level)][version];
  const int total = totalCodewords(version);
  const int shortBlocks = blocks - total % blocks;
  const int shortData = total / blocks - ecLength;
  const std::vector<uint8_t> divisor = generator(ecLength);
  std::vector<std::vector<uint8_t>> dataBlocks, ecBlocks;
  for (int i = 0, at = 0; i < blocks; ++i) {
    int length = shortData + (i < shortBlocks ? 0 : 1);
    dataBlocks.emplace_back(data.begin() + at, data.begin() + at + length);
    ecBlocks.push_back(remainder(dataBlocks.back(), divisor));
    at += length;
  }
  std::vector<uint8_t> result;
  result.reserve(static_cast<size_t>(total));
  for (int column = 0; column <= shortData; ++column)
    for (const auto& block : dataBlocks)
      if (column < static_cast<int>(block.size())) result.push_back(block[static_cast<size_t>(column)]);
  for (int column = 0; column < ecLength; ++column)
    for (const auto& block : ecBlocks) result.push_back(block[static_cast<size_t>(column)]);
  return result;
}

bool maskBit(int mask, int x, int y) {
  switch (mask) {
    case 0: return (x + y) % 2 == 0;
    case 1: return y % 2 == 0;
    case 2: return x % 3 == 0;
    case 3: return (x + y) % 3 == 0;
    case 4: return (x / 3 + y / 2) % 2 == 0;
    case 5: return x * y % 2 + x * y % 3 == 0;
    case 6: return (x * y % 2 + x * y % 3) % 2 == 0;
    default: return ((x + y) % 2 + x * y % 3) % 2 == 0;
  }
}

// The symbol under construction: modules and which of them are reserved.
class Symbol {
 public:
  Symbol(int version) : version_(version), size_(4 * version + 17), dark_(cells(), 0), reserved_(cells(), 0) {}

  void drawFunctionPatterns() {
    for (int i = 0; i < size_; ++i) {
      set(6, i, i % 2 == 0);
      set(i, 6, i % 2 == 0);
    }
    finder(3, 3);
    finder(size_ - 4, 3);
    finder(3, size_ - 4);
    const std::vector<int> positions = alignmentPositions(version_, size_);
    const size_t n = positions.size();
    for (size_t i = 0; i < n; ++i)
      for (size_t j = 0; j < n; ++j) {
        bool overlapsFinder = (i == 0 && j == 0) || (i == 0 && j == n - 1) || (i == n - 1 && j == 0);
        if (!overlapsFinder) alignment(positions[i], positions[j]);
      }
    drawFormat(0, 0);  // reserves both copies; written again once the mask is known
    drawVersion();
  }

  void placeData(const std::vector<uint8_t>& data) {
    size_t bit = 0;
    const size_t totalBits = data.size() * 8;
    for (int right = size_ - 1; right >= 1; right -= 2) {
      if (right == 6) right = 5;
      const bool upward = ((right + 1) & 2) == 0;
      for (int vertical = 0; vertical < size_; ++vertical)
        for (int j = 0; j < 2; ++j) {
          int x = right - j;
          int y = upward ? size_ - 1 - vertical : vertical;
          if (reserved(x, y) || bit >= totalBits) continue;
          at(dark_, x, y) = (data[bit / 8] >> (7 - bit % 8)) & 1;
          ++bit;
        }
    }
  }

  // Applying a mask twice undoes it.
  void applyMask(int mask) {
    for (int y = 0; y < size_; ++y)
      for (int x = 0; x < size_; ++x)
        if (!reserved(x, y) && maskBit(mask, x, y)) at(dark_, x, y) ^= 1;
  }

  void drawFormat(int levelBits, int mask) {
    const int data = levelBits << 3 | mask;
    int rem = data;
    for (int i = 0; i < 10; ++i) rem = (rem << 1) ^ ((rem >> 9) * 0x537);
    const int bits = (data << 10 | rem) ^ 0x5412;
    auto bitAt = [&](int i) { return ((bits >> i) & 1) != 0; };
    for (int i = 0; i <= 5; ++i) set(8, i, bitAt(i));
    set(8, 7, bitAt(6));
    set(8, 8, bitAt(7));
    set(7, 8, bitAt(8));
    for (int i = 9; i < 15; ++i) set(14 - i, 8, bitAt(i));
    for (int i = 0; i < 8; ++i) set(size_ - 1 - i, 8, bitAt(i));
    for (int i = 8; i < 15; ++i) set(8, size_ - 15 + i, bitAt(i));
    set(8, size_ - 8, true);
  }

  QrCode finish(int mask) const {
    QrCode code;
    code.version = version_;
    code.size = size_;
    code.mask = mask;
    code.modules = dark_;
    return code;
  }

 private:
  size_t cells() const { return static_cast<size_t>(size_) * size_; }
  uint8_t& at(std::vector<uint8_t>& grid, int x, int y) { return grid[static_cast<size_t>(y) * size_ + x]; }
  bool reserved(int x, int y) const { return reserved_[static_cast<size_t>(y) * size_ + x] != 0; }
  void set(int x, int y, bool isDark) {
    at(dark_, x, y) = isDark ? 1 : 0;
    at(reserved_, x, y) = 1;
  }

  // A finder with its separator, centred on (cx, cy).
  void finder(int cx, int cy) {
    for (int dy = -4; dy <= 4; ++dy)
      for (int dx = -4; dx <= 4; ++dx) {
        int x = cx + dx, y = cy + dy;
        if (x < 0 || y < 0 || x >= size_ || y >= size_) continue;
        int distance = std::max(std::abs(dx), std::abs(dy));
        set(x, y, distance != 2 && distance != 4);
      }
  }

  void alignment(int cx, int cy) {
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -2; dx <= 2; ++dx) set(cx + dx, cy + dy, std::max(std::abs(dx), std::abs(dy)) != 1);
  }

  void drawVersion() {
    if (version_ < 7) return;
    int rem = version_;
    for (int i = 0; i < 12; ++i) rem = (rem << 1) ^ ((rem >> 11) * 0x1F25);
    const long bits = static_cast<long>(version_) << 12 | rem;
    for (int i = 0; i < 18; ++i) {
      bool bit = ((bits >> i) & 1) != 0;
      int a = size_ - 11 + i % 3, b = i / 3;
      set(a, b, bit);
      set(b, a, bit);
    }
  }

  int version_;
  int size_;
  std::vector<uint8_t> dark_;
  std::vector<uint8_t> reserved_;
};

// Penalty of one row or column (`line` of `size` modules).
int linePenalty(const uint8_t* line, size_t stride, int size) {
  int penalty = 0;
  auto module = [&](int i) { return i >= 0 && i < size && line[static_cast<size_t>(i) * stride] != 0; };
  for (int i = 0; i < size;) {
    int j = i;
    while (j < size && module(j) == module(i)) ++j;
    if (j - i >= 5) penalty += 3 + (j - i - 5);
    i = j;
  }
  // Dark–light–dark–dark–dark–light–dark with four light modules before or
  // after it; modules outside the symbol are light.
  static constexpr bool kFinder[7] = {true, false, true, true, true, false, true};
  auto lightRun = [&](int from) {
    for (int k = from; k < from + 4; ++k)
      if (module(k)) return false;
    return true;
  };
  for (int i = 0; i + 7 <= size; ++i) {
    bool matches = true;
    for (int k = 0; k < 7 && matches; ++k) matches = module(i + k) == kFinder[k];
    if (matches && (lightRun(i - 4) || lightRun(i + 7))) penalty += 40;
  }
  return penalty;
}

}  // namespace

std::optional<QrLevel> qrLevelFromName(std::string_view name) {
  if (name.size() != 1) return std::nullopt;
  switch (name[0]) {
    case 'L': case 'l': return QrLevel::L;
    case 'M': case 'm': return QrLevel::M;
    case 'Q': case 'q': return QrLevel::Q;
    case 'H': case 'h': return QrLevel::H;
    default: return std::nullopt;
  }
}

int qrDataCodewords(int version, QrLevel level) {
  if (version < 1 || version > 40) throw std::out_of_range("QR version");
  return totalCodewords(version) - kEcPerBlock[levelIndex(level)][version] * kBlocks[levelIndex(level)][version];
}

std::optional<int> qrVersionFor(size_t byteCount, QrLevel level) {
  for (int version = 1; version <= 40; ++version) {
    size_t needed = 4 + static_cast<size_t>(countBits(version)) + 8 * byteCount;
    if (needed <= static_cast<size_t>(qrDataCodewords(version, level)) * 8) return version;
  }
  return std::nullopt;
}

int qrPenalty(const QrCode& code) {
  const int size = code.size;
  const uint8_t* m = code.modules.data();
  int penalty = 0;
  for (int i = 0; i < size; ++i) {
    penalty += linePenalty(m + static_cast<size_t>(i) * size, 1, size);
    penalty += linePenalty(m + i, static_cast<size_t>(size), size);
  }
  long darkCount = 0;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      bool d = code.dark(x, y);
      darkCount += d ? 1 : 0;
      if (x + 1 < size && y + 1 < size && d == code.dark(x + 1, y) && d == code.dark(x, y + 1) &&
          d == code.dark(x + 1, y + 1))
        penalty += 3;
    }
  const long total = static_cast<long>(size) * size;
  penalty += static_cast<int>(10 * (std::labs(darkCount * 20 - total * 10) / total));
  return penalty;
}

QrCode encodeQr(std::string_view bytes, QrLevel level, std::optional<int> mask, std::optional<int> version) {
  if (bytes.empty()) throw privacyError("qrEmpty");
  std::optional<int> smallest = qrVersionFor(bytes.size(), level);
  if (!smallest) throw privacyError("qrTooLong");
  const int chosenVersion = version ? std::max(*version, *smallest) : *smallest;
  if (chosenVersion > 40) throw privacyError("qrTooLong");
  if (mask && (*mask < 0 || *mask > 7)) throw std::out_of_range("QR mask");

  Symbol symbol(chosenVersion);
  symbol.drawFunctionPatterns();
  symbol.placeData(codewords(bytes, chosenVersion, level));
  const int levelBits = kLevelBits[levelIndex(level)];
  auto withMask = [&](int m) {
    symbol.applyMask(m);
    symbol.drawFormat(levelBits, m);
    QrCode code = symbol.finish(m);
    symbol.applyMask(m);
    return code;
  };
  if (mask) return withMask(*mask);
  QrCode best;
  int bestPenalty = 0;
  for (int m = 0; m < 8; ++m) {
    QrCode candidate = withMask(m);
    int penalty = qrPenalty(candidate);
    if (m == 0 || penalty < bestPenalty) {
      best = std::move(candidate);
      bestPenalty = penalty;
    }
  }
  return best;
}

std::vector<uint8_t> qrPng(const QrCode& code) {
  const uint32_t side = static_cast<uint32_t>((code.size + 2 * kQrQuietModules) * kQrModulePixels);
  const size_t stride = (side + 7) / 8;
  std::vector<uint8_t> rows(stride * side, 0xFF);  // 1 = white
  for (int y = 0; y < code.size; ++y)
    for (int x = 0; x < code.size; ++x) {
      if (!code.dark(x, y)) continue;
      for (int py = 0; py < kQrModulePixels; ++py) {
        size_t row = static_cast<size_t>((y + kQrQuietModules) * kQrModulePixels + py);
        for (int px = 0; px < kQrModulePixels; ++px) {
          size_t column = static_cast<size_t>((x + kQrQuietModules) * kQrModulePixels + px);
          rows[row * stride + column / 8] &= static_cast<uint8_t>(~(0x80 >> (column % 8)));
        }
      }
    }
  return greyPng(side, side, 1, rows);
}

std::string qrSvg(const QrCode& code) {
  const std::string side = std::to_string((code.size + 2 * kQrQuietModules) * kQrModulePixels);
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + side + "\" height=\"" + side +
                    "\" viewBox=\"0 0 " + side + " " + side + "\" shape-rendering=\"crispEdges\">" +
                    "<rect width=\"" + side + "\" height=\"" + side + "\" fill=\"#fff\"/><path fill=\"#000\" d=\"";
  for (int y = 0; y < code.size; ++y)
    for (int x = 0; x < code.size; ++x)
      if (code.dark(x, y)) {
        svg += 'M';
        svg += std::to_string((x + kQrQuietModules) * kQrModulePixels);
        svg += ' ';
        svg += std::to_string((y + kQrQuietModules) * kQrModulePixels);
        svg += "h8v8h-8z";
      }
  svg += "\"/></svg>\n";
  return svg;
}

std::string wifiText(std::string_view security, std::string_view ssid, std::string_view key, bool hidden) {
  auto escape = [](std::string_view text) {
    std::string out;
    for (char c : text) {
      if (c == '\\' || c == ';' || c == ',' || c == ':' || c == '"') out += '\\';
      out += c;
    }
    return out;
  };
  const bool open = security == "nopass";
  std::string text = "WIFI:T:" + std::string(open ? "nopass" : security) + ";S:" + escape(ssid) + ";";
  if (!open) text += "P:" + escape(key) + ";";
  if (hidden) text += "H:true;";
  return text + ";";
}

}  // namespace orvane::textdev
