// QR Code Model 2 encoder (ISO/IEC 18004): byte mode without ECI, versions 1
// to 40, the four error-correction levels, the eight masks chosen by the
// penalty rule. Rendering as PNG and SVG with a quiet zone of 4 modules.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::textdev {

enum class QrLevel { L, M, Q, H };

// "L", "M", "Q" or "H" (any case); nullopt for anything else.
std::optional<QrLevel> qrLevelFromName(std::string_view name);

struct QrCode {
  int version = 0;
  int size = 0;  // 4 × version + 17 modules
  int mask = 0;
  std::vector<uint8_t> modules;  // size × size, row by row, 1 = dark
  bool dark(int x, int y) const { return modules[static_cast<size_t>(y) * size + x] != 0; }
};

// Data codewords of a version at a level (what the bit stream may fill).
int qrDataCodewords(int version, QrLevel level);

// The smallest version holding `bytes` in byte mode, or nullopt beyond version 40.
std::optional<int> qrVersionFor(size_t byteCount, QrLevel level);

// Encodes `bytes` (UTF-8 text as given). Throws EngineError qrEmpty for no
// byte and qrTooLong when no version holds them. `mask` forces a mask (0–7)
// instead of the lowest penalty; `version` forces a version at least as large
// as the smallest that fits (both for comparisons with other encoders).
QrCode encodeQr(std::string_view bytes, QrLevel level, std::optional<int> mask = std::nullopt,
                std::optional<int> version = std::nullopt);

// The penalty of a finished symbol (runs, 2 × 2 blocks, finder-like
// sequences, dark-module balance).
int qrPenalty(const QrCode& code);

// Pixels per module and quiet-zone width in modules of both renderings.
inline constexpr int kQrModulePixels = 8;
inline constexpr int kQrQuietModules = 4;

// A one-bit greyscale PNG: white background, black modules.
std::vector<uint8_t> qrPng(const QrCode& code);
// One white rectangle and one black path of a square per dark module.
std::string qrSvg(const QrCode& code);

// The Wi-Fi network text read by phone cameras: WIFI:T:<security>;S:<name>;P:<key>;;
// with \ ; , : and " escaped by a backslash. `security` is WPA, WEP or nopass
// (no P: part); `hidden` adds H:true.
std::string wifiText(std::string_view security, std::string_view ssid, std::string_view key, bool hidden = false);

}  // namespace orvane::textdev
