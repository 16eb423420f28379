// The privacy tools' native figures, for the wasm comparison of
// privacy-wasm.bench.mjs: a version-40 QR code (2,953 bytes at level L, the
// page's work at each keystroke) and the SHA-256 of a 500 MB file read in
// pieces, with the process's peak memory. Writes them as JSON to argv[2]; the
// file hashed is argv[1] (written first when absent).
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <vector>

#include "orvane/common/sha256.h"
#include "orvane/common/text_codec.h"
#include "orvane/textdev/qr.h"

using Clock = std::chrono::steady_clock;

constexpr size_t kFileBytes = 500ull * 1000 * 1000;
constexpr size_t kPiece = 4 * 1024 * 1024;  // the page's piece size

static double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: privacy_bench FILE OUT.json\n";
    return 2;
  }
  const std::filesystem::path file = argv[1];
  if (!std::filesystem::exists(file) || std::filesystem::file_size(file) != kFileBytes) {
    std::ofstream out(file, std::ios::binary);
    std::vector<char> block(kPiece);
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>((i * 2654435761u) >> 13);
    for (size_t written = 0; written < kFileBytes; written += block.size())
      out.write(block.data(), static_cast<std::streamsize>(std::min(block.size(), kFileBytes - written)));
  }

  std::string text(2953, 'a');
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('!' + i * 7 % 90);
  double bestQr = 1e300;
  int version = 0;
  for (int run = 0; run < 15; ++run) {
    const auto start = Clock::now();
    version = orvane::textdev::encodeQr(text, orvane::textdev::QrLevel::L).version;
    bestQr = std::min(bestQr, ms(Clock::now() - start));
  }

  struct rusage before;
  getrusage(RUSAGE_SELF, &before);
  const auto start = Clock::now();
  std::ifstream in(file, std::ios::binary);
  std::vector<char> piece(kPiece);
  orvane::Sha256 hash;
  while (in) {
    in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
    hash.update(std::string_view(piece.data(), static_cast<size_t>(in.gcount())));
  }
  const auto digest = hash.finish();
  const double hashMs = ms(Clock::now() - start);
  struct rusage after;
  getrusage(RUSAGE_SELF, &after);

  std::ofstream(argv[2]) << "{\"qrV40Ms\":" << bestQr << ",\"qrVersion\":" << version << ",\"sha256Ms\":" << hashMs
                         << ",\"sha256\":\"" << orvane::toHex(std::span<const uint8_t>(digest)) << "\",\"peakKiB\":"
                         << after.ru_maxrss << "}\n";
  std::cout << "bench: qr.v40-native-ms " << bestQr << "\nbench: hash.sha256-500mb-native-ms " << hashMs
            << "\nbench: hash.sha256-500mb-native-peak-mib " << after.ru_maxrss / 1024 << '\n';
  return 0;
}
