// The coarse calls of the images engine, as the wasm layer and the command
// line make them: frames and JSON in, frames out (see tools/images/README.md).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace orvane::images {

// JSON { width, height, components, orientation } of a JPEG file.
std::string jpegInfoJson(std::span<const uint8_t> jpeg);

// Request frame: JSON options { orientation, shadows, straighten }, u32
// width, u32 height, then the RGBA pixels (the rest). Result frame: JSON
// { width, height, angle }, then the RGBA pixels.
std::vector<uint8_t> prepareFrame(std::span<const uint8_t> request);

// Request frame: JSON options { orientation: "auto"|"p"|"l", margin, ocr },
// u32 count, then per picture its JPEG's whole length (u32) and its start as
// counted bytes (up to its frame header at least). `ocr` lists, per picture,
// null or what the OCR recognised on it: { text, words: [[text, x0, y0, x1,
// y1] …] }, boxes in the picture's pixels (at most kMaxLayerWords words are
// read). Result: JSON { pages: [{ width, height, textOperations,
// unsupported }] }, u32 count + 1, then the file's pieces as counted bytes,
// to be joined around the JPEGs (see writeImagesPdfPieces).
std::vector<uint8_t> pdfFrame(std::span<const uint8_t> request);

}  // namespace orvane::images
