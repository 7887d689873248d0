#pragma once
// Building WAV files byte by byte (so that tests can damage any field) and clips made in code.

#include "engine/audio/Audio.hpp"
#include "engine/core/Log.hpp"
#include "tests/support/LogCapture.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace audio_test {

using Bytes = std::vector<std::uint8_t>;

inline void PutU16(Bytes& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v & 0xff));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void PutU32(Bytes& b, std::uint32_t v) {
    for (int s = 0; s < 32; s += 8)
        b.push_back(static_cast<std::uint8_t>((v >> s) & 0xff));
}
inline void SetU16(Bytes& b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<std::uint8_t>(v & 0xff);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
inline void SetU32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int s = 0; s < 4; ++s)
        b[at + static_cast<std::size_t>(s)] = static_cast<std::uint8_t>((v >> (8 * s)) & 0xff);
}
inline void PutTag(Bytes& b, const char* tag) {
    b.insert(b.end(), tag, tag + 4);
}
inline void PutChunk(Bytes& b, const char* tag, const Bytes& body, bool pad = true) {
    PutTag(b, tag);
    PutU32(b, static_cast<std::uint32_t>(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    if (pad && body.size() % 2)
        b.push_back(0);
}

inline Bytes FmtBody(std::uint16_t channels, std::uint32_t rate, std::uint16_t bits) {
    Bytes f;
    PutU16(f, 1);
    PutU16(f, channels);
    PutU32(f, rate);
    PutU32(f, rate * channels * (bits / 8u));
    PutU16(f, static_cast<std::uint16_t>(channels * (bits / 8u)));
    PutU16(f, bits);
    return f;
}

/// A RIFF/WAVE file of the given chunks (each already encoded); the RIFF size is set to fit.
inline Bytes Riff(const Bytes& chunks) {
    Bytes b;
    PutTag(b, "RIFF");
    PutU32(b, static_cast<std::uint32_t>(4 + chunks.size()));
    PutTag(b, "WAVE");
    b.insert(b.end(), chunks.begin(), chunks.end());
    return b;
}

/// The canonical layout: "fmt " at byte 12 (fields from byte 20), "data" header at byte 36.
inline Bytes CanonicalWav(std::uint16_t channels, std::uint32_t rate, std::uint16_t bits, const Bytes& data) {
    Bytes chunks;
    PutChunk(chunks, "fmt ", FmtBody(channels, rate, bits));
    PutChunk(chunks, "data", data);
    return Riff(chunks);
}

/// A mono clip of `seconds` at a low rate (tests need the length, not the sound).
inline std::shared_ptr<const eng::AudioClip> ClipOfSeconds(double seconds, const std::string& name = "beep",
                                                           int rate = 1000) {
    const auto frames = static_cast<std::size_t>(seconds * rate + 0.5);
    std::vector<std::int16_t> samples(frames);
    for (std::size_t i = 0; i < frames; ++i)
        samples[i] = static_cast<std::int16_t>((i % 20 < 10) ? 8000 : -8000);
    return eng::AudioClip::FromSamples(name, rate, 1, std::move(samples));
}

using test::LogCapture;

} // namespace audio_test
