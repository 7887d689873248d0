#include "engine/render/PngWriter.hpp"

#include <zlib.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

namespace eng {

namespace {

// the largest width or height a PNG header can state
constexpr std::uint32_t kPngMaxSide = 0x7fffffffu;
constexpr std::size_t kIdatBytes = 64 * 1024;

void PutU32(std::uint8_t* out, std::uint32_t v) {
    out[0] = static_cast<std::uint8_t>(v >> 24);
    out[1] = static_cast<std::uint8_t>(v >> 16);
    out[2] = static_cast<std::uint8_t>(v >> 8);
    out[3] = static_cast<std::uint8_t>(v);
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

class PngFile {
public:
    explicit PngFile(std::FILE* file) : m_file(file) {}

    bool Chunk(const char type[4], const std::uint8_t* data, std::size_t size) {
        std::array<std::uint8_t, 8> head{};
        PutU32(head.data(), static_cast<std::uint32_t>(size));
        std::memcpy(head.data() + 4, type, 4);
        uLong crc = crc32(0L, head.data() + 4, 4);
        if (size > 0)
            crc = crc32(crc, data, static_cast<uInt>(size));
        std::array<std::uint8_t, 4> tail{};
        PutU32(tail.data(), static_cast<std::uint32_t>(crc));
        return Write(head.data(), head.size()) && Write(data, size) && Write(tail.data(), tail.size());
    }
    bool Write(const void* data, std::size_t size) {
        return size == 0 || std::fwrite(data, 1, size, m_file) == size;
    }

private:
    std::FILE* m_file;
};

struct Deflater {
    z_stream m_z{};
    bool m_open = false;
    ~Deflater() {
        if (m_open)
            deflateEnd(&m_z);
    }
};

} // namespace

Status WritePngFile(const PngPixels& pixels, const std::string& path) {
    const std::string what = "cannot write the PNG file " + path + ": ";
    if (!pixels.m_rgba || pixels.m_width <= 0 || pixels.m_height <= 0)
        return Fail(what + "the image is empty");
    const auto width = static_cast<std::size_t>(pixels.m_width);
    if (static_cast<std::uint32_t>(pixels.m_width) > kPngMaxSide / 4 || pixels.m_stride < width * 4)
        return Fail(what + "a row of " + std::to_string(width) + " pixels does not fit its " +
                    std::to_string(pixels.m_stride) + " bytes");

    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file)
        return Fail(what + std::strerror(errno));
    auto failed = [&](const std::string& reason) {
        file.reset();
        // a half-written picture goes; a device or a pipe given as the path is not ours to unlink
        std::error_code ignored;
        if (std::filesystem::is_regular_file(path, ignored))
            std::filesystem::remove(path, ignored);
        return Fail(what + reason);
    };
    PngFile png(file.get());

    static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::array<std::uint8_t, 13> header{};
    PutU32(header.data(), static_cast<std::uint32_t>(pixels.m_width));
    PutU32(header.data() + 4, static_cast<std::uint32_t>(pixels.m_height));
    header[8] = 8; // bits per channel
    header[9] = 6; // RGBA
    // compression, filter method and interlace stay 0: deflate, adaptive filters, none
    if (!png.Write(kSignature, sizeof kSignature) || !png.Chunk("IHDR", header.data(), header.size()))
        return failed(std::strerror(errno));

    Deflater deflater;
    if (deflateInit(&deflater.m_z, Z_DEFAULT_COMPRESSION) != Z_OK)
        return failed("the compressor could not start");
    deflater.m_open = true;
    z_stream& z = deflater.m_z;
    std::vector<std::uint8_t> row(1 + width * 4);
    std::vector<std::uint8_t> out(kIdatBytes);
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    auto flushOut = [&]() {
        const std::size_t used = out.size() - z.avail_out;
        if (used > 0 && !png.Chunk("IDAT", out.data(), used))
            return false;
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        return true;
    };

    for (int y = 0; y <= pixels.m_height; ++y) {
        const bool last = y == pixels.m_height;
        if (!last) {
            const std::uint8_t* src = pixels.m_rgba + static_cast<std::size_t>(y) * pixels.m_stride;
            row[0] = 1; // Sub: each byte less the same channel of the pixel to its left
            for (std::size_t i = 0; i < width * 4; ++i)
                row[1 + i] = static_cast<std::uint8_t>(src[i] - (i >= 4 ? src[i - 4] : 0));
            z.next_in = row.data();
            z.avail_in = static_cast<uInt>(row.size());
        }
        const int flush = last ? Z_FINISH : Z_NO_FLUSH;
        int rc = Z_OK;
        do {
            rc = deflate(&z, flush);
            if (rc == Z_STREAM_ERROR)
                return failed("the compressor failed");
            if (z.avail_out == 0 && !flushOut())
                return failed(std::strerror(errno));
        } while (z.avail_in > 0 || (last && rc != Z_STREAM_END));
    }
    if (!flushOut() || !png.Chunk("IEND", nullptr, 0))
        return failed(std::strerror(errno));
    // a full disk may only show when the buffered tail is written out
    if (std::fclose(file.release()) != 0)
        return failed(std::strerror(errno));
    return Success();
}

} // namespace eng
