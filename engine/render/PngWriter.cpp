/*
 * Turns a block of RGBA rows into a PNG byte stream on disk, row by row. WritePngFile checks the
 * pixels, opens the file, writes signature and header, then sends the rows through FilterRow and
 * BestFilter into one zlib stream. The compressed bytes gather in a fixed buffer, which PngFile
 * frames as an IDAT chunk when it fills and once more at the end if something is left. File and
 * compressor sit in objects that release them on an early return.
 */
#include "engine/render/PngWriter.hpp"

#include <zlib.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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
    // The result is dropped here, which is why the success path releases the file and calls fclose
    // itself.
    void operator()(std::FILE* f) const { std::fclose(f); }
};

class PngFile {
public:
    explicit PngFile(std::FILE* file) : m_file(file) {}

    // The length field counts the data alone, while the checksum covers the four type letters and
    // the data, so the type is hashed from its place behind the length. IEND, with no data, comes
    // to 12 bytes.
    bool Chunk(const char type[4], const std::uint8_t* data, std::size_t size) {
        std::array<std::uint8_t, 8> head{};
        PutU32(head.data(), static_cast<std::uint32_t>(size));
        std::memcpy(head.data() + 4, type, 4);
        uLong crc = crc32(0L, head.data() + 4, 4);
        // crc32 returns its start value for a null buffer, which would throw away the checksum of
        // the type in a chunk without data.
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
    // Borrowed: the unique_ptr in WritePngFile closes it.
    std::FILE* m_file;
};

// The five PNG row filters, each byte predicted from its left (a), upper (b) and upper-left (c) neighbours
// in the same channel; the row goes out with the filter whose bytes lie closest to zero, the usual
// heuristic, which keeps flat areas and gradients small.
constexpr std::size_t kFilterCount = 5;

// Picks the neighbour nearest to a + b - c, ties going to a, then b, then c; a decoder needs the
// same order to undo the row. For a = 10, b = 20, c = 12 the estimate is 18, the distances are 8,
// 2 and 6, and b is returned.
std::uint8_t Paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a);
    const int pb = std::abs(p - b);
    const int pc = std::abs(p - c);
    return static_cast<std::uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// Neighbours outside the image count as 0. Differences wrap modulo 256: a byte of 5 with 10 on its
// left is stored as 251, and the decoder's addition wraps back to 5.
void FilterRow(const std::uint8_t* src, const std::uint8_t* above, std::size_t bytes,
               std::array<std::vector<std::uint8_t>, kFilterCount>& rows) {
    for (std::size_t f = 0; f < kFilterCount; ++f)
        rows[f][0] = static_cast<std::uint8_t>(f);
    for (std::size_t i = 0; i < bytes; ++i) {
        const int x = src[i];
        const int a = i >= 4 ? src[i - 4] : 0;
        const int b = above ? above[i] : 0;
        const int c = above && i >= 4 ? above[i - 4] : 0;
        rows[0][1 + i] = static_cast<std::uint8_t>(x);
        rows[1][1 + i] = static_cast<std::uint8_t>(x - a);
        rows[2][1 + i] = static_cast<std::uint8_t>(x - b);
        rows[3][1 + i] = static_cast<std::uint8_t>(x - (a + b) / 2);
        rows[4][1 + i] = static_cast<std::uint8_t>(x - Paeth(a, b, c));
    }
}

// Sums the bytes as signed distances from zero, so 251 costs 5 rather than 251. The sum starts
// behind the filter number in byte 0, and a tie keeps the lower filter.
std::size_t BestFilter(const std::array<std::vector<std::uint8_t>, kFilterCount>& rows) {
    std::size_t best = 0;
    std::uint64_t bestCost = UINT64_MAX;
    for (std::size_t f = 0; f < kFilterCount; ++f) {
        std::uint64_t cost = 0;
        for (std::size_t i = 1; i < rows[f].size(); ++i)
            cost +=
                static_cast<std::uint64_t>(std::abs(static_cast<int>(static_cast<std::int8_t>(rows[f][i]))));
        if (cost < bestCost) {
            best = f;
            bestCost = cost;
        }
    }
    return best;
}

struct Deflater {
    z_stream m_z{};
    // Set once deflateInit has succeeded, so that the destructor ends a stream only if one was
    // begun.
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
    // Keeps a filtered row within zlib's 32-bit avail_in: the widest image accepted, 536870911
    // pixels, gives 2147483645 bytes with the filter byte.
    if (static_cast<std::uint32_t>(pixels.m_width) > kPngMaxSide / 4 || pixels.m_stride < width * 4)
        return Fail(what + "a row of " + std::to_string(width) + " pixels does not fit its " +
                    std::to_string(pixels.m_stride) + " bytes");

    // Opening truncates an existing file, so the checks above come first and an unusable image
    // leaves that file as it was.
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file)
        return Fail(what + std::strerror(errno));
    // The reason is already a string when the body runs, so closing and removing cannot change the
    // errno text the caller picked.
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
    std::array<std::vector<std::uint8_t>, kFilterCount> rows;
    for (std::vector<std::uint8_t>& row : rows)
        row.resize(1 + width * 4);
    std::vector<std::uint8_t> out(kIdatBytes);
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    // Writes what the buffer holds and empties it for reuse; a buffer with nothing in it makes no
    // chunk.
    auto flushOut = [&]() {
        const std::size_t used = out.size() - z.avail_out;
        if (used > 0 && !png.Chunk("IDAT", out.data(), used))
            return false;
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        return true;
    };

    // One turn more than there are rows: the extra one brings no input and finishes the stream. An
    // image of 2 rows feeds y = 0 and 1 and finishes at y = 2.
    for (int y = 0; y <= pixels.m_height; ++y) {
        const bool last = y == pixels.m_height;
        if (!last) {
            const std::uint8_t* src = pixels.m_rgba + static_cast<std::size_t>(y) * pixels.m_stride;
            const std::uint8_t* above = y > 0 ? src - pixels.m_stride : nullptr;
            FilterRow(src, above, width * 4, rows);
            std::vector<std::uint8_t>& row = rows[BestFilter(rows)];
            z.next_in = row.data();
            z.avail_in = static_cast<uInt>(row.size());
        }
        const int flush = last ? Z_FINISH : Z_NO_FLUSH;
        int rc = Z_OK;
        // A row must be consumed completely before the next FilterRow overwrites its buffer. The
        // last turn repeats until zlib reports the end, since its remaining output may fill the
        // buffer several times.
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
