/*
 * Turns the bytes of a WAVE file into PCM samples with their format and position, and samples back
 * into such bytes. A Reader checks the RIFF header, then walks the chunks in file order;
 * ParseFormat fills the Format that the data chunk's size check and Decode rely on. The first
 * fault found ends the walk and becomes the error text. The writer puts out the same little-endian
 * fields, in a layout the Reader accepts.
 */
#include "engine/audio/Wav.hpp"

#include "engine/core/Log.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

namespace eng {
namespace {

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::size_t kRiffHeaderSize = 12;
constexpr std::size_t kChunkHeaderSize = 8;
constexpr std::uint32_t kMinimumFmtSize = 16;

std::uint16_t ReadU16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

// Each byte is widened before its shift, because a byte of 0x80 or more moved up by 24 does not
// fit in an int. The bytes 44 ac 00 00 give 0xac44 = 44100.
std::uint32_t ReadU32(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
           (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

bool IsTag(std::span<const std::uint8_t> b, std::size_t at, const char (&tag)[5]) {
    return std::memcmp(b.data() + at, tag, 4) == 0;
}

// A chunk id for a message: garbage bytes must not reach the log as raw control characters.
std::string TagText(std::span<const std::uint8_t> b, std::size_t at) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out = "\"";
    for (std::size_t i = at; i < at + 4; ++i) {
        const std::uint8_t c = b[i];
        // Quotes and backslashes are escaped too, so the text stays unambiguous: the bytes 61 62
        // 00 ff come out as "ab\x00\xff".
        if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') {
            out += static_cast<char>(c);
        } else {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out + "\"";
}

struct Format {
    std::uint16_t m_channels = 0;
    std::uint32_t m_sampleRate = 0;
    std::uint16_t m_blockAlign = 0;
    std::uint16_t m_bitsPerSample = 0;
};

// One pass over one file, started by Run on a fresh Reader. It holds views of the bytes and the
// source name, not copies, so both must outlive it. With decode off the same checks run and only
// the filling of m_samples is left out.
class Reader {
public:
    Reader(std::span<const std::uint8_t> bytes, std::string_view sourceName, bool decode = true)
        : m_bytes(bytes), m_source(sourceName), m_decode(decode) {}

    Result<WavData> Run() {
        WavData data;
        // The class has a Fail of its own that hides the free function, hence the eng:: below.
        if (!Parse(data))
            return eng::Fail(m_error.empty() ? std::string(m_source) + ": not a WAVE file"
                                             : std::move(m_error));
        return data;
    }

private:
    // Returns false so that a check can record its message and leave in one statement; `at` is the
    // file offset that the message names.
    template <class... Args> bool Fail(std::size_t at, const Args&... args) {
        m_error = Log::Join(m_source, ": byte ", at, ": ", args...);
        return false;
    }

    bool Parse(WavData& out) {
        const std::size_t size = m_bytes.size();
        if (size < kRiffHeaderSize)
            return Fail(0, "truncated RIFF header (", size, " bytes, a WAVE file needs at least ",
                        kRiffHeaderSize, ")");
        if (!IsTag(m_bytes, 0, "RIFF"))
            return Fail(0, "expected \"RIFF\", found ", TagText(m_bytes, 0));
        // Held in 64 bits so that adding 8 cannot wrap, even for a declared 0xffffffff. The size
        // counts from byte 8 on: a file of 48 bytes declares 40.
        const std::uint64_t riffSize = ReadU32(m_bytes, 4);
        if (riffSize < 4)
            return Fail(4, "RIFF size ", riffSize, " cannot hold a form type");
        if (riffSize + 8 > size)
            return Fail(4, "RIFF chunk declares ", riffSize, " bytes but only ", size - 8,
                        " follow (truncated file)");
        if (riffSize + 8 < size)
            return Fail(riffSize + 8, size - (riffSize + 8), " bytes after the end of the RIFF chunk");
        if (!IsTag(m_bytes, 8, "WAVE"))
            return Fail(8, "expected form type \"WAVE\", found ", TagText(m_bytes, 8));

        const std::size_t end = static_cast<std::size_t>(riffSize + 8);
        std::size_t pos = kRiffHeaderSize;
        bool haveFormat = false;
        bool haveData = false;
        Format format;
        while (pos < end) {
            if (end - pos < kChunkHeaderSize)
                return Fail(pos, "truncated chunk header (", end - pos, " bytes left, a header needs ",
                            kChunkHeaderSize, ")");
            const std::uint64_t chunkSize = ReadU32(m_bytes, pos + 4);
            const std::size_t body = pos + kChunkHeaderSize;
            // Cannot wrap, since the chunk header was just found to fit. The declared size is
            // compared with this rest before it is used to move on.
            const std::uint64_t remaining = end - body;
            if (chunkSize > remaining)
                return Fail(pos, "chunk ", TagText(m_bytes, pos), " declares ", chunkSize, " bytes but only ",
                            remaining, " remain (truncated file)");
            // An odd body is followed by a pad byte that the declared size leaves out: a size of 5
            // takes up 6 bytes.
            const std::uint64_t padded = chunkSize + (chunkSize & 1);
            if (padded > remaining)
                return Fail(pos, "chunk ", TagText(m_bytes, pos), " has an odd size (", chunkSize,
                            ") and no pad byte after it");

            if (IsTag(m_bytes, pos, "fmt ")) {
                if (haveFormat)
                    return Fail(pos, "a second \"fmt \" chunk");
                if (!ParseFormat(body, chunkSize, format))
                    return false;
                haveFormat = true;
            } else if (IsTag(m_bytes, pos, "data")) {
                // The order matters: the frame check below divides by m_blockAlign, which is zero
                // until ParseFormat has accepted a format, and Decode needs the sample width.
                if (!haveFormat)
                    return Fail(pos, "\"data\" chunk before the \"fmt \" chunk");
                if (haveData)
                    return Fail(pos, "a second \"data\" chunk");
                if (chunkSize % format.m_blockAlign != 0)
                    return Fail(pos, "\"data\" chunk of ", chunkSize, " bytes is not a whole number of ",
                                format.m_blockAlign, "-byte frames");
                if (m_decode)
                    Decode(body, static_cast<std::size_t>(chunkSize), format, out);
                out.m_dataOffset = body;
                out.m_dataSize = static_cast<std::size_t>(chunkSize);
                haveData = true;
            }
            // A chunk with another tag arrives here unread. As padded was checked against the
            // bytes that remain, pos cannot pass end, and it grows by at least eight each round,
            // so the loop ends.
            pos = body + static_cast<std::size_t>(padded);
        }
        if (!haveFormat)
            return Fail(end, "no \"fmt \" chunk");
        if (!haveData)
            return Fail(end, "no \"data\" chunk");
        out.m_sampleRate = static_cast<int>(format.m_sampleRate);
        out.m_channels = format.m_channels;
        out.m_bitsPerSample = format.m_bitsPerSample;
        return true;
    }

    // Uses the first 16 bytes of the chunk and ignores what a longer one holds after them. The
    // fields are stored before they are checked, so f may hold refused values when this returns
    // false; Parse then gives up without using them.
    bool ParseFormat(std::size_t at, std::uint64_t size, Format& f) {
        if (size < kMinimumFmtSize)
            return Fail(at - kChunkHeaderSize, "\"fmt \" chunk of ", size, " bytes (needs at least ",
                        kMinimumFmtSize, ")");
        const std::uint16_t tag = ReadU16(m_bytes, at);
        f.m_channels = ReadU16(m_bytes, at + 2);
        f.m_sampleRate = ReadU32(m_bytes, at + 4);
        const std::uint32_t byteRate = ReadU32(m_bytes, at + 8);
        f.m_blockAlign = ReadU16(m_bytes, at + 12);
        f.m_bitsPerSample = ReadU16(m_bytes, at + 14);
        if (tag != kFormatPcm)
            return Fail(at, "format tag ", tag, " is not uncompressed PCM (tag 1)");
        if (f.m_channels == 0)
            return Fail(at + 2, "zero channels");
        if (f.m_channels > 2)
            return Fail(at + 2, f.m_channels, " channels (mono and stereo are read)");
        if (f.m_sampleRate == 0)
            return Fail(at + 4, "sample rate 0");
        if (f.m_sampleRate > static_cast<std::uint32_t>(kMaximumWavSampleRate))
            return Fail(at + 4, "sample rate ", f.m_sampleRate, " Hz is above ", kMaximumWavSampleRate);
        if (f.m_bitsPerSample != 8 && f.m_bitsPerSample != 16)
            return Fail(at + 14, f.m_bitsPerSample, " bits per sample (8 and 16 are read)");
        // A frame holds one sample per channel: 16-bit stereo gives 2 * 2 = 4 bytes, and at 44100
        // Hz a byte rate of 176400. With channels and width already checked, the result is 1, 2 or
        // 4 and never zero.
        const std::uint32_t wantAlign = f.m_channels * (f.m_bitsPerSample / 8u);
        if (f.m_blockAlign != wantAlign)
            return Fail(at + 12, "block align ", f.m_blockAlign, " does not match ", f.m_channels,
                        " channels of ", f.m_bitsPerSample, " bits (", wantAlign, ")");
        const std::uint64_t wantRate = static_cast<std::uint64_t>(f.m_sampleRate) * wantAlign;
        if (byteRate != wantRate)
            return Fail(at + 8, "byte rate ", byteRate,
                        " does not match the sample rate times the block align (", wantRate, ")");
        return true;
    }

    // Both widths end up on the 16-bit scale: from 8 bits, 0 becomes -32768, 128 becomes 0 and 255
    // becomes 32512. Parse has made sure that size is a whole number of frames, so halving it for
    // 16-bit samples loses no byte.
    void Decode(std::size_t at, std::size_t size, const Format& f, WavData& out) {
        auto& samples = out.m_samples;
        if (f.m_bitsPerSample == 8) {
            samples.resize(size);
            // 8-bit PCM is unsigned with 128 as silence
            for (std::size_t i = 0; i < size; ++i)
                samples[i] = static_cast<std::int16_t>((m_bytes[at + i] - 128) * 256);
        } else {
            samples.resize(size / 2);
            for (std::size_t i = 0; i < samples.size(); ++i)
                samples[i] = static_cast<std::int16_t>(ReadU16(m_bytes, at + 2 * i));
        }
    }

    std::span<const std::uint8_t> m_bytes;
    std::string_view m_source;
    bool m_decode;
    std::string m_error;
};

void PutU16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xff));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>((v >> shift) & 0xff));
}

