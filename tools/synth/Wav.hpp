#pragma once
// 16-bit PCM WAVE files, the only kind the synthesiser writes and the game ships.
//
// Writing produces the canonical 44-byte layout: "RIFF" size "WAVE", a 16-byte "fmt " chunk (format 1,
// channels, rate, byte rate, block align, 16 bits) and one "data" chunk of little-endian samples.
//
// Reading is strict, because a damaged sound should fail the build or the load, not play noise: the file
// must be exactly one RIFF chunk (no bytes after it), hold exactly one "fmt " and one "data" chunk, say
// format 1 with 16 bits and consistent block align and byte rate, and hold whole frames. Other chunks
// (LIST, fact, cue...) are skipped, with their pad byte when their size is odd. Every refusal names the
// source and the byte offset of the fault. No SDL here: the engine's loader can reuse this as it is.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace synth {

/// Interleaved signed 16-bit samples.
struct Pcm {
    int m_sampleRate = 44100;
    int m_channels = 1;
    std::vector<std::int16_t> m_samples;

    std::size_t Frames() const {
        return m_channels > 0 ? m_samples.size() / static_cast<std::size_t>(m_channels) : 0;
    }
    /// Length in seconds.
    double Seconds() const { return m_sampleRate > 0 ? static_cast<double>(Frames()) / m_sampleRate : 0.0; }
};

/// Channel counts a file may declare; more is taken as a damaged header.
inline constexpr int kMaxWavChannels = 8;
/// Highest sample rate a file may declare; more is taken as a damaged header.
inline constexpr int kMaxWavSampleRate = 384000;

/// The decoded samples, or why the bytes were refused ("source: byte N: message").
struct [[nodiscard]] WavResult {
    std::optional<Pcm> m_pcm;
    std::string m_error;

    explicit operator bool() const { return m_pcm.has_value(); }
};

/// Encodes `pcm` as a canonical WAVE file. The data must be valid (1 to kMaxWavChannels channels, a rate of
/// 1 to kMaxWavSampleRate, whole frames, under 4 GiB); anything else is a programmer error and aborts.
std::vector<std::uint8_t> WriteWav(const Pcm& pcm);

/// Decodes a whole WAVE file held in memory. `sourceName` (a file or bundle entry) prefixes every error.
/// Never reads outside `bytes`, whatever they hold.
[[nodiscard]] WavResult ReadWav(std::span<const std::uint8_t> bytes,
                                std::string_view sourceName = "WAV data");

} // namespace synth
