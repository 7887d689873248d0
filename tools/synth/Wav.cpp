/*
 * Converts between Pcm samples and the bytes of a WAVE file, one byte at a time, so the host's
 * byte order does not matter. WriteWav checks its input first, then appends header fields and
 * samples in file order through the Put helpers. ReadWav settles the outer RIFF size, walks the
 * chunks while noting the format and where the samples lie, and decodes only after the walk. The
 * two treat errors differently: bad input to WriteWav ends the process, while ReadWav returns a
 * WavResult built by Fail.
 */
#include "tools/synth/Wav.hpp"

#include <cstdio>
#include <cstdlib>
#include <limits>

namespace synth {

namespace {

[[noreturn]] void Abort(const char* message) {
    std::fprintf(stderr, "synth: %s\n", message);
    std::abort();
}

// Low byte first: 0x1234 is appended as 34 12.
void PutU16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xff));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>((v >> shift) & 0xff));
}

// The array reference accepts a four-character literal with its terminating NUL, so a tag of
// another length does not compile. The NUL is not written.
void PutTag(std::vector<std::uint8_t>& out, const char (&tag)[5]) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(tag[i]));
}

// Does no bounds check, as with GetU32, TagIs and TagText: the caller must already know that the
// bytes from `at` on exist.
std::uint16_t GetU16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