void PutTag(std::vector<std::uint8_t>& out, const char (&tag)[5]) {
    out.insert(out.end(), tag, tag + 4);
}

} // namespace

Result<WavData> ReadWav(std::span<const std::uint8_t> bytes, std::string_view sourceName) {
    return Reader(bytes, sourceName).Run();
}

// With m_samples empty, FrameCount() and LengthSeconds() give 0 on this result; a caller has to
// work out the length from m_dataSize.
Result<WavData> CheckWav(std::span<const std::uint8_t> bytes, std::string_view sourceName) {
    return Reader(bytes, sourceName, false).Run();
}

Result<WavData> ReadWavFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return Fail(Log::Join(path.string(), ": cannot open (", std::strerror(errno), ")"));
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return Fail(Log::Join(path.string(), ": read failed"));
    return ReadWav(bytes, path.string());
}

std::vector<std::uint8_t> WriteWav(const WavData& wav) {
    ENGINE_ASSERT(wav.m_channels == 1 || wav.m_channels == 2, "a WAV file holds mono or stereo");
    ENGINE_ASSERT(wav.m_sampleRate > 0 && wav.m_sampleRate <= kMaximumWavSampleRate,
                  "sample rate out of range");
    ENGINE_ASSERT(wav.m_bitsPerSample == 8 || wav.m_bitsPerSample == 16, "8 or 16 bits per sample");
    ENGINE_ASSERT(wav.m_samples.size() % static_cast<std::size_t>(wav.m_channels) == 0, "a partial frame");
    const std::uint32_t bytesPerSample = static_cast<std::uint32_t>(wav.m_bitsPerSample / 8);
    // Multiplied in 64 bits so that the limit below is tested on the true size and the cast after
    // it loses nothing.
    const std::uint64_t dataSize64 = wav.m_samples.size() * std::uint64_t{bytesPerSample};
    ENGINE_ASSERT(dataSize64 + 44 <= 0xffffffffu, "too long for a WAV file");
    const auto dataSize = static_cast<std::uint32_t>(dataSize64);
    // Only 8-bit mono with an odd number of samples needs the pad byte; the other layouts have
    // frames of 2 or 4 bytes.
    const std::uint32_t pad = dataSize & 1;
    const std::uint16_t blockAlign = static_cast<std::uint16_t>(wav.m_channels * bytesPerSample);

    std::vector<std::uint8_t> out;
    out.reserve(44 + dataSize + pad);
    PutTag(out, "RIFF");
    // The 36 is the form type (4), the whole "fmt " chunk (8 + 16) and the header of the data
    // chunk (8). Three 8-bit mono samples give 36 + 3 + 1 = 40 in a file of 48 bytes, while the
    // data chunk itself declares 3.
    PutU32(out, 36 + dataSize + pad);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    PutU32(out, kMinimumFmtSize);
    PutU16(out, kFormatPcm);
    PutU16(out, static_cast<std::uint16_t>(wav.m_channels));
    PutU32(out, static_cast<std::uint32_t>(wav.m_sampleRate));
    PutU32(out, static_cast<std::uint32_t>(wav.m_sampleRate) * blockAlign);
    PutU16(out, blockAlign);
    PutU16(out, static_cast<std::uint16_t>(wav.m_bitsPerSample));
    PutTag(out, "data");
    PutU32(out, dataSize);
    // Undoes the scaling in Decode: -32768 is stored as 0, 0 as 128 and 32512 as 255.
    if (wav.m_bitsPerSample == 8) {
        for (std::int16_t s : wav.m_samples)
            out.push_back(static_cast<std::uint8_t>((s >> 8) + 128));
    } else {
        for (std::int16_t s : wav.m_samples)
            PutU16(out, static_cast<std::uint16_t>(s));
    }
    if (pad)
        out.push_back(0);
    return out;
}

Status WriteWavFile(const std::filesystem::path& path, const WavData& wav) {
    const std::vector<std::uint8_t> bytes = WriteWav(wav);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return Fail(Log::Join(path.string(), ": cannot create (", std::strerror(errno), ")"));
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing writes out what the stream still buffers and marks the stream when that fails, so
    // the test has to come after it.
    out.close();
    if (!out)
        return Fail(Log::Join(path.string(), ": write failed"));
    return Success();
}

} // namespace eng
