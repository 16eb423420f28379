// PNG writing for the text tools' pictures: greyscale images, compressed by
// the common core's zlib stream, chunks checked by CRC-32.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace orvane::textdev {

// `rows` holds `height` scanlines of packed samples of `bitDepth` bits (1 or
// 8), each row ⌈width × bitDepth ÷ 8⌉ bytes, without filter bytes.
std::vector<uint8_t> greyPng(uint32_t width, uint32_t height, int bitDepth, std::span<const uint8_t> rows);

}  // namespace orvane::textdev
