// Every bound of the images engine on what it reads or allocates, in one place.
#pragma once

#include <cstdint>

namespace orvane::images {

// A JPEG's marker segments walked before its frame header is given up on
// (real files carry a few dozen: APPn, DQT, DHT, COM …).
inline constexpr uint32_t kMaxJpegSegments = 4096;
// IFD entries read in the EXIF block's first directory.
inline constexpr uint32_t kMaxExifEntries = 1024;
// The largest side of a picture the engine processes, and its pixel count:
// the page prepares pictures of at most 2600 pixels a side, so a larger one
// is a caller's fault, refused before any allocation.
inline constexpr uint32_t kMaxRasterSide = 16384;
inline constexpr uint64_t kMaxRasterPixels = 40'000'000;
// Pages of one document.
inline constexpr uint32_t kMaxPages = 20'000;

}  // namespace orvane::images