// Each byte is widened before its shift; otherwise it would promote to int, and a top byte of 0x80
// or more would shift into the sign bit.
std::uint32_t GetU32(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
           (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

bool TagIs(std::span<const std::uint8_t> b, std::size_t at, std::string_view tag) {
    for (std::size_t i = 0; i < 4; ++i)
        if (b[at + i] != static_cast<std::uint8_t>(tag[i]))
            return false;
    return true;
}

/// A chunk id for a message; bytes that are not printable show as '?' so a damaged file cannot put control
/// characters into the build log.
std::string TagText(std::span<const std::uint8_t> b, std::size_t at) {
    std::string out = "\"";
    for (std::size_t i = 0; i < 4; ++i) {
        const std::uint8_t c = b[at + i];
        // A quote is replaced too, so the quotes around the id stay unambiguous.
        out += (c >= 0x20 && c < 0x7f && c != '"') ? static_cast<char>(c) : '?';
    }
    return out + "\"";
}

// Leaves m_pcm empty, which is what makes the result test false.
WavResult Fail(std::string_view source, std::size_t offset, const std::string& message) {
    WavResult r;
    r.m_error = std::string(source) + ": byte " + std::to_string(offset) + ": " + message;
    return r;
}

} // namespace

std::vector<std::uint8_t> WriteWav(const Pcm& pcm) {
    if (pcm.m_channels < 1 || pcm.m_channels > kMaxWavChannels)
        Abort("WriteWav: channel count out of range");
    if (pcm.m_sampleRate < 1 || pcm.m_sampleRate > kMaxWavSampleRate)
        Abort("WriteWav: sample rate out of range");
    // The channel check above must come first, as it rules out a zero divisor. Five samples on two
    // channels stop here.
    if (pcm.m_samples.size() % static_cast<std::size_t>(pcm.m_channels) != 0)
        Abort("WriteWav: samples are not a whole number of frames");
    const std::size_t dataBytes = pcm.m_samples.size() * 2;
    // The RIFF size field holds 36 + dataBytes, so the room for those 36 bytes is taken off the
    // 32-bit limit.
    if (dataBytes > std::numeric_limits<std::uint32_t>::max() - 36)
        Abort("WriteWav: too much data for one RIFF file");

    const auto channels = static_cast<std::uint16_t>(pcm.m_channels);
    const auto rate = static_cast<std::uint32_t>(pcm.m_sampleRate);
    const auto blockAlign = static_cast<std::uint16_t>(channels * 2);

    std::vector<std::uint8_t> out;
    out.reserve(44 + dataBytes);
    PutTag(out, "RIFF");
    // Counts what follows this field: 4 bytes of "WAVE", 24 of "fmt " chunk and 8 of "data"
    // header, then the samples.
    PutU32(out, static_cast<std::uint32_t>(36 + dataBytes));
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    PutU32(out, 16);
    PutU16(out, 1);
    PutU16(out, channels);
    PutU32(out, rate);
    // Cannot overflow: at most 384000 * 16 = 6144000.
    PutU32(out, rate * blockAlign);
    PutU16(out, blockAlign);
    PutU16(out, 16);
    PutTag(out, "data");
    // Two bytes a sample keep this size even, so no pad byte is due after the data.
    PutU32(out, static_cast<std::uint32_t>(dataBytes));
    for (std::int16_t s : pcm.m_samples)
        PutU16(out, static_cast<std::uint16_t>(s));
    return out;
}

WavResult ReadWav(std::span<const std::uint8_t> bytes, std::string_view source) {
    const std::size_t size = bytes.size();
    if (size < 12)
        return Fail(source, 0,
                    "truncated: " + std::to_string(size) + " bytes is too short for a RIFF header");
    if (!TagIs(bytes, 0, "RIFF"))
        return Fail(source, 0, "not a RIFF file");
    if (!TagIs(bytes, 8, "WAVE"))
        return Fail(source, 8, "RIFF form " + TagText(bytes, 8) + " is not WAVE");
    // Summed in 64 bits: a size field of 0xFFFFFFFF would wrap to 7 in 32 bits and pass for a
    // short file.
    const std::uint64_t riffEnd = 8 + static_cast<std::uint64_t>(GetU32(bytes, 4));
    if (riffEnd > size)
        return Fail(source, 4,
                    "truncated: the RIFF chunk says " + std::to_string(riffEnd) + " bytes but there are " +
                        std::to_string(size));
    if (riffEnd < size)
        return Fail(source, riffEnd,
                    std::to_string(size - riffEnd) + " bytes after the end of the RIFF chunk");

    std::optional<std::size_t> fmtAt, dataAt;
    std::size_t dataSize = 0;
    std::size_t at = 12;
    int channels = 0, rate = 0;
    // Past the checks above riffEnd equals size, so staying below it keeps reads inside `bytes`.
    // Each pass advances by at least the 8-byte header, so the walk ends even on empty chunks.
    while (at < riffEnd) {
        if (riffEnd - at < 8)
            return Fail(source, at, "truncated chunk header");
        const std::uint32_t chunkSize = GetU32(bytes, at + 4);
        const std::size_t body = at + 8;
        // Compares with the room left instead of adding to `body`, so a huge size cannot wrap
        // round.
        if (chunkSize > riffEnd - body)
            return Fail(source, at,
                        "truncated: chunk " + TagText(bytes, at) + " of " + std::to_string(chunkSize) +
                            " bytes runs past the end of the file");
        // An odd size of 5 takes up 6 bytes. The 32-bit sum cannot wrap, because the check above
        // keeps chunkSize well below the maximum.
        const std::size_t padded = chunkSize + (chunkSize & 1u);
        if (padded > riffEnd - body)
            return Fail(source, body + chunkSize, "chunk " + TagText(bytes, at) + " lacks its pad byte");

        if (TagIs(bytes, at, "fmt ")) {
            if (fmtAt)
                return Fail(source, at, "a second \"fmt \" chunk");
            // A longer chunk is accepted and its extra bytes ignored; 16 covers the fields read
            // below.
            if (chunkSize < 16)
                return Fail(source, at,
                            "\"fmt \" chunk of " + std::to_string(chunkSize) + " bytes is too short");
            const std::uint16_t format = GetU16(bytes, body);
            const std::uint16_t ch = GetU16(bytes, body + 2);
            const std::uint32_t sr = GetU32(bytes, body + 4);
            const std::uint32_t byteRate = GetU32(bytes, body + 8);
            const std::uint16_t blockAlign = GetU16(bytes, body + 12);
            const std::uint16_t bits = GetU16(bytes, body + 14);
            if (format != 1)
                return Fail(source, body, "format " + std::to_string(format) + " is not plain PCM (1)");
            if (ch < 1 || ch > kMaxWavChannels)
                return Fail(source, body + 2, "channel count " + std::to_string(ch) + " is not supported");
            if (sr < 1 || sr > static_cast<std::uint32_t>(kMaxWavSampleRate))
                return Fail(source, body + 4, "sample rate " + std::to_string(sr) + " is out of range");
            if (bits != 16)
                return Fail(source, body + 14,
                            std::to_string(bits) + "-bit samples are not supported (16 only)");
            if (blockAlign != ch * 2)
                return Fail(source, body + 12,
                            "block align " + std::to_string(blockAlign) + " does not match " +
                                std::to_string(ch) + " channels of 16 bits");
            // The rate and block align were checked first, so the product fits in 32 bits. Stereo
            // at 44100 gives 44100 * 4 = 176400.
            if (byteRate != sr * blockAlign)
                return Fail(source, body + 8,
                            "byte rate " + std::to_string(byteRate) +
                                " does not match the rate and block align");
            fmtAt = at;
            channels = ch;
            rate = static_cast<int>(sr);
        } else if (TagIs(bytes, at, "data")) {
            if (dataAt)
                return Fail(source, at, "a second \"data\" chunk");
            // Holds the start of the samples, not of the chunk header, hence the `- 8` in the
            // later error. The frame check waits until after the loop, since "data" may come
            // before "fmt ".
            dataAt = body;
            dataSize = chunkSize;
        }
        at = body + padded;
    }
    if (!fmtAt)
        return Fail(source, 12, "no \"fmt \" chunk");
    if (!dataAt)
        return Fail(source, 12, "no \"data\" chunk");
    // At least 2, because an accepted "fmt " chunk has one channel or more.
    const std::size_t frameBytes = static_cast<std::size_t>(channels) * 2;
    if (dataSize % frameBytes != 0)
        return Fail(source, *dataAt - 8,
                    "\"data\" chunk of " + std::to_string(dataSize) + " bytes is not a whole number of " +
                        std::to_string(channels) + "-channel frames");

    Pcm pcm;
    pcm.m_sampleRate = rate;
    pcm.m_channels = channels;
    // Exact, since whole frames make dataSize even. An empty "data" chunk succeeds with no
    // samples.
    pcm.m_samples.resize(dataSize / 2);
    for (std::size_t i = 0; i < pcm.m_samples.size(); ++i)
        pcm.m_samples[i] = static_cast<std::int16_t>(GetU16(bytes, *dataAt + 2 * i));
    WavResult r;
    r.m_pcm = std::move(pcm);
    return r;
}

} // namespace synth
