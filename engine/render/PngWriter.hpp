#pragma once
// PNG files of RGBA pixels: the screenshots, the shot tool's pictures and the icons.
//
// Written here over zlib rather than through an image library: the one we had reads a dozen formats we
// never read, and linking it cost every process its codecs' start-up, shots or not.
//
// What is written: 8-bit RGBA (colour type 6), not interlaced, each row with the one of the five filters
// whose bytes lie closest to zero, deflate at zlib's default level, IDAT chunks of at most 64 KiB. Rows are
// filtered and deflated one at a time, so a shot needs no second copy of its pixels. The file is written in
// place; a failure names the file and the reason, and the partial file is removed.

#include "engine/core/Result.hpp"

#include <cstddef>
#include <cstdint>
#include <string>

namespace eng {

/// `height` rows of `width` RGBA pixels, each row `stride` bytes after the one before (at least width * 4).
struct PngPixels {
    const std::uint8_t* m_rgba = nullptr;
    int m_width = 0;
    int m_height = 0;
    std::size_t m_stride = 0;
};

[[nodiscard]] Status WritePngFile(const PngPixels& pixels, const std::string& path);

} // namespace eng
